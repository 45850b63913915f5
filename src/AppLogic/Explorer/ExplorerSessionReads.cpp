#include "AppLogic/Explorer/ExplorerSessionReads.h"

#include "AppLogic/Catalog/CatalogReader.h"
#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Explorer/ExplorerSession.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Explorer/ObjectExplorerScripting.h"
#include "SQLKit/Catalog/CatalogScripter.h"

namespace orvek {

namespace {

template <typename T>
using Read = std::function<QCoro::Task<CatalogResult<T>>(std::shared_ptr<SQLConnection>)>;

// One catalog read on the server's session: the value, or the text the alert shows.
template <typename T>
QCoro::Task<std::expected<T, QString>> readOnExplorerSession(QPointer<ObjectExplorerModel> explorer,
                                                             QUuid serverID, Read<T> read) {
    if (!explorer) co_return std::unexpected(CatalogSession::noLongerConnectedText());
    CatalogSession::Body<CatalogResult<T>> body =
        [read](
            CatalogSession::Connection connection) -> QCoro::Task<CatalogSession::Result<CatalogResult<T>>> {
        QCoro::Task<CatalogResult<T>> reading = read(std::shared_ptr<SQLConnection>(connection));
        CatalogResult<T> result = co_await std::move(reading);
        co_return CatalogSession::Result<CatalogResult<T>>(std::move(result));
    };
    QCoro::Task<CatalogSession::Result<CatalogResult<T>>> running =
        ExplorerSession(explorer).run<CatalogResult<T>>(serverID, std::move(body));
    CatalogSession::Result<CatalogResult<T>> outcome = co_await std::move(running);
    if (!outcome) co_return std::unexpected(userMessage(AppError(outcome.error())));
    if (!*outcome) co_return std::unexpected(outcome->error().description());
    co_return std::move(**outcome);
}

} // namespace

QCoro::Task<std::expected<QString, QString>>
ExplorerSessionReads::script(QPointer<ObjectExplorerModel> explorer, QUuid serverID, ExplorerItem item,
                             Script kind) {
    Read<CatalogDefinition> read = [item](std::shared_ptr<SQLConnection> connection) {
        return ObjectExplorerScripting::definition(item, std::move(connection));
    };
    QCoro::Task<std::expected<CatalogDefinition, QString>> reading =
        readOnExplorerSession<CatalogDefinition>(explorer, serverID, read);
    const std::expected<CatalogDefinition, QString> definition = co_await std::move(reading);
    if (!definition) co_return std::unexpected(definition.error());
    co_return kind == Script::create ? CatalogScripter::create(item, *definition)
                                     : CatalogScripter::dropAndCreate(item, *definition);
}

QCoro::Task<std::expected<TableDetail, QString>>
ExplorerSessionReads::table(QPointer<ObjectExplorerModel> explorer, QUuid serverID, DBObjectName table) {
    Read<TableDetail> read = [table](std::shared_ptr<SQLConnection> connection) {
        return CatalogReader::table(*connection, table.database, table.schema, table.name);
    };
    QCoro::Task<std::expected<TableDetail, QString>> reading =
        readOnExplorerSession<TableDetail>(explorer, serverID, read);
    std::expected<TableDetail, QString> detail = co_await std::move(reading);
    co_return detail;
}

QCoro::Task<std::expected<std::vector<ParameterDetail>, QString>>
ExplorerSessionReads::parameters(QPointer<ObjectExplorerModel> explorer, QUuid serverID,
                                 DBObjectName routine) {
    Read<std::vector<ParameterDetail>> read = [routine](std::shared_ptr<SQLConnection> connection) {
        return CatalogReader::parameters(*connection, routine.database, routine.schema, routine.name);
    };
    QCoro::Task<std::expected<std::vector<ParameterDetail>, QString>> reading =
        readOnExplorerSession<std::vector<ParameterDetail>>(explorer, serverID, read);
    std::expected<std::vector<ParameterDetail>, QString> parameters = co_await std::move(reading);
    co_return parameters;
}

} // namespace orvek
