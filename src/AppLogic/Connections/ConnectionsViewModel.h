#pragma once
// The application's one model of the saved server connections: the list, the editing copy of one
// connection (the draft) with its password field, saving and deleting, trying the draft on its
// server, and opening a connection for a new profiler trace. Main thread only.
//
// Every call to the password store runs on the password thread (`PasswordCalls`): a locked keyring
// keeps its unlock prompt open as long as the user leaves it, and the window must go on answering. While
// the form waits for the keyring, `isWaitingForKeyring` is set and the status says so, and
// `cancelKeyringWait` ends the wait at once. A save stores the password first and writes the connection
// only once the keyring has taken it, so a cancelled save leaves neither half behind.

#include "AppLogic/Connections/LeftoverPrompt.h"
#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Environment/TraceWindowRequest.h"
#include "AppLogic/Trace/RunningTraces.h"
#include "Persistence/SavedConnection.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <expected>
#include <memory>
#include <optional>
#include <vector>

namespace orvek {

class PasswordChange;

class ConnectionsViewModel : public QObject {
    Q_OBJECT
public:
    // What a save came to: the connection as saved, or why not; none when the wait for the keyring was
    // cancelled (or another save was still waiting).
    using SaveResult = std::optional<std::expected<SavedConnection, AppError>>;

    // Loads the saved connections and selects the first. An unreadable file sets loadError, and the
    // model then writes neither store for the rest of its life. `running` (the process's trace
    // registry) names the traces never offered as leftovers; it outlives the model.
    ConnectionsViewModel(AppEnvironment env, const RunningTraces& running, QObject* parent = nullptr);
    // A save still waiting for the keyring is cancelled: its password is undone when the keyring answers.
    ~ConnectionsViewModel() override;

    // The value a new connection starts from, with a fresh id.
    static SavedConnection newConnectionValue();
    // The text shown when the server, port or user name of a saved connection changed and no
    // password was typed for the changed one.
    static QString passwordNeededText();
    // The status while the keyring is asked (and perhaps waits for the user to unlock it).
    static QString keyringWaitText();

    const std::vector<SavedConnection>& connections() const { return m_connections; }
    const std::optional<QUuid>& selection() const { return m_selection; }
    const SavedConnection& draft() const { return m_draft; }
    const QString& draftPassword() const { return m_draftPassword; }
    bool passwordEdited() const { return m_passwordEdited; }
    const std::optional<QString>& statusMessage() const { return m_statusMessage; }
    bool isBusy() const { return m_isBusy; }
    bool isWaitingForKeyring() const { return m_keyringWait.has_value(); }
    const std::optional<LeftoverPrompt>& leftoverPrompt() const { return m_leftoverPrompt; }
    const std::optional<QString>& loadError() const { return m_loadError; }
    const AppEnvironment& env() const { return m_env; }

    // The views' bindings.
    void setDraft(SavedConnection draft);
    // Every assignment counts as an edit of the field, an equal text too.
    void setDraftPassword(const QString& password);
    void setStatusMessage(std::optional<QString> message);
    void setLeftoverPrompt(std::optional<LeftoverPrompt> prompt);

    // The stored password of the saved connection will be used: the draft is saved, its server,
    // port and user name are the saved ones, and no new password was typed.
    bool hasSavedPassword() const;
    bool isNewDraft() const;

    std::optional<SavedConnection> connection(const QUuid& id) const;
    // An id that isn't in the list is ignored.
    void select(const QUuid& id);
    void newConnection();
    // Writes the draft, and its password when it is new or a new one was typed: the password first,
    // then the connection.
    QCoro::Task<SaveResult> saveDraft();
    // Ends the wait for the keyring at once: the save or test waiting gives up and leaves nothing
    // saved; the busy state and the status clear. Nothing happens when nothing waits.
    void cancelKeyringWait();
    // Removes the connection and its password. A password that could not be removed does not undo
    // the deletion: it comes back as a warning (also shown in statusMessage). The list drops the
    // connection before the keyring is asked.
    QCoro::Task<std::expected<std::optional<QString>, AppError>> deleteConnection(QUuid id);
    void reload();

    // Tries the draft, unsaved edits included, and whether its login may trace.
    QCoro::Task<> test();
    // Saves the draft, checks the server for tracing, looks for leftover sessions (setting
    // leftoverPrompt), and returns the request that opens a trace window; none on failure.
    QCoro::Task<std::optional<TraceWindowRequest>> connectAndStart();
    // Answers leftoverPrompt: clears it and, when asked, drops the sessions.
    QCoro::Task<> resolveLeftovers(bool remove);

Q_SIGNALS:
    void connectionsChanged();
    void selectionChanged();
    void draftChanged();
    void draftPasswordChanged();
    void passwordEditedChanged();
    void statusMessageChanged();
    void isBusyChanged();
    void isWaitingForKeyringChanged();
    void leftoverPromptChanged();
    void loadErrorChanged();

private:
    void setConnections(std::vector<SavedConnection> connections);
    void setSelection(std::optional<QUuid> selection);
    void setPasswordEdited(bool edited);
    void setIsBusy(bool busy);
    void resetPasswordField();
    bool serverChangedWithoutPassword() const;
    // The wait shown while the keyring is asked; a change of a save is cancelled with it.
    struct KeyringWait {
        quint64 generation = 0;
        std::shared_ptr<PasswordChange> change;
    };
    quint64 beginKeyringWait(std::shared_ptr<PasswordChange> change = nullptr);
    // False when the wait was cancelled (or another began): the caller gives up. Otherwise the model
    // stays busy with the waiting status until the caller sets what follows.
    bool endKeyringWait(quint64 generation);
    // The typed password, else the stored one, read while the form shows the wait; a failing store's
    // own error; none when the wait was cancelled.
    QCoro::Task<std::optional<std::expected<QString, SQLError>>> resolvedPassword();
    QCoro::Task<std::optional<std::expected<ConnectionConfig, SQLError>>> draftConfig();

    AppEnvironment m_env;
    const RunningTraces& m_running;
    std::vector<SavedConnection> m_connections;
    std::optional<QUuid> m_selection;
    SavedConnection m_draft;
    QString m_draftPassword;
    bool m_passwordEdited = false;
    bool m_settingPassword = false;
    std::optional<QString> m_statusMessage;
    bool m_isBusy = false;
    std::optional<KeyringWait> m_keyringWait;
    quint64 m_keyringGeneration = 0;
    std::optional<LeftoverPrompt> m_leftoverPrompt;
    std::optional<QString> m_loadError;
};

} // namespace orvek
