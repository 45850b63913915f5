#pragma once
// The right-click menu of one tab chip, built afresh each time from the window model, the tab and
// the group whose strip shows it: closing (this tab, others, all, left, right, in this group),
// splitting and moving, local history, pinning, reopening, duplicating, the tab tools, the file's
// path, title and folder, and the language. Keeps no state. Main thread only.

class QMenu;
class QWidget;

namespace orvek {

class EditorHub;
class EditorTabModel;

namespace TabContextMenu {

QMenu* make(EditorHub& hub, EditorTabModel& tab, int group, QWidget* parent);

} // namespace TabContextMenu
} // namespace orvek
