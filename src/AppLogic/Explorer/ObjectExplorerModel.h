#pragma once
// The object explorer: the servers the user opened, one catalog session per connected server, the
// load state and expansion of every node, the filters, and the remembered state that brings the
// same servers and expanded nodes back at the next launch. Folders list their objects lazily, one
// statement at a time per server. Main thread only.

#include "AppLogic/Connections/ConnectionState.h"
#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Explorer/CatalogSession.h"
#include "AppLogic/Explorer/ConnectedServersStore.h"
#include "AppLogic/Explorer/ExplorerNode.h"
#include "AppLogic/Explorer/ExplorerRowSegment.h"
#include "AppLogic/Explorer/ExplorerServerNode.h"
#include "AppLogic/Explorer/ExplorerTreeFilter.h"
#include "TextKit/TimeSource.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace orvek {

class UserDefaults;

class ObjectExplorerModel : public QObject {
    Q_OBJECT
public:
    using ServerNode = ExplorerServerNode;

    // Reads the grouping setting from `defaults` (may be null: nothing is read or written); opens and
    // reads nothing else until restore(). `defaults` must outlive the model.
    ObjectExplorerModel(AppEnvironment env, std::shared_ptr<ConnectedServersStore> store,
                        UserDefaults* defaults = nullptr, QObject* parent = nullptr);
    ~ObjectExplorerModel() override;

    // --- State ---
    // What the explorer connects with, the window's clock among it.
    const AppEnvironment& env() const { return m_env; }
    const std::vector<ServerNode>& servers() const { return m_servers; }
    const std::vector<QUuid>& connecting() const { return m_connecting; }
    const std::optional<QString>& lastError() const { return m_lastError; }
    const std::optional<QUuid>& failedConnectionID() const { return m_failedConnectionID; }
    const QString& filter() const { return m_filter; }
    void setFilter(const QString& filter);
    const QSet<QString>& expanded() const { return m_expanded; }
    const QHash<QString, NodeState>& states() const { return m_states; }
    quint64 statesRevision() const { return m_statesRevision; }
    bool groupBySchema() const { return m_groupBySchema; }
    // A change is written to the user defaults at once; the same value writes nothing.
    void setGroupBySchema(bool on);
    bool hasSession(const QUuid& serverID) const { return m_sessions.contains(serverID); }
    std::shared_ptr<CatalogSession> session(const QUuid& serverID) const {
        return m_sessions.value(serverID);
    }

    std::optional<ServerNode> server(const QUuid& id) const;
    // The servers without an error, in the explorer's order: those the tools may work on.
    std::vector<ServerNode> connectedServers() const;

    // Runs a body on the server's catalog session; "That server is no longer connected." without one.
    template <typename T>
    QCoro::Task<CatalogSession::Result<T>> withSession(QUuid serverID, CatalogSession::Body<T> body);

    // --- Servers ---
    QCoro::Task<> connect(SavedConnection connection);
    QCoro::Task<> reconnect(QUuid id, std::optional<SavedConnection> edited = std::nullopt);
    QCoro::Task<> disconnect(QUuid id);
    ConnectionState connectionState(const QUuid& id) const;
    QCoro::Task<> restore();
    QCoro::Task<> connectionsChanged(std::vector<SavedConnection> all);
    static bool sameTarget(const SavedConnection& a, const SavedConnection& b);
    static QString reconnectingText();
    // What a server whose connecting was stopped says (one being reconnected, or brought back from the
    // last launch, stays in the list so).
    static QString stoppedText();
    // Ends the connects under way, of one server or of all: the wait for the keyring (or for the
    // server's answer) is given up at once, and a late answer changes nothing (a connection it opened is
    // closed again). A server that was in the list before, or comes back from the last launch, stays
    // there, not connected, saying so; a new one is not added.
    void stopConnecting(std::optional<QUuid> id = std::nullopt);
    // How often each connected server is asked whether it still answers, so that a server that went
    // away shows as lost before a read needs it; zero (the default) never asks.
    void setServerCheckInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds serverCheckInterval() const { return m_checkInterval; }
    // Asks each connected server once, on its catalog session behind the reads queued there; what it
    // finds shows in connectionState(). A check still running makes this one do nothing.
    QCoro::Task<> checkServers();

    // --- Loading ---
    // Lists a catalog folder that is neither loaded nor loading; every outcome goes to states().
    QCoro::Task<> expand(ExplorerNode node);

    // --- Children and lookup ---
    NodeState children(const ExplorerNode& node) const;
    std::optional<ExplorerNode> find(const QString& id) const;

    // --- Rows, filters, titles ---
    std::vector<ExplorerRow> rows() const;
    // The same rows as a tree of shared segments (the servers' rows at the root), for views that
    // take on only what changed since the tree they last read.
    std::shared_ptr<const ExplorerRowSegment> rowTree() const;
    // The rows made with none of the rows kept between reads: what rows() must always equal.
    std::vector<ExplorerRow> rowsMadeAfresh() const;
    std::vector<ExplorerNode> visibleChildren(const ExplorerNode& node) const;
    // Changes with everything the rows are built from except the tree filter: while it stays, a row
    // tree taken with an empty filter is the unfiltered tree `treeFilterInput` narrows.
    quint64 rowInputsRevision() const { return m_rowInputsRevision; }
    const QString& foldedFilter() const { return m_foldedFilter; }
    // What ExplorerTreeFilter::apply needs to narrow `unfiltered` by the current tree filter.
    ExplorerTreeFilterInput treeFilterInput(std::shared_ptr<const ExplorerRowSegment> unfiltered) const;
    // The ancestors of matches a filter run found, kept for the titles' counts while the filter and the
    // loaded lists are still those it ran over.
    void keepMatchAncestors(const QString& folded, quint64 statesRevision, ExplorerAncestorIds ids) const;
    QString title(const ExplorerNode& node) const;
    QString folderFilter(const ExplorerNode& node) const;
    void setFolderFilter(const QString& text, const ExplorerNode& node);

    // --- Commands ---
    QCoro::Task<> refresh(ExplorerNode node);
    QCoro::Task<> refreshAll();
    bool isExpanded(const ExplorerNode& node) const { return m_expanded.contains(node.id); }
    void setExpanded(const ExplorerNode& node, bool expanded, bool load);
    QCoro::Task<> expandAll(std::optional<ExplorerNode> under = std::nullopt);
    void collapseAll(const std::optional<ExplorerNode>& under = std::nullopt);

    // --- Schema grouping ---
    NodeState grouped(const NodeState& state, const ExplorerNode& node) const;
    NodeState schemaGroupChildren(const QString& folderID, const QString& schema) const;
    std::vector<ExplorerNode> flattenGroups(const std::vector<ExplorerNode>& nodes) const;
    static const QSet<ExplorerFolder>& schemaGroupedFolders();

    // --- Reveal ---
    // The ids from the server down to the object; empty for kinds that can't be revealed.
    static QStringList revealPath(const QUuid& serverID, const QString& database, const QString& schema,
                                  const QString& name, ExplorerItemKind kind);
    // Expands and loads each level and gives the object's node id (in the server's letter case).
    QCoro::Task<std::optional<QString>> reveal(QUuid serverID, QString database, QString schema, QString name,
                                               ExplorerItemKind kind);
    QCoro::Task<std::optional<QString>> revealDatabase(QUuid serverID, std::optional<QString> database);
    // The schema group that shows the node of this id, when grouping puts it in one.
    std::optional<ExplorerNode> schemaGroup(const QString& containing) const;

    // Coalesces change notifications for views: `changed` comes on the next event-loop turn, then at
    // most once per interval, so loads that land together cost a view one rebuild.
    void setChangeInterval(int milliseconds) { m_changeInterval = milliseconds; }
    // A listed folder's objects land this many per event-loop turn (at least one): each turn stores
    // their fixed folders and makes the rows below them, so a list of thousands never holds the window
    // for one long turn, and the turn the list lands in finds its rows made.
    void setLandingSlice(int objects) { m_landingSlice = std::max(1, objects); }
    // Awaited between two shares of a folder's landing list (the folder's id given); none: the next turn
    // of the event loop. A test holds a list at a known share with a pause that ends when it lets it.
    using LandingPause = std::function<QCoro::Task<>(const QString& folderID)>;
    void setLandingPause(LandingPause pause) { m_landingPause = std::move(pause); }

Q_SIGNALS:
    void serversChanged();
    void connectingChanged();
    void lastErrorChanged();
    void failedConnectionIDChanged();
    void filterChanged();
    void expandedChanged();
    void statesChanged();
    void groupBySchemaChanged();
    void folderFiltersChanged();
    void sessionsChanged();
    // A server's connection state changed without a change of its node (its session lost or regained
    // its server).
    void connectionStatesChanged();
    // Any of the above, coalesced: what a view rebuilds its rows on.
    void changed();

private:
    // The next server check, one interval on by the environment's clock.
    void scheduleServerCheck();

    struct AncestorCache {
        QString filter;
        quint64 revision = 0;
        ExplorerAncestorIds ids;
    };

    // State changes; each notifies.
    void setServers(std::vector<ServerNode> servers);
    void setConnecting(std::vector<QUuid> ids);
    void setLastError(std::optional<QString> text);
    void setFailedConnectionID(std::optional<QUuid> id);
    void setExpandedSet(QSet<QString> ids);
    void setState(const QString& id, NodeState state);
    void removeState(const QString& id);
    void setSession(const QUuid& id, std::shared_ptr<CatalogSession> session);
    std::shared_ptr<CatalogSession> takeSession(const QUuid& id);
    void noteChange();

    void place(const ServerNode& node);
    void persist();
    void persistExpanded();
    void forget(const QString& prefix);

    QCoro::Task<bool> open(SavedConnection connection, bool keepOnFailure);
    QCoro::Task<> reopen(QString prefix);
    QCoro::Task<> expandLoaded(ExplorerNode node, int loadDepth);

    // Pure: safe off the main thread.
    static ExplorerNode makeItemNode(const ExplorerItem& item, const ExplorerNode& under);
    static std::vector<ExplorerNode> staticChildren(const ExplorerNode& node, const ServerInfo& info);
    std::optional<ExplorerNode> find(const QString& id, const ExplorerNode& under) const;
    std::optional<ExplorerNode> caseInsensitiveFind(const QString& id) const;
    std::optional<ExplorerNode> findOrIgnoringCase(const QString& id) const;
    static bool folderHasStatement(const ExplorerNode& node, const ServerInfo& info);
    const ServerInfo* infoOf(const QUuid& serverID) const;

    // The rows below each expanded node, kept per node and reused until something in the node's
    // subtree changes, so a landing folder rebuilds only its own path.
    using RowSegment = ExplorerRowSegment;
    std::shared_ptr<const RowSegment> segmentBelow(const std::shared_ptr<const ExplorerNode>& node,
                                                   int depth) const;
    static void flatten(const RowSegment& segment, std::vector<ExplorerRow>& rows);
    // The row of a listed child, with the rows below it when it is expanded.
    RowSegment::Part childPart(const std::shared_ptr<const NodeState::List>& list, const ExplorerNode& child,
                               int depth) const;
    // The rows of a shown folder's list made before the list lands, a share at a time.
    struct Landing {
        QString id;
        std::shared_ptr<const NodeState::List> list;
        int depth = 0;
        quint64 revision = 0;                // the row inputs it was begun over
        quint64 generation = 0;              // and the filters'
        std::shared_ptr<RowSegment> segment; // the folder's own rows, when the list shows as it is
        std::size_t done = 0;                // children whose rows are made
    };
    // None when the folder's rows are not shown.
    std::optional<Landing> beginLanding(const ExplorerNode& node,
                                        const std::shared_ptr<const NodeState::List>& list) const;
    // Makes the rows below the children up to `end`.
    void continueLanding(Landing& landing, std::size_t end) const;
    // Whether nothing the rows are built from changed since the landing began.
    bool landingCurrent(const Landing& landing) const;
    // Once the list is the folder's state: its rows, made whole, are the folder's kept rows.
    void keepLanded(Landing landing);
    // Forgets the kept rows of the node; every node above it keeps its rows and notes the child on
    // the way down as changed.
    void invalidateRows(const QString& id);
    void invalidateAllRows();
    // Keeps the rows but checks each kept segment again before reusing it (a filter changed).
    void revalidateAllRows();
    // The visible children as a shared list: the loaded list itself when no filter applies.
    NodeState visibleState(const ExplorerNode& node) const;
    NodeState visibleState(const ExplorerNode& node, const NodeState& state) const;
    // The filters that apply to a node's children, folded once.
    struct ChildFilter {
        QString tree;                                   // the tree filter
        QString folder;                                 // the node's folder filter
        const ExplorerAncestorIds* ancestors = nullptr; // above a match of the tree filter
        bool any() const { return !tree.isEmpty() || !folder.isEmpty(); }
    };
    ChildFilter childFilter(const ExplorerNode& node) const;
    bool shows(const ChildFilter& filter, const ExplorerNode& child) const;
    // The items the title of a folder or group counts as shown, schema groups' objects included;
    // counted over the loaded list without copying what it keeps.
    qsizetype shownItemCount(const ExplorerNode& node, const NodeState& state) const;
    QString countedTitle(const ExplorerNode& node) const;
    const ExplorerAncestorIds& ancestorsOfMatches(const QString& folded) const;

    // The fixed children of each node as last computed, reused while the node and its server's
    // information are the same: rebuilding the rows would otherwise make every table's folders anew.
    struct FixedChildren {
        ExplorerNode node;
        ServerInfo info;
        NodeState children;
    };
    mutable QHash<QString, FixedChildren> m_fixedChildren;
    // A grouped folder's groups and each group's objects, reused while the folder's loaded list is the
    // same: the rows ask for them at every rebuild, and a list of thousands is not copied each time.
    struct GroupedChildren {
        std::shared_ptr<const NodeState::List> source;
        NodeState groups;
    };
    struct SchemaChildren {
        std::shared_ptr<const NodeState::List> source;
        QHash<QString, NodeState> bySchema;
    };
    mutable QHash<QString, GroupedChildren> m_groupedChildren;
    mutable QHash<QString, SchemaChildren> m_schemaChildren;
    struct CachedSegment {
        std::shared_ptr<const RowSegment> segment;
        std::shared_ptr<const NodeState::List> source; // the children it shows, when loaded
        mutable quint64 generation = 0;                // checked for this generation of filters
        // The children whose own rows changed since: a list of thousands that shows the same
        // children makes only these children's rows again.
        std::vector<QString> changedChildren;
    };
    struct IdHash {
        std::size_t operator()(const QString& id) const { return qHash(id); }
    };
    // Node-based, so an entry held while its children's entries are made stays where it is.
    mutable std::unordered_map<QString, CachedSegment, IdHash> m_segments;
    quint64 m_rowsGeneration = 0;
    quint64 m_rowInputsRevision = 0;
    QString m_foldedFilter; // the tree filter, folded once

    AppEnvironment m_env;
    std::shared_ptr<ConnectedServersStore> m_store;
    UserDefaults* m_defaults = nullptr;

    std::vector<ServerNode> m_servers;
    std::vector<QUuid> m_connecting;
    // The connect under way of each server in m_connecting: its number (a stopped one's answer finds
    // another, or none) and what it was asked with.
    struct ConnectAttempt {
        quint64 number = 0;
        SavedConnection connection;
        bool keepOnFailure = false;
        std::shared_ptr<bool> stopped; // seen by the opener when the keyring answers
    };
    QHash<QUuid, ConnectAttempt> m_attempts;
    quint64 m_attemptCount = 0;
    std::optional<QString> m_lastError;
    std::optional<QUuid> m_failedConnectionID;
    QString m_filter;
    QSet<QString> m_expanded;
    QHash<QString, NodeState> m_states;
    bool m_groupBySchema = false;
    quint64 m_statesRevision = 0;
    mutable std::optional<AncestorCache> m_ancestorCache;
    // The titles with counts asked for since the rows' inputs or the tree filter last changed: the
    // tree asks for each visible row's title at every paint, and a count may walk thousands of objects.
    struct TitleCache {
        quint64 revision = 0;
        QString filter;
        QHash<QString, std::pair<QString, QString>> titles; // node id → (node's own title, the title)
    };
    mutable TitleCache m_titles;
    QHash<QString, QString> m_folderFilters;
    QHash<QUuid, std::shared_ptr<CatalogSession>> m_sessions;
    bool m_restored = false;
    bool m_serversUnreadable = false;
    bool m_expandedUnreadable = false;
    std::optional<QSet<QString>> m_persistedExpanded; // as last read or written

    int m_landingSlice = 500;
    LandingPause m_landingPause;
    // The listing under way for each folder, so that only the latest listing of a folder lands.
    QHash<QString, quint64> m_listings;
    quint64 m_listingSerial = 0;

    std::chrono::milliseconds m_checkInterval{0};
    TimeSource::Cancel m_cancelCheck; // the next server check, while one waits
    bool m_checking = false;

    int m_changeInterval = 100;
    bool m_changePending = false;
    std::optional<double> m_lastChange; // on the monotonic clock, in seconds
};

template <typename T>
QCoro::Task<CatalogSession::Result<T>> ObjectExplorerModel::withSession(QUuid serverID,
                                                                        CatalogSession::Body<T> body) {
    std::shared_ptr<CatalogSession> held = m_sessions.value(serverID);
    if (!held) co_return std::unexpected(SQLError::driver(CatalogSession::noLongerConnectedText()));
    auto running = held->run<T>(std::move(body));
    CatalogSession::Result<T> result = co_await std::move(running);
    co_return result;
}

} // namespace orvek
