/*
 * Hands the tab the editor's text reader, change trail and save point on the first call; later
 * calls only report a change.
 */
#include "StudioUI/Hubs/EditorTextFollowing.h"

#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"

namespace orvek::EditorTextFollowing {

void follow(EditorTabModel& tab, const SQLEditorController& editor) {
    if (tab.followsEditorText()) {
        tab.editorTextChanged();
        return;
    }
    tab.followEditorText(editor.wholeTextReader(), editor.changeTrail(), editor.savePoint());
}

} // namespace orvek::EditorTextFollowing
