/*
 * Makes the actions for running, cancelling, parsing, explaining and formatting a query, and
 * carries them out. install makes one action for each command in the table and stores the
 * command's number as its data, which both the shortcut binding and the later lookup read. A
 * triggered action goes to perform, which finds the selected tab and its editor afresh, so no
 * action holds on to a tab.
 */
#include "StudioUI/Tabs/EditorRunCommands.h"

#include "AppLogic/Workspace/EditorWindowModel.h"
#include "StudioUI/Hubs/EditorContextMenus.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/EditorValidation.h"
#include "StudioUI/Hubs/MenuShortcuts.h"
#include "StudioUI/Results/PlanTxActions.h"

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace orvek::EditorRunCommands {

namespace {

// The order here is the order of the actions in the menu.
constexpr KeyCommand commands[] = {
    KeyCommand::runStatement, KeyCommand::runScript, KeyCommand::runSelectionOrScript,
    KeyCommand::cancelQuery,  KeyCommand::parse,     KeyCommand::estimatedPlan,
    KeyCommand::format};

// The selected query tab and the editor that edits it now.
struct Target {
    EditorTabModel* tab = nullptr;
    SQLEditorController* editor = nullptr;
};

Target target(EditorHub& hub) {
    EditorTabModel* tab = hub.model().selectedTab();
    if (!tab || !tab->kind().isQuery()) return {};
    // The editor may be null while the tab is set; perform allows for that.
    return {tab, hub.controllers().existing(tab->id())};
}

void perform(EditorHub& hub, KeyCommand command) {
    if (command == KeyCommand::estimatedPlan) {
        PlanTxActions::explain(hub);
        return;
    }
    const Target t = target(hub);
    if (!t.tab) return;
    // Handled before the editor check, because cancelling needs only the tab's run model.
    if (command == KeyCommand::cancelQuery) {
        if (t.tab->runModel()) t.tab->runModel()->cancel();
        return;
    }
    if (!t.editor) return;
    switch (command) {
    case KeyCommand::runStatement:
        EditorContextMenus::run(hub, *t.tab, *t.editor, RunMode::statement);
        break;
    case KeyCommand::runScript:
        EditorContextMenus::run(hub, *t.tab, *t.editor, RunMode::script);
        break;
    case KeyCommand::runSelectionOrScript:
        // Any selection, even one character, runs as a statement; with a length of 0 the whole
        // script runs.
        EditorContextMenus::run(hub, *t.tab, *t.editor,
                                t.editor->selection().length() > 0 ? RunMode::statement : RunMode::script);
        break;
    case KeyCommand::parse:
        // For a tab in another language the command does nothing.
        if (t.tab->language() == EditorLanguage::sql) hub.validation().parseNow(*t.tab, *t.editor);
        break;
    case KeyCommand::format:
        EditorContextMenus::format(hub, *t.tab, *t.editor);
        break;
    default:
        break;
    }
}

} // namespace

std::vector<QAction*> install(EditorHub& hub, QWidget* window, QMenu* menu) {
    std::vector<QAction*> actions;
    QPointer<EditorHub> weakHub(&hub);
    for (KeyCommand command : commands) {
        auto* action = new QAction(title(command), window);
        action->setData(int(command));
        action->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(action, &QAction::triggered, action, [weakHub, command] {
            if (weakHub) perform(*weakHub, command);
        });
        // A QAction's shortcut works only once the action is on a widget, so without a menu the
        // window itself takes it.
        if (menu)
            menu->addAction(action);
        else
            window->addAction(action);
        actions.push_back(action);
    }
    MenuShortcuts& shortcuts = MenuShortcuts::of(window, hub.keys());
    for (QAction* action : actions)
        shortcuts.bind(action, KeyCommand(action->data().toInt()));
    return actions;
}

// Null when the command isn't among the actions given.
QAction* action(const std::vector<QAction*>& actions, KeyCommand command) {
    for (QAction* a : actions)
        if (a->data().toInt() == int(command)) return a;
    return nullptr;
}

} // namespace orvek::EditorRunCommands
