#include "AppLogic/Connections/ConnectionsViewModel.h"

#include "AppLogic/Async/DetachedClose.h"
#include "AppLogic/Connections/PasswordRevisions.h"
#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Environment/SavedPassword.h"

#include <QPointer>
#include <QThread>

#include <algorithm>

namespace orvek {

namespace {

const QString connectingText = QStringLiteral("Connecting\u2026");
const QString leftoverFailureLead = QStringLiteral("Could not remove old trace sessions: ");

bool sameServer(const SavedConnection& a, const SavedConnection& b) {
    return a.host == b.host && a.port == b.port && a.username == b.username;
}

// A short-lived connection: a copy of the configuration with a 30-second query time-out.
QCoro::Task<ConnectResult> connectBriefly(ConnectFunction connect, ConnectionConfig config) {
    config.queryTimeout = 30;
    co_return co_await connect(std::move(config));
}

} // namespace

ConnectionsViewModel::ConnectionsViewModel(AppEnvironment env, TraceChecks checks, QObject* parent)
    : QObject(parent)
    , m_env(std::move(env))
    , m_checks(std::move(checks))
    , m_draft(newConnectionValue()) {
    auto loaded = m_env.connectionStore->load();
    if (loaded) {
        m_connections = std::move(*loaded);
    } else {
        // A file that is not a list of connections has been moved aside by the store: say where, since
        // "left unchanged" would send the user looking for it under its old name.
        const StoreError& error = loaded.error();
        m_loadError = QStringLiteral("Saved connections could not be read (") + error.description() +
                      (error.setAsideAs.isEmpty() ? QStringLiteral("). The file was left unchanged.")
                                                  : QStringLiteral("). The file was set aside as “") +
                                                        error.setAsideAs + QStringLiteral("”."));
    }
    if (!m_connections.empty()) select(m_connections.front().id);
}

SavedConnection ConnectionsViewModel::newConnectionValue() {
    return SavedConnection(QUuid::createUuid(), QStringLiteral("New Connection"), QStringLiteral("localhost"),
                           1433, QString(), std::nullopt, true, false, std::nullopt,
                           ConnectionColorTag::none);
}

QString ConnectionsViewModel::passwordNeededText() {
    return QStringLiteral(
        "Type the password: the server, port or user name changed since the connection was saved.");
}

void ConnectionsViewModel::setConnections(std::vector<SavedConnection> connections) {
    if (connections == m_connections) return;
    m_connections = std::move(connections);
    Q_EMIT connectionsChanged();
}

void ConnectionsViewModel::setSelection(std::optional<QUuid> selection) {
    if (selection == m_selection) return;
    m_selection = selection;
    Q_EMIT selectionChanged();
}

void ConnectionsViewModel::setDraft(SavedConnection draft) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (draft == m_draft) return;
    m_draft = std::move(draft);
    Q_EMIT draftChanged();
}

void ConnectionsViewModel::setDraftPassword(const QString& password) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (password != m_draftPassword) {
        m_draftPassword = password;
        Q_EMIT draftPasswordChanged();
    }
    // Edit tracking runs on every assignment, an equal text included.
    if (!m_settingPassword) setPasswordEdited(true);
}

void ConnectionsViewModel::setPasswordEdited(bool edited) {
    if (edited == m_passwordEdited) return;
    m_passwordEdited = edited;
    Q_EMIT passwordEditedChanged();
}

void ConnectionsViewModel::setStatusMessage(std::optional<QString> message) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (message == m_statusMessage) return;
    m_statusMessage = std::move(message);
    Q_EMIT statusMessageChanged();
}

void ConnectionsViewModel::setIsBusy(bool busy) {
    if (busy == m_isBusy) return;
    m_isBusy = busy;
    Q_EMIT isBusyChanged();
}

void ConnectionsViewModel::setLeftoverPrompt(std::optional<LeftoverPrompt> prompt) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (prompt == m_leftoverPrompt) return;
    m_leftoverPrompt = std::move(prompt);
    Q_EMIT leftoverPromptChanged();
}

void ConnectionsViewModel::resetPasswordField() {
    m_settingPassword = true;
    setDraftPassword(QString());
    m_settingPassword = false;
    setPasswordEdited(false);
}

bool ConnectionsViewModel::hasSavedPassword() const {
    const auto saved = connection(m_draft.id);
    return saved && sameServer(*saved, m_draft) && (!m_passwordEdited || m_draftPassword.isEmpty());
}

bool ConnectionsViewModel::isNewDraft() const {
    return !connection(m_draft.id).has_value();
}

// The stored password belongs to the server and login it was saved for: it is never sent to an
// edited host, port or user name. Such a draft needs a typed password.
bool ConnectionsViewModel::serverChangedWithoutPassword() const {
    const auto saved = connection(m_draft.id);
    return saved && !sameServer(*saved, m_draft) && m_draftPassword.isEmpty();
}

std::expected<QString, SQLError> ConnectionsViewModel::resolvedPassword() const {
    if (!hasSavedPassword()) return m_draftPassword;
    return SavedPassword::read(m_env, m_draft.id);
}

std::expected<ConnectionConfig, SQLError> ConnectionsViewModel::draftConfig() const {
    const auto password = resolvedPassword();
    if (!password) return std::unexpected(password.error());
    return m_draft.config(*password, m_env.installID, false);
}

std::optional<SavedConnection> ConnectionsViewModel::connection(const QUuid& id) const {
    const auto it = std::find_if(m_connections.begin(), m_connections.end(),
                                 [&id](const SavedConnection& c) { return c.id == id; });
    if (it == m_connections.end()) return std::nullopt;
    return *it;
}

void ConnectionsViewModel::select(const QUuid& id) {
    Q_ASSERT(QThread::currentThread() == thread());
    auto saved = connection(id);
    if (!saved) return;
    setDraft(std::move(*saved));
    resetPasswordField();
    setSelection(id);
    setStatusMessage(std::nullopt);
}

void ConnectionsViewModel::newConnection() {
    Q_ASSERT(QThread::currentThread() == thread());
    setDraft(newConnectionValue());
    resetPasswordField();
    setSelection(std::nullopt);
    setStatusMessage(std::nullopt);
}

std::expected<void, AppError> ConnectionsViewModel::saveDraft() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_loadError) return std::unexpected(SQLError::driver(*m_loadError));
    if (serverChangedWithoutPassword()) return std::unexpected(ValidationError{passwordNeededText()});

    std::vector<SavedConnection> working = m_connections;
    const auto existing = std::find_if(working.begin(), working.end(),
                                       [this](const SavedConnection& c) { return c.id == m_draft.id; });
    const bool isNew = existing == working.end();
    if (!isNew) {
        if (!m_draft.lastSetup && existing->lastSetup) {
            SavedConnection draft = m_draft;
            draft.lastSetup = existing->lastSetup;
            setDraft(std::move(draft));
        }
        *existing = m_draft;
    } else {
        working.push_back(m_draft);
    }

    if (auto saved = m_env.connectionStore->save(working); !saved) return std::unexpected(saved.error());

    // A connection with no password stored at all can't connect; an empty one typed for it (the
    // field edited and left empty) is stored, so a login whose password is empty can connect again.
    const auto storedNothing = [this] {
        const auto stored = m_env.passwords->password(m_draft.id);
        return stored && !stored->has_value();
    };
    if (isNew || (m_passwordEdited && (!m_draftPassword.isEmpty() || storedNothing()))) {
        if (auto stored = m_env.passwords->setPassword(m_draftPassword, m_draft.id); !stored) {
            // A connection kept without the password it was saved with would log in with an empty
            // one later: the file goes back to what it held, and the form keeps the draft.
            (void)m_env.connectionStore->save(m_connections);
            return std::unexpected(stored.error());
        }
        PasswordRevisions::bump(m_draft.id);
    }

    const QUuid id = m_draft.id;
    setConnections(std::move(working));
    setSelection(id);
    return {};
}

std::expected<std::optional<QString>, AppError> ConnectionsViewModel::deleteConnection(const QUuid& id) {
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_loadError) return std::unexpected(SQLError::driver(*m_loadError));

    std::vector<SavedConnection> remaining;
    std::copy_if(m_connections.begin(), m_connections.end(), std::back_inserter(remaining),
                 [&id](const SavedConnection& c) { return c.id != id; });
    if (auto saved = m_env.connectionStore->save(remaining); !saved) return std::unexpected(saved.error());

    // The file no longer holds the connection: the list follows at once, so that no later save can
    // bring it back, whatever happens to the password.
    const bool shown = m_selection == id || m_draft.id == id;
    setConnections(std::move(remaining));
    if (shown) {
        if (m_connections.empty())
            newConnection();
        else
            select(m_connections.front().id);
    }

    if (auto removed = m_env.passwords->deletePassword(id); !removed) {
        const QString warning =
            QStringLiteral("The connection was deleted, but its password could not be removed: ") +
            userMessage(removed.error());
        setStatusMessage(warning);
        return std::optional<QString>(warning);
    }
    return std::optional<QString>();
}

void ConnectionsViewModel::reload() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_loadError) return;
    auto loaded = m_env.connectionStore->load();
    if (!loaded) return;
    setConnections(std::move(*loaded));
    if (const auto saved = connection(m_draft.id)) {
        SavedConnection draft = m_draft;
        draft.lastSetup = saved->lastSetup;
        setDraft(std::move(draft));
    }
}

QCoro::Task<> ConnectionsViewModel::test() {
    Q_ASSERT(QThread::currentThread() == thread());
    QPointer<ConnectionsViewModel> self(this);
    if (serverChangedWithoutPassword()) {
        setStatusMessage(passwordNeededText());
        co_return;
    }
    // A password store that fails stops here: the server sees no login.
    const auto config = draftConfig();
    if (!config) {
        setStatusMessage(userMessage(config.error()));
        co_return;
    }
    setIsBusy(true);
    setStatusMessage(connectingText);
    const TraceChecks checks = m_checks;

    ConnectResult opened = co_await connectBriefly(m_env.connect, *config);
    if (!self) co_return;
    if (!opened) {
        self->setStatusMessage(userMessage(opened.error()));
        self->setIsBusy(false);
        co_return;
    }
    const std::shared_ptr<SQLConnection> connection = opened->pointer;
    const auto verdict = co_await checks.preflight(connection);
    closeDetached(connection);
    if (!self) co_return;
    // The login got in: the first line says so whatever the trace check finds, and what the check
    // found (a missing permission) follows on a line of its own.
    self->setStatusMessage(verdict
                               ? QStringLiteral("Connected. This login can create traces.")
                               : QStringLiteral("Connected.\n") + userMessage(toAppError(verdict.error())));
    self->setIsBusy(false);
}

QCoro::Task<std::optional<TraceWindowRequest>> ConnectionsViewModel::connectAndStart() {
    Q_ASSERT(QThread::currentThread() == thread());
    QPointer<ConnectionsViewModel> self(this);
    if (auto saved = saveDraft(); !saved) {
        setStatusMessage(userMessage(saved.error()));
        co_return std::nullopt;
    }
    const auto config = draftConfig();
    if (!config) {
        setStatusMessage(userMessage(config.error()));
        co_return std::nullopt;
    }
    setIsBusy(true);
    setStatusMessage(connectingText);
    const QUuid connectionID = m_draft.id;
    const QString installID = m_env.installID;
    const TraceChecks checks = m_checks;

    ConnectResult opened = co_await connectBriefly(m_env.connect, *config);
    if (!self) co_return std::nullopt;
    if (!opened) {
        self->setStatusMessage(userMessage(opened.error()));
        self->setIsBusy(false);
        co_return std::nullopt;
    }
    const std::shared_ptr<SQLConnection> connection = opened->pointer;
    const auto verdict = co_await checks.preflight(connection);
    if (!verdict) {
        co_await connection->close();
        if (!self) co_return std::nullopt;
        self->setStatusMessage(userMessage(toAppError(verdict.error())));
        self->setIsBusy(false);
        co_return std::nullopt;
    }
    if (!self) {
        co_await connection->close();
        co_return std::nullopt;
    }
    self->setStatusMessage(std::nullopt);

    // Traces this process runs now are never offered for removal. A failed search shows nothing.
    const auto found = co_await checks.findLeftovers(connection, installID, checks.openSessionNames());
    if (self && found && !found->isEmpty())
        self->setLeftoverPrompt(LeftoverPrompt{QUuid::createUuid(), *found, connectionID});
    co_await connection->close();
    if (!self) co_return std::nullopt;
    self->setIsBusy(false);
    co_return TraceWindowRequest(connectionID, QUuid::createUuid());
}

QCoro::Task<> ConnectionsViewModel::resolveLeftovers(bool remove) {
    Q_ASSERT(QThread::currentThread() == thread());
    QPointer<ConnectionsViewModel> self(this);
    if (!m_leftoverPrompt) co_return;
    const LeftoverPrompt prompt = *m_leftoverPrompt;
    setLeftoverPrompt(std::nullopt);
    if (!remove) co_return;
    const auto saved = connection(prompt.connectionID);
    if (!saved) co_return;
    // The password kept for that connection, never the form's field.
    const auto password = SavedPassword::read(m_env, saved->id);
    if (!password) {
        setStatusMessage(leftoverFailureLead + userMessage(password.error()));
        co_return;
    }
    const ConnectionConfig config = saved->config(*password, m_env.installID, false);
    const TraceChecks checks = m_checks;

    ConnectResult opened = co_await connectBriefly(m_env.connect, config);
    if (!opened) {
        if (self) self->setStatusMessage(leftoverFailureLead + userMessage(opened.error()));
        co_return;
    }
    const std::shared_ptr<SQLConnection> connection = opened->pointer;
    const VoidResult dropped = co_await checks.dropLeftovers(connection, prompt.names);
    if (!dropped) {
        // Let go without an explicit close: the last holder's release closes it.
        if (self) self->setStatusMessage(leftoverFailureLead + userMessage(dropped.error()));
        co_return;
    }
    co_await connection->close();
}

} // namespace orvek
