/*
 * Looks an object up by name, then has the explorer's scripting write its CREATE script, both on
 * the connection the session passes in. The answer has two layers: a failed lookup query is an
 * error of the session's result, while a missing object or a failed scripting is a value inside
 * it. createOnExplorer starts the work and hands the outcome on unchanged.
 */
#include "AppLogic/DataTools/DependencyScripts.h"

#include "AppLogic/DataTools/CatalogDependencyReader.h"
#include "AppLogic/Explorer/ObjectExplorerScripting.h"
#include "SQLKit/Dependencies/DependencyQueries.h"
#include "SQLKit/Tools/ToolSQL.h"

namespace orvek::DependencyScripts {

namespace {

QCoro::Task<CatalogSession::Result<Script>> script(DBObjectName object, CatalogSession::Connection session) {
    std::shared_ptr<SQLConnection> connection(session);
    QString lookupSQL =
        ToolSQL::inDatabase(object.database, DependencyQueries::lookup(object.schema, object.name));
    RowsResult rows = co_await connection->query(std::move(lookupSQL));
    if (!rows) co_return std::unexpected(rows.error());
    const std::optional<ObjectLookup> lookup =
        DependencyQueries::decodeLookup(CatalogDependencyReader::strings(*rows), object.database);
    // A successful result holding an empty optional: a missing object is no error.
    if (!lookup) co_return Script(std::nullopt);
    QCoro::Task<CatalogResult<std::optional<QString>>> scripting =
        ObjectExplorerScripting::createScript(*lookup, connection);
    CatalogResult<std::optional<QString>> text = co_await std::move(scripting);
    // The explicit Script puts the error in the inner result, apart from a failed query above.
    if (!text) co_return Script(std::unexpected(text.error()));
    co_return Script(Found{lookup->typeCode, std::move(*text)});
}

} // namespace

QCoro::Task<CatalogSession::Result<Script>> createOnExplorer(ExplorerSession session, QUuid serverID,
                                                             DBObjectName object) {
    CatalogSession::Body<Script> body = [object](CatalogSession::Connection connection) {
        return script(object, std::move(connection));
    };
    QCoro::Task<CatalogSession::Result<Script>> running = session.run<Script>(serverID, std::move(body));
    CatalogSession::Result<Script> outcome = co_await std::move(running);
    co_return outcome;
}

} // namespace orvek::DependencyScripts
