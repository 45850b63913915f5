/*
 * Builds the Tools menu and places it in the menu bar, with each item's work passed on through a
 * set of hooks. Every handler keeps its own copy of the hooks and tests the ones it needs when the
 * item is chosen, so a missing hook leads to a notice, a beep or no action. Items that need a
 * server first go through a shared chooser, which returns a connection id or nothing. Three items
 * also get a keymap chord, which needs both a keymap and a window.
 */
#include "StudioUI/Tools/ToolsCommands.h"

#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "StudioUI/Maintenance/DatabaseToolsCommands.h"
#include "StudioUI/Shell/Modal.h"
#include "StudioUI/Tools/ActionMenuItem.h"
#include "StudioUI/Tools/MultiQueryLaunch.h"
#include "StudioUI/Tools/StudioTools.h"
#include "StudioUI/Trace/ProfilerLauncher.h"
#include "StudioUI/Trace/WindowOpener.h"
#include "StudioUI/Window/MenuShortcuts.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek::ToolsCommands {

namespace {

// Gives null when no window hook is set; the alerts and the chooser dialog then have no parent
// window.
QWidget* toolsWindowOf(const ToolsCommandHooks& hooks) {
    return hooks.window ? hooks.window() : nullptr;
}

// Wraps the trace window hook in a callable that owns a copy of the hooks, since the launcher may
// call it after the menu handler's arguments are gone. Without the hook, the request ends in an
// alert.
ProfilerLauncher::Open traceOpener(const ToolsCommandHooks& hooks) {
    return [hooks](const TraceWindowRequest& request) {
        if (hooks.openTraceWindow)
            hooks.openTraceWindow(request);
        else
            WindowOpener::alert(u"Live Trace"_s, u"The trace window isn't available in this version yet."_s,
                                toolsWindowOf(hooks));
    };
}

// A keymap command's chord on an item, through the window's one home of menu shortcuts, so a chord
// shared with another menu still reaches exactly one item.
void bindChord(QAction* action, QWidget* window, KeymapStore* keys, KeyCommand command) {
    // With no keymap or no window the item still works from the menu, just without a chord.
    if (!keys || !window) return;
    MenuShortcuts::of(window, *keys).bind(action, command);
}

} // namespace

// Returns the id of the server to work on, or nothing when there is no candidate or the user
// cancels. A single candidate is returned without asking. Callers must therefore treat an empty
// result as a quiet stop: the only case that needs a message has already shown its alert here.
std::optional<QUuid> chooseServer(const ToolsCommandHooks& hooks, const QString& title, const QString& prompt,
                                  const QString& button) {
    std::vector<SavedConnection> candidates;
    if (hooks.explorer)
        for (const ExplorerServerNode& node : hooks.explorer->connectedServers())
            candidates.push_back(node.connection);
    // Saved connections are offered only when no server is connected in the explorer. With one
    // connected and five saved, the list holds one entry and the question is skipped.
    if (candidates.empty() && hooks.connections) candidates = hooks.connections->connections();
    QWidget* window = toolsWindowOf(hooks);
    if (candidates.empty()) {
        WindowOpener::alert(
            u"No saved connections"_s,
            u"Add a connection in Object Explorer (Connect \u25B8 New Connection\u2026) first."_s, window);
        return std::nullopt;
    }
    if (candidates.size() == 1) return candidates.front().id;
    QStringList titles;
    for (const SavedConnection& c : candidates)
        titles << c.name + u" \u2014 "_s + c.subtitle();
    // The choice starts at the server of the selected tab when that is among the candidates,
    // otherwise at the first. This index and the titles follow the order of the candidates, so the
    // three must stay aligned.
    int chosen = 0;
    if (hooks.editor)
        if (const EditorTabModel* tab = hooks.editor->selectedTab(); tab && tab->connectionID())
            for (std::size_t i = 0; i < candidates.size(); ++i)
                if (candidates[i].id == *tab->connectionID()) chosen = int(i);
    ModalAlert alert;
    alert.text = title;
    alert.informativeText = prompt;
    alert.buttons = {button, u"Cancel"_s};
    alert.style = ModalAlert::Style::informational;
    // The choice travels in the answer's text: a test host answers with the chosen title.
    if (const auto answer = Modal::respond(alert)) {
        if (!answer->isButton(0)) return std::nullopt;
        // An empty text keeps the preselected server. A title that isn't in the list gives -1,
        // which the range check at the end turns into no choice.
        if (!answer->text.isEmpty()) chosen = int(titles.indexOf(answer->text));
    } else {
        QDialog dialog(window);
        dialog.setWindowTitle(title);
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new QLabel(prompt));
        auto* list = new QComboBox;
        list->addItems(titles);
        list->setCurrentIndex(chosen);
        list->setMinimumWidth(280);
        layout->addWidget(list);
        auto* buttons = new QDialogButtonBox;
        buttons->addButton(button, QDialogButtonBox::AcceptRole)->setDefault(true);
        buttons->addButton(QDialogButtonBox::Cancel);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        layout->addWidget(buttons);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        chosen = list->currentIndex();
    }
    // Covers both ways of answering: an index outside the candidates, such as -1, counts as no
    // choice and never reaches the lookup.
    if (chosen < 0 || chosen >= int(candidates.size())) return std::nullopt;
    return candidates[std::size_t(chosen)].id;
}

// Builds the menu top to bottom in the order shown to the user. The menu belongs to the given
// parent, and the items belong to the menu. The parent's window is looked up while building, for
// the chords, whereas the hooks' window is asked for each time a handler runs.
QMenu* makeMenu(const ToolsCommandHooks& hooks, QWidget* parent) {
    auto* menu = new QMenu(QObject::tr("&Tools"), parent);
    // Returns the item so that the caller can bind a chord or set a role; most callers ignore it.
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
        // The hook is tested before the server is asked for, so the user isn't made to choose a
        // server for a tool that can't open.
        if (!hooks.openActivityMonitor) {
            WindowOpener::alert(u"Activity Monitor"_s, u"This tool isn't available in this version yet."_s,
                                toolsWindowOf(hooks));
            return;
        }
        if (const auto id = chooseServer(hooks, u"Activity Monitor"_s, u"Monitor which server?"_s, u"Open"_s))
            hooks.openActivityMonitor(*id);
    });
    add(u"Analyze Server\u2026"_s, [hooks] {
        if (!hooks.analyzeServer) return;
        if (const auto id =
                chooseServer(hooks, u"Analyze Server"_s, u"Analyze which server?"_s, u"Analyze"_s))
            hooks.analyzeServer(*id);
    });
    add(u"Open Server Trace File\u2026"_s, [hooks] {
        if (hooks.openWindow) hooks.openWindow(u"server-file"_s);
    });
    menu->addSeparator();
    add(u"Run on Several Servers\u2026"_s, [hooks] {
        if (hooks.openWindow) hooks.openWindow(u"multi-server"_s);
    });
    add(u"Run on Several Databases\u2026"_s, [hooks] {
        // The request first: the window, when it comes, switches to the databases the user ticks.
        if (hooks.launch) hooks.launch->requestDatabases();
        if (hooks.openWindow) hooks.openWindow(u"multi-server"_s);
    });
    QAction* search = add(u"SQL Search\u2026"_s, [hooks] {
        if (hooks.openWindow) hooks.openWindow(u"sql-search"_s);
    });
    bindChord(search, parent ? parent->window() : nullptr, hooks.keys, KeyCommand::sqlSearch);
    QAction* compare = add(u"Schema Compare\u2026"_s, [hooks] {
        // No source is given, so the picker starts without a preselected side.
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
    add(u"Analyze Script"_s, [hooks] {
        if (hooks.analyzeScript) hooks.analyzeScript();
    });
    add(u"Analyze Folder"_s, [hooks] {
        // Without an editor, or with no folder open in it, the item beeps and stops before the
        // analysis hook is looked at.
        const auto folder = hooks.editor ? hooks.editor->folderRoot() : std::nullopt;
        if (!folder) {
            Modal::beep();
            return;
        }
        if (hooks.analyzeFolder) hooks.analyzeFolder(*folder);
    });
    menu->addSeparator();
    QAction* options = add(u"Options\u2026"_s, [hooks] {
        if (hooks.openSettings) hooks.openSettings();
    });
    // On macOS, Qt moves items whose text looks like options or settings into the application
    // menu; having no role keeps this one in Tools.
    options->setMenuRole(QAction::NoRole);
    return menu;
}

// Puts the menu right after Plan, or before Help when Plan is absent or last, or at the end when
// neither gives a place. With File, Plan, Window and Help, Plan at index 1 picks Window, and Help
// then leaves that choice alone.
QMenu* addToMenus(QMenuBar* bar, const ToolsCommandHooks& hooks) {
    QMenu* menu = makeMenu(hooks, bar);
    QAction* before = nullptr;
    const QList<QAction*> menus = bar->actions();
    for (qsizetype i = 0; i < menus.size(); ++i) {
        // The mnemonic mark is removed from a copy of the text, so "&Help" compares as "Help"
        // while the menu keeps its mnemonic.
        const QString title = menus[i]->text().remove(u'&');
        // This has no test for an earlier choice, so Plan overrides a Help that stands before it
        // in the bar.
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
