#pragma once
// Checks the T-SQL of every query tab on its server as the user types: one live validator per tab,
// fed by the tab's own editor, checking on one parse-only session per saved connection shared by all
// tabs; the server's diagnostics go to the tab's own editor, only while it still holds the checked
// text. Main thread only.

#include "AppLogic/Validation/LiveValidator.h"
#include "AppLogic/Validation/ValidationSession.h"
#include "AppLogic/Validation/ValidationSessionPool.h"

#include <QUuid>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <map>
#include <memory>

namespace orvek {

class TimeSource;
class EditorTabModel;
class TabConnections;
class SQLEditorController;

class EditorValidation {
public:
    static constexpr std::chrono::milliseconds defaultDebounce{800};

    // `connections`, where the tabs' servers and checking sessions come from, outlives this; checks
    // are timed on `time`, the window's clock.
    EditorValidation(TabConnections& connections, std::shared_ptr<TimeSource> time);
    ~EditorValidation();

    // The quiet time after the last keystroke before a check; validators made later take it.
    std::chrono::milliseconds debounce = defaultDebounce;
    // How long a check may take, counted on the window's clock; sessions made later take it.
    std::chrono::milliseconds checkTimeLimit = ValidationSession::defaultTimeLimit;

    // Gives the tab's own controller a validator and feeds it the tab's text.
    void attach(SQLEditorController& controller, EditorTabModel& tab);
    void textChanged(const QUuid& id, const QString& text);
    // The Parse command: checks the controller's text at once and shows the outcome in Messages.
    QCoro::Task<> parseNow(EditorTabModel& tab, SQLEditorController& controller);
    // Checks the tab's text again, after the debounce, against its connection, language and dialect.
    void connectionChanged(EditorTabModel& tab);
    // connectionChanged for every tab on that saved connection.
    void connectionEdited(const QUuid& connectionID);
    // The tab's Cancel: stops the tab's check, the statement the server is answering included.
    void cancelCheck(const QUuid& id);
    // Forgets the tab's validator, whose check stops; the pooled session stays.
    void remove(const QUuid& id);

    LiveValidator* validator(const QUuid& id) const;
    const ValidationSessionPool<std::shared_ptr<ValidationSession>>& sessions() const { return m_sessions; }

private:
    std::shared_ptr<ParseChecking> session(const QPointer<EditorTabModel>& tab);

    TabConnections& m_connections;
    std::shared_ptr<TimeSource> m_time;
    std::map<QUuid, std::unique_ptr<LiveValidator>> m_validators;
    ValidationSessionPool<std::shared_ptr<ValidationSession>> m_sessions;
};

} // namespace orvek
