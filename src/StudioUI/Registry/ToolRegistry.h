#pragma once
// The tools the menus open, each in one entry: its id, its title in the Tools menu, the group of
// that menu it stands in, the keymap command whose chord it carries, what choosing it opens (a
// single window, with the maker that builds it over the studio's services, or a function over the
// menu's hooks), for a tool that works on one server its item in a server's context menu in Object
// Explorer, and for a tool that also has an item in the File, Query or Window menu, that item. The
// Tools menu, the server menu and those items (the File menu of every window included) are built
// from this table in its order; the tools that open in tool tabs on a database come from the tool
// catalog, in the database tools group. So a tool added here is in every menu it belongs to, with
// its chord, and a single window added here is made by its own entry. Main thread.

#include "AppLogic/Environment/AppEnvironment.h"
#include "Keymaps/KeyCommand.h"
#include "StudioUI/Shell/SingleWindow.h"

#include <QKeyCombination>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>
#include <span>
#include <variant>
#include <vector>

class QAction;
class QObject;
class QWidget;

namespace orvek {

class CodeAnalysisService;
class ConnectionsViewModel;
class KeymapStore;
class MultiQueryLaunch;
class ObjectExplorerModel;
class StudioCommandActions;
class StudioTools;
class StudioWindows;
class ToolTabs;

// What the Tools menu's items reach.
struct ToolsCommandHooks {
    // The windows the items open: servers' trace files, several servers, SQL search, live traces,
    // activity monitors and the settings.
    StudioWindows& windows;
    // The server report and the code analyses the items start.
    CodeAnalysisService& analysis;
    KeymapStore* keys = nullptr;
    ConnectionsViewModel* connections = nullptr;
    ToolTabs* editor = nullptr;
    ObjectExplorerModel* explorer = nullptr;
    StudioTools* tools = nullptr;
    MultiQueryLaunch* launch = nullptr;
    // The saved connections a server is chosen among when the explorer has none that answers.
    AppEnvironment env;
    // The window whose menu holds the item: the items' prompts open over it; none: the window the
    // studio names for prompts.
    QWidget* window = nullptr;
};

// What a server menu's tool items reach; any may be null: the item then does nothing.
struct ServerToolHooks {
    StudioWindows* windows = nullptr;
    CodeAnalysisService* analysis = nullptr;
    ConnectionsViewModel* connections = nullptr;
    // The window the tool's prompts open over.
    QWidget* window = nullptr;
};

// What a tool's item in the File, Query or Window menu reaches; any may be null: the item then
// does nothing.
struct MenuToolHooks {
    StudioWindows* windows = nullptr;
    // The requests that switch the several-servers window to databases.
    MultiQueryLaunch* launch = nullptr;
    // The application-wide items' actions (the Window menu's).
    StudioCommandActions* actions = nullptr;
    // The window whose menu holds the item: its prompts open over it.
    QWidget* window = nullptr;
};

namespace ToolRegistry {

// The single windows other roads open by name, beside their tools' items: the several-servers
// window (which "Run on Several Databases…" opens too), SQL Search and a server's trace files. A
// window only its own items open needs no name here: its entry holds it.
extern const SingleWindow sqlSearchWindow;
extern const SingleWindow severalServersWindow;
extern const SingleWindow serverFileWindow;

// The groups of the Tools menu, in order; a line separates each from the next.
enum class Place {
    servers,       // the server's traces, monitor and report
    scripts,       // scripts over several servers, searching and comparing them, diagrams
    databaseTools, // the tool catalog's database tools, on the selected tab's database
    analysis,      // code analysis
    settings,      // the options
};

// The menus beside Tools where a tool can have an item too, each at a fixed point of that menu.
enum class Menu {
    none,
    file,   // every window's File menu: the last of its opening items
    query,  // the Query menu: after Trace This Tab
    window, // the Window menu
};

// A tool's item in one of those menus.
struct MenuPlace {
    Menu menu = Menu::none;
    // The item's title there; empty: the tool's title in the Tools menu.
    QStringView title = {};
    // A chord of the item's own, which gives way to a keymap command bound to the same chord; none:
    // the tool's keymap command's chord, if it names one.
    std::optional<QKeyCombination> keys = std::nullopt;
    // What choosing the item does; none: it shows the tool's single window.
    void (*run)(const MenuToolHooks& hooks) = nullptr;
};

struct Tool {
    // "sql-search": names the tool to code and tests; unique.
    QStringView id;
    // "SQL Search…": the Tools menu item.
    QStringView title;
    Place place;
    // The keymap command whose chord the item carries, following the keymap's changes.
    std::optional<KeyCommand> chord;
    // What choosing the item does: shows a single window, or runs over the hooks.
    std::variant<SingleWindow, void (*)(const ToolsCommandHooks& hooks)> opens;
    // The item in a server's context menu, run on that server; an empty title: not in that menu.
    QStringView serverTitle = {};
    void (*onServer)(const ServerToolHooks& hooks, const QUuid& connectionID) = nullptr;
    // The item in the File, Query or Window menu; Menu::none: in none of them.
    MenuPlace elsewhere = {};
};

// Every tool, in the Tools menu's order (the server menu takes those with a server item, in the
// same order). The database tools group has no entries here: its items are the tool catalog's.
std::span<const Tool> tools();
// The tool of an id; none for an unknown one.
const Tool* find(QStringView id);

// The tools with an item in `menu`, in the table's order (none for Menu::none).
std::vector<const Tool*> toolsIn(Menu menu);
// A tool's title in its menu beside Tools.
QString elsewhereTitle(const Tool& tool);
// The object name of that item, from the tool's id: "activity-monitor" is "activityMonitorCommand".
QString elsewhereName(const Tool& tool);
// Does what choosing that item does: its own function, else shows the tool's single window.
void openElsewhere(const Tool& tool, const MenuToolHooks& hooks);
// The server to monitor, among the explorer's servers (else the saved ones), asked over `window`
// (none: the active window) with the selected tab's server chosen first; its activity monitor then
// opens. The Tools menu's item and the Window menu's take this one road.
void chooseServerToMonitor(StudioWindows& windows, ObjectExplorerModel* explorer, ToolTabs* editor,
                           const AppEnvironment& env, QWidget* window);
// The server to trace, among the saved connections, asked over `window`; its live trace window
// then opens. The Tools menu's "SQL Server Profiler…" and every File menu's "New Profiler Trace…"
// take this road. No connections model: nothing.
void chooseServerToTrace(StudioWindows& windows, ConnectionsViewModel* connections, QWidget* window);
// That item, owned by `parent`, acting in the window in front only. Its chord goes through the
// window's menu shortcuts when given the keymap and the window, else it is taken as it stands.
QAction* makeElsewhereItem(const Tool& tool, const MenuToolHooks& hooks, KeymapStore* keys, QWidget* window,
                           QObject* parent);

} // namespace ToolRegistry

} // namespace orvek
