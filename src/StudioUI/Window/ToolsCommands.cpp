#include "StudioUI/Window/ToolsCommands.h"

#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Modal/Modal.h"
#include "StudioUI/DatabaseMaintenance/DatabaseToolsCommands.h"
#include "StudioUI/Hubs/CodeAnalysisService.h"
#include "StudioUI/Hubs/MenuShortcuts.h"
#include "StudioUI/Panes/ActionMenuItem.h"
#include "StudioUI/Shell/StudioWindows.h"
#include "StudioUI/Tools/MultiQueryLaunch.h"
#include "StudioUI/Tools/StudioTools.h"
#include "StudioUI/Trace/ProfilerLauncher.h"

#include <QMenu>
#include <QMenuBar>

using namespace Qt::Literals::StringLiterals;

namespace orvek::ToolsCommands {

namespace {

QWidget* toolsWindowOf(const ToolsCommandHooks& hooks) {
    return hooks.windows.promptWindow();
}

ProfilerLauncher::Open traceOpener(const ToolsCommandHooks& hooks) {
    StudioWindows* windows = &hooks.windows;
    return [windows](const TraceWindowRequest& request) { windows->openTraceWindow(request); };
}

// A keymap command's chord on an item, through the window's one home of menu shortcuts, so a chord
// shared with another menu still reaches exactly one item.
void bindChord(QAction* action, QWidget* window, KeymapStore* keys, KeyCommand command) {
    if (!keys || !window) return;
    MenuShortcuts::of(window, *keys).bind(action, command);
}

} // namespace

MonitorActions::MonitorServices monitorServices(const ToolsCommandHooks& hooks) {
    MonitorActions::MonitorServices services;
    services.explorer = hooks.explorer;
    services.editor = hooks.editor;
    StudioWindows* windows = &hooks.windows;
    services.window = [windows] { return windows->promptWindow(); };
    return services;
}

QMenu* makeMenu(const ToolsCommandHooks& hooks, QWidget* parent) {
    auto* menu = new QMenu(QObject::tr("&Tools"), parent);
    auto add = [menu](const QString& title, std::function<void()> handler) {
        auto* item = new ActionMenuItem(title, std::move(handler), menu);
        menu->addAction(item);
        return item;
    };
    QAction* profiler = add(u"SQL Server Profiler\u2026"_s, [hooks] {
        if (hooks.connections)
            ProfilerLauncher::chooseAndStart(*hooks.connections, traceOpener(hooks), toolsWindowOf(hooks));
    });
    bindChord(profiler, parent ? parent->window() : nullptr, hooks.keys, KeyCommand::profiler);
    add(u"Trace This Tab"_s, [hooks] {
        if (hooks.editor)
            ProfilerLauncher::traceThisTab(*hooks.editor, traceOpener(hooks), toolsWindowOf(hooks));
    });
    add(u"Activity Monitor\u2026"_s, [hooks] {
        if (const auto chosen = MonitorActions::chooseServer(monitorServices(hooks), u"Activity Monitor"_s,
                                                             u"Monitor which server?"_s, u"Open"_s))
            hooks.windows.openActivityMonitor(chosen->id);
    });
    add(u"Analyze Server\u2026"_s, [hooks] {
        if (const auto chosen = MonitorActions::chooseServer(monitorServices(hooks), u"Analyze Server"_s,
                                                             u"Analyze which server?"_s, u"Analyze"_s))
            hooks.analysis.analyzeServer(chosen->id);
    });
    add(u"Open Server Trace File\u2026"_s, [hooks] { hooks.windows.openWindow(SingleWindow::serverFile); });
    menu->addSeparator();
    add(u"Run on Several Servers\u2026"_s, [hooks] { hooks.windows.openWindow(SingleWindow::multiServer); });
    add(u"Run on Several Databases\u2026"_s, [hooks] {
        // The request first: the window, when it comes, switches to the databases the user ticks.
        if (hooks.launch) hooks.launch->requestDatabases();
        hooks.windows.openWindow(SingleWindow::multiServer);
    });
    QAction* search =
        add(u"SQL Search\u2026"_s, [hooks] { hooks.windows.openWindow(SingleWindow::sqlSearch); });
    bindChord(search, parent ? parent->window() : nullptr, hooks.keys, KeyCommand::sqlSearch);
    QAction* compare = add(u"Schema Compare\u2026"_s, [hooks] {
        if (hooks.tools) hooks.tools->comparePicker(std::nullopt);
    });
    bindChord(compare, parent ? parent->window() : nullptr, hooks.keys, KeyCommand::schemaCompare);
    add(u"ER Diagram"_s, [hooks] {
        if (hooks.tools && hooks.editor && hooks.explorer)
            hooks.tools->openDiagramForCurrentTab(*hooks.editor, *hooks.explorer, toolsWindowOf(hooks));
    });
    // The database tools of the selected tab's database, as their own group.
    menu->addSeparator();
    DatabaseToolsCommands({hooks.editor, hooks.explorer}, parent ? parent->window() : nullptr).addTo(*menu);
    menu->addSeparator();
    add(u"Analyze Script"_s, [hooks] { hooks.analysis.analyzeScript(); });
    add(u"Analyze Folder"_s, [hooks] {
        const auto folder = hooks.editor ? hooks.editor->folderRoot() : std::nullopt;
        if (!folder) {
            Modal::beep();
            return;
        }
        hooks.analysis.analyzeFolder(*folder);
    });
    menu->addSeparator();
    QAction* options = add(u"Options\u2026"_s, [hooks] { hooks.windows.openSettings(std::nullopt); });
    options->setMenuRole(QAction::NoRole);
    return menu;
}

QMenu* addToMenus(QMenuBar* bar, const ToolsCommandHooks& hooks) {
    QMenu* menu = makeMenu(hooks, bar);
    QAction* before = nullptr;
    const QList<QAction*> menus = bar->actions();
    for (qsizetype i = 0; i < menus.size(); ++i) {
        const QString title = menus[i]->text().remove(u'&');
        if (title == u"Plan" && i + 1 < menus.size()) before = menus[i + 1];
        if (title == u"Help" && !before) before = menus[i];
    }
    if (before)
        bar->insertMenu(before, menu);
    else
        bar->addMenu(menu);
    return menu;
}

} // namespace orvek::ToolsCommands
