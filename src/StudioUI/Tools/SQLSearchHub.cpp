#include "StudioUI/Tools/SQLSearchHub.h"

#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Tools/SQLSearchModel.h"

namespace orvek {

SQLSearchHub::SQLSearchHub(ObjectExplorerModel& explorer, QObject* parent)
    : QObject(parent)
    , m_explorer(&explorer) {}

SQLSearchHub::~SQLSearchHub() = default;

SQLSearchModel* SQLSearchHub::model(const QUuid& serverID) {
    if (const auto found = m_models.find(serverID); found != m_models.end()) return found->second.get();
    if (!m_explorer) return nullptr;
    const auto server = m_explorer->server(serverID);
    if (!server || server->error) return nullptr;
    QPointer<ObjectExplorerModel> explorer(m_explorer);
    SQLSearchModel::Query query = [explorer, serverID](QString sql) -> QCoro::Task<RowsResult> {
        return [](QPointer<ObjectExplorerModel> explorer, QUuid serverID,
                  QString sql) -> QCoro::Task<RowsResult> {
            if (!explorer)
                co_return std::unexpected(SQLError::driver(CatalogSession::noLongerConnectedText()));
            CatalogSession::Body<std::vector<SQLRow>> body =
                [sql](CatalogSession::Connection connection) -> QCoro::Task<RowsResult> {
                return connection->query(sql);
            };
            auto running = explorer->withSession<std::vector<SQLRow>>(serverID, std::move(body));
            RowsResult rows = co_await std::move(running);
            co_return rows;
        }(explorer, serverID, std::move(sql));
    };
    auto made = std::make_unique<SQLSearchModel>(server->connection.name, std::move(query));
    return m_models.emplace(serverID, std::move(made)).first->second.get();
}

} // namespace orvek
