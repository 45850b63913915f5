#pragma once
// The tab tools: commands on editor tabs as wholes: rename in place, compare a query tab with
// another tab, the clipboard or a side picked earlier, and new snippets. Offered at the end of the
// "Query" menu (on the window's selected tab) and in a tab's context menu (on the clicked tab).
// Main thread only.

#include "AppLogic/Workspace/CompareSource.h"

#include <QString>

#include <functional>

class QMenu;
class QObject;

namespace orvek {

class EditorHub;
class EditorTabModel;

namespace TabTools {

// Starts the rename task; a failure says "Couldn't rename “<old title>”". A blank name changes
// nothing.
void commitRename(EditorHub& hub, EditorTabModel& tab, const QString& name);
// Selects the tab and turns its title into the rename field.
void startRename(EditorHub& hub, EditorTabModel& tab);
// The tab (left) against the clipboard's text (right, "Clipboard"); "Nothing to compare" without
// text. Blanks count as text.
void compareWithClipboard(EditorHub& hub, EditorTabModel& tab);
// The picked side (left) against the source (right), in a task; "Couldn't compare" on a failure.
void compareWithSelected(EditorHub& hub, const CompareSource& source);
// The New Snippet sheet over the hub's window with the body; every call a fresh sheet.
// Nothing without a window.
void newSnippet(EditorHub& hub, const QString& body);

// The context items for the clicked tab: "Rename Tab…", and for query tabs "Compare with Current
// Tab", "Select for Compare" and "Compare with Selected (“…”)" where they apply.
void addContextItems(QMenu* menu, EditorHub& hub, EditorTabModel& tab);
// The menu-bar items, appended to `menu` and refreshed each time it opens. `focused` tells
// whether an editor window is the one the commands act on.
void addMenuItems(QMenu* menu, EditorHub& hub, std::function<bool()> focused);

} // namespace TabTools
} // namespace orvek
