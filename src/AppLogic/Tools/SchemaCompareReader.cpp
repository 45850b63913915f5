#include "AppLogic/Tools/SchemaCompareReader.h"

#include "AppLogic/Catalog/DatabaseCatalog.h"

namespace orvek::SchemaCompareReader {

SchemaCompareModel::Reader onExplorer(ExplorerSession session) {
    return [session](DatabaseEndpoint endpoint, SchemaCompareModel::Progress progress,
                     std::stop_token stop) -> QCoro::Task<SchemaCompareModel::ReadResult> {
        const QString database = endpoint.database;
        CatalogSession::Body<std::vector<CompareObject>> body = [database, progress,
                                                                 stop](CatalogSession::Connection connection)
            -> QCoro::Task<CatalogSession::Result<std::vector<CompareObject>>> {
            DatabaseCatalog::Query query = [connection](QString sql) {
                return connection->query(std::move(sql));
            };
            auto reading = DatabaseCatalog::read(query, database, progress, stop);
            auto catalog = co_await std::move(reading);
            if (!catalog) co_return std::unexpected(catalog.error());
            co_return std::move(catalog->objects);
        };
        auto running = session.run<std::vector<CompareObject>>(endpoint.serverID, std::move(body));
        CatalogSession::Result<std::vector<CompareObject>> outcome = co_await std::move(running);
        co_return outcome;
    };
}

} // namespace orvek::SchemaCompareReader
