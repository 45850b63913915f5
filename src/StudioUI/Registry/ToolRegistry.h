#pragma once
// The tools the menus open, each in one entry: its id, its title in the Tools menu, the group of
// that menu it stands in, the keymap command whose chord it carries, what choosing it opens (one of
// the single windows, by kind, or a function over the menu's hooks), and, for a tool that works on
// one server, its item in a server's context menu in Object Explorer. The Tools menu and the server
// menu are built from this table in its order; the tools that open in tool tabs on a database come
// from the tool catalog, in the database tools group. So a tool added here is in every menu it
// belongs to, with its chord. Main thread.

#include "Keymaps/KeyCommand.h"
#include "StudioUI/Shell/SingleWindow.h"

#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>
#include <span>
#include <variant>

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

// What the Tools menu's items reach.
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

// What a server menu's tool items reach; any may be null: the item then does nothing.
struct ServerToolHooks {
    StudioWindows* windows = nullptr;
    CodeAnalysisService* analysis = nullptr;
    ConnectionsViewModel* connections = nullptr;
    // The window the tool's prompts open over.
    QWidget* window = nullptr;
};

namespace ToolRegistry {

// The groups of the Tools menu, in order; a line separates each from the next.
enum class Place {
    servers,       // the server's traces, monitor and report
    scripts,       // scripts over several servers, searching and comparing them, diagrams
    databaseTools, // the tool catalog's database tools, on the selected tab's database
    analysis,      // code analysis
    settings,      // the options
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
};

// Every tool, in the Tools menu's order (the server menu takes those with a server item, in the
// same order). The database tools group has no entries here: its items are the tool catalog's.
std::span<const Tool> tools();
// The tool of an id; none for an unknown one.
const Tool* find(QStringView id);

} // namespace ToolRegistry

} // namespace orvek
