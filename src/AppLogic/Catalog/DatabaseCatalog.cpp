/*
 * Reads the catalog of a whole database by sending fixed statements one after another through the
 * caller's query function, and turns the rows into objects that can be compared. The tables come
 * first: their columns, indexes, keys, checks and triggers arrive as separate row sets and are
 * joined in memory by object id. The remaining statements follow, and their rows are held until
 * the last one has succeeded. Only then are the objects built, most of them with a generated
 * script. A failed statement or a requested stop ends the read with an error and no partial
 * catalog.
 */
#include "AppLogic/Catalog/DatabaseCatalog.h"

#include "AppLogic/Catalog/CatalogRows.h"
#include "AppLogic/Catalog/SchemaLoader.h"
#include "SQLKit/Catalog/CatalogScripter.h"
#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/Tools/ToolSQL.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <map>

namespace orvek {

using namespace Qt::Literals::StringLiterals;
using CatalogRows::flag;
using CatalogRows::integer;
using CatalogRows::text;

namespace {

// Leaves out shipped, file, external and graph tables and the tables of design tools.
const QString tableFilter =
    u"o.is_ms_shipped = 0 AND o.is_filetable = 0 AND o.is_external = 0 AND o.is_node = 0 AND o.is_edge = 0 AND NOT "_s
    u"EXISTS (SELECT 1 FROM sys.extended_properties ep WHERE ep.class = 1 AND ep.major_id = o.object_id AND "_s
    u"ep.minor_id = 0 AND ep.name = N'microsoft_database_tools_support')"_s;

// The filter refers to its table as o, so a query using it must give sys.tables that alias. The
// child statements use this subquery and tablesSQL the bare filter, which keeps both on the same
// set of tables.
QString tableIDs() {
    return u"IN (SELECT o.object_id FROM sys.tables o WHERE "_s + tableFilter + u')';
}

// DATABASEPROPERTYEX returns a sql_variant, and the cast makes it plain text. DB_NAME() is the
// database the statement runs in, so the result depends on send placing it there.
const QString collationSQL =
    u"SELECT CAST(DATABASEPROPERTYEX(DB_NAME(), 'Collation') AS nvarchar(128)) AS c"_s;

QString tablesSQL() {
    return u"SELECT o.object_id AS id, s.name AS sch, o.name AS name FROM sys.tables o JOIN sys.schemas s ON s.schema_id = o.schema_id WHERE "_s +
           tableFilter;
}

// Types are joined on user_type_id, which is unique; system_type_id is shared by a base type and
// its aliases and would repeat columns. The left joins keep columns that have no identity, default
// or computed definition. Seed and increment are sql_variant in the view, hence the casts. The
// order by column_id becomes the order of the columns in the detail, because rows are appended as
// they come.
QString columnsSQL() {
    return u"SELECT c.object_id AS oid, c.column_id AS cid, c.name AS name, t.name AS type, t.is_user_defined AS udt, ts.name AS tschema,\n"_s
           u"       c.max_length AS len, c.precision AS prec, c.scale AS scale, c.collation_name AS coll,\n"_s
           u"       c.is_nullable AS nullable, c.is_identity AS ident,\n"_s
           u"       CAST(ic.seed_value AS bigint) AS seed, CAST(ic.increment_value AS bigint) AS inc,\n"_s
           u"       dc.name AS dfname, dc.definition AS df, cc.definition AS comp, cc.is_persisted AS persisted\n"_s
           u"FROM sys.columns c\n"_s
           u"JOIN sys.types t ON t.user_type_id = c.user_type_id\n"_s
           u"JOIN sys.schemas ts ON ts.schema_id = t.schema_id\n"_s
           u"LEFT JOIN sys.identity_columns ic ON ic.object_id = c.object_id AND ic.column_id = c.column_id\n"_s
           u"LEFT JOIN sys.default_constraints dc ON dc.parent_object_id = c.object_id AND dc.parent_column_id = c.column_id\n"_s
           u"LEFT JOIN sys.computed_columns cc ON cc.object_id = c.object_id AND cc.column_id = c.column_id\n"_s
           u"WHERE c.object_id "_s +
           tableIDs() + u"\nORDER BY c.object_id, c.column_id"_s;
}

// Types 1 and 2 are the clustered and nonclustered rowstore indexes, so heaps (type 0) and
// columnstore indexes stay out. Within an index the key columns come first by key_ordinal and the
// included ones after them, where index_column_id settles the order. IndexAccumulator relies on
// this, as it never sorts. Only column ids are selected; readTables puts in the names.
QString indexesSQL() {
    return u"SELECT i.object_id AS oid, i.index_id AS iid, i.name AS name, i.is_primary_key AS pk, i.is_unique_constraint AS uq, i.is_unique AS isunique,\n"_s
           u"       i.type AS itype, i.filter_definition AS filter, ic.column_id AS cid, ic.is_descending_key AS descending, ic.is_included_column AS included\n"_s
           u"FROM sys.indexes i\n"_s
           u"JOIN sys.index_columns ic ON ic.object_id = i.object_id AND ic.index_id = i.index_id\n"_s
           u"WHERE i.object_id "_s +
           tableIDs() + u" AND i.type IN (1, 2) AND i.is_hypothetical = 0\n"_s +
           u"ORDER BY i.object_id, i.index_id, ic.is_included_column, ic.key_ordinal, ic.index_column_id"_s;
}

// There is one row for each column pair. Sorting by constraint_column_id within a key keeps both
// column lists in the order of the constraint, since addForeignKeyColumn appends each pair as it
// arrives.
QString foreignKeysSQL() {
    return u"SELECT fk.parent_object_id AS oid, fk.name AS name, rs.name AS rs, rt.name AS rt, fk.delete_referential_action_desc AS ondelete,\n"_s
           u"       fk.update_referential_action_desc AS onupdate, fc.name AS fc, rc.name AS rc\n"_s
           u"FROM sys.foreign_keys fk\n"_s
           u"JOIN sys.foreign_key_columns fkc ON fkc.constraint_object_id = fk.object_id\n"_s
           u"JOIN sys.tables rt ON rt.object_id = fk.referenced_object_id\n"_s
           u"JOIN sys.schemas rs ON rs.schema_id = rt.schema_id\n"_s
           u"JOIN sys.columns fc ON fc.object_id = fkc.parent_object_id AND fc.column_id = fkc.parent_column_id\n"_s
           u"JOIN sys.columns rc ON rc.object_id = fkc.referenced_object_id AND rc.column_id = fkc.referenced_column_id\n"_s
           u"WHERE fk.parent_object_id "_s +
           tableIDs() + u"\nORDER BY fk.parent_object_id, fk.name, fkc.constraint_column_id"_s;
}

// Sorting by name alone mixes the tables, but each row is appended to its own table, so every
// table still gets its checks in name order. The trigger statement works the same way.
QString checksSQL() {
    return u"SELECT parent_object_id AS oid, name, definition FROM sys.check_constraints WHERE parent_object_id "_s +
           tableIDs() + u" ORDER BY name"_s;
}

// parent_class 1 means a trigger on an object; triggers on the database itself have class 0 and
// are not read.
QString triggersSQL() {
    return u"SELECT parent_id AS oid, name, is_disabled AS disabled FROM sys.triggers WHERE parent_class = 1 AND parent_id "_s +
           tableIDs() + u" ORDER BY name"_s;
}

// Only references that the server resolved to an object id in this database pass. One object can
// appear in several rows for the same target, for instance when a schema-bound module refers to
// several of its columns, so referencesByObject removes the repeats.
const QString dependenciesSQL = u"SELECT d.referencing_id AS id, rs.name AS rs, ro.name AS rn\n"_s
                                u"FROM sys.sql_expression_dependencies d\n"_s
                                u"JOIN sys.objects ro ON ro.object_id = d.referenced_id\n"_s
                                u"JOIN sys.schemas rs ON rs.schema_id = ro.schema_id\n"_s
                                u"WHERE d.referenced_id IS NOT NULL AND d.referencing_class = 1"_s;

// Gives the names that belong to the object ids, so that addTables can match references to tables.
// It is wider than the table filter, but a name that is not among the catalog's tables is never
// looked up.
const QString tableReferencesSQL =
    u"SELECT s.name AS s, o.name AS n, o.object_id AS id FROM sys.tables o JOIN sys.schemas s ON s.schema_id = o.schema_id WHERE o.is_ms_shipped = 0"_s;

// The parent is joined for triggers only, so ps and pn are null for the other types. These type
// codes and the choice in addModules belong together: a code added here would be taken there for a
// function.
const QString modulesSQL =
    u"SELECT o.object_id AS id, s.name AS sch, o.name AS name, o.type AS type, m.definition AS def, ps.name AS ps, po.name AS pn\n"_s
    u"FROM sys.sql_modules m\n"_s
    u"JOIN sys.objects o ON o.object_id = m.object_id\n"_s
    u"JOIN sys.schemas s ON s.schema_id = o.schema_id\n"_s
    u"LEFT JOIN sys.objects po ON po.object_id = o.parent_object_id AND o.type = 'TR'\n"_s
    u"LEFT JOIN sys.schemas ps ON ps.schema_id = po.schema_id\n"_s
    u"WHERE o.type IN ('V', 'P', 'FN', 'IF', 'TF', 'TR') AND o.is_ms_shipped = 0\n"_s
    u"ORDER BY s.name, o.name"_s;

// A base type has the same number as user_type_id and system_type_id, so joining on the alias's
// system_type_id finds exactly the type it is built on.
const QString aliasTypesSQL =
    u"SELECT s.name AS s, t.name AS n, bt.name AS base, t.max_length AS len, t.precision AS prec, t.scale AS scale, t.is_nullable AS nullable\n"_s
    u"FROM sys.types t JOIN sys.schemas s ON s.schema_id = t.schema_id\n"_s
    u"JOIN sys.types bt ON bt.user_type_id = t.system_type_id\n"_s
    u"WHERE t.is_user_defined = 1 AND t.is_table_type = 0 AND t.is_assembly_type = 0"_s;

// The columns of a table type belong to its hidden type table, not to the type's own id. The order
// by column_id carries through to the generated script.
const QString tableTypesSQL =
    u"SELECT s.name AS s, tt.name AS tn, c.name AS n, TYPE_NAME(c.user_type_id) AS type, c.max_length AS len, c.precision AS prec, c.scale AS scale, c.is_nullable AS nullable\n"_s
    u"FROM sys.table_types tt JOIN sys.schemas s ON s.schema_id = tt.schema_id\n"_s
    u"JOIN sys.columns c ON c.object_id = tt.type_table_object_id\n"_s
    u"ORDER BY s.name, tt.name, c.column_id"_s;

// The aliases matter beyond this statement: addSequences copies every column under its name here
// into the row that is scripted. The bounds are sql_variant and are cast to text; 40 characters
// hold even a 38-digit decimal with its sign.
const QString sequencesSQL =
    u"SELECT s.name AS s, o.name AS n, t.name AS data_type, o.precision, o.scale, CAST(o.start_value AS nvarchar(40)) AS start_value,\n"_s
    u"       CAST(o.increment AS nvarchar(40)) AS increment, CAST(o.minimum_value AS nvarchar(40)) AS minimum_value,\n"_s
    u"       CAST(o.maximum_value AS nvarchar(40)) AS maximum_value, o.is_cycling AS cycling, o.is_cached AS cached, o.cache_size\n"_s
    u"FROM sys.sequences o JOIN sys.schemas s ON s.schema_id = o.schema_id JOIN sys.types t ON t.user_type_id = o.user_type_id"_s;

const QString synonymsSQL =
    u"SELECT s.name AS s, o.name AS n, o.base_object_name AS base FROM sys.synonyms o JOIN sys.schemas s ON s.schema_id = o.schema_id"_s;

// Ids 1 to 4 are dbo, guest, INFORMATION_SCHEMA and sys, and those from 16384 up belong to the
// fixed database roles. The left join keeps a schema whose owner cannot be seen.
const QString schemasSQL =
    u"SELECT s.name AS n, p.name AS owner FROM sys.schemas s LEFT JOIN sys.database_principals p ON p.principal_id = s.principal_id\n"_s
    u"WHERE s.schema_id >= 5 AND s.schema_id < 16384"_s;

// Sends one statement inside the database, unless the read was asked to stop.
QCoro::Task<RowsResult> send(const DatabaseCatalog::Query& query, const QString& database,
                             const std::stop_token& stop, QString statement) {
    // The stop request is looked at only here, before sending. A stop that arrives while a
    // statement runs is noticed at the next one, and after the last one it has no effect here.
    if (stop.stop_requested()) co_return std::unexpected(SQLError::cancelled());
    QString sql = ToolSQL::inDatabase(database, statement);
    co_return co_await query(std::move(sql));
}

void report(const DatabaseCatalog::Progress& progress, const QString& label, double fraction) {
    if (progress) progress(label, fraction);
}

// Orders two texts by their Unicode scalar values (UTF-16 order differs above the surrogates).
bool scalarLess(const QString& a, const QString& b) {
    // For example U+FF21 sorts before U+1F600 here, while in UTF-16 the latter starts with the
    // surrogate D83D, which is less than FF21, and would come first.
    const QList<uint> x = a.toUcs4(), y = b.toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

QString typeText(const SQLRow& row, const QString& name) {
    return SchemaLoader::typeText(name, integer(row, u"len"), integer(row, u"prec"), integer(row, u"scale"));
}

ColumnDetail columnOf(const SQLRow& row, const QString& name, const QString& type,
                      const std::optional<QString>& databaseCollation) {
    ColumnDetail c;
    c.name = name;
    // An alias type is written by its qualified name, without a length or precision, because those
    // are part of the type's own definition. Only a built-in type gets them from the row.
    c.type = flag(row, u"udt") ? ObjectScripter::qualified(text(row, u"tschema").value_or(u"dbo"_s), type)
                               : typeText(row, type);
    c.isNullable = flag(row, u"nullable");
    c.isIdentity = flag(row, u"ident");
    c.identitySeed = integer(row, u"seed");
    c.identityIncrement = integer(row, u"inc");
    c.defaultName = text(row, u"dfname");
    c.defaultDefinition = text(row, u"df");
    c.computedDefinition = text(row, u"comp");
    c.isPersisted = flag(row, u"persisted");
    // Only a collation other than the database's is worth keeping; a computed column has none.
    const auto collation = text(row, u"coll");
    // If the database's collation could not be read, a column's collation is compared with empty
    // text and therefore kept.
    if (!c.computedDefinition && collation &&
        QString::compare(*collation, databaseCollation.value_or(QString()), Qt::CaseInsensitive) != 0)
        c.collation = collation;
    return c;
}

} // namespace

// Lists the statements in the order in which readTables sends them. The two are written
// separately, so a statement added or moved in one has to follow in the other.
std::vector<QString> DatabaseCatalog::tableStatements() {
    return {collationSQL,     tablesSQL(), columnsSQL(), indexesSQL(),
            foreignKeysSQL(), checksSQL(), triggersSQL()};
}

QCoro::Task<std::expected<std::vector<TableDetail>, SQLError>>
DatabaseCatalog::readTables(Query query, QString database, Progress progress, double start, double span,
                            std::stop_token stop) {
    // The arguments are taken by value, so the coroutine owns them while it is suspended. Progress
    // is scaled into the caller's range: with start 0 and span 0.6 the columns begin at 0.12, the
    // keys and indexes at 0.27, the foreign keys at 0.42 and the checks at 0.51.
    const QString in = u" in "_s + database;
    report(progress, u"Tables"_s + in, start);
    RowsResult collationRows = co_await send(query, database, stop, collationSQL);
    if (!collationRows) co_return std::unexpected(std::move(collationRows.error()));
    // Stays empty when no row came back or the value is null. It has to be known before the
    // columns are read, because columnOf compares each column's collation with it.
    std::optional<QString> collation;
    if (!collationRows->empty()) collation = text(collationRows->front(), u"c");

    RowsResult tableRows = co_await send(query, database, stop, tablesSQL());
    if (!tableRows) co_return std::unexpected(std::move(tableRows.error()));
    // Keyed by object id, which is what the rows of the later statements carry. Those loops test
    // for the id before they use the subscript, since the subscript would otherwise create a
    // nameless table, for instance for one created after this statement ran.
    std::map<std::int64_t, TableDetail> tables;
    for (const SQLRow& row : *tableRows) {
        const auto id = integer(row, u"id");
        const auto schema = text(row, u"sch");
        const auto name = text(row, u"name");
        // A row without an id, schema or name is skipped, and everything that belongs to that
        // table is then skipped too.
        if (!id || !schema || !name) continue;
        TableDetail t;
        t.schema = *schema;
        t.name = *name;
        tables[*id] = std::move(t);
    }

    report(progress, u"Columns"_s + in, start + 0.2 * span);
    RowsResult columnRows = co_await send(query, database, stop, columnsSQL());
    if (!columnRows) co_return std::unexpected(std::move(columnRows.error()));
    // Table id, then column id, to column name. The index rows hold only column ids and are
    // resolved through this, so the columns must be read before the indexes.
    QHash<std::int64_t, QHash<std::int64_t, QString>> columnNames;
    for (const SQLRow& row : *columnRows) {
        const auto oid = integer(row, u"oid");
        const auto name = text(row, u"name");
        const auto type = text(row, u"type");
        if (!oid || !tables.contains(*oid) || !name || !type) continue;
        // A column without an id still joins its table, but no index row can find it.
        if (const auto cid = integer(row, u"cid")) columnNames[*oid].insert(*cid, *name);
        tables[*oid].columns.push_back(columnOf(row, *name, *type, collation));
    }

    report(progress, u"Keys and indexes"_s + in, start + 0.45 * span);
    RowsResult indexRows = co_await send(query, database, stop, indexesSQL());
    if (!indexRows) co_return std::unexpected(std::move(indexRows.error()));
    // A QHash has no dependable order, so this keeps the index ids of each table in the order they
    // were first met, which is the index_id order of the statement.
    std::map<std::int64_t, std::vector<std::int64_t>> indexOrder;
    QHash<std::int64_t, QHash<std::int64_t, CatalogRows::IndexAccumulator>> indexes;
    for (const SQLRow& row : *indexRows) {
        const auto oid = integer(row, u"oid");
        const auto iid = integer(row, u"iid");
        const auto cid = integer(row, u"cid");
        if (!oid || !iid || !cid) continue;
        const auto names = columnNames.constFind(*oid);
        // A row whose column is unknown is dropped before an accumulator exists, so an index with
        // no known column at all never appears in the detail.
        if (names == columnNames.cend() || !names->contains(*cid)) continue;
        auto& ofTable = indexes[*oid];
        auto it = ofTable.find(*iid);
        // The first row of an index only supplies its name and flags here; its column is added
        // below like that of any later row. With three rows, from runs once and add three times.
        if (it == ofTable.end()) {
            indexOrder[*oid].push_back(*iid);
            it = ofTable.insert(*iid, CatalogRows::IndexAccumulator::from(row));
        }
        it->add(row, names->value(*cid));
    }
    // An index can be finished only after the last row, because finish copies the columns gathered
    // so far into the detail.
    for (const auto& [oid, order] : indexOrder) {
        const auto table = tables.find(oid);
        if (table == tables.end()) continue;
        for (const std::int64_t iid : order)
            indexes[oid][iid].finish(table->second);
    }

    report(progress, u"Foreign keys"_s + in, start + 0.7 * span);
    RowsResult keyRows = co_await send(query, database, stop, foreignKeysSQL());
    if (!keyRows) co_return std::unexpected(std::move(keyRows.error()));
    for (const SQLRow& row : *keyRows) {
        const auto oid = integer(row, u"oid");
        if (!oid || !tables.contains(*oid)) continue;
        // The lookup by key name happens within this one table's detail, so rows of other tables
        // cannot end up in it.
        CatalogRows::addForeignKeyColumn(row, tables[*oid]);
    }

    report(progress, u"Checks"_s + in, start + 0.85 * span);
    RowsResult checkRows = co_await send(query, database, stop, checksSQL());
    if (!checkRows) co_return std::unexpected(std::move(checkRows.error()));
    for (const SQLRow& row : *checkRows) {
        const auto oid = integer(row, u"oid");
        const auto name = text(row, u"name");
        if (!oid || !tables.contains(*oid) || !name) continue;
        // A check whose definition is null is kept, with an empty text.
        tables[*oid].checks.push_back(CheckDetail{*name, text(row, u"definition").value_or(QString())});
    }

    // The triggers announce no stage of their own and run under the label of the checks.
    RowsResult triggerRows = co_await send(query, database, stop, triggersSQL());
    if (!triggerRows) co_return std::unexpected(std::move(triggerRows.error()));
    for (const SQLRow& row : *triggerRows) {
        const auto oid = integer(row, u"oid");
        const auto name = text(row, u"name");
        if (!oid || !tables.contains(*oid) || !name) continue;
        tables[*oid].triggers.push_back(TriggerSummary{*name, flag(row, u"disabled")});
    }

    std::vector<TableDetail> out;
    out.reserve(tables.size());
    for (auto& [id, table] : tables)
        out.push_back(std::move(table));
    // Schema first, then name, both lower-cased. The tables arrive here in object id order, and
    // the stable sort keeps that order for names that differ only in case, such as Orders and
    // orders in a case-sensitive database, so the result is the same on each read.
    std::stable_sort(out.begin(), out.end(), [](const TableDetail& a, const TableDetail& b) {
        const QString as = a.schema.toLower(), bs = b.schema.toLower();
        if (as != bs) return scalarLess(as, bs);
        return scalarLess(a.name.toLower(), b.name.toLower());
    });
    co_return out;
}

namespace {

// The statements after the tables', in the order they are sent, each with the stage of the
// progress it begins (none: it goes on with the stage before).
enum ObjectQuery : std::size_t {
    // The values index both the stage table and the array of row sets, so the stage table must
    // list its statements in this same order. The count has to stay last, as it sizes both arrays.
    dependencies,
    tableReferences,
    modules,
    aliasTypes,
    tableTypes,
    sequences,
    synonyms,
    schemas,
    objectQueryCount,
};

struct ObjectStage {
    // Refers to the statement constants above instead of copying them; they live as long as the
    // program does.
    const QString& sql;
    const char16_t* stage;
    // A position on the whole read's scale, not scaled by a span. The first one, 0.6, continues
    // where read lets the tables end.
    double fraction;
};

const std::array<ObjectStage, objectQueryCount>& objectStages() {
    static const std::array<ObjectStage, objectQueryCount> stages{{
        {dependenciesSQL, u"Dependencies", 0.6},
        {tableReferencesSQL, nullptr, 0},
        {modulesSQL, u"Views, functions, procedures and triggers", 0.7},
        {aliasTypesSQL, u"Types, sequences, synonyms and schemas", 0.85},
        {tableTypesSQL, nullptr, 0},
        {sequencesSQL, nullptr, 0},
        {synonymsSQL, nullptr, 0},
        {schemasSQL, nullptr, 0},
    }};
    return stages;
}

using ObjectRows = std::array<std::vector<SQLRow>, objectQueryCount>;

// Every object statement's rows, in order; the first that fails ends the read with its error.
QCoro::Task<std::expected<ObjectRows, SQLError>> sendObjectQueries(const DatabaseCatalog::Query& query,
                                                                   const QString& database,
                                                                   const DatabaseCatalog::Progress& progress,
                                                                   const std::stop_token& stop) {
    // Rows are only collected here, because some builders need two sets together: the tables and
    // modules both use the dependencies.
    ObjectRows rows;
    for (std::size_t i = 0; i < objectQueryCount; ++i) {
        const ObjectStage& stage = objectStages()[i];
        // Without a stage nothing is reported, so table types, sequences, synonyms and schemas all
        // run under the label that the alias types set at 0.85.
        if (stage.stage)
            report(progress, QString::fromUtf16(stage.stage) + u" in "_s + database, stage.fraction);
        RowsResult sent = co_await send(query, database, stop, stage.sql);
        if (!sent) co_return std::unexpected(std::move(sent.error()));
        rows[i] = std::move(*sent);
    }
    co_return rows;
}

// Each object's id and the lower-cased "schema.name" of what it references, each once.
QHash<std::int64_t, QStringList> referencesByObject(const std::vector<SQLRow>& rows) {
    QHash<std::int64_t, QStringList> references;
    for (const SQLRow& row : rows) {
        const auto id = integer(row, u"id");
        const auto schema = text(row, u"rs");
        const auto name = text(row, u"rn");
        if (!id || !schema || !name) continue;
        // Lower-casing makes Dbo.Orders and dbo.orders one reference, and it is also the form in
        // which addTables builds its keys.
        const QString reference = (*schema + u'.' + *name).toLower();
        QStringList& list = references[*id];
        if (!list.contains(reference)) list.append(reference);
    }
    return references;
}

// readTables hands back its tables without the ids it had keyed them by, while the references are
// keyed by id. So the ids are first turned into lower-cased "schema.name" keys, and each table
// then looks itself up by name.
void addTables(DatabaseCatalog& catalog, const std::vector<SQLRow>& rows,
               const QHash<std::int64_t, QStringList>& references) {
    QHash<QString, QStringList> tableReferences;
    for (const SQLRow& row : rows) {
        const auto id = integer(row, u"id");
        const auto schema = text(row, u"s");
        const auto name = text(row, u"n");
        if (!id || !schema || !name || !references.contains(*id)) continue;
        tableReferences.insert((*schema + u'.' + *name).toLower(), references.value(*id));
    }
    // Every table becomes an object; one without references gets an empty list from value.
    for (const TableDetail& table : catalog.tables)
        catalog.objects.push_back(CompareObject::fromTable(
            table, tableReferences.value((table.schema + u'.' + table.name).toLower())));
}

void addModules(std::vector<CompareObject>& objects, const std::vector<SQLRow>& rows,
                const QHash<std::int64_t, QStringList>& references) {
    for (const SQLRow& row : rows) {
        const auto id = integer(row, u"id");
        const auto schema = text(row, u"sch");
        const auto name = text(row, u"name");
        const auto type = text(row, u"type");
        if (!id || !schema || !name || !type) continue;
        // sys.objects stores the type as char(2), so a view reads as "V" and a blank and would
        // match nothing untrimmed.
        const QString code = type->trimmed();
        // FN, IF and TF all end up as function. The type_code in the detail keeps them apart.
        const CompareObjectType kind = code == u"V"    ? CompareObjectType::view
                                       : code == u"P"  ? CompareObjectType::procedure
                                       : code == u"TR" ? CompareObjectType::trigger
                                                       : CompareObjectType::function;
        std::map<QString, QString> detail{{u"type_code"_s, code}};
        const auto parentSchema = text(row, u"ps");
        const auto parentName = text(row, u"pn");
        // Set only when both parts are there, which the statement allows for triggers alone.
        if (parentSchema && parentName) {
            detail[u"parent_schema"_s] = *parentSchema;
            detail[u"parent_name"_s] = *parentName;
        }
        // A module with a null definition still becomes an object, with this comment line as its
        // script, so it does not look as if it were absent from the database.
        QString script = text(row, u"def")
                             .value_or(u"-- The definition of "_s + ObjectScripter::commentSafe(*schema) +
                                       u'.' + ObjectScripter::commentSafe(*name) +
                                       u" is encrypted or not visible to this login."_s);
        objects.push_back(CompareObject::make(kind, *schema, *name, std::move(script), std::move(detail),
                                              references.value(*id)));
    }
}

// The schema is optional because a schema is itself an item and lies in none; addSchemas passes
// nullopt.
ExplorerItem catalogItem(const QString& database, ExplorerItemKind kind, std::optional<QString> schema,
                         const QString& name, CatalogRow detail) {
    return ExplorerItem{kind, std::move(schema), name, database, std::move(detail)};
}

void addAliasTypes(std::vector<CompareObject>& objects, const std::vector<SQLRow>& rows,
                   const QString& database) {
    for (const SQLRow& row : rows) {
        const auto schema = text(row, u"s");
        const auto name = text(row, u"n");
        const auto base = text(row, u"base");
        if (!schema || !name || !base) continue;
        // A CatalogRow holds text, so nullability is passed as "1" or "0".
        const CatalogRow detail{{u"data_type"_s, typeText(row, *base)},
                                {u"nullable"_s, flag(row, u"nullable") ? u"1"_s : u"0"_s}};
        const QString script = CatalogScripter::create(
            catalogItem(database, ExplorerItemKind::userDefinedDataType, *schema, *name, detail), {});
        objects.push_back(CompareObject::make(CompareObjectType::type, *schema, *name, script));
    }
}

void addTableTypes(std::vector<CompareObject>& objects, const std::vector<SQLRow>& rows,
                   const QString& database) {
    struct TableType {
        QString schema;
        QString name;
        std::vector<CatalogRow> columns;
    };
    std::vector<TableType> tableTypes; // in the order first met
    // Holds positions and not pointers, because the vector may move its elements as it grows.
    QHash<QString, std::size_t> tableTypeAt;
    for (const SQLRow& row : rows) {
        const auto schema = text(row, u"s");
        const auto typeName = text(row, u"tn");
        const auto column = text(row, u"n");
        const auto type = text(row, u"type");
        if (!schema || !typeName || !column || !type) continue;
        // The control character keeps the parts apart: with a dot, schema "a.b" with type "c" and
        // schema "a" with type "b.c" would share one key.
        const QString key = *schema + QChar(1) + *typeName;
        auto at = tableTypeAt.constFind(key);
        if (at == tableTypeAt.cend()) {
            // The size is taken before the push, so it is the position the new entry is about to
            // get: 0 for the first type, 1 for the second.
            at = tableTypeAt.insert(key, tableTypes.size());
            tableTypes.push_back({*schema, *typeName, {}});
        }
        tableTypes[*at].columns.push_back(
            CatalogRow{{u"n"_s, *column},
                       {u"data_type"_s, typeText(row, *type)},
                       {u"nullable"_s, flag(row, u"nullable") ? u"1"_s : u"0"_s}});
    }
    // Scripts are made only now, since each one needs all the columns of its type.
    for (const TableType& t : tableTypes) {
        CatalogDefinition definition;
        definition.sets.insert(u"columns"_s, t.columns);
        const QString script = CatalogScripter::create(
            catalogItem(database, ExplorerItemKind::userDefinedTableType, t.schema, t.name, {}), definition);
        objects.push_back(CompareObject::make(CompareObjectType::type, t.schema, t.name, script));
    }
}

void addSequences(std::vector<CompareObject>& objects, const std::vector<SQLRow>& rows,
                  const QString& database) {
    for (const SQLRow& row : rows) {
        const auto schema = text(row, u"s");
        const auto name = text(row, u"n");
        if (!schema || !name) continue;
        CatalogRow values;
        // Takes over each column under its alias and leaves out those without a text value, so the
        // script and the object's detail see what the statement selected. The double bound stops
        // at the shorter of the two lists.
        for (qsizetype i = 0; i < row.columns.size() && std::size_t(i) < row.values.size(); ++i)
            if (const auto value = row.values[std::size_t(i)].stringValue())
                values.insert(row.columns[i], *value);
        // Only these two types need their precision and scale in the name: decimal with 18 and 0
        // becomes "decimal(18,0)", while bigint stays as it is. This must come before the script
        // is made, which reads data_type from the same row.
        if (const auto type = values.value(u"data_type"_s).toLower();
            type == u"decimal" || type == u"numeric")
            values[u"data_type"_s] += u"("_s + values.value(u"precision"_s, u"18"_s) + u',' +
                                      values.value(u"scale"_s, u"0"_s) + u')';
        const QString script = CatalogScripter::create(
            catalogItem(database, ExplorerItemKind::sequence, *schema, *name, values), {});
        objects.push_back(CompareObject::make(CompareObjectType::sequence, *schema, *name, script,
                                              std::map<QString, QString>(values.toStdMap())));
    }
}

void addSynonyms(std::vector<CompareObject>& objects, const std::vector<SQLRow>& rows,
                 const QString& database) {
    for (const SQLRow& row : rows) {
        const auto schema = text(row, u"s");
        const auto name = text(row, u"n");
        if (!schema || !name) continue;
        CatalogRow detail;
        // A synonym without a readable target is still scripted, with that entry left out.
        if (const auto base = text(row, u"base")) detail.insert(u"base_object_name"_s, *base);
        const QString script = CatalogScripter::create(
            catalogItem(database, ExplorerItemKind::synonym, *schema, *name, detail), {});
        objects.push_back(CompareObject::make(CompareObjectType::synonym, *schema, *name, script));
    }
}

void addSchemas(std::vector<CompareObject>& objects, const std::vector<SQLRow>& rows,
                const QString& database) {
    for (const SQLRow& row : rows) {
        const auto name = text(row, u"n");
        if (!name) continue;
        CatalogRow detail;
        if (const auto owner = text(row, u"owner")) detail.insert(u"owner"_s, *owner);
        const QString script = CatalogScripter::create(
            catalogItem(database, ExplorerItemKind::schema, std::nullopt, *name, detail), {});
        // The object's own schema is empty and its name is the schema's name. The owner, if known,
        // goes into both the script's input and the detail.
        objects.push_back(CompareObject::make(CompareObjectType::schema, QString(), *name, script,
                                              std::map<QString, QString>(detail.toStdMap())));
    }
}

} // namespace

// Built from the same table that sendObjectQueries walks, so the list follows any change to it.
std::vector<QString> DatabaseCatalog::objectStatements() {
    std::vector<QString> statements;
    for (const ObjectStage& stage : objectStages())
        statements.push_back(stage.sql);
    return statements;
}

// The tables first, then every other object's statement; then each set of rows becomes its objects,
// in the catalog's order.
QCoro::Task<std::expected<DatabaseCatalog, SQLError>>
DatabaseCatalog::read(Query query, QString database, Progress progress, std::stop_token stop) {
    // The table read fills the first 60 percent of the progress. It receives copies of the query
    // function and the stop token, as both are needed again for the object statements.
    std::expected<std::vector<TableDetail>, SQLError> tables =
        co_await readTables(query, database, progress, 0, 0.6, stop);
    if (!tables) co_return std::unexpected(std::move(tables.error()));
    std::expected<ObjectRows, SQLError> rows = co_await sendObjectQueries(query, database, progress, stop);
    if (!rows) co_return std::unexpected(std::move(rows.error()));

    // The tables must be in the catalog before addTables runs, because it takes them from there.
    // The objects start empty, and the calls below append to them, so their order is the order of
    // the kinds in the result.
    DatabaseCatalog catalog{database, std::move(*tables), {}};
    const QHash<std::int64_t, QStringList> references = referencesByObject((*rows)[dependencies]);
    addTables(catalog, (*rows)[tableReferences], references);
    addModules(catalog.objects, (*rows)[modules], references);
    addAliasTypes(catalog.objects, (*rows)[aliasTypes], database);
    addTableTypes(catalog.objects, (*rows)[tableTypes], database);
    addSequences(catalog.objects, (*rows)[sequences], database);
    addSynonyms(catalog.objects, (*rows)[synonyms], database);
    addSchemas(catalog.objects, (*rows)[schemas], database);
    // Reported only after success; a read that fails or is stopped ends without reaching 1.0.
    report(progress, u"Done"_s, 1.0);
    co_return catalog;
}

} // namespace orvek
