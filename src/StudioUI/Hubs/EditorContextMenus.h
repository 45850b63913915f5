#pragma once
// The one road from every gesture that runs SQL in a query tab to the tab's run model (run,
// estimated plan, format), and the editor window's items of the editor's right-click menu with
// the small tab operations the tab strip and tab menu share. Main thread only.

#include "AppLogic/Query/RunMessage.h"
#include "OrvekUI/Editor/SQLEditorServices.h"
#include "StudioUI/Hubs/EditorMenuGroups.h"

#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace orvek {

class SQLEditorController;
class EditorHub;
class EditorTabModel;

namespace EditorContextMenus {

// Runs the tab's text in the mode, after asking for undeclared parameters when that is on. Ignores,
// silently, tabs that are not SQL, have no run model or are running.
void run(EditorHub& hub, EditorTabModel& tab, SQLEditorController& controller, RunMode mode);
// The estimated plan of the selection, else of the whole text.
void explain(EditorHub& hub, EditorTabModel& tab, SQLEditorController& controller);
// Formats the text for the tab's language; an alert on failure.
void format(EditorHub& hub, EditorTabModel& tab, SQLEditorController& controller);

// The window's groups of the right-click menu: run, edit, assistant, tools, file (some empty).
std::vector<std::vector<EditorMenuItem>> editorGroups(EditorHub& hub, EditorTabModel& tab,
                                                      SQLEditorController& controller);
// The same groups over the hub, which outlives them: what the composition gives the hub.
EditorMenuGroups windowGroups(EditorHub& hub);
// The web search for the text's first 500 characters; none when no address can be made.
std::optional<QUrl> googleURL(const QString& text);
// Asks for a new file name and renames the tab's file.
void renameFile(EditorHub& hub, EditorTabModel& tab);
// Opens the file's folder in the desktop's terminal.
void openInTerminal(EditorHub& hub, const QString& filePath);
// The icon name of the tab's kind.
QString icon(const EditorTabModel& tab);

} // namespace EditorContextMenus
} // namespace orvek
