#include "AppLogic/IndexCatalog/IndexCatalog.h"

#include "AppLogic/Catalog/CatalogRows.h"
#include "AppLogic/Catalog/SchemaLoader.h"
#include "SQLKit/Catalog/ObjectScripter.h"
#include "SQLKit/Plans/MissingIndex.h"
#include "SQLKit/Tools/ToolSQL.h"
#include "TextKit/SQLQuote.h"

#include <QHash>

using namespace Qt::Literals::StringLiterals;

namespace orvek::IndexCatalog {

namespace {

QString quoted(const QString& value) {
    return SQLQuote::unicodeLiteral(value);
}

QString condition(const QString& table) {
    const QStringList parts = MissingIndex::parts(table);
    const QString schema = parts.size() >= 2 ? parts[parts.size() - 2] : u"dbo"_s;
    const QString name = parts.isEmpty() ? table : parts.back();
    return u"(s.name = "_s + quoted(schema) + u" AND o.name = "_s + quoted(name) + u')';
}

std::optional<bool> optionalFlag(const SQLRow& row, QStringView column) {
    const auto value = CatalogRows::integer(row, column);
    if (!value) return std::nullopt;
    return *value == 1;
}

ExistingIndex::Kind kind(std::optional<std::int64_t> type) {
    using Kind = ExistingIndex::Kind;
    if (!type) return Kind::other;
    switch (*type) {
    case 0:
        return Kind::heap;
    case 1:
        return Kind::clustered;
    case 2:
        return Kind::nonclustered;
    case 5:
        return Kind::clusteredColumnstore;
    case 6:
        return Kind::nonclusteredColumnstore;
    default:
        return Kind::other;
    }
}

IndexStorageOptions storage(const SQLRow& row) {
    IndexStorageOptions o;
    if (const auto ff = CatalogRows::integer(row, u"fillfactor")) o.fillFactor = int(*ff);
    o.padIndex = optionalFlag(row, u"padded");
    o.ignoreDupKey = optionalFlag(row, u"ignoredup");
    o.statisticsNoRecompute = optionalFlag(row, u"norecompute");
    o.allowRowLocks = optionalFlag(row, u"rowlocks");
    o.allowPageLocks = optionalFlag(row, u"pagelocks");
    o.dataCompression = row.value(u"compression").stringValue(); // null when partitions differ
    if (const auto space = row.value(u"dataspace").stringValue()) {
        IndexPlacement placement{*space, std::nullopt};
        // A partition scheme needs its column; an empty one marks the placement as unusable.
        if (row.value(u"spacetype").stringValue().value_or(QString()).trimmed() == u"PS")
            placement.partitionColumn = row.value(u"partcol").stringValue().value_or(QString());
        o.placement = std::move(placement);
    }
    return o;
}

} // namespace

QString sql(const QStringList& tables, const QString& database) {
    QStringList conditions;
    for (const QString& table : tables)
        conditions << condition(table);
    const QStringList lines{
        u"WITH t AS ("_s,
        u"    SELECT o.object_id, s.name AS s, o.name AS t FROM sys.tables o JOIN sys.schemas s ON s.schema_id = o.schema_id"_s,
        u"    WHERE "_s + conditions.join(u" OR "_s),
        u")"_s,
        u"SELECT N'c' AS k, t.s, t.t, c.name AS col, c.column_id AS cid, ty.name AS type, CAST(c.max_length AS int) AS len,"_s,
        u"       CAST(c.precision AS int) AS prec, CAST(c.scale AS int) AS scale, CAST(c.is_identity AS int) AS ident,"_s,
        u"       (SELECT SUM(p.rows) FROM sys.partitions p WHERE p.object_id = t.object_id AND p.index_id IN (0, 1)) AS nrows,"_s,
        u"       (SELECT COUNT(*) FROM sys.tables t2 WHERE t2.name = t.t) AS samename,"_s,
        u"       CAST(NULL AS int) AS iid, CAST(NULL AS sysname) AS iname, CAST(NULL AS int) AS itype, CAST(NULL AS int) AS isunique,"_s,
        u"       CAST(NULL AS int) AS pk, CAST(NULL AS int) AS uq, CAST(NULL AS int) AS disabled, CAST(NULL AS nvarchar(max)) AS filter,"_s,
        u"       CAST(NULL AS int) AS ord, CAST(NULL AS int) AS descending, CAST(NULL AS int) AS included, CAST(NULL AS int) AS icid,"_s,
        u"       CAST(NULL AS int) AS fillfactor, CAST(NULL AS int) AS padded, CAST(NULL AS int) AS ignoredup,"_s,
        u"       CAST(NULL AS int) AS norecompute, CAST(NULL AS int) AS rowlocks, CAST(NULL AS int) AS pagelocks,"_s,
        u"       CAST(NULL AS nvarchar(60)) AS compression, CAST(NULL AS sysname) AS dataspace,"_s,
        u"       CAST(NULL AS nvarchar(2)) AS spacetype, CAST(NULL AS sysname) AS partcol"_s,
        u"FROM t JOIN sys.columns c ON c.object_id = t.object_id JOIN sys.types ty ON ty.user_type_id = c.user_type_id"_s,
        u"UNION ALL"_s,
        u"SELECT N'i', t.s, t.t, c.name, c.column_id, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"_s,
        u"       i.index_id, i.name, CAST(i.type AS int), CAST(i.is_unique AS int), CAST(i.is_primary_key AS int),"_s,
        u"       CAST(i.is_unique_constraint AS int), CAST(i.is_disabled AS int), i.filter_definition,"_s,
        u"       CAST(ic.key_ordinal AS int), CAST(ic.is_descending_key AS int), CAST(ic.is_included_column AS int), ic.index_column_id,"_s,
        u"       CAST(i.fill_factor AS int), CAST(i.is_padded AS int), CAST(i.ignore_dup_key AS int),"_s,
        u"       (SELECT CAST(st.no_recompute AS int) FROM sys.stats st WHERE st.object_id = i.object_id AND st.stats_id = i.index_id),"_s,
        u"       CAST(i.allow_row_locks AS int), CAST(i.allow_page_locks AS int),"_s,
        u"       (SELECT CASE WHEN MIN(p.data_compression_desc) = MAX(p.data_compression_desc) THEN MIN(p.data_compression_desc) END"_s,
        u"        FROM sys.partitions p WHERE p.object_id = i.object_id AND p.index_id = i.index_id),"_s,
        u"       ds.name, CAST(ds.type AS nvarchar(2)),"_s,
        u"       (SELECT pc.name FROM sys.index_columns pic JOIN sys.columns pc ON pc.object_id = pic.object_id AND pc.column_id = pic.column_id"_s,
        u"        WHERE pic.object_id = i.object_id AND pic.index_id = i.index_id AND pic.partition_ordinal = 1)"_s,
        u"FROM t JOIN sys.indexes i ON i.object_id = t.object_id"_s,
        u"LEFT JOIN sys.data_spaces ds ON ds.data_space_id = i.data_space_id"_s,
        u"LEFT JOIN sys.index_columns ic ON ic.object_id = i.object_id AND ic.index_id = i.index_id"_s,
        u"LEFT JOIN sys.columns c ON c.object_id = ic.object_id AND c.column_id = ic.column_id"_s,
        u"WHERE i.is_hypothetical = 0"_s,
        u"ORDER BY k, s, t, iid, included, ord, icid, cid"_s,
    };
    return ToolSQL::inDatabase(database, lines.join(u'\n'));
}

IndexCatalogSnapshot parse(const std::vector<SQLRow>& rows) {
    IndexCatalogSnapshot snapshot;
    // Per table key, the index numbers in order of first appearance and their indexes.
    QHash<QString, std::vector<std::pair<std::int64_t, ExistingIndex>>> indexes;
    QStringList keysWithIndexes;
    for (const SQLRow& row : rows) {
        const auto schema = row.value(u"s").stringValue();
        const auto table = row.value(u"t").stringValue();
        if (!schema || !table) continue;
        const QString key = ObjectScripter::qualified(*schema, *table);
        if (row.value(u"k").stringValue() == u"c"_s) {
            const auto column = row.value(u"col").stringValue();
            if (!column) continue;
            const auto length = CatalogRows::integer(row, u"len");
            auto found = snapshot.tables.find(key);
            if (found == snapshot.tables.end()) {
                CatalogTable entry;
                entry.rowCount = CatalogRows::integer(row, u"nrows");
                const auto same = CatalogRows::integer(row, u"samename");
                entry.nameIsShared = same && *same > 1;
                found = snapshot.tables.insert(key, entry);
            }
            const QString type = SchemaLoader::typeText(
                row.value(u"type").stringValue().value_or(QString()), length.value_or(0),
                CatalogRows::integer(row, u"prec"), CatalogRows::integer(row, u"scale"));
            found->columns.push_back({*column, type, length.value_or(0), CatalogRows::flag(row, u"ident")});
            continue;
        }
        const auto number = CatalogRows::integer(row, u"iid");
        if (!number) continue;
        auto& list = indexes[key];
        if (list.empty()) keysWithIndexes << key;
        auto index =
            std::find_if(list.begin(), list.end(), [&](const auto& entry) { return entry.first == *number; });
        if (index == list.end()) {
            ExistingIndex created(row.value(u"iname").stringValue().value_or(QString()),
                                  kind(CatalogRows::integer(row, u"itype")),
                                  CatalogRows::flag(row, u"isunique"), CatalogRows::flag(row, u"pk"),
                                  CatalogRows::flag(row, u"uq"), {}, {}, row.value(u"filter").stringValue(),
                                  CatalogRows::flag(row, u"disabled"), storage(row));
            list.emplace_back(*number, std::move(created));
            index = std::prev(list.end());
        }
        const auto column = row.value(u"col").stringValue();
        if (!column) continue;
        if (CatalogRows::flag(row, u"included")) {
            index->second.includes << *column;
            continue;
        }
        const auto ordinal = CatalogRows::integer(row, u"ord");
        if (!ordinal || *ordinal < 1) continue;
        index->second.keys.push_back({*column, CatalogRows::flag(row, u"descending")});
    }
    for (const QString& key : keysWithIndexes) {
        std::vector<ExistingIndex> list;
        for (auto& entry : indexes[key])
            list.push_back(std::move(entry.second));
        snapshot.indexes.insert(key, std::move(list));
    }
    return snapshot;
}

QCoro::Task<Result> indexes(QStringList tables, QString database, Query query) {
    if (tables.isEmpty()) co_return IndexCatalogSnapshot{};
    auto querying = query(sql(tables, database));
    RowsResult rows = co_await std::move(querying);
    if (!rows) co_return std::unexpected(rows.error());
    co_return parse(*rows);
}

} // namespace orvek::IndexCatalog
