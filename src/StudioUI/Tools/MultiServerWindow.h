#pragma once
// The "Run on Several Servers" window: one script run on the ticked saved servers, in each one's
// default database, one database on every server, every user database, the databases ticked per
// server, or the user databases matching patterns. The model asks once before a risky run
// (production servers among them); the window shows one merged grid of every row and one outcome
// line per server and database. Each time it is shown it reads the saved connections again and,
// while its script is empty, takes the current editor tab's selection (or text), server and
// database. A "Run on Several Databases…" request switches it to the databases the user ticks.
// Main thread.

#include "AppLogic/MultiServer/MultiServerQueryModel.h"
#include "AppLogic/Query/ResultSetModel.h"
#include "SQLKit/Language/EditorLanguage.h"
#include "ToolsUI/MultiServer/DatabasePicks.h"

#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace orvek {

class DatabasePickerView;
class EditorDoors;
class EditorHub;
class MultiQueryLaunch;
class ResultGridView;
class SavedConnectionSource;
struct AppEnvironment;
class UserDefaults;

struct MultiServerWindowContext {
    // The saved connections, read afresh at each showing and run.
    SavedConnectionSource& connections;
    // The merged grid's value viewer: "Open in Tab" puts the value in a new tab of the editor
    // window, which comes forward.
    EditorDoors& editor;
    // The editor window whose current tab fills an empty script; none: nothing is filled.
    QPointer<EditorHub> hub = {};
    // The "Run on Several Databases…" requests; none: never switched.
    QPointer<MultiQueryLaunch> launch = {};
};

class MultiServerWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize defaultSize{1000, 700};
    enum Scope { defaultDatabase = 0, oneDatabase, everyUserDatabase, tickedDatabases, matching };

    // Takes the model.
    MultiServerWindow(std::unique_ptr<MultiServerQueryModel> model, MultiServerWindowContext context,
                      QWidget* parent = nullptr);
    ~MultiServerWindow() override;

    // The running application's model: connections of the saved servers with their stored
    // passwords, four servers at a time, and the risk question asked in an alert over `window` at
    // the guard levels `defaults` hold (read at each run; they must outlive the model).
    static std::unique_ptr<MultiServerQueryModel> liveModel(const AppEnvironment& environment,
                                                            const UserDefaults& defaults,
                                                            std::function<QWidget*()> window);

    MultiServerQueryModel& model() const { return *m_model; }
    bool canRun() const;
    void run();
    // Reads the saved connections again and fills an empty script from the current tab.
    void load();
    // Ticks the current editor tab's server; never unticks.
    void selectCurrentServer();

    const std::vector<SavedConnection>& connections() const { return m_connections; }
    const QSet<QUuid>& chosen() const { return m_chosen; }
    void setChosen(const QUuid& id, bool on);
    int scope() const;
    void setScope(int scope);
    const DatabasePicks& picks() const { return m_picks; }

    QPlainTextEdit* scriptEditor() const { return m_script; }
    QComboBox* scopePicker() const { return m_scope; }
    QLineEdit* databaseField() const { return m_database; }
    QLineEdit* patternField() const { return m_pattern; }
    QPushButton* runButton() const { return m_run; }
    QProgressBar* busyIndicator() const { return m_busy; }
    QListWidget* serverList() const { return m_servers; }
    QListWidget* outcomesList() const { return m_outcomes; }
    QLabel* outcomesHint() const { return m_hint; }
    DatabasePickerView* databasePicker() const { return m_picker; }
    ResultGridView* grid() const { return m_grid; }
    const ResultSetModel& merged() const { return m_merged; }
    // One outcome's line as shown, e.g. "Prod · Shop — 1,204 rows · 37 ms".
    QStringList outcomeTexts() const;
    static QString outcomeDetail(const MultiServerOutcome& outcome);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildServers();
    void scopeChanged();
    void updatePicker();
    void updateControls();
    void published();
    std::vector<SavedConnection> tickedConnections() const;

    std::unique_ptr<MultiServerQueryModel> m_model;
    MultiServerWindowContext m_context;
    std::vector<SavedConnection> m_connections;
    QSet<QUuid> m_chosen;
    DatabasePicks m_picks;
    int m_seenRequests = 0;
    ResultSetModel m_merged;

    QListWidget* m_servers = nullptr;
    QWidget* m_pickerArea = nullptr;
    DatabasePickerView* m_picker = nullptr;
    QPlainTextEdit* m_script = nullptr;
    QComboBox* m_scope = nullptr;
    QLineEdit* m_database = nullptr;
    QLineEdit* m_pattern = nullptr;
    QProgressBar* m_busy = nullptr;
    QPushButton* m_run = nullptr;
    ResultGridView* m_grid = nullptr;
    QListWidget* m_outcomes = nullptr;
    QLabel* m_hint = nullptr;
};

} // namespace orvek
