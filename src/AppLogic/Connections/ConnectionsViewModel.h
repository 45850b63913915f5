#pragma once
// The application's one model of the saved server connections: the list, the editing copy of one
// connection (the draft) with its password field, saving and deleting, trying the draft on its
// server, and opening a connection for a new profiler trace. Main thread only.

#include "AppLogic/Connections/LeftoverPrompt.h"
#include "AppLogic/Connections/TraceChecks.h"
#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Environment/TraceWindowRequest.h"
#include "Persistence/SavedConnection.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>
#include <vector>

namespace orvek {

class ConnectionsViewModel : public QObject {
    Q_OBJECT
public:
    // Loads the saved connections and selects the first. An unreadable file sets loadError, and the
    // model then writes neither store for the rest of its life.
    explicit ConnectionsViewModel(AppEnvironment env, TraceChecks checks = TraceChecks::live(),
                                  QObject* parent = nullptr);

    // The value a new connection starts from, with a fresh id.
    static SavedConnection newConnectionValue();
    // The text shown when the server, port or user name of a saved connection changed and no
    // password was typed for the changed one.
    static QString passwordNeededText();

    const std::vector<SavedConnection>& connections() const { return m_connections; }
    const std::optional<QUuid>& selection() const { return m_selection; }
    const SavedConnection& draft() const { return m_draft; }
    const QString& draftPassword() const { return m_draftPassword; }
    bool passwordEdited() const { return m_passwordEdited; }
    const std::optional<QString>& statusMessage() const { return m_statusMessage; }
    bool isBusy() const { return m_isBusy; }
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
    // Writes the draft, and its password when it is new or a new one was typed.
    std::expected<void, AppError> saveDraft();
    // Removes the connection and its password. A password that could not be removed does not undo
    // the deletion: it comes back as a warning (also shown in statusMessage).
    std::expected<std::optional<QString>, AppError> deleteConnection(const QUuid& id);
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
    void leftoverPromptChanged();
    void loadErrorChanged();

private:
    void setConnections(std::vector<SavedConnection> connections);
    void setSelection(std::optional<QUuid> selection);
    void setPasswordEdited(bool edited);
    void setIsBusy(bool busy);
    void resetPasswordField();
    bool serverChangedWithoutPassword() const;
    // The typed password, else the stored one; a failing store's own error.
    std::expected<QString, SQLError> resolvedPassword() const;
    std::expected<ConnectionConfig, SQLError> draftConfig() const;

    AppEnvironment m_env;
    TraceChecks m_checks;
    std::vector<SavedConnection> m_connections;
    std::optional<QUuid> m_selection;
    SavedConnection m_draft;
    QString m_draftPassword;
    bool m_passwordEdited = false;
    bool m_settingPassword = false;
    std::optional<QString> m_statusMessage;
    bool m_isBusy = false;
    std::optional<LeftoverPrompt> m_leftoverPrompt;
    std::optional<QString> m_loadError;
};

} // namespace orvek
