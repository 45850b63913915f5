// Opening, reconnecting, closing, remembering and restoring servers.

#include "AppLogic/Async/OffMainThread.h"
#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Explorer/ExplorerOpener.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"

#include <QPointer>

#include <algorithm>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QCoro::Task<CatalogSession::Result<ServerInfo>> probe(CatalogSession::Connection connection) {
    auto querying = connection->query(ServerInfo::query());
    RowsResult rows = co_await std::move(querying);
    if (!rows) co_return std::unexpected(rows.error());
    if (rows->empty())
        co_return std::unexpected(SQLError::driver(u"The server didn't report its version."_s));
    co_return ServerInfo::parse(rows->front());
}

} // namespace

bool ObjectExplorerModel::sameTarget(const SavedConnection& a, const SavedConnection& b) {
    return a.host == b.host && a.port == b.port && a.username == b.username && a.database == b.database &&
           a.encrypt == b.encrypt && a.trustServerCertificate == b.trustServerCertificate;
}

QCoro::Task<> ObjectExplorerModel::connect(SavedConnection connection) {
    QPointer<ObjectExplorerModel> self(this);
    const auto existing = server(connection.id);
    if (!existing) {
        auto opening = open(connection, false);
        const bool opened = co_await std::move(opening);
        if (opened && self) self->persist();
    } else if (existing->error) {
        auto reconnecting = reconnect(connection.id, connection);
        co_await std::move(reconnecting);
    }
}

QCoro::Task<bool> ObjectExplorerModel::open(SavedConnection c, bool keepOnFailure) {
    QPointer<ObjectExplorerModel> self(this);
    if (const auto existing = server(c.id); existing && !existing->error) co_return false;
    if (std::find(m_connecting.begin(), m_connecting.end(), c.id) != m_connecting.end()) co_return false;
    const quint64 attempt = ++m_attemptCount;
    const auto stopped = std::make_shared<bool>(false);
    m_attempts.insert(c.id, ConnectAttempt{attempt, c, keepOnFailure, stopped});
    std::vector<QUuid> connecting = m_connecting;
    connecting.push_back(c.id);
    setConnecting(std::move(connecting));

    std::shared_ptr<CatalogSession> session = CatalogSession::make(ExplorerOpener::make(m_env, c, stopped));
    CatalogSession::Body<ServerInfo> body = [](CatalogSession::Connection connection) {
        return probe(std::move(connection));
    };
    auto probing = session->run<ServerInfo>(std::move(body));
    CatalogSession::Result<ServerInfo> info = co_await std::move(probing);
    // Stopped meanwhile (or the model is gone): what came late is closed and changes nothing else.
    const bool gaveUp = !self || self->m_attempts.value(c.id).number != attempt;
    if (!info || gaveUp) {
        auto closing = session->close();
        co_await std::move(closing);
    }
    if (!self || gaveUp) co_return false;
    self->m_attempts.remove(c.id);
    std::vector<QUuid> remaining;
    for (const QUuid& id : self->m_connecting)
        if (id != c.id) remaining.push_back(id);
    self->setConnecting(std::move(remaining));
    if (info) {
        self->setSession(c.id, session);
        self->place(ServerNode{c, *info, std::nullopt});
        self->setLastError(std::nullopt);
        co_return true;
    }
    const QString message = userMessage(AppError(info.error()));
    self->setLastError(u"Couldn't connect to "_s + c.name + u": "_s + message);
    self->setFailedConnectionID(c.id);
    if (keepOnFailure) self->place(ServerNode{c, ServerInfo::unknown(), message});
    co_return false;
}

QCoro::Task<> ObjectExplorerModel::reconnect(QUuid id, std::optional<SavedConnection> edited) {
    QPointer<ObjectExplorerModel> self(this);
    const auto existing = server(id);
    if (!existing) co_return;
    if (std::find(m_connecting.begin(), m_connecting.end(), id) != m_connecting.end()) co_return;
    const SavedConnection c = edited.value_or(existing->connection);
    const QString key = ExplorerIds::server(id);
    std::shared_ptr<CatalogSession> old = takeSession(id);
    forget(key);
    std::vector<ServerNode> servers = m_servers;
    for (ServerNode& s : servers)
        if (s.id() == id) s = ServerNode{c, ServerInfo::unknown(), reconnectingText()};
    setServers(std::move(servers));
    if (old) {
        auto closing = old->close();
        co_await std::move(closing);
        if (!self) co_return;
    }
    auto opening = self->open(c, true);
    const bool opened = co_await std::move(opening);
    if (!self) co_return;
    self->persist();
    if (opened && self->server(id)) {
        auto reopening = self->reopen(key);
        co_await std::move(reopening);
    }
}

void ObjectExplorerModel::stopConnecting(std::optional<QUuid> id) {
    std::vector<QUuid> remaining;
    std::vector<ConnectAttempt> stopped;
    for (const QUuid& c : m_connecting) {
        if (id && c != *id) {
            remaining.push_back(c);
            continue;
        }
        if (const auto found = m_attempts.constFind(c); found != m_attempts.cend()) {
            if (found->stopped) *found->stopped = true;
            stopped.push_back(*found);
        }
        m_attempts.remove(c);
    }
    if (remaining.size() == m_connecting.size()) return;
    setConnecting(std::move(remaining));
    for (const ConnectAttempt& a : stopped)
        if (a.keepOnFailure) place(ServerNode{a.connection, ServerInfo::unknown(), stoppedText()});
}

QCoro::Task<> ObjectExplorerModel::disconnect(QUuid id) {
    stopConnecting(id); // a connect under way ends with the disconnect
    if (!server(id)) co_return;
    std::vector<ServerNode> servers;
    for (const ServerNode& s : m_servers)
        if (s.id() != id) servers.push_back(s);
    setServers(std::move(servers));
    const QString key = ExplorerIds::server(id);
    forget(key);
    QSet<QString> ids;
    for (const QString& e : m_expanded)
        if (!ExplorerIds::inSubtree(e, key)) ids.insert(e);
    setExpandedSet(std::move(ids));
    persistExpanded();
    std::shared_ptr<CatalogSession> session = takeSession(id);
    persist();
    if (session) {
        auto closing = session->close();
        co_await std::move(closing);
    }
}

ConnectionState ObjectExplorerModel::connectionState(const QUuid& id) const {
    if (std::find(m_connecting.begin(), m_connecting.end(), id) != m_connecting.end())
        return ConnectionState::connecting();
    const auto s = server(id);
    if (!s) return ConnectionState::notConnected();
    if (!s->error) {
        // A connected server whose session lost its connection and couldn't open it again.
        if (const auto session = m_sessions.value(id); session && session->lost())
            return ConnectionState::failed(userMessage(AppError(*session->lost())));
        return ConnectionState::connected();
    }
    if (*s->error == reconnectingText()) return ConnectionState::connecting();
    return ConnectionState::failed(*s->error);
}

void ObjectExplorerModel::setServerCheckInterval(std::chrono::milliseconds interval) {
    m_checkInterval = std::max(interval, std::chrono::milliseconds(0));
    if (m_cancelCheck) std::exchange(m_cancelCheck, {})();
    if (m_checkInterval.count() > 0) scheduleServerCheck();
}

void ObjectExplorerModel::scheduleServerCheck() {
    QPointer<ObjectExplorerModel> self(this);
    m_cancelCheck = m_env.timeSource()->schedule(
        std::chrono::duration<double>(m_checkInterval).count(),
        [self] {
            if (!self) return;
            // The next check counts from this one's start, however long this one takes.
            self->scheduleServerCheck();
            self->checkServers();
        },
        this);
}

QCoro::Task<> ObjectExplorerModel::checkServers() {
    if (m_checking) co_return;
    QPointer<ObjectExplorerModel> self(this);
    m_checking = true;
    std::vector<QUuid> ids;
    for (const ServerNode& s : m_servers)
        if (!s.error && m_sessions.contains(s.id())) ids.push_back(s.id());
    for (const QUuid& id : ids) {
        // The session reconnects once when the connection died; only a server that can't be reached
        // again leaves the session lost.
        CatalogSession::Body<bool> ask =
            [](CatalogSession::Connection connection) -> QCoro::Task<CatalogSession::Result<bool>> {
            auto asking = connection->query(u"SELECT 1"_s);
            RowsResult rows = co_await std::move(asking);
            if (!rows) co_return std::unexpected(rows.error());
            co_return true;
        };
        auto checking = self->withSession<bool>(id, std::move(ask));
        co_await std::move(checking);
        if (!self) co_return;
    }
    self->m_checking = false;
}

QCoro::Task<> ObjectExplorerModel::connectionsChanged(std::vector<SavedConnection> all) {
    QPointer<ObjectExplorerModel> self(this);
    const std::vector<ServerNode> before = m_servers;
    for (const ServerNode& s : before) {
        if (!self) co_return;
        const auto found =
            std::find_if(all.begin(), all.end(), [&](const SavedConnection& c) { return c.id == s.id(); });
        if (found == all.end()) {
            auto disconnecting = self->disconnect(s.id());
            co_await std::move(disconnecting);
        } else if (!sameTarget(*found, s.connection)) {
            auto reconnecting = self->reconnect(s.id(), *found);
            co_await std::move(reconnecting);
        } else {
            std::vector<ServerNode> servers = self->m_servers;
            for (ServerNode& current : servers)
                if (current.id() == s.id()) {
                    current.connection = *found;
                    self->setServers(std::move(servers));
                    break;
                }
        }
    }
}

QCoro::Task<> ObjectExplorerModel::restore() {
    QPointer<ObjectExplorerModel> self(this);
    if (m_restored) co_return;
    m_restored = true;
    if (!m_store) co_return;
    auto remembered = m_store->load();
    if (!remembered) {
        m_serversUnreadable = true;
        setLastError(u"Couldn't read the remembered servers: "_s + userMessage(AppError(remembered.error())));
        co_return;
    }
    std::vector<SavedConnection> saved;
    if (m_env.connectionStore) {
        auto loaded = m_env.connectionStore->load();
        if (!loaded) {
            m_serversUnreadable = true;
            setLastError(u"Couldn't read the saved connections: "_s + userMessage(AppError(loaded.error())));
            co_return;
        }
        saved = std::move(*loaded);
    }
    QStringList failures;
    for (const QUuid& id : *remembered) {
        const auto found =
            std::find_if(saved.begin(), saved.end(), [&](const SavedConnection& c) { return c.id == id; });
        if (found == saved.end()) continue;
        auto opening = self->open(*found, true);
        const bool opened = co_await std::move(opening);
        if (!self) co_return;
        const auto kept = self->server(found->id);
        const bool stopped = kept && kept->error == stoppedText();
        if (!opened && !stopped) failures << self->m_lastError.value_or(found->name);
    }
    self->setLastError(failures.isEmpty() ? std::nullopt : std::optional<QString>(failures.join(u'\n')));
    self->persist();
    // Read and sorted out on a worker: a large tree remembers tens of thousands of ids.
    struct Remembered {
        bool readable = false;
        std::optional<QSet<QString>> persisted;
        QSet<QString> kept; // below a server now open
    };
    QStringList serverIDs;
    for (const ServerNode& s : self->m_servers)
        serverIDs << ExplorerIds::server(s.id());
    auto reading = offMainThread([store = self->m_store, serverIDs] {
        Remembered read;
        auto expanded = store->loadExpanded();
        if (!expanded) return read;
        read.readable = true;
        // What the file holds (a first launch still writes its empty file).
        if (!expanded->isEmpty()) read.persisted = QSet<QString>(expanded->begin(), expanded->end());
        for (const QString& id : std::as_const(*expanded))
            for (const QString& server : serverIDs)
                if (ExplorerIds::inSubtree(id, server)) {
                    read.kept.insert(id);
                    break;
                }
        return read;
    });
    Remembered expandedIDs = co_await reading;
    if (!self) co_return;
    if (!expandedIDs.readable) {
        self->m_expandedUnreadable = true;
        co_return;
    }
    if (expandedIDs.persisted) self->m_persistedExpanded = std::move(expandedIDs.persisted);
    self->setExpandedSet(std::move(expandedIDs.kept));
    const std::vector<ServerNode> servers = self->m_servers;
    for (const ServerNode& s : servers) {
        if (!self) co_return;
        auto reopening = self->reopen(ExplorerIds::server(s.id()));
        co_await std::move(reopening);
    }
    if (self) self->persistExpanded();
}

} // namespace orvek
