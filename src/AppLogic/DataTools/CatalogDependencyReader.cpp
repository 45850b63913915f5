/*
 * Turns a visit or a lookup into a batch, sends it through the query function given at
 * construction and decodes the rows that come back. Rows pass through strings() first, because the
 * decoders take maps of column name to text. A usages visit of the root sends a second batch for
 * the references made in other databases and merges what is new into the first result.
 */
#include "AppLogic/DataTools/CatalogDependencyReader.h"

#include "SQLKit/Tools/ToolSQL.h"

#include <QSet>

namespace orvek {

using namespace Qt::Literals::StringLiterals;

std::vector<CatalogRow> CatalogDependencyReader::strings(const std::vector<SQLRow>& rows) {
    std::vector<CatalogRow> out;
    out.reserve(rows.size());
    for (const SQLRow& r : rows) {
        CatalogRow row;
        // Stops at the shorter of the two lists, so a row with fewer values than columns is not
        // read past its end.
        for (qsizetype i = 0; i < r.columns.size() && std::size_t(i) < r.values.size(); ++i)
            if (const auto text = r.values[std::size_t(i)].stringValue()) row.insert(r.columns[i], *text);
        out.push_back(std::move(row));
    }
    return out;
}

QCoro::Task<DependencyVisitResult>
CatalogDependencyReader::visit(DBObjectName object, DependencyDirection direction, bool isRoot) {
    const QString batch = direction == DependencyDirection::dependencies
                              ? DependencyQueries::dependencies(object)
                              : DependencyQueries::usages(object);
    QString sql = ToolSQL::inDatabase(object.database, batch);
    RowsResult rows = co_await m_query(std::move(sql));
    if (!rows) co_return std::unexpected(std::move(rows.error()));
    DependencyVisit visit = DependencyQueries::decode(strings(*rows), direction);
    // Only the root of a usages walk goes on to the second query, and only when the first one
    // found the object.
    if (direction != DependencyDirection::usages || !isRoot || !visit.exists) co_return visit;

    // Other databases name the object in text only: their usages are kept as "by name", and only
    // where the database's own catalog did not already list the user. A failure here is no failure
    // of the visit.
    QString across = DependencyQueries::usagesFromOtherDatabases(object);
    RowsResult otherRows = co_await m_query(std::move(across));
    if (!otherRows) co_return visit;
    // Keys from the object's own database, against which the second result is filtered.
    QSet<QString> known;
    for (const DependencyRelation& r : visit.relations)
        known.insert(r.object.key());
    const DependencyVisit others =
        DependencyQueries::decode(strings(*otherRows), DependencyDirection::usages);
    // Each relation is a copy, so it can be relabelled and moved although the decoded visit is
    // const.
    for (DependencyRelation r : others.relations) {
        if (known.contains(r.object.key())) continue;
        if (r.how == u"references") r.how = u"references by name"_s;
        visit.relations.push_back(std::move(r));
    }
    co_return visit;
}

QCoro::Task<std::expected<std::optional<ObjectLookup>, SQLError>>
CatalogDependencyReader::lookup(QString schema, QString name, QString database) {
    QString sql = ToolSQL::inDatabase(database, DependencyQueries::lookup(schema, name));
    RowsResult rows = co_await m_query(std::move(sql));
    if (!rows) co_return std::unexpected(std::move(rows.error()));
    co_return DependencyQueries::decodeLookup(strings(*rows), database);
}

} // namespace orvek
