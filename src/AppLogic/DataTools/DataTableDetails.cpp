/*
 * Builds a function that reads one table's details on the explorer session's connection. Calling
 * it starts a coroutine that first checks for the explorer, then hands the session a body to run
 * against the table's server. Two layers of result are folded into one: a failure of the session
 * becomes a CatalogReadError, while the catalog's own answer, found or not, passes through as it
 * came.
 */
#include "AppLogic/DataTools/DataTableDetails.h"

#include "AppLogic/Catalog/CatalogReader.h"

namespace orvek::DataTableDetails {

Read onExplorer(ExplorerSession session) {
    return [session](DataTableRef table) -> QCoro::Task<std::expected<TableDetail, CatalogReadError>> {
        // The coroutine lambda captures nothing and takes its values as parameters, which live in
        // the coroutine frame; captures would stay in the closure and dangle if that went away
        // during a suspension.
        return [](ExplorerSession session,
                  DataTableRef table) -> QCoro::Task<std::expected<TableDetail, CatalogReadError>> {
            if (!session.explorer())
                co_return std::unexpected(
                    CatalogReadError{SQLError::driver(CatalogSession::noLongerConnectedText())});
            // The catalog's own "not found" rides inside the session's result, apart from its errors.
            CatalogSession::Body<CatalogResult<TableDetail>> body =
                [table](CatalogSession::Connection connection) {
                    return [](CatalogSession::Connection connection, DataTableRef table)
                               -> QCoro::Task<CatalogSession::Result<CatalogResult<TableDetail>>> {
                        CatalogResult<TableDetail> detail = co_await CatalogReader::table(
                            *connection, table.endpoint.database, table.schema, table.table);
                        co_return detail;
                    }(std::move(connection), table);
                };
            QCoro::Task<CatalogSession::Result<CatalogResult<TableDetail>>> running =
                session.run<CatalogResult<TableDetail>>(table.endpoint.serverID, std::move(body));
            CatalogSession::Result<CatalogResult<TableDetail>> read = co_await std::move(running);
            if (!read) co_return std::unexpected(CatalogReadError{std::move(read.error())});
            co_return std::move(*read);
        }(session, std::move(table));
    };
}

} // namespace orvek::DataTableDetails
