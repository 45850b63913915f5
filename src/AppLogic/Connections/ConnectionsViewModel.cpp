#include "AppLogic/Connections/ConnectionsViewModel.h"

#include "AppLogic/Async/DetachedClose.h"
#include "AppLogic/Connections/PasswordChange.h"
#include "AppLogic/Connections/PasswordRevisions.h"
#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Environment/PasswordCalls.h"
#include "AppLogic/Environment/SavedPassword.h"
#include "ProfilerCore/LeftoverSessions.h"
#include "ProfilerCore/TracePreflight.h"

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

ConnectionsViewModel::ConnectionsViewModel(AppEnvironment env, const RunningTraces& running, QObject* parent)
    : QObject(parent)
    , m_env(std::move(env))
    , m_running(running)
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

ConnectionsViewModel::~ConnectionsViewModel() {
    if (m_keyringWait && m_keyringWait->change) m_keyringWait->change->cancel();
}

QString ConnectionsViewModel::keyringWaitText() {
    return QStringLiteral("Waiting for the keyring\u2026");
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

quint64 ConnectionsViewModel::beginKeyringWait(std::shared_ptr<PasswordChange> change) {
    const bool waiting = m_keyringWait.has_value();
    m_keyringWait = KeyringWait{++m_keyringGeneration, std::move(change)};
    setIsBusy(true);
    setStatusMessage(keyringWaitText());
    if (!waiting) Q_EMIT isWaitingForKeyringChanged();
    return m_keyringWait->generation;
}

bool ConnectionsViewModel::endKeyringWait(quint64 generation) {
    if (!m_keyringWait || m_keyringWait->generation != generation) return false;
    // Busy and the status stay until the caller says what comes next.
    m_keyringWait.reset();
    Q_EMIT isWaitingForKeyringChanged();
    return true;
}

void ConnectionsViewModel::cancelKeyringWait() {
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_keyringWait) return;
    if (m_keyringWait->change) m_keyringWait->change->cancel();
    m_keyringWait.reset();
    setIsBusy(false);
    setStatusMessage(std::nullopt);
    Q_EMIT isWaitingForKeyringChanged();
}

QCoro::Task<std::optional<std::expected<QString, SQLError>>> ConnectionsViewModel::resolvedPassword() {
    using Answer = std::expected<QString, SQLError>;
    if (!hasSavedPassword()) co_return Answer(m_draftPassword);
    QPointer<ConnectionsViewModel> self(this);
    const quint64 wait = beginKeyringWait();
    auto fetching = SavedPassword::fetch(m_env, m_draft.id);
    Answer password = co_await std::move(fetching);
    if (!self || !self->endKeyringWait(wait)) co_return std::nullopt;
    co_return password;
}

QCoro::Task<std::optional<std::expected<ConnectionConfig, SQLError>>> ConnectionsViewModel::draftConfig() {
    using Answer = std::expected<ConnectionConfig, SQLError>;
    QPointer<ConnectionsViewModel> self(this);
    auto resolving = resolvedPassword();
    const auto password = co_await std::move(resolving);
    if (!self || !password) co_return std::nullopt;
    if (!*password) co_return Answer(std::unexpected(password->error()));
    co_return Answer(self->m_draft.config(**password, self->m_env.installID, false));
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

QCoro::Task<ConnectionsViewModel::SaveResult> ConnectionsViewModel::saveDraft() {
    using Answer = std::expected<SavedConnection, AppError>;
    Q_ASSERT(QThread::currentThread() == thread());
    QPointer<ConnectionsViewModel> self(this);
    if (m_keyringWait) co_return std::nullopt;
    if (m_loadError) co_return Answer(std::unexpected(SQLError::driver(*m_loadError)));
    if (serverChangedWithoutPassword())
        co_return Answer(std::unexpected(ValidationError{passwordNeededText()}));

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
    // What the keyring waits over is what gets saved, whatever is typed meanwhile.
    const SavedConnection saving = m_draft;

    // A connection with no password stored at all can't connect; an empty one typed for it (the
    // field edited and left empty) is stored, so a login whose password is empty can connect again.
    std::shared_ptr<PasswordChange> change;
    if (m_env.passwords && (isNew || m_passwordEdited))
        change = std::make_shared<PasswordChange>(m_env.passwords, saving.id, m_draftPassword,
                                                  isNew || !m_draftPassword.isEmpty()
                                                      ? PasswordChange::Rule::replace
                                                      : PasswordChange::Rule::fillIfAbsent);

    // The password goes first: a connection kept without the password it was saved with would log in
    // with an empty one later, while a password without its connection is undone.
    bool stored = false;
    if (change) {
        const quint64 wait = beginKeyringWait(change);
        auto applying = PasswordCalls::run([change] { return change->apply(); });
        const std::expected<bool, StoreError> applied = co_await applying;
        if (!self || !self->endKeyringWait(wait))
            co_return std::nullopt; // cancelled: the change undoes itself
        self->setIsBusy(false);
        self->setStatusMessage(std::nullopt);
        if (!applied) co_return Answer(std::unexpected(applied.error()));
        stored = *applied;
    }

    if (auto saved = self->m_env.connectionStore->save(working); !saved) {
        if (change) change->cancel();
        co_return Answer(std::unexpected(saved.error()));
    }
    if (stored) PasswordRevisions::bump(saving.id);
    self->setConnections(std::move(working));
    self->setSelection(saving.id);
    co_return Answer(saving);
}

QCoro::Task<std::expected<std::optional<QString>, AppError>>
ConnectionsViewModel::deleteConnection(QUuid id) {
    using Answer = std::expected<std::optional<QString>, AppError>;
    Q_ASSERT(QThread::currentThread() == thread());
    QPointer<ConnectionsViewModel> self(this);
    if (m_loadError) co_return Answer(std::unexpected(SQLError::driver(*m_loadError)));

    std::vector<SavedConnection> remaining;
    std::copy_if(m_connections.begin(), m_connections.end(), std::back_inserter(remaining),
                 [&id](const SavedConnection& c) { return c.id != id; });
    if (auto saved = m_env.connectionStore->save(remaining); !saved)
        co_return Answer(std::unexpected(saved.error()));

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

    if (!m_env.passwords) co_return Answer(std::optional<QString>());
    auto removing = PasswordCalls::run([store = m_env.passwords, id] { return store->deletePassword(id); });
    const std::expected<void, StoreError> removed = co_await removing;
    if (!removed) {
        const QString warning =
            QStringLiteral("The connection was deleted, but its password could not be removed: ") +
            userMessage(removed.error());
        if (self) self->setStatusMessage(warning);
        co_return Answer(std::optional<QString>(warning));
    }
    co_return Answer(std::optional<QString>());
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
    if (m_keyringWait) co_return;
    if (serverChangedWithoutPassword()) {
        setStatusMessage(passwordNeededText());
        co_return;
    }
    // A password store that fails stops here: the server sees no login.
    auto configuring = draftConfig();
    const auto config = co_await std::move(configuring);
    if (!self || !config) co_return;
    if (!*config) {
        self->setStatusMessage(userMessage(config->error()));
        self->setIsBusy(false);
        co_return;
    }
    self->setIsBusy(true);
    self->setStatusMessage(connectingText);

    auto connecting = connectBriefly(self->m_env.connect, **config);
    ConnectResult opened = co_await std::move(connecting);
    if (!self) co_return;
    if (!opened) {
        self->setStatusMessage(userMessage(opened.error()));
        self->setIsBusy(false);
        co_return;
    }
    const std::shared_ptr<SQLConnection> connection = opened->pointer;
    auto checking = TracePreflight::check(connection);
    const auto verdict = co_await std::move(checking);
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
    auto saving = saveDraft();
    const SaveResult saved = co_await std::move(saving);
    if (!self || !saved) co_return std::nullopt;
    if (!*saved) {
        self->setStatusMessage(userMessage(saved->error()));
        co_return std::nullopt;
    }
    auto configuring = self->draftConfig();
    const auto config = co_await std::move(configuring);
    if (!self || !config) co_return std::nullopt;
    if (!*config) {
        self->setStatusMessage(userMessage(config->error()));
        self->setIsBusy(false);
        co_return std::nullopt;
    }
    self->setIsBusy(true);
    self->setStatusMessage(connectingText);
    const QUuid connectionID = (*saved)->id;
    const QString installID = self->m_env.installID;

    auto connecting = connectBriefly(self->m_env.connect, **config);
    ConnectResult opened = co_await std::move(connecting);
    if (!self) co_return std::nullopt;
    if (!opened) {
        self->setStatusMessage(userMessage(opened.error()));
        self->setIsBusy(false);
        co_return std::nullopt;
    }
    const std::shared_ptr<SQLConnection> connection = opened->pointer;
    auto checking = TracePreflight::check(connection);
    const auto verdict = co_await std::move(checking);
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
    auto finding = LeftoverSessions::find(connection, installID, self->m_running.openSessionNames());
    const auto found = co_await std::move(finding);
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
    auto fetching = SavedPassword::fetch(m_env, saved->id);
    const auto password = co_await std::move(fetching);
    if (!self) co_return;
    if (!password) {
        self->setStatusMessage(leftoverFailureLead + userMessage(password.error()));
        co_return;
    }
    const ConnectionConfig config = saved->config(*password, self->m_env.installID, false);

    auto connecting = connectBriefly(self->m_env.connect, config);
    ConnectResult opened = co_await std::move(connecting);
    if (!opened) {
        if (self) self->setStatusMessage(leftoverFailureLead + userMessage(opened.error()));
        co_return;
    }
    const std::shared_ptr<SQLConnection> connection = opened->pointer;
    auto dropping = LeftoverSessions::drop(connection, prompt.names);
    const VoidResult dropped = co_await std::move(dropping);
    if (!dropped) {
        // Let go without an explicit close: the last holder's release closes it.
        if (self) self->setStatusMessage(leftoverFailureLead + userMessage(dropped.error()));
        co_return;
    }
    co_await connection->close();
}

} // namespace orvek
