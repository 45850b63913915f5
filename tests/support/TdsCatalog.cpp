/*
 * Plays the system views of SQL Server for a test server, from a model of databases held in
 * memory. A statement's trimmed text is tried against regular expressions, first those a test
 * added, then a fixed table of known queries, and the first handler to return a value gives the
 * answer. The handler takes the database from a capture or from the statement itself, finds
 * objects through the numbered entry list, and builds a result set cell by cell in the order of
 * its columns. Object ids are worked out from positions and stored nowhere, so they hold while
 * databases, objects and their parts keep their order. The rule given to the server works on its
 * own copy, so the catalog has to be complete before that rule is made.
 */
#include "support/TdsCatalog.h"

#include <QRegularExpression>

#include <algorithm>
#include <map>

namespace orvek::test {

using namespace Qt::Literals::StringLiterals;

namespace {

// One type as sys.types and sys.columns describe it.
struct TypeInfo {
    QString name; // sys.types name
    // Several types can share one system id: the three CLR types all have 240, and an alias type
    // keeps the id of its base. The name tells types apart, not this number.
    int systemTypeID = 0;
    int userTypeID = 0;
    // Bytes, not characters, as in sys.columns: nvarchar(100) is 200 here. -1 stands for max
    // types, table types, xml and unknown names.
    int maxLength = 0;
    int precision = 0;
    int scale = 0;
    bool userDefined = false;
    bool tableType = false;
    // System types keep this default; `typeInfo` replaces it for the database's own types and for
    // unknown names.
    QString schema = QStringLiteral("sys");
    // Stays empty for system types, table types, unknown names, and aliases whose base is not a
    // system type. `columns` relies on that to decide whether to send a base type, and
    // `isCharacter` to decide which name to test.
    QString baseName; // the system type behind an alias type
};

// One row of the table below. Length, precision and scale are what a declaration without arguments
// gets, so plain `decimal` reads as 9 bytes, precision 18, scale 0.
struct SystemType {
    const char* name;
    int id;
    int length;
    int precision;
    int scale;
};

// Names must be in lower case, because `systemType` lowers the declared name before it compares. A
// type missing here is reported as an unknown user-defined type by `typeInfo`.
constexpr SystemType systemTypes[] = {
    {"bigint", 127, 8, 19, 0},
    {"binary", 173, 1, 0, 0},
    {"bit", 104, 1, 1, 0},
    {"char", 175, 1, 0, 0},
    {"date", 40, 3, 10, 0},
    {"datetime", 61, 8, 23, 3},
    {"datetime2", 42, 8, 27, 7},
    {"datetimeoffset", 43, 10, 34, 7},
    {"decimal", 106, 9, 18, 0},
    {"float", 62, 8, 53, 0},
    {"geography", 240, -1, 0, 0},
    {"geometry", 240, -1, 0, 0},
    {"hierarchyid", 240, 892, 0, 0},
    {"image", 34, 16, 0, 0},
    {"int", 56, 4, 10, 0},
    {"money", 60, 8, 19, 4},
    {"nchar", 239, 2, 0, 0},
    {"ntext", 99, 16, 0, 0},
    {"numeric", 108, 9, 18, 0},
    {"nvarchar", 231, 2, 0, 0},
    {"real", 59, 4, 24, 0},
    {"smalldatetime", 58, 4, 16, 0},
    {"smallint", 52, 2, 5, 0},
    {"smallmoney", 122, 4, 10, 4},
    {"sql_variant", 98, 8016, 0, 0},
    {"sysname", 231, 256, 0, 0},
    {"text", 35, 16, 0, 0},
    {"time", 41, 5, 16, 7},
    {"timestamp", 189, 8, 0, 0},
    {"tinyint", 48, 1, 3, 0},
    {"uniqueidentifier", 36, 16, 0, 0},
    {"varbinary", 165, 1, 0, 0},
    {"varchar", 167, 1, 0, 0},
    {"xml", 241, -1, 0, 0},
};

// Splits a declaration into name and arguments, starts from the table row of that name and then
// lets the arguments change the sizes. For `decimal(10,2)` the bracket is at 7 and its end at 12,
// so the four characters from 8 on, `10,2`, are split at the comma. A name not in the table gives
// nullopt, which lets the caller try something else.
std::optional<TypeInfo> systemType(const QString& declared) {
    const qsizetype open = declared.indexOf(u'(');
    // Trimming comes after the cut at the bracket, so `NVARCHAR (50)` with a space also ends up as
    // `nvarchar`.
    QString name = (open < 0 ? declared : declared.left(open)).trimmed().toLower();
    // rowversion is only a synonym in SQL Server; sys.types lists the type as timestamp, so that
    // is the name to report.
    if (name == u"rowversion") name = QStringLiteral("timestamp");
    QStringList arguments;
    if (open >= 0) {
        const qsizetype close = declared.lastIndexOf(u')');
        for (const QString& a : declared.mid(open + 1, close - open - 1).split(u','))
            arguments.append(a.trimmed().toLower());
    }
    for (const SystemType& t : systemTypes) {
        if (name != QLatin1String(t.name)) continue;
        TypeInfo info;
        info.name = name;
        info.systemTypeID = t.id;
        // For most types the two ids are equal. sysname shares system id 231 with nvarchar, and
        // the CLR types share 240, so these four need user type ids of their own.
        info.userTypeID = name == u"sysname" ? 256
                                             : (name == u"geometry"      ? 129
                                                : name == u"geography"   ? 130
                                                : name == u"hierarchyid" ? 128
                                                                         : t.id);
        info.maxLength = t.length;
        info.precision = t.precision;
        info.scale = t.scale;
        const bool wide = name == u"nvarchar" || name == u"nchar";
        // The declared number counts characters for the n-types and bytes for the others:
        // nvarchar(50) becomes 100, varchar(20) stays 20, and `max` becomes -1 in both cases.
        // Without an argument the table's length for one character stays.
        if (name == u"nvarchar" || name == u"nchar" || name == u"varchar" || name == u"char" ||
            name == u"varbinary" || name == u"binary") {
            if (!arguments.isEmpty())
                info.maxLength = arguments[0] == u"max" ? -1 : arguments[0].toInt() * (wide ? 2 : 1);
        } else if (name == u"decimal" || name == u"numeric") {
            if (!arguments.isEmpty()) info.precision = arguments[0].toInt();
            // The scale is 0 unless it is given, even when a precision is: decimal(9) means
            // decimal(9,0).
            info.scale = arguments.size() > 1 ? arguments[1].toInt() : 0;
            const int p = info.precision;
            // Storage grows in steps with the precision: decimal(9,0) takes 5 bytes, decimal(10,2)
            // takes 9 and decimal(38,2) takes 17.
            info.maxLength = p <= 9 ? 5 : p <= 19 ? 9 : p <= 28 ? 13 : 17;
        } else if (name == u"datetime2" || name == u"time" || name == u"datetimeoffset") {
            if (!arguments.isEmpty()) info.scale = arguments[0].toInt();
            const int s = info.scale;
            // Fractional digits cost 0, 1 or 2 more bytes, and they widen the precision by their
            // count plus one for the decimal point. datetime2(3) has extra 1 and digits 4, so 7
            // bytes and precision 23; datetime2(7) gives 8 and 27, the same as the table row. With
            // scale 0 there is no point either, so time(0) is 3 bytes and precision 8.
            const int extra = s <= 2 ? 0 : s <= 4 ? 1 : 2;
            const int digits = s > 0 ? s + 1 : 0;
            if (name == u"datetime2") info.maxLength = 6 + extra, info.precision = 19 + digits;
            if (name == u"time") info.maxLength = 3 + extra, info.precision = 8 + digits;
            if (name == u"datetimeoffset") info.maxLength = 8 + extra, info.precision = 26 + digits;
        }
        return info;
    }
    return std::nullopt;
}

// The type of a column as declared, alias types of the database included.
TypeInfo typeInfo(const TdsCatalogDatabase& db, const QString& declared) {
    const QString trimmed = declared.trimmed();
    // The database's own types are tried before the system types, so an alias named like a system
    // type wins.
    for (std::size_t i = 0; i < db.types.size(); ++i) {
        const TdsCatalogType& t = db.types[i];
        // A column may name its type as `Phone`, `dbo.Phone` or `[dbo].[Phone]`, in any case. The
        // bare name matches in whatever schema the type is, so among types of the same name the
        // first one listed is taken.
        const bool named = TdsCatalog::sameName(trimmed, t.name) ||
                           TdsCatalog::sameName(trimmed, t.schema + u'.' + t.name) ||
                           TdsCatalog::sameName(trimmed, u'[' + t.schema + u"].["_s + t.name + u']');
        if (!named) continue;
        // The base goes through `systemType` and not back through this function, so an alias
        // cannot build on another alias. A base that is not a system type leaves an empty name and
        // zero sizes.
        TypeInfo info = t.tableType ? TypeInfo{} : systemType(t.base).value_or(TypeInfo{});
        // The base's name has to be saved before the next line overwrites it with the alias's own.
        // For the sample's Phone the result is name `Phone`, baseName `varchar` and length 20.
        info.baseName = info.name;
        info.name = t.name;
        // User type ids follow the position in the list, from 257 on, right after sysname's 256.
        // Inserting a type in the middle renumbers those behind it.
        info.userTypeID = 257 + int(i);
        // Table types have system id 243 of their own; they start from an empty TypeInfo because
        // no base type gives them sizes.
        if (t.tableType) info.systemTypeID = 243, info.maxLength = -1;
        info.userDefined = true;
        info.tableType = t.tableType;
        info.schema = t.schema;
        return info;
    }
    if (auto info = systemType(trimmed)) return *info;
    TypeInfo unknown; // an unknown name reads as a user-defined CLR type
    // The name is kept as declared, arguments included. baseName stays empty, so `columns` sends
    // no base type for it.
    unknown.name = trimmed;
    unknown.systemTypeID = 240;
    unknown.userTypeID = 240;
    unknown.maxLength = -1;
    unknown.userDefined = true;
    unknown.schema = QStringLiteral("dbo");
    return unknown;
}

QVariant flag(bool on) {
    return QVariant(on);
}

// Every integer cell is stored as qlonglong whatever width its column has; the column's TdsType
// carries the width.
QVariant number(std::int64_t value) {
    return QVariant(qlonglong(value));
}

// An invalid QVariant is the NULL of a cell. An empty string is a value and stays one, so a
// missing definition and an empty one remain different.
QVariant textOrNull(const std::optional<QString>& value) {
    return value ? QVariant(*value) : QVariant();
}

TdsColumn bitColumn(const QString& name, bool nullable = false) {
    return {name, TdsType::Bit, 0, 0, 0, nullable};
}

// The four built-in schemas have fixed ids, and the listed ones are counted from 5 in their order.
// With `dbo, sales`, sales gets 5. The result is 0 for a schema that is not listed; `wholeSchemas`
// uses the limit of 5 to leave the built-in ones out.
int schemaID(const TdsCatalogDatabase& db, const QString& schema) {
    if (TdsCatalog::sameName(schema, u"dbo"_s)) return 1;
    if (TdsCatalog::sameName(schema, u"guest"_s)) return 2;
    if (TdsCatalog::sameName(schema, u"INFORMATION_SCHEMA"_s)) return 3;
    if (TdsCatalog::sameName(schema, u"sys"_s)) return 4;
    int id = 5;
    for (const QString& s : db.schemas) {
        // dbo already has id 1, so listing it must not use up a number; otherwise sales in the
        // sample would become 6.
        if (TdsCatalog::sameName(s, u"dbo"_s)) continue;
        if (TdsCatalog::sameName(s, schema)) return id;
        ++id;
    }
    return 0;
}

// Types for which `module` sends a row. `wholeModules` has a shorter list of its own, so a new
// module type may have to be added in both places.
bool isModule(const QString& type) {
    static const QStringList modules{u"V"_s,  u"P"_s,  u"FN"_s, u"IF"_s, u"TF"_s,
                                     u"TR"_s, u"RF"_s, u"X"_s,  u"PC"_s};
    return modules.contains(type);
}

// The `type` column is char(2), which SQL Server fills with blanks: a view is sent as `V ` with a
// trailing space, while `FN` is already full.
QString padded(const QString& type) {
    return type.size() < 2 ? type + u' ' : type;
}

// Makes one result set the whole answer. A set without rows is still an answer and carries its
// columns, unlike nullopt, which means that the statement was not handled.
std::vector<TdsAction> rows(TdsResultSet set) {
    return {std::move(set)};
}

// Orders by a text key ignoring case, keeping equal keys in place.
template <typename T, typename Key>
void sortByName(std::vector<T>& items, Key key) {
    // Stands in for the ORDER BY name of the queries. Names compare by their case-folded
    // characters, without regard to the database's collation, so a test that depends on a
    // linguistic order cannot be built on this.
    std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) {
        return QString::compare(key(a), key(b), Qt::CaseInsensitive) < 0;
    });
}

// Inside brackets a closing bracket is written twice, so the pattern takes either a character
// other than `]` or the pair `]]`. The capture still has the pairs, and `unbracket` has to undo
// them.
constexpr auto db = "\\[((?:[^\\]]|\\]\\])+)\\]";    // a bracketed database name, captured
// This one must stay free of captures. The handlers read their values by group number, with the
// database in group 1 and the object id in group 2, and a capture for the repeated database name
// would shift those behind it.
constexpr auto dbAgain = "\\[(?:[^\\]]|\\]\\])+\\]"; // the same, not captured
// Doubled quotes belong to the text, so `N'O''Brien'` is matched to its real end. The capture is
// `O''Brien`, which `literal` turns into `O'Brien`.
constexpr auto lit = "N'((?:[^']|'')*)'";            // an N'' literal, captured

// Fills the placeholders of a known pattern. The replacement is case-sensitive, and that is what
// keeps `{db}`, which captures, apart from `{DB}`, which does not.
QString shape(const char* pattern) {
    return QString::fromUtf8(pattern)
        .replace(u"{db}"_s, QString::fromUtf8(db))
        .replace(u"{DB}"_s, QString::fromUtf8(dbAgain))
        .replace(u"{lit}"_s, QString::fromUtf8(lit));
}

// The catalog's own database, or the error SQL Server gives for a three-part name into a database
// that is not there.
const TdsCatalogDatabase* databaseOf(const TdsCatalog& catalog, const QString& name, const char* view,
                                     std::vector<TdsAction>& failure) {
    // On a null result `failure` already holds the complete answer, and the handlers return it as
    // it is. For a database named Nope and the view `objects` the error names `Nope.sys.objects`.
    const TdsCatalogDatabase* found = catalog.findDatabase(name);
    if (!found) failure = {TdsCatalog::invalidObject(name + u".sys."_s + QLatin1String(view))};
    return found;
}

// --- The catalog reader's statements.

std::optional<std::vector<TdsAction>> lookup(const TdsCatalog& catalog, const QRegularExpressionMatch& m,
                                             const TdsStatement&) {
    // Finds an object's id and type by schema and name. It searches the whole entry list, so the
    // name of a constraint or trigger is found as well as that of a table. No match gives an empty
    // result set, not an error.
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d =
        databaseOf(catalog, TdsCatalog::unbracket(m.captured(1)), "objects", failure);
    if (!d) return failure;
    const QString schema = TdsCatalog::literal(m.captured(2));
    const QString name = TdsCatalog::literal(m.captured(3));
    TdsResultSet set;
    set.columns = {TdsCatalog::integer(u"id"_s), {u"type"_s, TdsType::Char, 2, 0, 0, true}};
    for (const TdsCatalogEntry& e : catalog.entries(*d))
        if (TdsCatalog::sameName(e.schema, schema) && TdsCatalog::sameName(e.name, name))
            set.rows.push_back({number(e.id), padded(e.type)});
    return rows(std::move(set));
}

// Sends one row for each column of the object whose id is in group 2. An unknown id, or the id of
// a constraint or trigger, gives the columns of the result set with no rows, as a WHERE clause
// that finds nothing would.
std::optional<std::vector<TdsAction>> columns(const TdsCatalog& catalog, const QRegularExpressionMatch& m,
                                              const TdsStatement&) {
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d =
        databaseOf(catalog, TdsCatalog::unbracket(m.captured(1)), "columns", failure);
    if (!d) return failure;
    TdsResultSet set;
    set.columns = {TdsCatalog::integer(u"cid"_s),
                   TdsCatalog::sysname(u"name"_s),
                   TdsCatalog::sysname(u"type"_s),
                   bitColumn(u"udt"_s),
                   TdsCatalog::sysname(u"tschema"_s),
                   TdsCatalog::sysname(u"basetype"_s),
                   TdsCatalog::integer(u"len"_s, TdsType::SmallInt),
                   TdsCatalog::integer(u"prec"_s, TdsType::TinyInt),
                   TdsCatalog::integer(u"scale"_s, TdsType::TinyInt),
                   bitColumn(u"nullable"_s, true),
                   bitColumn(u"ident"_s),
                   TdsCatalog::integer(u"seed"_s, TdsType::BigInt),
                   TdsCatalog::integer(u"inc"_s, TdsType::BigInt),
                   TdsCatalog::sysname(u"dfname"_s),
                   TdsCatalog::text(u"df"_s),
                   TdsCatalog::text(u"comp"_s),
                   bitColumn(u"persisted"_s, true)};
    // The entry is a copy, but its `object` points into the catalog, so nothing is duplicated and
    // the reference taken below stays good while the catalog is unchanged. Constraints and
    // triggers have no `object`.
    const auto e = catalog.entry(*d, m.captured(2).toLongLong());
    if (!e || !e->object) return rows(std::move(set));
    const TdsCatalogObject& o = *e->object;
    // Column ids are positions counted from 1. `columnID` counts the same way, and the index
    // queries depend on that to refer to the columns sent here.
    int cid = 0;
    for (const TdsCatalogColumn& c : o.columns) {
        ++cid;
        const TypeInfo t = typeInfo(*d, c.type);
        // Only a true alias has a base type to send. Table types and unknown names are
        // user-defined too, but have an empty base name.
        const bool alias = t.userDefined && !t.tableType && !t.baseName.isEmpty();
        // A default without a name gets one from table and column: `DF_Customers_Created` in the
        // sample. `entries` builds the same name for the constraint's own entry, so the two
        // expressions have to change together.
        const std::optional<QString> dfName =
            c.defaultDefinition ? std::optional(c.defaultName.value_or(u"DF_"_s + o.name + u'_' + c.name))
                                : std::nullopt;
        // The cells follow the order of `set.columns` above; a new column needs its cell at the
        // same place. Seed and increment are NULL unless the column is an identity, and persisted
        // is NULL unless it is computed, whatever the model's fields hold.
        set.rows.push_back({number(cid), c.name, t.name, flag(t.userDefined), t.schema,
                            alias ? QVariant(t.baseName) : QVariant(), number(t.maxLength),
                            number(t.precision), number(t.scale), flag(c.nullable), flag(c.identity),
                            c.identity ? number(c.seed) : QVariant(),
                            c.identity ? number(c.increment) : QVariant(), textOrNull(dfName),
                            textOrNull(c.defaultDefinition), textOrNull(c.computed),
                            c.computed ? flag(c.persisted) : QVariant()});
    }
    return rows(std::move(set));
}

// The position counted from 1, matching the `cid` of the column queries. 0 means that the object
// has no column of that name.
int columnID(const TdsCatalogObject& o, const QString& name) {
    for (std::size_t i = 0; i < o.columns.size(); ++i)
        if (TdsCatalog::sameName(o.columns[i].name, name)) return int(i) + 1;
    return 0;
}

// Index ids as SQL Server gives them: 1 for the clustered index, 2 and up for the others in order.
std::vector<std::pair<int, const TdsCatalogIndex*>> indexIDs(const TdsCatalogObject& o) {
    std::vector<std::pair<int, const TdsCatalogIndex*>> out;
    int next = 2;
    // Just the first index marked clustered gets id 1; a table has room for one only.
    for (const TdsCatalogIndex& i : o.indexes)
        if (i.clustered && out.empty()) out.push_back({1, &i});
    // The clustered index is recognised by its address, so two indexes of the same name are still
    // told apart. In the sample's Orders, PK_Orders gets 1 and IX_Orders_Customer 2. Without a
    // clustered index no 1 is given out and the ids start at 2.
    for (const TdsCatalogIndex& i : o.indexes)
        if (out.empty() || out.front().second != &i) out.push_back({next++, &i});
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

// Sends one row per column of each index, so an index without columns does not appear at all.
// IX_Orders_Customer gives four rows: CustomerId with ordinal 1, OrderDate with 2 and descending,
// then Total and Note as included columns.
std::optional<std::vector<TdsAction>> indexes(const TdsCatalog& catalog, const QRegularExpressionMatch& m,
                                              const TdsStatement&) {
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d =
        databaseOf(catalog, TdsCatalog::unbracket(m.captured(1)), "indexes", failure);
    if (!d) return failure;
    TdsResultSet set;
    set.columns = {TdsCatalog::integer(u"iid"_s),
                   TdsCatalog::sysname(u"name"_s),
                   bitColumn(u"pk"_s, true),
                   bitColumn(u"uq"_s, true),
                   bitColumn(u"isunique"_s, true),
                   TdsCatalog::integer(u"itype"_s, TdsType::TinyInt),
                   TdsCatalog::text(u"filter"_s),
                   TdsCatalog::integer(u"cid"_s),
                   TdsCatalog::integer(u"ord"_s, TdsType::TinyInt),
                   bitColumn(u"descending"_s, true),
                   bitColumn(u"included"_s, true)};
    const auto e = catalog.entry(*d, m.captured(2).toLongLong());
    if (!e || !e->object) return rows(std::move(set));
    const TdsCatalogObject& o = *e->object;
    for (const auto& [iid, index] : indexIDs(o)) {
        // A type set in the model wins; 0 means it follows from the clustered flag, 1 for
        // clustered and 2 for the rest.
        const int type = index->type ? index->type : (index->clustered ? 1 : 2);
        // The query's own conditions on type and hypothetical indexes are applied here, since
        // matching its text does not evaluate them. Ids were given out before this point, so a
        // skipped index leaves a gap in the numbers.
        if ((type != 1 && type != 2) || index->hypothetical) continue;
        const bool pk = index->kind == TdsCatalogIndex::Kind::primaryKey;
        const bool uq = index->kind == TdsCatalogIndex::Kind::unique;
        // Primary keys and unique constraints are reported as unique even when the model's
        // `unique` flag is not set, because both enforce uniqueness.
        auto row = [&, iid = iid](const QString& column, int ordinal, bool descending, bool included) {
            set.rows.push_back({number(iid), index->name, flag(pk), flag(uq), flag(pk || uq || index->unique),
                                number(type), textOrNull(index->filter), number(columnID(o, column)),
                                number(ordinal), flag(descending), flag(included)});
        };
        // Key columns count from 1 and included columns all have ordinal 0. Sending the keys first
        // gives the order the query asks for: included columns last, keys by ordinal.
        int ordinal = 0;
        for (const TdsCatalogKeyColumn& k : index->keys)
            row(k.column, ++ordinal, k.descending, false);
        for (const QString& column : index->included)
            row(column, 0, false, true);
    }
    return rows(std::move(set));
}

// Sends one row per column pair of each foreign key that starts at the object in group 2, so a key
// over two columns takes two rows with the same name.
std::optional<std::vector<TdsAction>> foreignKeys(const TdsCatalog& catalog, const QRegularExpressionMatch& m,
                                                  const TdsStatement&) {
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d =
        databaseOf(catalog, TdsCatalog::unbracket(m.captured(1)), "foreign_keys", failure);
    if (!d) return failure;
    TdsResultSet set;
    set.columns = {TdsCatalog::sysname(u"name"_s),       TdsCatalog::sysname(u"rs"_s),
                   TdsCatalog::sysname(u"rt"_s),         TdsCatalog::text(u"ondelete"_s, 120),
                   TdsCatalog::text(u"onupdate"_s, 120), TdsCatalog::sysname(u"fc"_s),
                   TdsCatalog::sysname(u"rc"_s)};
    const auto e = catalog.entry(*d, m.captured(2).toLongLong());
    if (!e || !e->object) return rows(std::move(set));
    // A copy, because the catalog is const here and sorting must not disturb the order that ids
    // are derived from.
    std::vector<TdsCatalogForeignKey> keys = e->object->foreignKeys;
    sortByName(keys, [](const TdsCatalogForeignKey& k) { return k.name; });
    for (const TdsCatalogForeignKey& k : keys) {
        // The referenced table is looked up so that the row carries its own spelling of schema and
        // name, which may differ in case from what the key says. A key whose target is not in the
        // model gives no rows.
        const TdsCatalogObject* target = nullptr;
        for (const TdsCatalogObject& o : d->objects)
            if (TdsCatalog::sameName(o.schema, k.refSchema) && TdsCatalog::sameName(o.name, k.refTable))
                target = &o;
        if (!target || target->type != u"U") continue; // joins sys.tables
        // Columns are paired by position, up to the end of the shorter list.
        for (qsizetype i = 0; i < std::min(k.columns.size(), k.refColumns.size()); ++i)
            set.rows.push_back({k.name, target->schema, target->name, k.onDelete, k.onUpdate, k.columns[i],
                                k.refColumns[i]});
    }
    return rows(std::move(set));
}

// Check constraints of one table, sorted by name because the query says ORDER BY name while the
// model keeps the order in which they were added.
std::optional<std::vector<TdsAction>> checks(const TdsCatalog& catalog, const QRegularExpressionMatch& m,
                                             const TdsStatement&) {
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d =
        databaseOf(catalog, TdsCatalog::unbracket(m.captured(1)), "check_constraints", failure);
    if (!d) return failure;
    TdsResultSet set;
    set.columns = {TdsCatalog::sysname(u"name"_s), TdsCatalog::text(u"definition"_s)};
    const auto e = catalog.entry(*d, m.captured(2).toLongLong());
    if (!e || !e->object) return rows(std::move(set));
    std::vector<TdsCatalogCheck> list = e->object->checks;
    sortByName(list, [](const TdsCatalogCheck& c) { return c.name; });
    for (const TdsCatalogCheck& c : list)
        set.rows.push_back({c.name, c.definition});
    return rows(std::move(set));
}

// Triggers of one table, by name. Their text is not part of this answer; it comes from `module`,
// asked with the trigger's own id.
std::optional<std::vector<TdsAction>> triggers(const TdsCatalog& catalog, const QRegularExpressionMatch& m,
                                               const TdsStatement&) {
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d =
        databaseOf(catalog, TdsCatalog::unbracket(m.captured(1)), "triggers", failure);
    if (!d) return failure;
    TdsResultSet set;
    set.columns = {TdsCatalog::sysname(u"name"_s), bitColumn(u"disabled"_s)};
    const auto e = catalog.entry(*d, m.captured(2).toLongLong());
    if (!e || !e->object) return rows(std::move(set));
    std::vector<TdsCatalogTrigger> list = e->object->triggers;
    sortByName(list, [](const TdsCatalogTrigger& t) { return t.name; });
    for (const TdsCatalogTrigger& t : list)
        set.rows.push_back({t.name, flag(t.disabled)});
    return rows(std::move(set));
}

// Parameters are sent in the order of declaration, which is the order of their ids. The return
// type of a scalar function is left out, as the query wants only ids above 0.
std::optional<std::vector<TdsAction>> parameters(const TdsCatalog& catalog, const QRegularExpressionMatch& m,
                                                 const TdsStatement&) {
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d =
        databaseOf(catalog, TdsCatalog::unbracket(m.captured(1)), "parameters", failure);
    if (!d) return failure;
    TdsResultSet set;
    set.columns = {TdsCatalog::sysname(u"name"_s),
                   TdsCatalog::sysname(u"type"_s),
                   TdsCatalog::integer(u"len"_s, TdsType::SmallInt),
                   TdsCatalog::integer(u"prec"_s, TdsType::TinyInt),
                   TdsCatalog::integer(u"scale"_s, TdsType::TinyInt),
                   bitColumn(u"out"_s)};
    const auto e = catalog.entry(*d, m.captured(2).toLongLong());
    if (!e || !e->object) return rows(std::move(set));
    for (const TdsCatalogParameter& p : e->object->parameters) {
        // Types go through the same resolution as column types, so a parameter may use an alias
        // type of the database. `@Note nvarchar(200)` is sent with length 400.
        const TypeInfo t = typeInfo(*d, p.type);
        set.rows.push_back(
            {p.name, t.name, number(t.maxLength), number(t.precision), number(t.scale), flag(p.output)});
    }
    return rows(std::move(set));
}

// There are three outcomes: a row with the text, a row with NULL for a module without a
// definition, as an encrypted one has, and no row for something that is not a module. Sending no
// row for the sample's OrderCount would lose that difference.
std::optional<std::vector<TdsAction>> module(const TdsCatalog& catalog, const QRegularExpressionMatch& m,
                                             const TdsStatement&) {
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d =
        databaseOf(catalog, TdsCatalog::unbracket(m.captured(1)), "sql_modules", failure);
    if (!d) return failure;
    TdsResultSet set;
    set.columns = {TdsCatalog::text(u"definition"_s)};
    const auto e = catalog.entry(*d, m.captured(2).toLongLong());
    // A trigger's entry has no object, so its text has to be taken from the trigger itself.
    if (e && e->trigger)
        set.rows.push_back({textOrNull(e->trigger->definition)});
    else if (e && e->object && isModule(e->object->type))
        set.rows.push_back({textOrNull(e->object->definition)});
    return rows(std::move(set));
}

// --- The whole-database reads, sent inside the database (`EXEC [db].sys.sp_executesql`).

// The database a scoped statement runs in, or SQL Server's error for one that is not there.
const TdsCatalogDatabase* scopedDatabase(const TdsCatalog& catalog, const TdsStatement& statement,
                                         std::vector<TdsAction>& failure) {
    // The database comes from the statement and not from a capture, because these queries name
    // `sys.` views without a database in front. That is also why a missing one gives error 911
    // here, where `databaseOf` gives an invalid object name.
    const TdsCatalogDatabase* found = catalog.findDatabase(statement.database);
    if (!found)
        failure = {TdsMessage{911,
                              1,
                              16,
                              1,
                              QStringLiteral("Database '%1' does not exist. Make sure that the name is "
                                             "entered correctly.")
                                  .arg(statement.database),
                              {}}};
    return found;
}

bool isCharacter(const TypeInfo& t) {
    // An alias counts as what it is based on: a column of type Phone is varchar and therefore has
    // a collation.
    const QString base = t.baseName.isEmpty() ? t.name : t.baseName;
    static const QStringList character{u"char"_s,     u"varchar"_s, u"nchar"_s,
                                       u"nvarchar"_s, u"text"_s,    u"ntext"_s};
    return character.contains(base.toLower());
}

// The user tables the statement's filter lets through: each exclusion applies only when the
// statement asks for it, as the server would.
std::vector<TdsCatalogEntry> userTables(const TdsCatalog& catalog, const TdsCatalogDatabase& d,
                                        const QString& sql) {
    std::vector<TdsCatalogEntry> out;
    for (const TdsCatalogEntry& e : catalog.entries(d)) {
        // Constraints and triggers are in the entry list too. Past this line `object` is set, and
        // the callers use it without a check.
        if (!e.object || e.type != u"U") continue;
        const TdsCatalogObject& o = *e.object;
        // A plain, case-sensitive search for the condition as the query spells it, with its alias
        // `o`. A query that writes the condition with other spacing or another alias gets the
        // table back.
        if (o.msShipped && sql.contains(u"o.is_ms_shipped = 0"_s)) continue;
        if (o.fileTable && sql.contains(u"o.is_filetable = 0"_s)) continue;
        if (o.external && sql.contains(u"o.is_external = 0"_s)) continue;
        if (o.graphNode && sql.contains(u"o.is_node = 0"_s)) continue;
        if (o.graphEdge && sql.contains(u"o.is_edge = 0"_s)) continue;
        // Here the name of the extended property is enough to switch the exclusion on; the
        // condition around it is not looked at.
        if (o.toolSupport && sql.contains(u"microsoft_database_tools_support"_s)) continue;
        out.push_back(e);
    }
    return out;
}

// One row with the database's default collation, the same value `wholeColumns` falls back on for
// character columns.
std::optional<std::vector<TdsAction>> wholeCollation(const TdsCatalog& catalog,
                                                     const QRegularExpressionMatch&, const TdsStatement& s) {
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d = scopedDatabase(catalog, s, failure);
    if (!d) return failure;
    TdsResultSet set;
    set.columns = {TdsCatalog::text(u"c"_s, 256)};
    set.rows.push_back({d->collation});
    return rows(std::move(set));
}

// The filter is read from the statement's text by `userTables`. Rows come in the order of the
// model, without a sort.
std::optional<std::vector<TdsAction>> wholeTables(const TdsCatalog& catalog, const QRegularExpressionMatch&,
                                                  const TdsStatement& s) {
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d = scopedDatabase(catalog, s, failure);
    if (!d) return failure;
    TdsResultSet set;
    set.columns = {TdsCatalog::integer(u"id"_s), TdsCatalog::sysname(u"sch"_s),
                   TdsCatalog::sysname(u"name"_s)};
    for (const TdsCatalogEntry& e : userTables(catalog, *d, s.text))
        set.rows.push_back({number(e.id), e.schema, e.name});
    return rows(std::move(set));
}

// The counterpart of `columns` for a whole database: each row starts with its table's id, there is
// a collation, and no base type is sent for an alias. A change in how a column is described
// usually belongs in both.
std::optional<std::vector<TdsAction>> wholeColumns(const TdsCatalog& catalog, const QRegularExpressionMatch&,
                                                   const TdsStatement& s) {
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d = scopedDatabase(catalog, s, failure);
    if (!d) return failure;
    TdsResultSet set;
    set.columns = {TdsCatalog::integer(u"oid"_s),
                   TdsCatalog::integer(u"cid"_s),
                   TdsCatalog::sysname(u"name"_s),
                   TdsCatalog::sysname(u"type"_s),
                   bitColumn(u"udt"_s),
                   TdsCatalog::sysname(u"tschema"_s),
                   TdsCatalog::integer(u"len"_s, TdsType::SmallInt),
                   TdsCatalog::integer(u"prec"_s, TdsType::TinyInt),
                   TdsCatalog::integer(u"scale"_s, TdsType::TinyInt),
                   TdsCatalog::sysname(u"coll"_s),
                   bitColumn(u"nullable"_s, true),
                   bitColumn(u"ident"_s),
                   TdsCatalog::integer(u"seed"_s, TdsType::BigInt),
                   TdsCatalog::integer(u"inc"_s, TdsType::BigInt),
                   TdsCatalog::sysname(u"dfname"_s),
                   TdsCatalog::text(u"df"_s),
                   TdsCatalog::text(u"comp"_s),
                   bitColumn(u"persisted"_s, true)};
    for (const TdsCatalogEntry& e : userTables(catalog, *d, s.text)) {
        const TdsCatalogObject& o = *e.object;
        // Counting starts again for each table, so a column is identified by `oid` and `cid`
        // together.
        int cid = 0;
        for (const TdsCatalogColumn& c : o.columns) {
            ++cid;
            const TypeInfo t = typeInfo(*d, c.type);
            const std::optional<QString> dfName =
                c.defaultDefinition ? std::optional(c.defaultName.value_or(u"DF_"_s + o.name + u'_' + c.name))
                                    : std::nullopt;
            // A column's own collation comes first, then the database's. Types that hold no
            // characters get NULL, even when the model gives the column a collation.
            const QVariant collation =
                isCharacter(t) ? QVariant(c.collation.value_or(d->collation)) : QVariant();
            set.rows.push_back({number(e.id), number(cid), c.name, t.name, flag(t.userDefined), t.schema,
                                number(t.maxLength), number(t.precision), number(t.scale), collation,
                                flag(c.nullable), flag(c.identity), c.identity ? number(c.seed) : QVariant(),
                                c.identity ? number(c.increment) : QVariant(), textOrNull(dfName),
                                textOrNull(c.defaultDefinition), textOrNull(c.computed),
                                c.computed ? flag(c.persisted) : QVariant()});
        }
    }
    return rows(std::move(set));
}

// Follows the same rules as `indexes`, over all the tables let through. This result has no ordinal
// column, so the order of the rows alone tells the order of the keys and must be kept.
std::optional<std::vector<TdsAction>> wholeIndexes(const TdsCatalog& catalog, const QRegularExpressionMatch&,
                                                   const TdsStatement& s) {
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d = scopedDatabase(catalog, s, failure);
    if (!d) return failure;
    TdsResultSet set;
    set.columns = {TdsCatalog::integer(u"oid"_s),
                   TdsCatalog::integer(u"iid"_s),
                   TdsCatalog::sysname(u"name"_s),
                   bitColumn(u"pk"_s, true),
                   bitColumn(u"uq"_s, true),
                   bitColumn(u"isunique"_s, true),
                   TdsCatalog::integer(u"itype"_s, TdsType::TinyInt),
                   TdsCatalog::text(u"filter"_s),
                   TdsCatalog::integer(u"cid"_s),
                   bitColumn(u"descending"_s, true),
                   bitColumn(u"included"_s, true)};
    for (const TdsCatalogEntry& e : userTables(catalog, *d, s.text)) {
        const TdsCatalogObject& o = *e.object;
        for (const auto& [iid, index] : indexIDs(o)) {
            const int type = index->type ? index->type : (index->clustered ? 1 : 2);
            if ((type != 1 && type != 2) || index->hypothetical) continue;
            const bool pk = index->kind == TdsCatalogIndex::Kind::primaryKey;
            const bool uq = index->kind == TdsCatalogIndex::Kind::unique;
            auto row = [&, iid = iid](const QString& column, bool descending, bool included) {
                set.rows.push_back({number(e.id), number(iid), index->name, flag(pk), flag(uq),
                                    flag(pk || uq || index->unique), number(type), textOrNull(index->filter),
                                    number(columnID(o, column)), flag(descending), flag(included)});
            };
            for (const TdsCatalogKeyColumn& k : index->keys)
                row(k.column, k.descending, false);
            for (const QString& column : index->included)
                row(column, false, true);
        }
    }
    return rows(std::move(set));
}

// As `foreignKeys`, with the id of the table that owns the key in front. Keys are sorted by name
// within a table, and tables follow the order of the model.
std::optional<std::vector<TdsAction>>
wholeForeignKeys(const TdsCatalog& catalog, const QRegularExpressionMatch&, const TdsStatement& s) {
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d = scopedDatabase(catalog, s, failure);
    if (!d) return failure;
    TdsResultSet set;
    set.columns = {TdsCatalog::integer(u"oid"_s),        TdsCatalog::sysname(u"name"_s),
                   TdsCatalog::sysname(u"rs"_s),         TdsCatalog::sysname(u"rt"_s),
                   TdsCatalog::text(u"ondelete"_s, 120), TdsCatalog::text(u"onupdate"_s, 120),
                   TdsCatalog::sysname(u"fc"_s),         TdsCatalog::sysname(u"rc"_s)};
    for (const TdsCatalogEntry& e : userTables(catalog, *d, s.text)) {
        std::vector<TdsCatalogForeignKey> keys = e.object->foreignKeys;
        sortByName(keys, [](const TdsCatalogForeignKey& k) { return k.name; });
        for (const TdsCatalogForeignKey& k : keys) {
            const TdsCatalogObject* target = nullptr;
            // The target is searched among all objects of the database, not among the filtered
            // tables. A key to a table that the filter leaves out is therefore still sent.
            for (const TdsCatalogObject& o : d->objects)
                if (TdsCatalog::sameName(o.schema, k.refSchema) && TdsCatalog::sameName(o.name, k.refTable))
                    target = &o;
            if (!target || target->type != u"U") continue;
            for (qsizetype i = 0; i < std::min(k.columns.size(), k.refColumns.size()); ++i)
                set.rows.push_back({number(e.id), k.name, target->schema, target->name, k.onDelete,
                                    k.onUpdate, k.columns[i], k.refColumns[i]});
        }
    }
    return rows(std::move(set));
}

std::optional<std::vector<TdsAction>> wholeChecks(const TdsCatalog& catalog, const QRegularExpressionMatch&,
                                                  const TdsStatement& s) {
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d = scopedDatabase(catalog, s, failure);
    if (!d) return failure;
    TdsResultSet set;
    set.columns = {TdsCatalog::integer(u"oid"_s), TdsCatalog::sysname(u"name"_s),
                   TdsCatalog::text(u"definition"_s)};
    // Checks of all tables are collected first and sorted together, so the names run in order
    // across the database and not table by table. The id is paired with each check because the
    // check does not know its table.
    std::vector<std::pair<std::int64_t, TdsCatalogCheck>> all;
    for (const TdsCatalogEntry& e : userTables(catalog, *d, s.text))
        for (const TdsCatalogCheck& c : e.object->checks)
            all.push_back({e.id, c});
    sortByName(all, [](const auto& c) { return c.second.name; });
    for (const auto& [id, c] : all)
        set.rows.push_back({number(id), c.name, c.definition});
    return rows(std::move(set));
}

std::optional<std::vector<TdsAction>> wholeTriggers(const TdsCatalog& catalog, const QRegularExpressionMatch&,
                                                    const TdsStatement& s) {
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d = scopedDatabase(catalog, s, failure);
    if (!d) return failure;
    TdsResultSet set;
    set.columns = {TdsCatalog::integer(u"oid"_s), TdsCatalog::sysname(u"name"_s), bitColumn(u"disabled"_s)};
    // Sorted over the whole database like the checks; triggers with equal names keep the order of
    // their tables.
    std::vector<std::pair<std::int64_t, TdsCatalogTrigger>> all;
    for (const TdsCatalogEntry& e : userTables(catalog, *d, s.text))
        for (const TdsCatalogTrigger& t : e.object->triggers)
            all.push_back({e.id, t});
    sortByName(all, [](const auto& t) { return t.second.name; });
    for (const auto& [id, t] : all)
        set.rows.push_back({number(id), t.name, flag(t.disabled)});
    return rows(std::move(set));
}

// Sends a row for each reference that an object of the model lists and that leads to an object in
// the same database. The references are those set in the model; definitions are not parsed for
// them.
std::optional<std::vector<TdsAction>>
wholeDependencies(const TdsCatalog& catalog, const QRegularExpressionMatch&, const TdsStatement& s) {
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d = scopedDatabase(catalog, s, failure);
    if (!d) return failure;
    TdsResultSet set;
    set.columns = {TdsCatalog::integer(u"id"_s), TdsCatalog::sysname(u"rs"_s), TdsCatalog::sysname(u"rn"_s)};
    const std::vector<TdsCatalogEntry> entries = catalog.entries(*d);
    for (const TdsCatalogEntry& e : entries) {
        if (!e.object) continue;
        for (const QString& reference : e.object->references) {
            // Schema and name part at the first dot and the rest stays whole, so `dbo.a.b` means
            // the object `a.b` in dbo. A reference without a dot has an empty name part and leads
            // nowhere.
            const QString schema = reference.section(u'.', 0, 0), name = reference.section(u'.', 1);
            for (const TdsCatalogEntry& target : entries)
                if (target.object && TdsCatalog::sameName(target.schema, schema) &&
                    TdsCatalog::sameName(target.name, name))
                    set.rows.push_back({number(e.id), target.schema, target.name});
        }
    }
    return rows(std::move(set));
}

// Resembles `wholeTables`, but with the columns in another order, and shipped tables are left out
// here whatever the statement says.
std::optional<std::vector<TdsAction>> wholeTableNames(const TdsCatalog& catalog,
                                                      const QRegularExpressionMatch&, const TdsStatement& s) {
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d = scopedDatabase(catalog, s, failure);
    if (!d) return failure;
    TdsResultSet set;
    set.columns = {TdsCatalog::sysname(u"s"_s), TdsCatalog::sysname(u"n"_s), TdsCatalog::integer(u"id"_s)};
    for (const TdsCatalogEntry& e : catalog.entries(*d))
        if (e.object && e.type == u"U" && !e.object->msShipped)
            set.rows.push_back({e.schema, e.name, number(e.id)});
    return rows(std::move(set));
}

std::optional<std::vector<TdsAction>> wholeModules(const TdsCatalog& catalog, const QRegularExpressionMatch&,
                                                   const TdsStatement& s) {
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d = scopedDatabase(catalog, s, failure);
    if (!d) return failure;
    TdsResultSet set;
    set.columns = {TdsCatalog::integer(u"id"_s),   TdsCatalog::sysname(u"sch"_s),
                   TdsCatalog::sysname(u"name"_s), {u"type"_s, TdsType::Char, 2, 0, 0, true},
                   TdsCatalog::text(u"def"_s),     TdsCatalog::sysname(u"ps"_s),
                   TdsCatalog::sysname(u"pn"_s)};
    // Without the RF, X and PC types that `isModule` accepts, so those are answered by id but do
    // not appear in this list.
    static const QStringList types{u"V"_s, u"P"_s, u"FN"_s, u"IF"_s, u"TF"_s, u"TR"_s};
    const std::vector<TdsCatalogEntry> entries = catalog.entries(*d);
    std::vector<TdsCatalogEntry> modules;
    for (const TdsCatalogEntry& e : entries)
        if (types.contains(e.type) && !(e.object && e.object->msShipped)) modules.push_back(e);
    // The separator sorts before any printable character, which keeps each schema together.
    // Without it `dbo2` + `a` would come before `dbo` + `z`, as `dbo2a` is less than `dboz`.
    sortByName(modules, [](const TdsCatalogEntry& e) { return e.schema + QChar(1) + e.name; });
    for (const TdsCatalogEntry& e : modules) {
        QVariant parentSchema, parentName;
        // An entry without an object that passed the type list is a trigger, so `trigger` is set
        // here. Constraints, which have neither pointer, were dropped by their type.
        std::optional<QString> definition = e.object ? e.object->definition : e.trigger->definition;
        // Only triggers have a parent to name. It is found by id among all entries, not among the
        // modules, since the parent may be a table.
        if (e.trigger)
            for (const TdsCatalogEntry& p : entries)
                if (p.id == e.parentID) parentSchema = p.schema, parentName = p.name;
        set.rows.push_back({number(e.id), e.schema, e.name, padded(e.type), textOrNull(definition),
                            parentSchema, parentName});
    }
    return rows(std::move(set));
}

std::optional<std::vector<TdsAction>> wholeAliasTypes(const TdsCatalog& catalog,
                                                      const QRegularExpressionMatch&, const TdsStatement& s) {
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d = scopedDatabase(catalog, s, failure);
    if (!d) return failure;
    TdsResultSet set;
    set.columns = {TdsCatalog::sysname(u"s"_s),
                   TdsCatalog::sysname(u"n"_s),
                   TdsCatalog::sysname(u"base"_s),
                   TdsCatalog::integer(u"len"_s, TdsType::SmallInt),
                   TdsCatalog::integer(u"prec"_s, TdsType::TinyInt),
                   TdsCatalog::integer(u"scale"_s, TdsType::TinyInt),
                   bitColumn(u"nullable"_s, true)};
    for (const TdsCatalogType& t : d->types) {
        if (t.tableType) continue;
        // The qualified name makes sure that the type of this schema is described and not one of
        // the same name elsewhere. The base name in the result is what the client needs to write
        // the type out again.
        const TypeInfo info = typeInfo(*d, t.schema + u'.' + t.name);
        set.rows.push_back({t.schema, t.name, info.baseName, number(info.maxLength), number(info.precision),
                            number(info.scale), flag(t.nullable)});
    }
    return rows(std::move(set));
}

// Sends one row per column, so a table type without columns does not appear. The types are sorted
// by schema and name, while the columns inside each keep their declared order.
std::optional<std::vector<TdsAction>> wholeTableTypes(const TdsCatalog& catalog,
                                                      const QRegularExpressionMatch&, const TdsStatement& s) {
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d = scopedDatabase(catalog, s, failure);
    if (!d) return failure;
    TdsResultSet set;
    set.columns = {TdsCatalog::sysname(u"s"_s),
                   TdsCatalog::sysname(u"tn"_s),
                   TdsCatalog::sysname(u"n"_s),
                   TdsCatalog::sysname(u"type"_s),
                   TdsCatalog::integer(u"len"_s, TdsType::SmallInt),
                   TdsCatalog::integer(u"prec"_s, TdsType::TinyInt),
                   TdsCatalog::integer(u"scale"_s, TdsType::TinyInt),
                   bitColumn(u"nullable"_s, true)};
    std::vector<TdsCatalogType> types;
    for (const TdsCatalogType& t : d->types)
        if (t.tableType) types.push_back(t);
    sortByName(types, [](const TdsCatalogType& t) { return t.schema + QChar(1) + t.name; });
    for (const TdsCatalogType& t : types)
        for (const TdsCatalogColumn& c : t.columns) {
            const TypeInfo info = typeInfo(*d, c.type);
            set.rows.push_back({t.schema, t.name, c.name, info.name, number(info.maxLength),
                                number(info.precision), number(info.scale), flag(c.nullable)});
        }
    return rows(std::move(set));
}

// Start, increment and bounds are sent as text, which has room for a decimal(38) sequence that no
// 64-bit integer could hold. The cache size is NULL when the model does not set one.
std::optional<std::vector<TdsAction>> wholeSequences(const TdsCatalog& catalog,
                                                     const QRegularExpressionMatch&, const TdsStatement& s) {
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d = scopedDatabase(catalog, s, failure);
    if (!d) return failure;
    TdsResultSet set;
    set.columns = {TdsCatalog::sysname(u"s"_s),
                   TdsCatalog::sysname(u"n"_s),
                   TdsCatalog::sysname(u"data_type"_s),
                   TdsCatalog::integer(u"precision"_s, TdsType::TinyInt),
                   TdsCatalog::integer(u"scale"_s, TdsType::TinyInt),
                   TdsCatalog::text(u"start_value"_s, 80),
                   TdsCatalog::text(u"increment"_s, 80),
                   TdsCatalog::text(u"minimum_value"_s, 80),
                   TdsCatalog::text(u"maximum_value"_s, 80),
                   bitColumn(u"cycling"_s, true),
                   bitColumn(u"cached"_s, true),
                   TdsCatalog::integer(u"cache_size"_s)};
    for (const TdsCatalogSequence& q : d->sequences) {
        const TypeInfo t = typeInfo(*d, q.type);
        set.rows.push_back({q.schema, q.name, t.name, number(t.precision), number(t.scale), q.start,
                            q.increment, q.minimum, q.maximum, flag(q.cycling), flag(q.cached),
                            q.cacheSize ? number(*q.cacheSize) : QVariant()});
    }
    return rows(std::move(set));
}

std::optional<std::vector<TdsAction>> wholeSynonyms(const TdsCatalog& catalog, const QRegularExpressionMatch&,
                                                    const TdsStatement& s) {
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d = scopedDatabase(catalog, s, failure);
    if (!d) return failure;
    TdsResultSet set;
    set.columns = {TdsCatalog::sysname(u"s"_s), TdsCatalog::sysname(u"n"_s),
                   TdsCatalog::text(u"base"_s, 2070)};
    // Synonyms are ordinary objects of the model, with type `SN`. An empty base object is sent as
    // NULL.
    for (const TdsCatalogObject& o : d->objects)
        if (o.type == u"SN")
            set.rows.push_back(
                {o.schema, o.name, o.baseObject.isEmpty() ? QVariant() : QVariant(o.baseObject)});
    return rows(std::move(set));
}

std::optional<std::vector<TdsAction>> wholeSchemas(const TdsCatalog& catalog, const QRegularExpressionMatch&,
                                                   const TdsStatement& s) {
    std::vector<TdsAction> failure;
    const TdsCatalogDatabase* d = scopedDatabase(catalog, s, failure);
    if (!d) return failure;
    TdsResultSet set;
    set.columns = {TdsCatalog::sysname(u"n"_s), TdsCatalog::sysname(u"owner"_s)};
    for (const QString& schema : d->schemas) {
        // Leaves out dbo, guest, INFORMATION_SCHEMA and sys, also when the model lists them. In
        // the sample only sales remains.
        if (schemaID(*d, schema) < 5) continue;
        // A schema without an entry among the owners belongs to dbo.
        const auto owner = d->owners.find(schema);
        set.rows.push_back({schema, owner == d->owners.end() ? u"dbo"_s : owner->second});
    }
    return rows(std::move(set));
}

// A query the catalog can answer: a pattern with the placeholders of `shape`, and the handler for
// its captures. The group numbers that the handler reads have to fit the pattern next to it.
struct Known {
    const char* pattern;
    std::optional<std::vector<TdsAction>> (*answer)(const TdsCatalog&, const QRegularExpressionMatch&,
                                                    const TdsStatement&);
};

// Patterns are tried from the top. Those that name the database are anchored at both ends, so a
// changed query stops matching instead of getting a wrong answer. Most whole-database ones fix
// only the beginning, which leaves the filters behind it free to vary; `userTables` reads those
// from the text. A change to the selected columns needs the pattern and its handler's columns
// changed together.
const Known known[] = {
    {"^SELECT o\\.object_id AS id, o\\.type AS type FROM {db}\\.sys\\.objects o\\s+JOIN {DB}\\.sys\\.schemas "
     "s ON "
     "s\\.schema_id = o\\.schema_id\\s+WHERE s\\.name = {lit} AND o\\.name = {lit}$",
     lookup},
    {"^SELECT c\\.column_id AS cid, c\\.name AS name, t\\.name AS type, t\\.is_user_defined AS udt.*FROM "
     "{db}\\.sys\\.columns c\\s.*WHERE c\\.object_id = (-?\\d+)\\s+ORDER BY c\\.column_id$",
     columns},
    {"^SELECT i\\.index_id AS iid, .*FROM {db}\\.sys\\.indexes i\\s.*WHERE i\\.object_id = (-?\\d+) AND "
     "i\\.type "
     "IN \\(1, 2\\) AND i\\.is_hypothetical = 0\\s+ORDER BY i\\.index_id, ic\\.is_included_column, "
     "ic\\.key_ordinal, ic\\.index_column_id$",
     indexes},
    {"^SELECT fk\\.name AS name, rs\\.name AS rs, rt\\.name AS rt, .*FROM {db}\\.sys\\.foreign_keys "
     "fk\\s.*WHERE "
     "fk\\.parent_object_id = (-?\\d+)\\s+ORDER BY fk\\.name, fkc\\.constraint_column_id$",
     foreignKeys},
    {"^SELECT name, definition FROM {db}\\.sys\\.check_constraints WHERE parent_object_id = (-?\\d+) ORDER "
     "BY "
     "name$",
     checks},
    {"^SELECT name, is_disabled AS disabled FROM {db}\\.sys\\.triggers WHERE parent_id = (-?\\d+) ORDER BY "
     "name$",
     triggers},
    {"^SELECT p\\.name AS name, t\\.name AS type, p\\.max_length AS len, p\\.precision AS prec, p\\.scale AS "
     "scale, p\\.is_output AS out\\s+FROM {db}\\.sys\\.parameters p JOIN {DB}\\.sys\\.types t ON "
     "t\\.user_type_id "
     "= p\\.user_type_id\\s+WHERE p\\.object_id = (-?\\d+) AND p\\.parameter_id > 0\\s+ORDER BY "
     "p\\.parameter_id$",
     parameters},
    {"^SELECT definition FROM {db}\\.sys\\.sql_modules WHERE object_id = (-?\\d+)$", module},
    // A whole database's reads, scoped to it.
    {"^SELECT CAST\\(DATABASEPROPERTYEX\\(DB_NAME\\(\\), 'Collation'\\) AS nvarchar\\(128\\)\\) AS c$",
     wholeCollation},
    {"^SELECT o\\.object_id AS id, s\\.name AS sch, o\\.name AS name FROM sys\\.tables o ", wholeTables},
    {"^SELECT c\\.object_id AS oid, c\\.column_id AS cid, .*FROM sys\\.columns c\\s", wholeColumns},
    {"^SELECT i\\.object_id AS oid, i\\.index_id AS iid, .*FROM sys\\.indexes i\\s.*AND i\\.type IN \\(1, "
     "2\\) AND "
     "i\\.is_hypothetical = 0",
     wholeIndexes},
    {"^SELECT fk\\.parent_object_id AS oid, fk\\.name AS name, .*FROM sys\\.foreign_keys fk\\s",
     wholeForeignKeys},
    {"^SELECT parent_object_id AS oid, name, definition FROM sys\\.check_constraints ", wholeChecks},
    {"^SELECT parent_id AS oid, name, is_disabled AS disabled FROM sys\\.triggers WHERE parent_class = 1 ",
     wholeTriggers},
    {"^SELECT d\\.referencing_id AS id, rs\\.name AS rs, ro\\.name AS rn\\s+FROM "
     "sys\\.sql_expression_dependencies d",
     wholeDependencies},
    {"^SELECT s\\.name AS s, o\\.name AS n, o\\.object_id AS id FROM sys\\.tables o ", wholeTableNames},
    {"^SELECT o\\.object_id AS id, s\\.name AS sch, o\\.name AS name, o\\.type AS type, m\\.definition AS "
     "def",
     wholeModules},
    {"^SELECT s\\.name AS s, t\\.name AS n, bt\\.name AS base, ", wholeAliasTypes},
    {"^SELECT s\\.name AS s, tt\\.name AS tn, c\\.name AS n, ", wholeTableTypes},
    {"^SELECT s\\.name AS s, o\\.name AS n, t\\.name AS data_type, ", wholeSequences},
    {"^SELECT s\\.name AS s, o\\.name AS n, o\\.base_object_name AS base FROM sys\\.synonyms o ",
     wholeSynonyms},
    {"^SELECT s\\.name AS n, p\\.name AS owner FROM sys\\.schemas s ", wholeSchemas},
};

// The queries run over several lines, so a dot has to match a line break for `.*` to span them.
// Without the multiline option `^` and `$` mean the start and end of the whole statement. Patterns
// added by a test get the same options.
QRegularExpression expression(const QString& pattern) {
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
}

} // namespace

// Gives access for changing an object already in the model; null when there is none. The pointer
// leads into the list itself, so adding objects afterwards may leave it dangling.
TdsCatalogObject* TdsCatalogDatabase::object(const QString& schema, const QString& name) {
    for (TdsCatalogObject& o : objects)
        if (TdsCatalog::sameName(o.schema, schema) && TdsCatalog::sameName(o.name, name)) return &o;
    return nullptr;
}

// Creates the database when the name is new, so a misspelt name gives an empty database and no
// error. New ones go to the end, which leaves the ids of the others as they were.
TdsCatalogDatabase& TdsCatalog::database(const QString& name) {
    for (TdsCatalogDatabase& d : databases)
        if (sameName(d.name, name)) return d;
    databases.push_back(TdsCatalogDatabase{name});
    return databases.back();
}

// Unlike `database`, this adds nothing and returns null for an unknown name. The result is an
// element of this catalog, as `entries` requires.
const TdsCatalogDatabase* TdsCatalog::findDatabase(const QString& name) const {
    for (const TdsCatalogDatabase& d : databases)
        if (sameName(d.name, name)) return &d;
    return nullptr;
}

// Lists all that sys.objects would show, with ids made from positions. Shop is the sample's fifth
// database, so its ids start at 5000000: Customers is 5000100, its primary key 5000101, its unique
// constraint 5000102 and the default of Created 5000103.
std::vector<TdsCatalogEntry> TdsCatalog::entries(const TdsCatalogDatabase& database) const {
    std::int64_t base = 0;
    // The database is recognised by its address, so the argument must be an element of this
    // catalog. A copy would match none and get ids without the database's part.
    for (std::size_t d = 0; d < databases.size(); ++d)
        if (&databases[d] == &database) base = std::int64_t(d + 1) * 1000000;
    std::vector<TdsCatalogEntry> out;
    for (std::size_t i = 0; i < database.objects.size(); ++i) {
        const TdsCatalogObject& o = database.objects[i];
        // Objects are 100 apart and databases 1000000 apart. That leaves 99 ids for the
        // constraints and triggers of one object, and 9999 objects in a database, before numbers
        // would meet.
        const std::int64_t id = base + std::int64_t(i + 1) * 100;
        out.push_back({id, o.schema, o.name, o.type, 0, &o, nullptr});
        // The parts share one counter in a fixed order: key constraints, foreign keys, checks,
        // defaults, triggers. Adding a check to a table therefore moves the ids of its defaults
        // and triggers, but not those of other tables.
        std::int64_t next = id;
        // A plain index is not an object in SQL Server and gets no entry; only the constraints
        // behind primary keys and unique keys do.
        for (const TdsCatalogIndex& index : o.indexes)
            if (index.kind != TdsCatalogIndex::Kind::index)
                out.push_back({++next, o.schema, index.name,
                               index.kind == TdsCatalogIndex::Kind::primaryKey ? u"PK"_s : u"UQ"_s, id});
        for (const TdsCatalogForeignKey& k : o.foreignKeys)
            out.push_back({++next, o.schema, k.name, u"F"_s, id});
        for (const TdsCatalogCheck& c : o.checks)
            out.push_back({++next, o.schema, c.name, u"C"_s, id});
        for (const TdsCatalogColumn& c : o.columns)
            if (c.defaultDefinition)
                out.push_back({++next, o.schema, c.defaultName.value_or(u"DF_"_s + o.name + u'_' + c.name),
                               u"D"_s, id});
        // The entry takes the schema of the table and keeps its id as parent. `object` is null and
        // `trigger` is set, which is how the handlers tell a trigger from other entries.
        for (const TdsCatalogTrigger& t : o.triggers)
            out.push_back({++next, o.schema, t.name, u"TR"_s, id, nullptr, &t});
    }
    return out;
}

// Builds the list anew on each call, so the id always fits the current state of the model. An id
// from another database is not found, since its part for the database differs.
std::optional<TdsCatalogEntry> TdsCatalog::entry(const TdsCatalogDatabase& database, std::int64_t id) const {
    for (const TdsCatalogEntry& e : entries(database))
        if (e.id == id) return e;
    return std::nullopt;
}

// Gives the id that `lookup` would send, for constraints and triggers too. An unknown database and
// an unknown name both give nullopt.
std::optional<std::int64_t> TdsCatalog::objectID(const QString& database, const QString& schema,
                                                 const QString& name) const {
    const TdsCatalogDatabase* d = findDatabase(database);
    if (!d) return std::nullopt;
    for (const TdsCatalogEntry& e : entries(*d))
        if (sameName(e.schema, schema) && sameName(e.name, name)) return e.id;
    return std::nullopt;
}

// The pattern is a plain regular expression: the placeholders of `shape` are not filled in for it.
// It has to be added before `rule` is called, as the rule keeps a copy.
void TdsCatalog::addAnswer(const QString& pattern, Answer answer) {
    m_answers.push_back({pattern, std::move(answer)});
}

std::optional<std::vector<TdsAction>> TdsCatalog::answer(const TdsStatement& statement) const {
    // The patterns are anchored, so white space around the statement would stop them from
    // matching.
    const QString text = statement.text.trimmed();
    // From the last one back, so a later answer overrides an earlier one for the same query, and
    // each of them goes before the known queries.
    for (auto it = m_answers.rbegin(); it != m_answers.rend(); ++it) {
        const QRegularExpressionMatch m = expression(it->pattern).match(text);
        if (!m.hasMatch()) continue;
        // An added answer may return nullopt to decline, for example after a look at the captures;
        // the search then goes on with older answers and the known queries.
        if (auto actions = it->answer(*this, m, statement)) return actions;
    }
    for (const Known& k : known) {
        const QRegularExpressionMatch m = expression(shape(k.pattern)).match(text);
        if (!m.hasMatch()) continue;
        if (auto actions = k.answer(*this, m, statement)) return actions;
    }
    // Nothing here knows the statement. This differs from an empty result set, which is a full
    // answer.
    return std::nullopt;
}

TdsRule TdsCatalog::rule() const {
    // A snapshot: later changes to this catalog do not reach the rule, and the rule does not need
    // the catalog to live on. Positions are the same in the copy, so ids read from the original by
    // `objectID` fit the answers. Copies of the function share the one snapshot.
    auto copy = std::make_shared<const TdsCatalog>(*this);
    TdsRule rule;
    rule.respond = [copy](const TdsStatement& statement) { return copy->answer(statement); };
    return rule;
}

TdsColumn TdsCatalog::sysname(const QString& name) {
    // sysname is nvarchar(128), and at two bytes a character that makes 256.
    return {name, TdsType::NVarChar, 256};
}

// The length is in bytes: the 256 that `wholeCollation` passes stands for the nvarchar(128) in its
// query.
TdsColumn TdsCatalog::text(const QString& name, int length) {
    return {name, TdsType::NVarChar, length};
}

TdsColumn TdsCatalog::integer(const QString& name, TdsType type) {
    return {name, type};
}

// SQL Server's error 208, the one a query gets for a name that leads to no object.
TdsMessage TdsCatalog::invalidObject(const QString& name) {
    return TdsMessage{208, 1, 16, 1, QStringLiteral("Invalid object name '%1'.").arg(name), {}};
}

// Expects the text between the quotes, as the `{lit}` capture gives it, and turns each doubled
// quote into one.
QString TdsCatalog::literal(const QString& quoted) {
    QString out = quoted;
    return out.replace(u"''"_s, u"'"_s);
}

// The same for a bracketed name without its outer brackets: `a]]b` becomes `a]b`.
QString TdsCatalog::unbracket(const QString& quoted) {
    QString out = quoted;
    return out.replace(u"]]"_s, u"]"_s);
}

// Databases, schemas, objects, columns and types are all compared through this, so the catalog
// ignores case whatever collation a database is given.
bool TdsCatalog::sameName(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// A small shop with at least one example of most things the handlers send. Tests may rely on its
// names and ids, so additions belong at the end of a list, where they move no existing id.
TdsCatalog TdsCatalog::sample() {
    TdsCatalog catalog;
    // The system databases come first, as on a real server, which makes Shop the fifth and its ids
    // start at 5000000.
    for (const char* name : {"master", "tempdb", "model", "msdb"})
        catalog.database(QString::fromLatin1(name));
    TdsCatalogDatabase& shop = catalog.database(u"Shop"_s);
    shop.schemas = {u"dbo"_s, u"sales"_s};
    shop.types = {{u"dbo"_s, u"Phone"_s, u"varchar(20)"_s}};

    TdsCatalogObject customers{u"dbo"_s, u"Customers"_s};
    // The fields are given by position: name, type, nullable, identity, seed, increment, default,
    // default's name, computed text, persisted. To reach a later field, those before it have to be
    // written out, hence the `1, 1` on columns that are no identity.
    customers.columns = {
        {u"Id"_s, u"int"_s, false, true},
        {u"Name"_s, u"nvarchar(100)"_s, false},
        {u"Email"_s, u"varchar(200)"_s},
        {u"Phone"_s, u"Phone"_s},
        {u"Created"_s, u"datetime2(7)"_s, false, false, 1, 1, u"(sysdatetime())"_s},
    };
    customers.indexes = {
        {u"PK_Customers"_s, TdsCatalogIndex::Kind::primaryKey, true, {{u"Id"_s}}},
        {u"UQ_Customers_Email"_s, TdsCatalogIndex::Kind::unique, false, {{u"Email"_s}}},
    };
    // The list gets a copy, so a change to `customers` after this line would have no effect on the
    // catalog. The order of these calls decides the ids.
    shop.objects.push_back(customers);

    TdsCatalogObject orders{u"dbo"_s, u"Orders"_s};
    // Covers the special cases of a column: an identity starting at 1000, a default with a name
    // and one without, a persisted computed column and a max type. Total has no default name, so
    // it is reported as `DF_Orders_Total`.
    orders.columns = {
        {u"Id"_s, u"int"_s, false, true, 1000, 1},
        {u"CustomerId"_s, u"int"_s, false},
        {u"OrderDate"_s, u"datetime2(3)"_s, false, false, 1, 1, u"(sysdatetime())"_s, u"DF_Orders_Date"_s},
        {u"Total"_s, u"decimal(10,2)"_s, false, false, 1, 1, u"((0))"_s},
        {u"Tax"_s, u"decimal(10,2)"_s, true, false, 1, 1, std::nullopt, std::nullopt, u"([Total]*(0.2))"_s,
         true},
        {u"Note"_s, u"nvarchar(max)"_s},
    };
    orders.indexes = {
        {u"PK_Orders"_s, TdsCatalogIndex::Kind::primaryKey, true, {{u"Id"_s}}},
        {u"IX_Orders_Customer"_s,
         TdsCatalogIndex::Kind::index,
         false,
         {{u"CustomerId"_s}, {u"OrderDate"_s, true}},
         {u"Total"_s, u"Note"_s}},
    };
    orders.foreignKeys = {{u"FK_Orders_Customers"_s, {u"CustomerId"_s}, u"dbo"_s, u"Customers"_s, {u"Id"_s}}};
    orders.checks = {{u"CK_Orders_Total"_s, u"([Total]>=(0))"_s}};
    orders.triggers = {
        {u"trg_Orders_Audit"_s,
         u"CREATE TRIGGER dbo.trg_Orders_Audit ON dbo.Orders AFTER UPDATE AS\nSET NOCOUNT ON;"_s, true}};
    shop.objects.push_back(orders);

    // Has a primary key over two columns with the second one descending, and a foreign key with an
    // action other than the default.
    TdsCatalogObject lines{u"dbo"_s, u"OrderLines"_s};
    lines.columns = {
        {u"OrderId"_s, u"int"_s, false},          {u"LineNo"_s, u"smallint"_s, false},
        {u"Product"_s, u"nvarchar(50)"_s, false}, {u"Quantity"_s, u"int"_s, false, false, 1, 1, u"((1))"_s},
        {u"Price"_s, u"money"_s, false},
    };
    lines.indexes = {
        {u"PK_OrderLines"_s, TdsCatalogIndex::Kind::primaryKey, true, {{u"OrderId"_s}, {u"LineNo"_s, true}}}};
    lines.foreignKeys = {
        {u"FK_OrderLines_Orders"_s, {u"OrderId"_s}, u"dbo"_s, u"Orders"_s, {u"Id"_s}, u"CASCADE"_s}};
    shop.objects.push_back(lines);

    // The one object outside dbo, for code that must not take the schema for granted.
    TdsCatalogObject regions{u"sales"_s, u"Regions"_s};
    regions.columns = {{u"Code"_s, u"char(2)"_s, false}, {u"Name"_s, u"nvarchar(50)"_s, false}};
    regions.indexes = {{u"PK_Regions"_s, TdsCatalogIndex::Kind::primaryKey, true, {{u"Code"_s}}}};
    shop.objects.push_back(regions);

    TdsCatalogObject totals{u"dbo"_s, u"OrderTotals"_s, u"V"_s};
    // A view's columns are written by hand and have to agree with its definition, because nothing
    // derives one from the other.
    totals.columns = {{u"CustomerId"_s, u"int"_s, false}, {u"Total"_s, u"decimal(38,2)"_s}};
    totals.definition =
        u"CREATE VIEW dbo.OrderTotals AS\nSELECT CustomerId, SUM(Total) AS Total FROM dbo.Orders GROUP BY CustomerId;"_s;
    shop.objects.push_back(totals);

    TdsCatalogObject place{u"dbo"_s, u"PlaceOrder"_s, u"P"_s};
    place.parameters = {
        {u"@CustomerId"_s, u"int"_s}, {u"@Note"_s, u"nvarchar(200)"_s}, {u"@OrderId"_s, u"int"_s, true}};
    place.definition =
        u"CREATE PROCEDURE dbo.PlaceOrder @CustomerId int, @Note nvarchar(200), @OrderId int OUTPUT\n"
        u"AS\nBEGIN\n    INSERT dbo.Orders (CustomerId, Note) VALUES (@CustomerId, @Note);\n"
        u"    SET @OrderId = SCOPE_IDENTITY();\nEND"_s;
    shop.objects.push_back(place);

    // A table-valued function has columns and parameters at once, so both `columns` and
    // `parameters` give rows for its id.
    TdsCatalogObject ordersOf{u"dbo"_s, u"OrdersOf"_s, u"IF"_s};
    ordersOf.columns = {{u"Id"_s, u"int"_s, false}, {u"Total"_s, u"decimal(10,2)"_s, false}};
    ordersOf.parameters = {{u"@CustomerId"_s, u"int"_s}};
    ordersOf.definition = u"CREATE FUNCTION dbo.OrdersOf (@CustomerId int) RETURNS TABLE AS\n"
                          u"RETURN SELECT Id, Total FROM dbo.Orders WHERE CustomerId = @CustomerId;"_s;
    shop.objects.push_back(ordersOf);

    TdsCatalogObject count{u"dbo"_s, u"OrderCount"_s, u"FN"_s};
    count.parameters = {{u"@CustomerId"_s, u"int"_s}};
    count.returns = u"int"_s;
    shop.objects.push_back(count); // encrypted: no definition

    TdsCatalogObject clients{u"dbo"_s, u"Clients"_s, u"SN"_s};
    // The target stays text as the synonym would store it, with its brackets; it is not resolved
    // to Customers.
    clients.baseObject = u"[Shop].[dbo].[Customers]"_s;
    shop.objects.push_back(clients);
    return catalog;
}

} // namespace orvek::test
