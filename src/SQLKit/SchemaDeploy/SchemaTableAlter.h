#pragma once
#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/SchemaCompare/SchemaCompareOptions.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <memory>
#include <unordered_set>
#include <vector>

namespace orvek {

// Turns one changed table into T-SQL: in place through ALTER TABLE where it can, else through a
// copy table. Changes that lose data come out as comment lines.
namespace SchemaTableAlter {

// A table-level item compared and created again: a key, a check or an index.
struct Item {
    enum class Kind { primaryKey, unique, check, index };
    Kind kind = Kind::check;
    QString name;
    QSet<QString> columns; // lower-cased names of the columns it depends on
    QString body;          // compared to decide whether it changed
    QString add;
    QString drop;
    bool operator==(const Item&) const = default;
};
QString rawValue(Item::Kind kind);

struct ParsedType {
    QString base; // lower-cased, no spaces, up to the first "("
    std::vector<long long> arguments;
    bool isMax = false;
    bool operator==(const ParsedType&) const = default;
};

// A hash of a schema and a name equal for texts whose lower-cased forms are equal, computed
// without allocating; used to find tables and keys by name in large catalogs.
std::size_t caselessHash(QStringView schema, QStringView name);
// Whether the two names are equal once lower-cased.
bool equalLowered(QStringView a, QStringView b);

struct ForeignKeyDetailRef {
    const TableDetail* owner = nullptr;
    const ForeignKeyDetail* key = nullptr;
};

// Everything the planning of one table may look at: the tables of both sides, the options, and
// an index of the target's foreign keys by the table they reference, built once per script.
// Copies share the tables and the index.
class Context {
public:
    // Owns the tables.
    Context(std::vector<TableDetail> source, std::vector<TableDetail> target, SchemaCompareOptions options);
    // Looks at tables the caller keeps alive for the context's lifetime.
    static Context borrowing(std::vector<const TableDetail*> source, std::vector<const TableDetail*> target,
                             SchemaCompareOptions options);

    const std::vector<const TableDetail*>& source() const { return m_shared->source; }
    const std::vector<const TableDetail*>& target() const { return m_shared->target; }
    const SchemaCompareOptions& options() const { return m_options; }
    // The target's foreign keys that reference the table (lower-cased schema and name), in table
    // order and then key order.
    std::vector<ForeignKeyDetailRef> referencing(const QString& schemaLower, const QString& nameLower) const;

private:
    struct Shared {
        std::vector<TableDetail> owned; // empty when borrowing
        std::vector<const TableDetail*> source;
        std::vector<const TableDetail*> target;
        // Every target foreign key by the caseless hash of the table it references, sorted.
        std::vector<std::pair<std::size_t, ForeignKeyDetailRef>> referencing;
    };
    Context(std::shared_ptr<Shared> shared, SchemaCompareOptions options);
    std::shared_ptr<const Shared> m_shared;
    SchemaCompareOptions m_options;
};

// A foreign key with the table that owns it. Identity is the owning table and the key's name,
// case-insensitively, so one key read from either side is one reference.
struct FKRef {
    QString schema; // owning table, lower-cased
    QString table;
    QString ownerSchema; // as the catalog spells them
    QString ownerTable;
    ForeignKeyDetail fk;

    static FKRef of(const TableDetail& owner, const ForeignKeyDetail& key);
    QString owner() const;
    bool operator==(const FKRef& other) const;
};

struct FKRefHash {
    std::size_t operator()(const FKRef& r) const;
};
using FKRefSet = std::unordered_set<FKRef, FKRefHash>;

struct Plan {
    std::vector<FKRef> dropForeignKeys; // dropped before the table's statements
    FKRefSet intentionalDrops;          // of those, the ones the source no longer has
    std::vector<FKRef> addForeignKeys;  // created after, as the source defines them
    QStringList statements;             // one statement, comment line or commented-out line each
    bool rebuilt = false;               // rebuilt through a copy table (its triggers are lost)

    bool isEmpty() const { return dropForeignKeys.empty() && addForeignKeys.empty() && statements.isEmpty(); }
};

// The keys, checks and indexes of a table, in that order.
std::vector<Item> items(const TableDetail& table, const SchemaCompareOptions& options);
// Pairs a source item with a target item: by name, or by body for generated names when ignored.
QString matchKey(const Item& item, const SchemaCompareOptions& options);
// The table's columns by lower-cased name; of two with one name the first counts.
QHash<QString, const ColumnDetail*> columnsByName(const TableDetail& table);
// Quoted key columns, " DESC" after descending ones, joined by ", ".
QString keyList(const std::vector<KeyColumn>& columns);
// "CONSTRAINT [name] ", or nothing for a generated name when those are ignored.
QString named(const QString& name, const SchemaCompareOptions& options);
// One column for CREATE TABLE, ALTER COLUMN and ADD; never with its default.
QString columnDefinition(const ColumnDetail& column);
ParsedType parse(const QString& type);
// Whether changing a column from `from` to `to` keeps every value.
bool isWidening(const QString& from, const QString& to);
// A text equal exactly for keys with equal columns, referenced table and columns, and actions.
QString fkBody(const ForeignKeyDetail& key);
// ALTER TABLE ... ADD ... FOREIGN KEY for the reference's key.
QString addForeignKey(const FKRef& ref, const SchemaCompareOptions& options);

// The statements that turn `target` into `source`.
Plan statements(const TableDetail& source, const TableDetail& target, const Context& context);
// The rebuild through a copy table, for changes ALTER TABLE can't make.
Plan rebuild(const TableDetail& source, const TableDetail& target, const QStringList& reasons,
             const Context& context);

} // namespace SchemaTableAlter

} // namespace orvek
