/*
 * Reads the structure or source text of one database object from SQL Server's sys views. The *SQL
 * functions build the statements; the coroutines send them through run, one after another on the
 * caller's connection, and turn the rows into detail values. Each read first resolves schema and
 * name to an object id with objectID, and the later statements filter on that id. The first
 * failure ends a read and is passed on in place of a partial result. Rows are read by column
 * alias, so an alias in a statement and its name in the reading code must change together.
 */
#include "AppLogic/Catalog/CatalogReader.h"

#include "AppLogic/Catalog/CatalogRows.h"

#include "AppLogic/Catalog/SchemaLoader.h"
#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/Tools/ToolSQL.h"

#include <QHash>

namespace orvek {

using namespace Qt::Literals::StringLiterals;

namespace {

// Put before .sys in every statement, so a read addresses the named database whatever database the
// session is using.
QString db(const QString& database) {
    return ObjectScripter::quote(database);
}

using CatalogRows::decimal;
using CatalogRows::flag;
using CatalogRows::integer;
using CatalogRows::text;
using CatalogRows::trimmedBlanks;

CatalogReadError failed(SQLError error) {
    return CatalogReadError{std::move(error)};
}

// Also used when the object exists but the login may not see it, since the sys views simply return
// no row then.
CatalogReadError missing(const QString& schema, const QString& name) {
    return CatalogReadError{CatalogError::notFound(schema + u'.' + name)};
}

// The caller has already checked that name and type are not null. For a user-defined type the
// column shows the schema-qualified type name, and the length, precision and scale go into the
// text of the base type instead.
ColumnDetail columnOf(const SQLRow& row, const QString& name, const QString& typeName) {
    ColumnDetail c;
    c.name = name;
    // The server gives the length in bytes: an nvarchar(50) column arrives as 100 and is handed to
    // typeText unconverted.
    const auto len = integer(row, u"len"), prec = integer(row, u"prec"), scale = integer(row, u"scale");
    if (flag(row, u"udt")) {
        c.type = ObjectScripter::qualified(text(row, u"tschema").value_or(u"dbo"_s), typeName);
        // The join in columnsSQL finds no base type for some user-defined types, table types among
        // them; baseType then keeps its default.
        if (const auto base = text(row, u"basetype"))
            c.baseType = SchemaLoader::typeText(*base, len, prec, scale);
    } else {
        c.type = SchemaLoader::typeText(typeName, len, prec, scale);
    }
    c.isNullable = flag(row, u"nullable");
    c.isIdentity = flag(row, u"ident");
    c.isPersisted = flag(row, u"persisted");
    // From here on the values come from LEFT JOINs, so they are null for a column without an
    // identity, a default or a computed expression.
    c.identitySeed = integer(row, u"seed");
    c.identityIncrement = integer(row, u"inc");
    c.defaultName = text(row, u"dfname");
    c.defaultDefinition = text(row, u"df");
    c.computedDefinition = text(row, u"comp");
    return c;
}

// The rows hold one index column each, so an index on two columns spans two rows. They are
// gathered by index id and written to `detail` once all rows are in.
void addIndexes(const std::vector<SQLRow>& rows, const QHash<std::int64_t, QString>& columnNames,
                TableDetail& detail) {
    QHash<std::int64_t, CatalogRows::IndexAccumulator> accumulators;
    // QHash has no dependable order, so the ids are noted as they first appear. Rows for indexes
    // 1, 1 and 3 give the order 1, 3.
    std::vector<std::int64_t> order;
    for (const SQLRow& row : rows) {
        const auto iid = integer(row, u"iid");
        const auto cid = integer(row, u"cid");
        // A column missing from `columnNames` is skipped, so the table's columns have to be read
        // before its indexes.
        if (!iid || !cid || !columnNames.contains(*cid)) continue;
        auto it = accumulators.find(*iid);
        if (it == accumulators.end()) {
            order.push_back(*iid);
            // Properties of the index itself come from its first row; every row, this one
            // included, then adds its column below.
            it = accumulators.insert(*iid, CatalogRows::IndexAccumulator::from(row));
        }
        it->add(row, columnNames[*cid]);
    }
    for (const std::int64_t iid : order)
        accumulators[iid].finish(detail);
}

// One row is one column pair of a key. The statement sorts by key name and then by position, so
// the pairs of a key arrive together and in order.
void addForeignKeys(const std::vector<SQLRow>& rows, TableDetail& detail) {
    for (const SQLRow& row : rows)
        CatalogRows::addForeignKeyColumn(row, detail);
}

// Runs one statement; the rows, or the connection's error as a read error.
QCoro::Task<CatalogResult<std::vector<SQLRow>>> run(SQLConnection& connection, QString sql) {
    RowsResult rows = co_await connection.query(std::move(sql));
    if (!rows) co_return std::unexpected(failed(std::move(rows.error())));
    co_return std::move(*rows);
}

// Has three outcomes: an error when the lookup or query fails, an empty optional when the object
// has no text to show, and otherwise the text. The strings are taken by value so that they live in
// the coroutine's frame across the awaits; the connection is only referenced and must outlive the
// task.
QCoro::Task<CatalogResult<std::optional<QString>>> moduleText(SQLConnection& connection, QString database,
                                                              QString schema, QString name) {
    CatalogResult<CatalogObjectID> object =
        co_await CatalogReader::objectID(connection, database, schema, name);
    if (!object) co_return std::unexpected(std::move(object.error()));
    CatalogResult<std::vector<SQLRow>> rows =
        co_await run(connection, CatalogReader::definitionSQL(database, object->id));
    if (!rows) co_return std::unexpected(std::move(rows.error()));
    // The object exists but is not a module, as with a table: a success without text, not an
    // error.
    if (rows->empty()) co_return std::optional<QString>();
    // An encrypted module does have a row, but its definition is null.
    co_return text(rows->front(), u"definition");
}

} // namespace

// The database goes in as a quoted identifier, while schema and name are compared as values and so
// go in as string literals.
QString CatalogReader::lookupSQL(const QString& database, const QString& schema, const QString& name) {
    const QString d = db(database);
    return u"SELECT o.object_id AS id, o.type AS type FROM "_s + d + u".sys.objects o\n"_s + u"JOIN "_s + d +
           u".sys.schemas s ON s.schema_id = o.schema_id\n"_s + u"WHERE s.name = "_s +
           ToolSQL::nstring(schema) + u" AND o.name = "_s + ToolSQL::nstring(name);
}

// Gives one row per column, in column order. Types are joined on user_type_id because
// system_type_id is shared: nvarchar and sysname have the same one, and joining on it would double
// rows. The base type is the entry whose user_type_id equals that system_type_id. Seed and
// increment are sql_variant in the catalog, hence the casts to bigint.
QString CatalogReader::columnsSQL(const QString& database, std::int64_t id) {
    const QString d = db(database);
    return u"SELECT c.column_id AS cid, c.name AS name, t.name AS type, t.is_user_defined AS udt, ts.name AS tschema, bt.name AS basetype,\n"_s
           u"       c.max_length AS len, c.precision AS prec, c.scale AS scale,\n"_s
           u"       c.is_nullable AS nullable, c.is_identity AS ident,\n"_s
           u"       CAST(ic.seed_value AS bigint) AS seed, CAST(ic.increment_value AS bigint) AS inc,\n"_s
           u"       dc.name AS dfname, dc.definition AS df, cc.definition AS comp, cc.is_persisted AS persisted\n"_s +
           u"FROM "_s + d + u".sys.columns c\n"_s + u"JOIN "_s + d +
           u".sys.types t ON t.user_type_id = c.user_type_id\n"_s + u"JOIN "_s + d +
           u".sys.schemas ts ON ts.schema_id = t.schema_id\n"_s + u"LEFT JOIN "_s + d +
           u".sys.types bt ON bt.user_type_id = t.system_type_id AND t.is_user_defined = 1 AND t.is_table_type = 0\n"_s +
           u"LEFT JOIN "_s + d +
           u".sys.identity_columns ic ON ic.object_id = c.object_id AND ic.column_id = c.column_id\n"_s +
           u"LEFT JOIN "_s + d +
           u".sys.default_constraints dc ON dc.parent_object_id = c.object_id AND dc.parent_column_id = c.column_id\n"_s +
           u"LEFT JOIN "_s + d +
           u".sys.computed_columns cc ON cc.object_id = c.object_id AND cc.column_id = c.column_id\n"_s +
           u"WHERE c.object_id = "_s + decimal(id) + u"\n"_s + u"ORDER BY c.column_id"_s;
}

// Takes clustered and nonclustered indexes only (types 1 and 2), which leaves out the heap entry,
// type 0. Included columns have key_ordinal 0, so sorting by is_included_column first keeps them
// behind the key columns; index_column_id then orders them among themselves.
QString CatalogReader::indexesSQL(const QString& database, std::int64_t id) {
    const QString d = db(database);
    return u"SELECT i.index_id AS iid, i.name AS name, i.is_primary_key AS pk, i.is_unique_constraint AS uq, i.is_unique AS isunique,\n"_s
           u"       i.type AS itype, i.filter_definition AS filter, ic.column_id AS cid, ic.key_ordinal AS ord,\n"_s
           u"       ic.is_descending_key AS descending, ic.is_included_column AS included\n"_s +
           u"FROM "_s + d + u".sys.indexes i\n"_s + u"JOIN "_s + d +
           u".sys.index_columns ic ON ic.object_id = i.object_id AND ic.index_id = i.index_id\n"_s +
           u"WHERE i.object_id = "_s + decimal(id) + u" AND i.type IN (1, 2) AND i.is_hypothetical = 0\n"_s +
           u"ORDER BY i.index_id, ic.is_included_column, ic.key_ordinal, ic.index_column_id"_s;
}

// "Parent" is the table that owns the key and "referenced" the one it points to, so fc is a column
// of this table and rc its partner. constraint_column_id keeps the pairs of a multi-column key in
// their declared order.
QString CatalogReader::foreignKeysSQL(const QString& database, std::int64_t id) {
    const QString d = db(database);
    return u"SELECT fk.name AS name, rs.name AS rs, rt.name AS rt, fk.delete_referential_action_desc AS ondelete,\n"_s
           u"       fk.update_referential_action_desc AS onupdate, fc.name AS fc, rc.name AS rc\n"_s +
           u"FROM "_s + d + u".sys.foreign_keys fk\n"_s + u"JOIN "_s + d +
           u".sys.foreign_key_columns fkc ON fkc.constraint_object_id = fk.object_id\n"_s + u"JOIN "_s + d +
           u".sys.tables rt ON rt.object_id = fk.referenced_object_id\n"_s + u"JOIN "_s + d +
           u".sys.schemas rs ON rs.schema_id = rt.schema_id\n"_s + u"JOIN "_s + d +
           u".sys.columns fc ON fc.object_id = fkc.parent_object_id AND fc.column_id = fkc.parent_column_id\n"_s +
           u"JOIN "_s + d +
           u".sys.columns rc ON rc.object_id = fkc.referenced_object_id AND rc.column_id = fkc.referenced_column_id\n"_s +
           u"WHERE fk.parent_object_id = "_s + decimal(id) + u"\n"_s +
           u"ORDER BY fk.name, fkc.constraint_column_id"_s;
}

QString CatalogReader::checksSQL(const QString& database, std::int64_t id) {
    return u"SELECT name, definition FROM "_s + db(database) +
           u".sys.check_constraints WHERE parent_object_id = "_s + decimal(id) + u" ORDER BY name"_s;
}

// Filtering on parent_id limits the list to triggers on this object, without the database-level
// ones.
QString CatalogReader::triggersSQL(const QString& database, std::int64_t id) {
    return u"SELECT name, is_disabled AS disabled FROM "_s + db(database) +
           u".sys.triggers WHERE parent_id = "_s + decimal(id) + u" ORDER BY name"_s;
}

// Parameter 0 is the return value of a scalar function, so it is left out.
QString CatalogReader::parametersSQL(const QString& database, std::int64_t id) {
    const QString d = db(database);
    return u"SELECT p.name AS name, t.name AS type, p.max_length AS len, p.precision AS prec, p.scale AS scale, p.is_output AS out\n"_s +
           u"FROM "_s + d + u".sys.parameters p JOIN "_s + d +
           u".sys.types t ON t.user_type_id = p.user_type_id\n"_s + u"WHERE p.object_id = "_s + decimal(id) +
           u" AND p.parameter_id > 0\n"_s + u"ORDER BY p.parameter_id"_s;
}

// Returns at most one row, and none for an object that has no SQL text.
QString CatalogReader::definitionSQL(const QString& database, std::int64_t id) {
    return u"SELECT definition FROM "_s + db(database) + u".sys.sql_modules WHERE object_id = "_s +
           decimal(id);
}

// Resolves a name to the id and type the other reads start from. No row, or a row without an id,
// becomes the not-found error; a failed query keeps the server's or connection's own error.
QCoro::Task<CatalogResult<CatalogObjectID>>
CatalogReader::objectID(SQLConnection& connection, QString database, QString schema, QString name) {
    CatalogResult<std::vector<SQLRow>> rows = co_await run(connection, lookupSQL(database, schema, name));
    if (!rows) co_return std::unexpected(std::move(rows.error()));
    if (rows->empty()) co_return std::unexpected(missing(schema, name));
    const SQLRow& first = rows->front();
    const auto id = integer(first, u"id");
    if (!id) co_return std::unexpected(missing(schema, name));
    // sys.objects stores the type as char(2), so a table arrives as "U" with a trailing blank.
    // Without the trim, the comparisons in `table` would fail.
    co_return CatalogObjectID{*id, trimmedBlanks(text(first, u"type").value_or(QString()))};
}

// Reads in stages that depend on the object's type: columns for any object, indexes for tables and
// views, and foreign keys, checks and triggers for tables only.
QCoro::Task<CatalogResult<TableDetail>> CatalogReader::table(SQLConnection& connection, QString database,
                                                             QString schema, QString name) {
    CatalogResult<CatalogObjectID> object = co_await objectID(connection, database, schema, name);
    if (!object) co_return std::unexpected(std::move(object.error()));
    const std::int64_t id = object->id;

    CatalogResult<std::vector<SQLRow>> columnRows = co_await run(connection, columnsSQL(database, id));
    if (!columnRows) co_return std::unexpected(std::move(columnRows.error()));
    // Keyed by column id rather than position, because ids keep gaps: dropping the second of three
    // columns leaves 1 and 3. The index rows refer to columns by these ids.
    QHash<std::int64_t, QString> columnNames;
    TableDetail detail;
    detail.schema = schema;
    detail.name = name;
    detail.isView = object->type == u"V";
    for (const SQLRow& row : *columnRows) {
        const auto columnName = text(row, u"name");
        const auto typeName = text(row, u"type");
        if (!columnName || !typeName) continue;
        if (const auto cid = integer(row, u"cid")) columnNames.insert(*cid, *columnName);
        detail.columns.push_back(columnOf(row, *columnName, *typeName));
    }
    // Other objects with columns, such as table-valued functions, are finished here.
    if (object->type != u"U" && object->type != u"V") co_return detail;

    CatalogResult<std::vector<SQLRow>> indexRows = co_await run(connection, indexesSQL(database, id));
    if (!indexRows) co_return std::unexpected(std::move(indexRows.error()));
    addIndexes(*indexRows, columnNames, detail);
    // A view may have indexes of its own, so it leaves only after they are read.
    if (object->type != u"U") co_return detail;

    CatalogResult<std::vector<SQLRow>> keyRows = co_await run(connection, foreignKeysSQL(database, id));
    if (!keyRows) co_return std::unexpected(std::move(keyRows.error()));
    addForeignKeys(*keyRows, detail);

    CatalogResult<std::vector<SQLRow>> checkRows = co_await run(connection, checksSQL(database, id));
    if (!checkRows) co_return std::unexpected(std::move(checkRows.error()));
    // A check whose definition is null is still listed, with an empty text.
    for (const SQLRow& row : *checkRows)
        if (const auto checkName = text(row, u"name"))
            detail.checks.push_back(CheckDetail{*checkName, text(row, u"definition").value_or(QString())});

    CatalogResult<std::vector<SQLRow>> triggerRows = co_await run(connection, triggersSQL(database, id));
    if (!triggerRows) co_return std::unexpected(std::move(triggerRows.error()));
    for (const SQLRow& row : *triggerRows)
        if (const auto triggerName = text(row, u"name"))
            detail.triggers.push_back(TriggerSummary{*triggerName, flag(row, u"disabled")});
    co_return detail;
}

// A procedure without parameters gives an empty list, while an unknown name gives the not-found
// error.
QCoro::Task<CatalogResult<std::vector<ParameterDetail>>>
CatalogReader::parameters(SQLConnection& connection, QString database, QString schema, QString name) {
    CatalogResult<CatalogObjectID> object = co_await objectID(connection, database, schema, name);
    if (!object) co_return std::unexpected(std::move(object.error()));
    CatalogResult<std::vector<SQLRow>> rows = co_await run(connection, parametersSQL(database, object->id));
    if (!rows) co_return std::unexpected(std::move(rows.error()));
    std::vector<ParameterDetail> out;
    for (const SQLRow& row : *rows) {
        const auto parameterName = text(row, u"name");
        const auto typeName = text(row, u"type");
        // A row without a name or type cannot be described and is passed over; the remaining
        // parameters keep their order.
        if (!parameterName || !typeName) continue;
        out.push_back(ParameterDetail{*parameterName,
                                      SchemaLoader::typeText(*typeName, integer(row, u"len"),
                                                             integer(row, u"prec"), integer(row, u"scale")),
                                      flag(row, u"out")});
    }
    co_return out;
}

// Not a coroutine itself: it hands back the task of moduleText, whose frame takes over the moved
// strings.
QCoro::Task<CatalogResult<std::optional<QString>>>
CatalogReader::definition(SQLConnection& connection, QString database, QString schema, QString name) {
    return moduleText(connection, std::move(database), std::move(schema), std::move(name));
}

// Takes the trigger's own schema and name, not its table's. Triggers on tables and views are
// listed in sys.objects, so the common lookup finds them; database-level triggers are not, and
// come back as not found.
QCoro::Task<CatalogResult<std::optional<QString>>>
CatalogReader::triggerDefinition(SQLConnection& connection, QString database, QString schema, QString name) {
    return moduleText(connection, std::move(database), std::move(schema), std::move(name));
}

} // namespace orvek
