#pragma once
// What the single windows' makers build over: the studio fills it once and hands it to the maker
// of each window it shows (SingleWindow::make), so a window's setup lives with its entry in the
// tool registry, not in the studio. Main thread only.

#include "AppLogic/Environment/AppEnvironment.h"
#include "StudioUI/DataTools/DependencyActions.h"

namespace orvek {

class EditorDoors;
class EditorHub;
class MultiQueryLaunch;
class ObjectExplorerModel;
class SavedConnectionSource;
class SQLSearchHub;
class StudioWindows;
class ToolTabs;
class UserDefaults;
class WindowMenus;
class WindowOpener;

struct SingleWindowServices {
    // The connections and stores the windows work with.
    AppEnvironment env;
    // The editor window's model and hub: a window's script comes from its selected tab, its texts
    // open as its tabs.
    ToolTabs& editor;
    EditorHub& hub;
    // The object explorer's servers, which the windows search and pick from.
    ObjectExplorerModel& explorer;
    // The other windows, the editor window among them.
    StudioWindows& windows;
    // The editor window's opening of texts, files and folders.
    EditorDoors& doors;
    // The application's menus, for a window with a bar and for a tool window without one.
    WindowMenus& menus;
    // The saved connections of the editor window's one model (a connection added there is listed
    // at once), and as the store holds them.
    SavedConnectionSource& connections;
    SavedConnectionSource& storedConnections;
    // Where documents read from servers open: each in its own document window.
    WindowOpener& opener;
    // The "Run on Several Databases…" requests.
    MultiQueryLaunch& launch;
    // The SQL search, one per server.
    SQLSearchHub& search;
    // The settings the windows keep their choices in.
    UserDefaults& defaults;
    // The object navigation a window's results go to: definitions, usages, the explorer's node.
    DependencyActions::Context dependencies;
};

} // namespace orvek
