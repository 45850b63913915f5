#pragma once
// A small SQL Server catalog that the TDS test server answers from as the sys.* views would:
// databases holding schemas, alias types and objects (tables, views, routines, synonyms) with their
// columns, keys, indexes, foreign keys, checks, triggers, parameters and module texts. A test fills
// it with plain values (or starts from `sample()`), adds `rule()` to a server, and the catalog
// statements the system sends get the rows, column types and errors SQL Server would give.
//
// Statements are recognised by their shape (see TdsCatalog.cpp for those it knows). A statement it
// does not know is declined, so other rules and the built-in answers still apply. Teach it another
// with `addAnswer`: a pattern and a function that builds the rows from the catalog. Names compare
// ignoring case, as under the server's default collation.

#include "support/TdsTestServer.h"

#include <QRegularExpressionMatch>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace orvek::test {

struct TdsCatalogColumn {
    QString name;
    // As declared: "int", "nvarchar(50)", "decimal(10,2)", "varchar(max)", "datetime2(3)", or the
    // name of an alias type of the database ("Phone" or "dbo.Phone").
    QString type;
    bool nullable = true;
    bool identity = false;
    std::int64_t seed = 1;
    std::int64_t increment = 1;
    std::optional<QString> defaultDefinition; // "(getdate())"
    std::optional<QString> defaultName;       // when absent with a default: DF_<table>_<column>
    std::optional<QString> computed;          // definition of a computed column
    bool persisted = false;
    // Of a character column; absent: the database's collation.
    std::optional<QString> collation;
};

struct TdsCatalogKeyColumn {
    QString column;
    bool descending = false;
};

// A primary key, a unique constraint or an index (with the index that backs a key).
struct TdsCatalogIndex {
    enum class Kind { primaryKey, unique, index };
    QString name;
    Kind kind = Kind::index;
    bool clustered = false;
    std::vector<TdsCatalogKeyColumn> keys;
    QStringList included;
    bool unique = false; // a unique index; keys are unique anyway
    std::optional<QString> filter;
    int type = 0; // sys.indexes type; 0: 1 when clustered, else 2 (5 and 6 are columnstore)
    bool hypothetical = false;
};

struct TdsCatalogForeignKey {
    QString name;
    QStringList columns;
    QString refSchema;
    QString refTable;
    QStringList refColumns;
    QString onDelete = QStringLiteral("NO_ACTION"); // as sys.foreign_keys describes it
    QString onUpdate = QStringLiteral("NO_ACTION");
};

struct TdsCatalogCheck {
    QString name;
    QString definition;
};

struct TdsCatalogTrigger {
    QString name;
    std::optional<QString> definition; // absent: encrypted
    bool disabled = false;
};

struct TdsCatalogParameter {
    QString name; // with its "@"
    QString type; // as a column's type
    bool output = false;
};

struct TdsCatalogObject {
    QString schema;
    QString name;
    QString type = QStringLiteral("U"); // sys.objects type code: U, V, P, FN, IF, TF, SN, ...
    std::vector<TdsCatalogColumn> columns;
    std::vector<TdsCatalogIndex> indexes;
    std::vector<TdsCatalogForeignKey> foreignKeys;
    std::vector<TdsCatalogCheck> checks;
    std::vector<TdsCatalogTrigger> triggers;
    std::vector<TdsCatalogParameter> parameters;
    // Module text of a view, procedure or function; absent: encrypted (or a table, which has none).
    std::optional<QString> definition;
    QString baseObject; // a synonym's target, "[Shop].[dbo].[Customers]"
    bool msShipped = false;
    std::optional<QString> returns; // a scalar function's return type
    // Tables the whole-database reads leave out: FileTables, external, graph node and edge tables,
    // and tables marked with the extended property microsoft_database_tools_support.
    bool fileTable = false;
    bool external = false;
    bool graphNode = false;
    bool graphEdge = false;
    bool toolSupport = false;
    // sys.sql_expression_dependencies: "schema.name" of the objects this one refers to, as written.
    QStringList references;
};

// An alias type ("CREATE TYPE dbo.Phone FROM varchar(20)") or a table type.
struct TdsCatalogType {
    QString schema;
    QString name;
    QString base; // declared like a column's type
    bool nullable = true;
    bool tableType = false;
    std::vector<TdsCatalogColumn> columns; // of a table type
};

struct TdsCatalogSequence {
    QString schema;
    QString name;
    QString type = QStringLiteral("bigint"); // declared like a column's type
    QString start = QStringLiteral("1");
    QString increment = QStringLiteral("1");
    QString minimum = QStringLiteral("-9223372036854775808");
    QString maximum = QStringLiteral("9223372036854775807");
    bool cycling = false;
    bool cached = true;
    std::optional<std::int64_t> cacheSize;
};

struct TdsCatalogDatabase {
    QString name;
    QStringList schemas{QStringLiteral("dbo")}; // besides guest, INFORMATION_SCHEMA and sys
    std::vector<TdsCatalogType> types;
    std::vector<TdsCatalogObject> objects;
    int state = 0; // sys.databases state: 0 online, 1 restoring, 6 offline
    std::optional<QString> defaultSchema = QStringLiteral("dbo"); // SCHEMA_NAME(); absent: NULL
    QString collation = QStringLiteral("SQL_Latin1_General_CP1_CI_AS");
    std::vector<TdsCatalogSequence> sequences;
    std::map<QString, QString> owners; // schema → owner; absent: dbo

    TdsCatalogObject* object(const QString& schema, const QString& name);
};

// The facts of one sys.objects row as the answers see them.
struct TdsCatalogEntry {
    std::int64_t id = 0;
    QString schema;
    QString name;
    QString type; // unpadded
    std::int64_t parentID = 0;
    const TdsCatalogObject* object = nullptr;   // tables, views, routines, synonyms
    const TdsCatalogTrigger* trigger = nullptr; // triggers
};

class TdsCatalog {
public:
    using Answer = std::function<std::optional<std::vector<TdsAction>>(
        const TdsCatalog&, const QRegularExpressionMatch&, const TdsStatement&)>;

    std::vector<TdsCatalogDatabase> databases;

    // The database of that name, made when missing.
    TdsCatalogDatabase& database(const QString& name);
    const TdsCatalogDatabase* findDatabase(const QString& name) const;

    // Every sys.objects row of the database: its objects, then the constraints and triggers of each.
    // Ids are fixed by position: database d (from 0), object i: (d + 1) * 1000000 + (i + 1) * 100,
    // its triggers and constraints the following ids.
    std::vector<TdsCatalogEntry> entries(const TdsCatalogDatabase& database) const;
    std::optional<TdsCatalogEntry> entry(const TdsCatalogDatabase& database, std::int64_t id) const;
    std::optional<std::int64_t> objectID(const QString& database, const QString& schema,
                                         const QString& name) const;

    // Statements matching `pattern` (a regular expression, case-insensitive, `.` matching line
    // breaks too) are answered by `answer`; those added last are tried first, before the known ones.
    void addAnswer(const QString& pattern, Answer answer);

    // The answer to a statement, or none when the catalog does not know its shape.
    std::optional<std::vector<TdsAction>> answer(const TdsStatement& statement) const;
    // A rule answering from a copy of the catalog as it is now.
    TdsRule rule() const;

    // A shop: the database Shop (schemas dbo and sales) with customers, orders and their lines, a
    // view, a procedure, two functions, a synonym and the alias type dbo.Phone, beside master,
    // model, msdb and tempdb.
    static TdsCatalog sample();

    // Helpers for answers.
    static TdsColumn sysname(const QString& name);
    static TdsColumn text(const QString& name, int length = -1); // nvarchar, bytes; -1 (max)
    static TdsColumn integer(const QString& name, TdsType type = TdsType::Int);
    static TdsMessage invalidObject(const QString& name); // error 208
    // N'...' literal text back to the value; the database of "[a]]b]" as "a]b".
    static QString literal(const QString& quoted);
    static QString unbracket(const QString& quoted);
    static bool sameName(const QString& a, const QString& b);

private:
    struct Pattern {
        QString pattern;
        Answer answer;
    };
    std::vector<Pattern> m_answers;
};

} // namespace orvek::test
