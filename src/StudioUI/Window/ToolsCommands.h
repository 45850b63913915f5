#pragma once
// The Tools menu: the profiler, tracing a tab, the activity monitor, server analysis, server trace
// files, running a script on several servers or databases, SQL search, schema compare, the ER
// diagram of the current tab, code analysis and the settings. It holds no state: each item opens a
// window or calls what the hooks name, and none is ever disabled. The profiler, SQL search and
// schema compare items take their chords from the keymap, through the window's menu shortcuts, and
// follow its changes. Main thread only.

#include "AppLogic/Environment/TraceWindowRequest.h"
#include "StudioUI/ActivityMonitor/MonitorActions.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QUuid>

class QMenu;
class QMenuBar;
class QWidget;

namespace orvek {

class CodeAnalysisService;
class ConnectionsViewModel;
class EditorWindowModel;
class KeymapStore;
class MultiQueryLaunch;
class ObjectExplorerModel;
class StudioTools;
class StudioWindows;

struct ToolsCommandHooks {
    // The windows the items open: servers' trace files, several servers, SQL search, live traces,
    // activity monitors and the settings.
    StudioWindows& windows;
    // The server report and the code analyses the items start.
    CodeAnalysisService& analysis;
    KeymapStore* keys = nullptr;
    ConnectionsViewModel* connections = nullptr;
    EditorWindowModel* editor = nullptr;
    ObjectExplorerModel* explorer = nullptr;
    StudioTools* tools = nullptr;
    MultiQueryLaunch* launch = nullptr;
};

namespace ToolsCommands {

// The menu, titled "Tools", owned by `parent`.
QMenu* makeMenu(const ToolsCommandHooks& hooks, QWidget* parent);
// Puts the menu into a window's bar: after "Plan" when the bar has one, else before "Help".
QMenu* addToMenus(QMenuBar* bar, const ToolsCommandHooks& hooks);

// What the monitor's server chooser works over: the hooks' explorer and editor, and the windows'
// prompt window.
MonitorActions::MonitorServices monitorServices(const ToolsCommandHooks& hooks);

} // namespace ToolsCommands
} // namespace orvek
