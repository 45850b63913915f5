#pragma once
// Reads dependencies from the server's catalog: one batch per visit, run inside the object's own
// database through sp_executesql, so the connection's database never matters. The root of a usages
// walk also gets the references other databases make to it by name.

#include "AppLogic/DataTools/DependencyReading.h"
#include "SQLClient/SQLConnection.h"

#include <functional>
#include <optional>
#include <vector>

namespace orvek {

class CatalogDependencyReader : public DependencyReading {
public:
    // Runs one batch and gives the rows of its first result set with columns; any thread.
    using Query = std::function<QCoro::Task<RowsResult>(QString sql)>;

    explicit CatalogDependencyReader(Query query)
        : m_query(std::move(query)) {}

    QCoro::Task<DependencyVisitResult> visit(DBObjectName object, DependencyDirection direction,
                                             bool isRoot) override;
    // Nothing when the object is not there.
    QCoro::Task<std::expected<std::optional<ObjectLookup>, SQLError>> lookup(QString schema, QString name,
                                                                             QString database);
    // Each row as column name to text; a NULL leaves its column out, a later equal name wins.
    static std::vector<CatalogRow> strings(const std::vector<SQLRow>& rows);

private:
    Query m_query;
};

} // namespace orvek
