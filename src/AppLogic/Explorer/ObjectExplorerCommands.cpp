// Refreshing nodes and servers, and expanding or collapsing one node or whole subtrees.

#include "AppLogic/Explorer/ObjectExplorerModel.h"

#include <QPointer>

namespace orvek {

namespace {

QCoro::Task<CatalogSession::Result<std::optional<SQLRow>>> probeRow(CatalogSession::Connection connection) {
    auto querying = connection->query(ServerInfo::query());
    RowsResult rows = co_await std::move(querying);
    if (!rows) co_return std::unexpected(rows.error());
    if (rows->empty()) co_return std::optional<SQLRow>();
    co_return std::optional<SQLRow>(rows->front());
}

} // namespace

QCoro::Task<> ObjectExplorerModel::refresh(ExplorerNode node) {
    QPointer<ObjectExplorerModel> self(this);
    if (const auto* item = node.item();
        item && (item->kind == ExplorerItemKind::database || item->kind == ExplorerItemKind::databaseSnapshot)) {
        // A database's state and note come from its folder's list: list the folder again.
        const QString folderID = node.id.left(node.id.lastIndexOf(u'/'));
        if (const auto folder = find(folderID); folder && !folder->isServer()) {
            auto refreshing = refresh(*folder);
            co_await std::move(refreshing);
            co_return;
        }
    }
    forget(node.id);
    if (node.isServer()) {
        if (std::shared_ptr<CatalogSession> session = m_sessions.value(node.serverID)) {
            CatalogSession::Body<std::optional<SQLRow>> body = [](CatalogSession::Connection c) {
                return probeRow(std::move(c));
            };
            auto probing = session->run<std::optional<SQLRow>>(std::move(body));
            auto row = co_await std::move(probing);
            if (!self) co_return;
            if (row && *row) {
                std::vector<ServerNode> servers = self->m_servers;
                for (ServerNode& s : servers)
                    if (s.id() == node.serverID) {
                        s = ServerNode{s.connection, ServerInfo::parse(**row), std::nullopt};
                        break;
                    }
                self->setServers(std::move(servers));
            }
        }
    }
    auto expanding = self->expand(node);
    co_await std::move(expanding);
    if (!self) co_return;
    auto reopening = self->reopen(node.id);
    co_await std::move(reopening);
}

QCoro::Task<> ObjectExplorerModel::refreshAll() {
    QPointer<ObjectExplorerModel> self(this);
    const std::vector<ServerNode> servers = m_servers;
    for (const ServerNode& s : servers) {
        if (!self) co_return;
        auto refreshing = self->refresh(s.node());
        co_await std::move(refreshing);
    }
}

void ObjectExplorerModel::setExpanded(const ExplorerNode& node, bool expanded, bool load) {
    QSet<QString> ids = m_expanded;
    if (expanded) {
        ids.insert(node.id);
        setExpandedSet(std::move(ids));
        if (load) expand(node); // not awaited: the load runs on while the caller goes on
    } else {
        // Descendants stay expanded, so the subtree opens again as it was.
        ids.remove(node.id);
        setExpandedSet(std::move(ids));
    }
    persistExpanded();
}

QCoro::Task<> ObjectExplorerModel::expandAll(std::optional<ExplorerNode> under) {
    QPointer<ObjectExplorerModel> self(this);
    std::vector<ExplorerNode> starts;
    if (under)
        starts.push_back(*under);
    else
        for (const ServerNode& s : m_servers)
            starts.push_back(s.node());
    for (const ExplorerNode& start : starts) {
        if (!self) co_return;
        auto expanding = self->expandLoaded(start, 1);
        co_await std::move(expanding);
    }
    if (self) self->persistExpanded();
}

QCoro::Task<> ObjectExplorerModel::expandLoaded(ExplorerNode node, int loadDepth) {
    QPointer<ObjectExplorerModel> self(this);
    if (!node.isExpandable) co_return;
    if (!children(node).isLoaded()) {
        if (loadDepth < 0) co_return;
        auto expanding = expand(node);
        co_await std::move(expanding);
        if (!self || !self->children(node).isLoaded()) co_return;
    }
    QSet<QString> ids = self->m_expanded;
    ids.insert(node.id);
    self->setExpandedSet(std::move(ids));
    const std::vector<ExplorerNode> visible = self->visibleChildren(node);
    for (const ExplorerNode& child : visible) {
        if (!self) co_return;
        auto expanding = self->expandLoaded(child, loadDepth - 1);
        co_await std::move(expanding);
    }
}

void ObjectExplorerModel::collapseAll(const std::optional<ExplorerNode>& under) {
    if (!under) {
        setExpandedSet({});
    } else {
        QSet<QString> ids;
        for (const QString& id : m_expanded)
            if (!ExplorerIds::inSubtree(id, under->id)) ids.insert(id);
        setExpandedSet(std::move(ids));
    }
    persistExpanded();
}

} // namespace orvek
