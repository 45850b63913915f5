/*
 * Hands out one search model per server id: made on first request, then found in the map, which
 * owns it, so callers only borrow the pointer.
 */
#include "StudioUI/Tools/SQLSearchHub.h"

#include "AppLogic/Explorer/ExplorerSession.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Tools/SQLSearchModel.h"

namespace orvek {

SQLSearchHub::SQLSearchHub(ObjectExplorerModel& explorer, QObject* parent)
    : QObject(parent)
    , m_explorer(&explorer) {}

// Defined here, where SQLSearchModel is a complete type, as unique_ptr's deleter needs.
SQLSearchHub::~SQLSearchHub() = default;

SQLSearchModel* SQLSearchHub::model(const QUuid& serverID) {
    // Comes first so that a kept model doesn't depend on the connection.
    if (const auto found = m_models.find(serverID); found != m_models.end()) return found->second.get();
    if (!m_explorer) return nullptr;
    const auto server = m_explorer->server(serverID);
    if (!server || server->error) return nullptr;
    SQLSearchModel::Query query = ExplorerSession(m_explorer).query(serverID);
    auto made = std::make_unique<SQLSearchModel>(server->connection.name, std::move(query));
    return m_models.emplace(serverID, std::move(made)).first->second.get();
}

} // namespace orvek
