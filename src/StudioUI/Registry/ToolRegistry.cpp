#include "StudioUI/Registry/ToolRegistry.h"

#include "AppLogic/Environment/TraceWindowRequest.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Modal/Modal.h"
#include "StudioUI/ActivityMonitor/MonitorActions.h"
#include "StudioUI/Hubs/CodeAnalysisService.h"
#include "StudioUI/Hubs/MenuShortcuts.h"
#include "StudioUI/Shell/StudioCommandActions.h"
#include "StudioUI/Shell/StudioWindows.h"
#include "StudioUI/Tools/MultiQueryLaunch.h"
#include "StudioUI/Tools/StudioTools.h"
#include "StudioUI/Trace/ProfilerLauncher.h"

#include <QAction>
#include <QKeySequence>

using namespace Qt::Literals::StringLiterals;

namespace orvek::ToolRegistry {

namespace {

// The menus' prompts and alerts open over the window the studio names for them.
QWidget* toolPromptWindow(const ToolsCommandHooks& hooks) {
    return hooks.windows.promptWindow();
}

ProfilerLauncher::Open toolTraceOpener(StudioWindows* windows) {
    return [windows](const TraceWindowRequest& request) {
        if (windows) windows->openTraceWindow(request);
    };
}

MonitorActions::MonitorServices toolMonitorServices(const ToolsCommandHooks& hooks) {
    MonitorActions::MonitorServices services;
    services.explorer = hooks.explorer;
    services.editor = hooks.editor;
    StudioWindows* windows = &hooks.windows;
    services.window = [windows] { return windows->promptWindow(); };
    return services;
}

void chooseProfilerServer(const ToolsCommandHooks& hooks) {
    if (hooks.connections)
        ProfilerLauncher::chooseAndStart(*hooks.connections, toolTraceOpener(&hooks.windows),
                                         toolPromptWindow(hooks));
}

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
    if (const auto chosen = MonitorActions::chooseServer(toolMonitorServices(hooks), u"Activity Monitor"_s,
                                                         u"Monitor which server?"_s, u"Open"_s))
        hooks.windows.openActivityMonitor(chosen->id);
}

void monitorChosenServer(const ServerToolHooks& hooks, const QUuid& connectionID) {
    if (hooks.windows) hooks.windows->openActivityMonitor(connectionID);
}

void chooseServerToAnalyze(const ToolsCommandHooks& hooks) {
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
    windows.openWindow(SingleWindow::multiServer);
}

void runOnSeveralDatabases(const ToolsCommandHooks& hooks) {
    requestDatabasesAndOpen(hooks.launch, hooks.windows);
}

void runOnSeveralDatabasesFromMenu(const MenuToolHooks& hooks) {
    if (hooks.windows) requestDatabasesAndOpen(hooks.launch, *hooks.windows);
}

void chooseMonitorFromMenu(const MenuToolHooks& hooks) {
    if (hooks.actions) hooks.actions->chooseActivityMonitor();
}

void pickSchemaCompare(const ToolsCommandHooks& hooks) {
    if (hooks.tools) hooks.tools->comparePicker(std::nullopt);
}

void diagramOfCurrentTab(const ToolsCommandHooks& hooks) {
    if (hooks.tools && hooks.editor && hooks.explorer)
        hooks.tools->openDiagramForCurrentTab(*hooks.editor, *hooks.explorer, toolPromptWindow(hooks));
}

void analyzeTabScript(const ToolsCommandHooks& hooks) {
    hooks.analysis.analyzeScript();
}

void analyzeOpenFolder(const ToolsCommandHooks& hooks) {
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

std::span<const Tool> tools() {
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
         SingleWindow::serverFile,
         {},
         nullptr,
         {Menu::file, {}, Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_O}},
        {u"several-servers",
         u"Run on Several Servers\u2026",
         Place::scripts,
         std::nullopt,
         SingleWindow::multiServer,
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
        {u"sql-search", u"SQL Search\u2026", Place::scripts, KeyCommand::sqlSearch, SingleWindow::sqlSearch},
        {u"schema-compare", u"Schema Compare\u2026", Place::scripts, KeyCommand::schemaCompare,
         &pickSchemaCompare},
        {u"er-diagram", u"ER Diagram", Place::scripts, std::nullopt, &diagramOfCurrentTab},
        {u"analyze-script", u"Analyze Script", Place::analysis, std::nullopt, &analyzeTabScript},
        {u"analyze-folder", u"Analyze Folder", Place::analysis, std::nullopt, &analyzeOpenFolder},
        {u"options", u"Options\u2026", Place::settings, std::nullopt, &openToolOptions},
    };
    return entries;
}

const Tool* find(QStringView id) {
    for (const Tool& tool : tools())
        if (tool.id == id) return &tool;
    return nullptr;
}

std::vector<const Tool*> toolsIn(Menu menu) {
    std::vector<const Tool*> out;
    if (menu == Menu::none) return out;
    for (const Tool& tool : tools())
        if (tool.elsewhere.menu == menu) out.push_back(&tool);
    return out;
}

QString elsewhereTitle(const Tool& tool) {
    return (tool.elsewhere.title.isEmpty() ? tool.title : tool.elsewhere.title).toString();
}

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

void openElsewhere(const Tool& tool, const MenuToolHooks& hooks) {
    if (tool.elsewhere.run) {
        tool.elsewhere.run(hooks);
        return;
    }
    if (const auto* window = std::get_if<SingleWindow>(&tool.opens); window && hooks.windows)
        hooks.windows->openWindow(*window);
}

QAction* makeElsewhereItem(const Tool& tool, const MenuToolHooks& hooks, KeymapStore* keys, QWidget* window,
                           QObject* parent) {
    auto* item = new QAction(elsewhereTitle(tool), parent);
    item->setObjectName(elsewhereName(tool));
    // Every window's bar holds its own copy: each acts in its own window.
    item->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(item, &QAction::triggered, item, [&tool, hooks] { openElsewhere(tool, hooks); });
    if (tool.elsewhere.keys) {
        // Through the window's one home of menu shortcuts, so a keymap command bound to the same
        // chord takes it.
        const QKeySequence chord(*tool.elsewhere.keys);
        if (keys && window)
            MenuShortcuts::of(window, *keys).bindFixed(item, chord);
        else
            item->setShortcut(chord);
    } else if (tool.chord && keys && window) {
        MenuShortcuts::of(window, *keys).bind(item, *tool.chord);
    }
    return item;
}

} // namespace orvek::ToolRegistry
