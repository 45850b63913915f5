/*
 * Puts text into query tabs, either over the selection of the selected tab's existing editor or as
 * a tab's whole text that is then run.
 */
#include "StudioUI/Window/EditorTextInput.h"

#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/TabOpener.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "SQLKit/Lexing/EditorText.h"
#include "StudioUI/Hubs/EditorContextMenus.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"

namespace orvek::EditorTextInput {

void insertIntoCurrent(EditorHub& hub, const QString& text) {
    TabOpener& model = hub.tabOpener();
    EditorTabModel* tab = model.selectedTab();
    if (SQLEditorController* editor = tab ? hub.controllers().existing(tab->id()) : nullptr) {
        const TextRange range = editor->selection();
        editor->replace(range, EditorText::blockInsertion(text, editor->text(), range.start, range.length()));
        return;
    }
    // With nothing saved the tab opens on no connection, as front() of an empty list is undefined.
    const auto saved = model.connections();
    model.newTab(saved.empty() ? std::nullopt : std::optional<QUuid>(saved.front().id), std::nullopt, text);
}

void runScript(EditorHub& hub, EditorTabModel& tab, const QString& text) {
    auto controller = hub.controllers().controller(tab);
    controller->setText(text);
    // The old selection belonged to the replaced text, so it is emptied before the run.
    controller->setSelection({0, 0});
    EditorContextMenus::run(hub, tab, *controller, RunMode::script);
}

} // namespace orvek::EditorTextInput
