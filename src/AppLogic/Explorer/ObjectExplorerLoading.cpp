// Listing a folder over its server's catalog session, and loading again the folders expanded below
// a node, shallowest first.

#include "AppLogic/Async/OffMainThread.h"
#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"

#include <QPointer>

#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace orvek {

namespace {

QCoro::Task<CatalogSession::Result<std::vector<SQLRow>>> listRows(CatalogSession::Connection connection,
                                                                  QString statement) {
    auto querying = connection->query(std::move(statement));
    RowsResult rows = co_await std::move(querying);
    co_return rows;
}

} // namespace

QCoro::Task<> ObjectExplorerModel::expand(ExplorerNode node) {
    QPointer<ObjectExplorerModel> self(this);
    const ServerInfo* current = infoOf(node.serverID);
    if (!current) co_return;
    const ServerInfo info = *current;
    if (node.note) co_return;
    const auto folder = node.folder();
    if (!folder) co_return;
    const auto statement = ExplorerFolders::sql(*folder, node.database, node.parent, info);
    if (!statement) co_return;
    std::shared_ptr<CatalogSession> session = m_sessions.value(node.serverID);
    if (!session) co_return;
    const NodeState::Kind kind = m_states.value(node.id).kind;
    if (kind == NodeState::Kind::loading || kind == NodeState::Kind::loaded) co_return;
    setState(node.id, NodeState::loading());
    const quint64 listing = ++m_listingSerial;
    m_listings.insert(node.id, listing);

    CatalogSession::Body<std::vector<SQLRow>> body = [statement = *statement](CatalogSession::Connection c) {
        return listRows(std::move(c), statement);
    };
    auto running = session->run<std::vector<SQLRow>>(std::move(body));
    CatalogSession::Result<std::vector<SQLRow>> rows = co_await std::move(running);

    // Only the very session that ran the statement, and only while the entry still waits for it (and
    // no later listing of the folder began meanwhile).
    const auto stillCurrent = [&] {
        return self && self->m_sessions.value(node.serverID) == session &&
               self->m_states.value(node.id).kind == NodeState::Kind::loading &&
               self->m_listings.value(node.id) == listing;
    };
    if (!stillCurrent()) co_return;
    if (!rows) {
        self->m_listings.remove(node.id);
        self->setState(node.id, NodeState::failed(userMessage(AppError(rows.error()))));
        co_return;
    }
    // Rows become items and nodes off the main thread; a large folder doesn't stall the tree.
    NodeState::List fixed = self->staticChildren(node, info);
    struct Decoded {
        NodeState state;
        // The fixed folders of each listed object that has them, made here too: thousands of tables
        // landing at once would otherwise each make theirs on the main thread at the next rebuild.
        std::vector<std::pair<qsizetype, NodeState>> fixedOf;
    };
    auto decoding = offMainThread(
        [folder = *folder, node, info, rows = std::move(*rows), fixed = std::move(fixed)]() mutable {
            const std::vector<ExplorerItem> items =
                ExplorerFolders::items(folder, rows, node.database, node.parent);
            NodeState::List children = std::move(fixed);
            children.reserve(children.size() + items.size());
            for (const ExplorerItem& item : items)
                children.push_back(ObjectExplorerModel::makeItemNode(item, node));
            Decoded decoded;
            for (qsizetype i = 0; i < qsizetype(children.size()); ++i) {
                const ExplorerNode& child = children[size_t(i)];
                if (child.item() && child.isExpandable)
                    decoded.fixedOf.emplace_back(
                        i, NodeState::loaded(ObjectExplorerModel::staticChildren(child, info)));
            }
            decoded.state = NodeState::indexed(std::move(children));
            return decoded;
        });
    Decoded loaded = co_await decoding;
    if (!stillCurrent()) co_return;
    // A share of the objects per turn: their fixed folders stored and the rows below them made.
    const NodeState::List& listed = loaded.state.children();
    std::optional<Landing> landing = self->beginLanding(node, loaded.state.list);
    // Room for every object's folders at once: grown share by share, the table would be made again
    // whole in the turns that cross its sizes, each such turn costing several of the others.
    self->m_fixedChildren.reserve(self->m_fixedChildren.size() + qsizetype(loaded.fixedOf.size()));
    std::size_t fixedDone = 0;
    for (std::size_t done = 0;;) {
        const std::size_t end = std::min(listed.size(), done + std::size_t(self->m_landingSlice));
        for (; fixedDone < loaded.fixedOf.size() && std::size_t(loaded.fixedOf[fixedDone].first) < end;
             ++fixedDone) {
            auto& [position, children] = loaded.fixedOf[fixedDone];
            const ExplorerNode& child = listed[size_t(position)];
            self->m_fixedChildren.insert(child.id, FixedChildren{child, info, std::move(children)});
        }
        if (landing) self->continueLanding(*landing, end);
        done = end;
        if (done == listed.size()) break;
        if (self->m_landingPause) {
            auto pausing = self->m_landingPause(node.id);
            co_await std::move(pausing);
        } else {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0)); // the window's other work goes first
        }
        if (!stillCurrent()) co_return;
        // Rows made over inputs that changed since are still kept per child; the folder's own are not.
        if (landing && !self->landingCurrent(*landing)) landing->segment.reset();
    }
    const bool landed = landing && self->landingCurrent(*landing);
    self->m_listings.remove(node.id);
    self->setState(node.id, std::move(loaded.state));
    if (landed) self->keepLanded(std::move(*landing));
}

QCoro::Task<> ObjectExplorerModel::reopen(QString prefix) {
    QPointer<ObjectExplorerModel> self(this);
    // Shallowest first; each id's depth counted once (thousands of remembered folders). Only folders
    // list anything: the remembered objects (thousands of tables) are passed over without a lookup.
    // Within a depth in id order rather than the set's hash order: one order at every launch, and the
    // folders of a listed folder's objects reopen in about the order the catalog lists those (schema,
    // then name), top to bottom, rather than scattered over the whole tree.
    std::vector<std::pair<qsizetype, QString>> ids;
    const QString below = prefix + u'/';
    for (const QString& id : m_expanded)
        if (id.startsWith(below) && QStringView(id).sliced(id.lastIndexOf(u'/') + 1).startsWith(u"f:"))
            ids.emplace_back(id.count(u'/'), id);
    std::sort(ids.begin(), ids.end());
    for (const auto& [depth, id] : ids) {
        if (!self) co_return;
        const auto node = self->find(id);
        if (!node) continue;
        auto expanding = self->expand(*node);
        co_await std::move(expanding);
    }
}

} // namespace orvek
