#pragma once
// The monitor window's own actions, which its sections call through the view state: ending a
// session behind the kill guard, opening a cached plan, analysing one expensive statement and
// opening a statement in a query tab. Each runs as its own task on the main thread and reports a
// refusal or failure in the view's alert; a task keeps the model and runs to its end even when the
// window closes meanwhile, and what it opens still opens.

#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"

#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>

class QWidget;

namespace orvek {

class EditorHub;
class IndexNamingSettings;
class MonitorViewState;

struct MonitorWindowContext {
    // The application's editor window: its model gets the tabs, its index advice the plans' server.
    QPointer<EditorHub> hub;
    // Brings the editor window forward after a tab was opened there.
    std::function<void()> showEditor;
    // The index-naming prefixes an analysis suggests with: the settings window's. Required.
    IndexNamingSettings* naming = nullptr;
    // The window the kill questions sit on.
    std::function<QWidget*()> window;
};

namespace MonitorWindowActions {

// Fills the state's actions for the model of the saved connection `state.serverID`.
void fill(MonitorViewState& state, std::shared_ptr<ActivityMonitorModel> model, MonitorWindowContext context);

} // namespace MonitorWindowActions
} // namespace orvek
