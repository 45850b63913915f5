#pragma once
// The window of one activity monitor request. On first coming on screen it finds the saved
// connection and builds the window's one model (its own connection, a query time-out of 5 seconds)
// and starts its refresh; while it has none it shows a spinner, or "This connection no longer
// exists." for good when the connection is gone. Closing the window stops the refresh and closes
// the model's connection, once; hiding or minimising it leaves the refresh running, and coming
// back never builds or starts the model again. Main thread only.

#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"
#include "AppLogic/Environment/ActivityMonitorRequest.h"
#include "AppLogic/Environment/AppEnvironment.h"
#include "Persistence/SavedConnection.h"
#include "StudioUI/ActivityMonitor/MonitorWindowActions.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QMenuBar;
class QStackedWidget;

namespace orvek {

class ActivityMonitorView;

struct ActivityMonitorHostContext {
    // The saved connection of an id, as the monitor actions find it.
    std::function<std::optional<SavedConnection>(const QUuid&)> saved = {};
    // Where the model's connection comes from (connect, password store, install id).
    AppEnvironment env;
    // The window's actions into the editor window.
    MonitorWindowContext actions = {};
    // Puts the application's menus into the window's bar; none: no menus.
    std::function<void(QMenuBar*)> installMenus = {};
    // The model's sleeper; none: the system's.
    ActivityMonitorModel::Sleep sleep = {};
};

class ActivityMonitorHost : public QMainWindow {
    Q_OBJECT
public:
    static constexpr QSize defaultSize{1180, 860};
    static QString missingText() { return QStringLiteral("This connection no longer exists."); }
    // "Sales (db1,1433)": the name and host as stored, the port in plain digits.
    static QString serverName(const SavedConnection& saved);

    ActivityMonitorHost(ActivityMonitorRequest request, ActivityMonitorHostContext context,
                        QWidget* parent = nullptr);
    ~ActivityMonitorHost() override;

    const ActivityMonitorRequest& request() const { return m_request; }
    // None before the first showing, and for good when the connection is gone.
    ActivityMonitorModel* model() const { return m_model.get(); }
    ActivityMonitorView* view() const { return m_view; }
    bool isMissing() const { return m_missing; }
    // How often the model was stopped (closing stops it once).
    int stops() const { return m_stops; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void startStep();

    ActivityMonitorRequest m_request;
    ActivityMonitorHostContext m_context;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_spinner = nullptr;
    QLabel* m_missingLabel = nullptr;
    ActivityMonitorView* m_view = nullptr;
    std::shared_ptr<ActivityMonitorModel> m_model;
    bool m_missing = false;
    int m_stops = 0;
};

} // namespace orvek
