/*
 * Makes a loader that wraps the session's connection as the query function the catalog reads
 * tables with, and returns the tables or the error unchanged.
 */
#include "AppLogic/DataTools/ERDiagramLoader.h"

#include "AppLogic/Catalog/DatabaseCatalog.h"

namespace orvek::ERDiagramLoader {

ERDiagramModel::Loader onExplorer(ExplorerSession session, QUuid serverID, QString database) {
    // A coroutine with captures: they live in the function object, so a caller has to keep that
    // object until the task is done, as ERDiagramModel::load does with its local copy.
    return [session, serverID, database]() -> QCoro::Task<std::expected<std::vector<TableDetail>, SQLError>> {
        CatalogSession::Body<std::vector<TableDetail>> body =
            [database](CatalogSession::Connection connection)
            -> QCoro::Task<CatalogSession::Result<std::vector<TableDetail>>> {
            DatabaseCatalog::Query query = [connection](QString sql) {
                return connection->query(std::move(sql));
            };
            auto reading = DatabaseCatalog::readTables(query, database);
            CatalogSession::Result<std::vector<TableDetail>> tables = co_await std::move(reading);
            co_return tables;
        };
        auto running = session.run<std::vector<TableDetail>>(serverID, std::move(body));
        CatalogSession::Result<std::vector<TableDetail>> outcome = co_await std::move(running);
        co_return outcome;
    };
}

} // namespace orvek::ERDiagramLoader
