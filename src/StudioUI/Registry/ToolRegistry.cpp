/*
 * Holds the table of tools and the functions its entries point to. An entry either names a single
 * window, whose maker wires it to the studio's services, or a function that works over the hooks
 * of the menu it was chosen in. The Tools menu, a server's menu and the other menus pass different
 * hook structs, so a tool may have up to three functions, which lead to shared helpers where the
 * work is the same. Items made for the other menus refer back to their table entry and go through
 * openElsewhere when chosen.
 */
#include "StudioUI/Registry/ToolRegistry.h"

#include "AppLogic/Environment/TraceWindowRequest.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/ToolTabs.h"
#include "OrvekUI/Modal/Modal.h"
#include "StudioUI/ActivityMonitor/MonitorActions.h"
#include "StudioUI/DataTools/DependencyActions.h"
#include "StudioUI/Hubs/CodeAnalysisService.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/MenuShortcuts.h"
#include "StudioUI/Registry/SingleWindowServices.h"
#include "StudioUI/Shell/StudioCommandActions.h"
#include "StudioUI/Shell/StudioWindows.h"
#include "StudioUI/Shell/WindowMenus.h"
#include "StudioUI/Tools/MultiQueryLaunch.h"
#include "StudioUI/Tools/MultiServerWindow.h"
#include "StudioUI/Tools/SQLSearchWindow.h"
#include "StudioUI/Tools/StudioTools.h"
#include "StudioUI/Trace/ProfilerLauncher.h"
#include "StudioUI/Trace/ServerFileOpenView.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QPointer>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace orvek::ToolRegistry {

namespace {

// The menus' prompts and alerts open over the window the user chose the item in, else the one the
// studio names for them.
QWidget* toolPromptWindow(const ToolsCommandHooks& hooks) {
    return hooks.window ? hooks.window : hooks.windows.promptWindow();
}

// --- The single windows' makers, each over the studio's services.

QWidget* makeSearchWindow(const SingleWindowServices& services) {
    SQLSearchWindowContext context;
    context.hub = &services.search;
    context.explorer = &services.explorer;
    context.editor = &services.editor;
    // The callbacks run after this function has returned, so they capture pointers to the
    // long-lived objects and a copy of the dependencies, not `services` itself. What the pointers
    // refer to must outlive the callbacks.
    StudioWindows* windows = &services.windows;
    context.actions.showEditor = [windows] { windows->openWindow(SingleWindow::editor()); };
    const DependencyActions::Context dependencies = services.dependencies;
    context.actions.openDefinition = [dependencies](const DBObjectName& object, const QUuid& serverID) {
        DependencyActions::openDefinition(dependencies, object, serverID);
    };
    context.actions.reveal = [dependencies](const DBObjectName& object, const QString& typeCode,
                                            const QUuid& serverID) {
        DependencyActions::reveal(dependencies, object, typeCode, serverID);
    };
    // The active window is looked up when usages are asked for, not when the search window is
    // built.
    context.actions.usages = [dependencies](const DBObjectName& object, const QUuid& serverID) {
        DependencyActions::show(dependencies, object, DependencyDirection::usages, serverID,
                                QApplication::activeWindow());
    };
    ToolTabs* editor = &services.editor;
    context.actions.openText = [editor](const QUuid& serverID, const QString& database, const QString& text,
                                        const QString& title) {
        // newTab may give no tab; there is then nothing to title.
        if (EditorTabModel* tab = editor->newTab(serverID, database, text)) tab->setTitle(title);
    };
    auto* window = new SQLSearchWindow(std::move(context));
    services.menus.giveToolWindowMenus(window);
    return window;
}

QWidget* makeSeveralServersWindow(const SingleWindowServices& services) {
    // The model's prompts open over the window it is made for, known once the window is.
    auto made = std::make_shared<QPointer<QWidget>>();
    // The getter shares the holder and reads it at each call. It gives null until the window is
    // stored below, and null again once the window has been destroyed, since the holder contains a
    // QPointer.
    auto model = MultiServerWindow::liveModel(services.env, services.defaults,
                                              [made]() -> QWidget* { return made->data(); });
    // The saved connections as stored; the editor window's tab fills the script and takes the
    // values opened in tabs; the launch's requests switch the window to databases.
    auto* window = new MultiServerWindow(std::move(model), {.connections = services.storedConnections,
                                                            .editor = services.doors,
                                                            .hub = &services.hub,
                                                            .launch = &services.launch});
    *made = window;
    services.menus.giveToolWindowMenus(window);
    return window;
}

QWidget* makeServerFileWindow(const SingleWindowServices& services) {
    // The documents it reads open through the one opener the scenes hold, each in its own window.
    return new ServerFileOpenView({.env = services.env,
                                   .connections = services.connections,
                                   .menus = services.menus,
                                   .opener = services.opener});
}

// The opener keeps a plain pointer, so the windows object must outlive it. With null it still
// returns a callable opener, which drops the request.
ProfilerLauncher::Open toolTraceOpener(StudioWindows* windows) {
    return [windows](const TraceWindowRequest& request) {
        if (windows) windows->openTraceWindow(request);
    };
}

// The prompt window is settled once, here. The QPointer turns into null if that window is
// destroyed while the services are still held, so the getter never returns a dangling pointer.
MonitorActions::MonitorServices toolMonitorServices(const ToolsCommandHooks& hooks) {
    QPointer<QWidget> over(toolPromptWindow(hooks));
    auto window = [over] { return over.data(); };
    return {.explorer = hooks.explorer, .editor = hooks.editor, .env = hooks.env, .window = window};
}

void chooseProfilerServer(const ToolsCommandHooks& hooks) {
    chooseServerToTrace(hooks.windows, hooks.connections, toolPromptWindow(hooks));
}

// The server is already known from the menu it was chosen in, so no picker is shown. Only the
// connections are required here; null windows are dealt with by the opener.
void startProfilerOn(const ServerToolHooks& hooks, const QUuid& connectionID) {
    if (hooks.connections)
        ProfilerLauncher::start(connectionID, std::nullopt, *hooks.connections,
                                toolTraceOpener(hooks.windows), hooks.window);
}

void traceSelectedTab(const ToolsCommandHooks& hooks) {
    if (hooks.editor)
        ProfilerLauncher::traceThisTab(*hooks.editor, toolTraceOpener(&hooks.windows),
                                       toolPromptWindow(hooks));
}

void chooseMonitorServer(const ToolsCommandHooks& hooks) {
    chooseServerToMonitor(hooks.windows, hooks.explorer, hooks.editor, hooks.env, toolPromptWindow(hooks));
}

void monitorChosenServer(const ServerToolHooks& hooks, const QUuid& connectionID) {
    if (hooks.windows) hooks.windows->openActivityMonitor(connectionID);
}

void chooseServerToAnalyze(const ToolsCommandHooks& hooks) {
    // An empty answer from the picker ends the matter without starting an analysis.
    if (const auto chosen = MonitorActions::chooseServer(toolMonitorServices(hooks), u"Analyze Server"_s,
                                                         u"Analyze which server?"_s, u"Analyze"_s))
        hooks.analysis.analyzeServer(chosen->id);
}

void reportOnServer(const ServerToolHooks& hooks, const QUuid& connectionID) {
    if (hooks.analysis) hooks.analysis->analyzeServer(connectionID);
}

void requestDatabasesAndOpen(MultiQueryLaunch* launch, StudioWindows& windows) {
    // The request first: the window, when it comes, switches to the databases the user ticks.
    if (launch) launch->requestDatabases();
    // With no launch object the window still opens, just without a request for databases. The
    // constant is defined further down; the header's extern declaration makes it usable here.
    windows.openWindow(severalServersWindow);
}

void runOnSeveralDatabases(const ToolsCommandHooks& hooks) {
    requestDatabasesAndOpen(hooks.launch, hooks.windows);
}

// Same road as the Tools menu's item, but these hooks hold the windows as a pointer, which must be
// checked before it is dereferenced.
void runOnSeveralDatabasesFromMenu(const MenuToolHooks& hooks) {
    if (hooks.windows) requestDatabasesAndOpen(hooks.launch, *hooks.windows);
}

void chooseMonitorFromMenu(const MenuToolHooks& hooks) {
    if (hooks.actions) hooks.actions->chooseActivityMonitor(hooks.window);
}

void pickSchemaCompare(const ToolsCommandHooks& hooks) {
    if (hooks.tools) hooks.tools->comparePicker(std::nullopt);
}

void diagramOfCurrentTab(const ToolsCommandHooks& hooks) {
    // The editor and explorer are passed by reference, so both must be present as well as the
    // tools.
    if (hooks.tools && hooks.editor && hooks.explorer)
        hooks.tools->openDiagramForCurrentTab(*hooks.editor, *hooks.explorer, toolPromptWindow(hooks));
}

void analyzeTabScript(const ToolsCommandHooks& hooks) {
    hooks.analysis.analyzeScript();
}

void analyzeOpenFolder(const ToolsCommandHooks& hooks) {
    // Both a missing editor and an editor with no folder open end up as nullopt, so one check
    // below answers both with a beep.
    const auto folder = hooks.editor ? hooks.editor->folderRoot() : std::nullopt;
    if (!folder) {
        Modal::beep();
        return;
    }
    hooks.analysis.analyzeFolder(*folder);
}

void openToolOptions(const ToolsCommandHooks& hooks) {
    hooks.windows.openSettings(std::nullopt);
}

} // namespace

// A constexpr variable would have internal linkage by itself; the extern declarations in the
// header, seen first, are what let other sources link to these three. Being compile-time
// constants, they are also ready before any dynamic initialisation uses them.
constexpr SingleWindow sqlSearchWindow{u"sql-search", &makeSearchWindow};
constexpr SingleWindow severalServersWindow{u"multi-server", &makeSeveralServersWindow};
constexpr SingleWindow serverFileWindow{u"server-file", &makeServerFileWindow};

std::span<const Tool> tools() {
    // Built on the first call and kept until the program ends, so spans, Tool pointers and
    // references taken from it stay valid; find, toolsIn and makeElsewhereItem rely on that. The
    // fields are positional: an entry with a place in another menu but no server item must fill
    // the two server fields with {} and nullptr to reach the last one. Moving an entry moves its
    // item in the menus.
    static const Tool entries[]{
        {u"profiler", u"SQL Server Profiler\u2026", Place::servers, KeyCommand::profiler,
         &chooseProfilerServer, u"Start XEvent Profiler", &startProfilerOn},
        {u"trace-tab", u"Trace This Tab", Place::servers, std::nullopt, &traceSelectedTab},
        {u"activity-monitor",
         u"Activity Monitor\u2026",
         Place::servers,
         std::nullopt,
         &chooseMonitorServer,
         u"Activity Monitor",
         &monitorChosenServer,
         {Menu::window, u"Activity Monitor", Qt::CTRL | Qt::ALT | Qt::Key_A, &chooseMonitorFromMenu}},
        {u"server-report", u"Analyze Server\u2026", Place::servers, std::nullopt, &chooseServerToAnalyze,
         u"Analyze Server\u2026", &reportOnServer},
        {u"server-trace-file",
         u"Open Server Trace File\u2026",
         Place::servers,
         std::nullopt,
         serverFileWindow,
         {},
         nullptr,
         {Menu::file, {}, Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_O}},
        {u"several-servers",
         u"Run on Several Servers\u2026",
         Place::scripts,
         std::nullopt,
         severalServersWindow,
         {},
         nullptr,
         {Menu::query}},
        {u"several-databases",
         u"Run on Several Databases\u2026",
         Place::scripts,
         std::nullopt,
         &runOnSeveralDatabases,
         {},
         nullptr,
         {Menu::query, {}, std::nullopt, &runOnSeveralDatabasesFromMenu}},
        {u"sql-search", u"SQL Search\u2026", Place::scripts, KeyCommand::sqlSearch, sqlSearchWindow},
        {u"schema-compare", u"Schema Compare\u2026", Place::scripts, KeyCommand::schemaCompare,
         &pickSchemaCompare},
        {u"er-diagram", u"ER Diagram", Place::scripts, std::nullopt, &diagramOfCurrentTab},
        {u"analyze-script", u"Analyze Script", Place::analysis, std::nullopt, &analyzeTabScript},
        {u"analyze-folder", u"Analyze Folder", Place::analysis, std::nullopt, &analyzeOpenFolder},
        {u"options", u"Options\u2026", Place::settings, std::nullopt, &openToolOptions},
    };
    return entries;
}

// Compares ids exactly, case included, and returns a pointer into the table that the caller must
// not delete.
const Tool* find(QStringView id) {
    for (const Tool& tool : tools())
        if (tool.id == id) return &tool;
    return nullptr;
}

std::vector<const Tool*> toolsIn(Menu menu) {
    std::vector<const Tool*> out;
    // Menu::none is the default for entries without such an item, so without this check they would
    // all match. Menu::query, by contrast, gives "several-servers" and then "several-databases".
    if (menu == Menu::none) return out;
    for (const Tool& tool : tools())
        if (tool.elsewhere.menu == menu) out.push_back(&tool);
    return out;
}

// "activity-monitor" has a title of its own here, without the ellipsis; "server-trace-file" has
// none and falls back to its Tools menu title.
QString elsewhereTitle(const Tool& tool) {
    return (tool.elsewhere.title.isEmpty() ? tool.title : tool.elsewhere.title).toString();
}

// Drops each hyphen and raises the letter after it, then adds the suffix: "server-trace-file"
// becomes "serverTraceFileCommand". Changing an id therefore changes the object name by which the
// item can be found.
QString elsewhereName(const Tool& tool) {
    QString name;
    bool upper = false;
    for (const QChar c : tool.id) {
        if (c == u'-') {
            upper = true;
            continue;
        }
        name += upper ? c.toUpper() : c;
        upper = false;
    }
    return name + u"Command"_s;
}

void chooseServerToMonitor(StudioWindows& windows, ObjectExplorerModel* explorer, ToolTabs* editor,
                           const AppEnvironment& env, QWidget* window) {
    // Guards against the window being destroyed while the services are in use: the getter then
    // returns null.
    QPointer<QWidget> over(window);
    const MonitorActions::MonitorServices services{
        .explorer = explorer, .editor = editor, .env = env, .window = [over] { return over.data(); }};
    // The monitor opens only if a server was chosen; an empty answer leaves everything as it was.
    if (const auto chosen =
            MonitorActions::chooseServer(services, QObject::tr("Activity Monitor"),
                                         QObject::tr("Monitor which server?"), QObject::tr("Open")))
        windows.openActivityMonitor(chosen->id);
}

void chooseServerToTrace(StudioWindows& windows, ConnectionsViewModel* connections, QWidget* window) {
    // The windows come in by reference, so the opener's own null check always passes on this road.
    if (connections) ProfilerLauncher::chooseAndStart(*connections, toolTraceOpener(&windows), window);
}

void openElsewhere(const Tool& tool, const MenuToolHooks& hooks) {
    // The entry's own function takes precedence over its window. "several-databases" needs one,
    // because what it `opens` is a function over the Tools menu's hooks, which cannot be called
    // with these.
    if (tool.elsewhere.run) {
        tool.elsewhere.run(hooks);
        return;
    }
    // get_if gives null when `opens` holds a function, so a tool with neither a window nor a
    // function of its own for this menu does nothing.
    if (const auto* window = std::get_if<SingleWindow>(&tool.opens); window && hooks.windows)
        hooks.windows->openWindow(*window);
}

QAction* makeElsewhereItem(const Tool& tool, const MenuToolHooks& hooks, KeymapStore* keys, QWidget* window,
                           QObject* parent) {
    auto* item = new QAction(elsewhereTitle(tool), parent);
    item->setObjectName(elsewhereName(tool));
    // Every window's bar holds its own copy: each acts in its own window.
    item->setShortcutContext(Qt::WindowShortcut);
    // Its prompts open over the window whose menu holds it.
    MenuToolHooks acting = hooks;
    // A window already named in the hooks wins; the parameter only fills the gap. The change is
    // made on a copy, leaving the caller's hooks alone.
    if (!acting.window) acting.window = window;
    // The tool is captured by reference, so it must outlive the item, as the table's entries do.
    // The hooks are captured by value, though the objects they point to must still exist when the
    // item is chosen. With the item as context, the connection ends when it is deleted.
    QObject::connect(item, &QAction::triggered, item, [&tool, acting] { openElsewhere(tool, acting); });
    // A fixed chord of the item's own is considered first, and the tool's keymap command only if
    // there is none. "server-trace-file" takes this branch with Ctrl+Alt+Shift+O.
    if (tool.elsewhere.keys) {
        // Through the window's one home of menu shortcuts, so a keymap command bound to the same
        // chord takes it.
        const QKeySequence chord(*tool.elsewhere.keys);
        if (keys && window)
            MenuShortcuts::of(window, *keys).bindFixed(item, chord);
        else
            item->setShortcut(chord);
    } else if (tool.chord && keys && window) {
        // A keymap command's chord can be found only through the keymap, so without one, or
        // without a window, the item gets no shortcut, whereas a fixed chord is still set directly
        // above.
        MenuShortcuts::of(window, *keys).bind(item, *tool.chord);
    }
    return item;
}

} // namespace orvek::ToolRegistry
