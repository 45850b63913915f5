// The explorer model's state: setters that notify, the remembered-state files and the forgetting
// of a subtree's load states.

#include "AppLogic/Explorer/ObjectExplorerModel.h"

#include "AppLogic/Settings/AppSettings.h"
#include "Persistence/UserDefaults.h"

#include <QPointer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

ObjectExplorerModel::ObjectExplorerModel(AppEnvironment env, std::shared_ptr<ConnectedServersStore> store,
                                         UserDefaults* defaults, QObject* parent)
    : QObject(parent)
    , m_env(std::move(env))
    , m_store(std::move(store))
    , m_defaults(defaults) {
    if (m_defaults) m_groupBySchema = m_defaults->boolean(AppSettings::groupBySchemaKey()).value_or(false);
}

ObjectExplorerModel::~ObjectExplorerModel() {
    // A connect still waiting for the keyring logs in for nobody.
    for (const ConnectAttempt& a : std::as_const(m_attempts))
        if (a.stopped) *a.stopped = true;
}

QString ObjectExplorerModel::reconnectingText() {
    return u"Reconnecting\u2026"_s;
}

QString ObjectExplorerModel::stoppedText() {
    return u"Not connected: connecting was stopped."_s;
}

void ObjectExplorerModel::noteChange() {
    if (m_changePending) return;
    m_changePending = true;
    const std::shared_ptr<TimeSource> time = m_env.timeSource();
    const double interval = m_changeInterval / 1000.0;
    const double since = m_lastChange ? time->monotonicSeconds() - *m_lastChange : interval;
    QPointer<ObjectExplorerModel> self(this);
    time->schedule(
        since >= interval ? 0 : interval - since,
        [self] {
            if (!self) return;
            self->m_changePending = false;
            self->m_lastChange = self->m_env.timeSource()->monotonicSeconds();
            Q_EMIT self->changed();
        },
        this);
}

void ObjectExplorerModel::setServers(std::vector<ServerNode> servers) {
    ++m_rowInputsRevision;
    m_servers = std::move(servers);
    m_fixedChildren.clear();
    invalidateAllRows();
    Q_EMIT serversChanged();
    noteChange();
}

void ObjectExplorerModel::setConnecting(std::vector<QUuid> ids) {
    m_connecting = std::move(ids);
    Q_EMIT connectingChanged();
    noteChange();
}

void ObjectExplorerModel::setLastError(std::optional<QString> text) {
    // Clearing the message always clears which connection failed.
    if (!text) setFailedConnectionID(std::nullopt);
    if (text == m_lastError) return;
    m_lastError = std::move(text);
    Q_EMIT lastErrorChanged();
    noteChange();
}

void ObjectExplorerModel::setFailedConnectionID(std::optional<QUuid> id) {
    if (id == m_failedConnectionID) return;
    m_failedConnectionID = id;
    Q_EMIT failedConnectionIDChanged();
    noteChange();
}

void ObjectExplorerModel::setFilter(const QString& filter) {
    if (filter == m_filter) return;
    m_filter = filter;
    m_foldedFilter = ExplorerMatch::foldedFilter(filter);
    revalidateAllRows();
    Q_EMIT filterChanged();
    noteChange();
}

void ObjectExplorerModel::setExpandedSet(QSet<QString> ids) {
    if (ids == m_expanded) return;
    if (!m_segments.empty()) {
        for (const QString& id : std::as_const(ids))
            if (!m_expanded.contains(id)) invalidateRows(id);
        for (const QString& id : std::as_const(m_expanded))
            if (!ids.contains(id)) invalidateRows(id);
    }
    m_expanded = std::move(ids);
    ++m_rowInputsRevision;
    Q_EMIT expandedChanged();
    noteChange();
}

void ObjectExplorerModel::setState(const QString& id, NodeState state) {
    ++m_rowInputsRevision;
    m_states.insert(id, std::move(state));
    ++m_statesRevision;
    invalidateRows(id);
    Q_EMIT statesChanged();
    noteChange();
}

void ObjectExplorerModel::removeState(const QString& id) {
    ++m_rowInputsRevision;
    m_states.remove(id);
    ++m_statesRevision;
    invalidateRows(id);
    Q_EMIT statesChanged();
    noteChange();
}

void ObjectExplorerModel::setGroupBySchema(bool on) {
    if (on == m_groupBySchema) return;
    m_groupBySchema = on;
    ++m_rowInputsRevision;
    m_groupedChildren.clear();
    invalidateAllRows();
    if (m_defaults) {
        m_defaults->setBoolean(AppSettings::groupBySchemaKey(), on);
        m_defaults->sync();
    }
    Q_EMIT groupBySchemaChanged();
    noteChange();
}

void ObjectExplorerModel::setSession(const QUuid& id, std::shared_ptr<CatalogSession> session) {
    // The status dot follows the session: red once its server can't be reached, green when it answers.
    QObject::connect(session.get(), &CatalogSession::lostChanged, this, [this] {
        Q_EMIT connectionStatesChanged();
        noteChange();
    });
    m_sessions.insert(id, std::move(session));
    Q_EMIT sessionsChanged();
    noteChange();
}

std::shared_ptr<CatalogSession> ObjectExplorerModel::takeSession(const QUuid& id) {
    std::shared_ptr<CatalogSession> session = m_sessions.take(id);
    if (session) {
        QObject::disconnect(session.get(), &CatalogSession::lostChanged, this, nullptr);
        Q_EMIT sessionsChanged();
        noteChange();
    }
    return session;
}

std::optional<ObjectExplorerModel::ServerNode> ObjectExplorerModel::server(const QUuid& id) const {
    for (const ServerNode& s : m_servers)
        if (s.id() == id) return s;
    return std::nullopt;
}

std::vector<ObjectExplorerModel::ServerNode> ObjectExplorerModel::connectedServers() const {
    std::vector<ServerNode> out;
    for (const ServerNode& s : m_servers)
        if (s.isConnected()) out.push_back(s);
    return out;
}

const ServerInfo* ObjectExplorerModel::infoOf(const QUuid& serverID) const {
    for (const ServerNode& s : m_servers)
        if (s.id() == serverID) return &s.info;
    return nullptr;
}

void ObjectExplorerModel::place(const ServerNode& node) {
    std::vector<ServerNode> servers = m_servers;
    auto it = std::find_if(servers.begin(), servers.end(),
                           [&](const ServerNode& s) { return s.id() == node.id(); });
    if (it != servers.end())
        *it = node;
    else
        servers.push_back(node);
    setServers(std::move(servers));
}

void ObjectExplorerModel::persist() {
    if (m_serversUnreadable || !m_store) return;
    std::vector<QUuid> ids;
    for (const ServerNode& s : m_servers)
        ids.push_back(s.id());
    (void)m_store->save(ids); // a failed write is retried by the next change
}

void ObjectExplorerModel::persistExpanded() {
    if (m_expandedUnreadable || !m_store) return;
    // A restore that reopened what was remembered writes nothing: thousands of ids take a while.
    if (m_persistedExpanded && *m_persistedExpanded == m_expanded) return;
    m_persistedExpanded = m_expanded;
    QStringList ids(m_expanded.begin(), m_expanded.end());
    std::sort(ids.begin(), ids.end());
    if (!m_store->saveExpanded(ids)) m_persistedExpanded.reset(); // the next change writes again
}

void ObjectExplorerModel::forget(const QString& prefix) {
    QStringList doomed;
    for (auto it = m_states.constBegin(); it != m_states.constEnd(); ++it)
        if (ExplorerIds::inSubtree(it.key(), prefix)) doomed << it.key();
    for (const QString& id : doomed)
        removeState(id);
    for (auto it = m_fixedChildren.begin(); it != m_fixedChildren.end();)
        it = ExplorerIds::inSubtree(it.key(), prefix) ? m_fixedChildren.erase(it) : std::next(it);
    for (auto it = m_groupedChildren.begin(); it != m_groupedChildren.end();)
        it = ExplorerIds::inSubtree(it.key(), prefix) ? m_groupedChildren.erase(it) : std::next(it);
    for (auto it = m_schemaChildren.begin(); it != m_schemaChildren.end();)
        it = ExplorerIds::inSubtree(it.key(), prefix) ? m_schemaChildren.erase(it) : std::next(it);
    invalidateAllRows();
}

} // namespace orvek
