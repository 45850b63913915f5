#pragma once
// What the window does to a tab inside one editor group: close it, or the others, or those to its
// left or right, in that group, and move it between groups by drag and drop. A tab the other group
// also shows only leaves this group, without a question; any other is closed through the window
// model after its transaction, pending grid edits and unsaved text are settled with the user.
// Main thread only.

#include "AppLogic/Workspace/TabClosePrompts.h"

#include <QByteArray>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace orvek {

class EditorHub;

namespace EditorGroupActions {

// The type of a dragged tab's data, offered only to drops within this process.
inline constexpr auto tabMimeType = "application/x-org.orvek.rivadovero.editor-tab";

// The window's prompts for closing tabs.
TabClosePrompts prompts(EditorHub& hub);
// Takes the tab out of the group when the other group shows it too, else closes it for good.
QCoro::Task<bool> close(EditorHub& hub, EditorTabModel& tab, int group);

// The tabs a bulk close of the scope takes around the tab, limited to the group, in strip order;
// never pinned ones.
std::vector<EditorTabModel*> tabsToClose(EditorHub& hub, TabCloseScope scope, const EditorTabModel& tab,
                                         int group);
// Those of them the other group also shows leave this group at once; the rest close one after
// another in a task, stopping at the first cancel.
void close(EditorHub& hub, TabCloseScope scope, const EditorTabModel& tab, int group);

// "<group>|<tab UUID upper-case>", UTF-8: 38 bytes.
QByteArray dragPayload(const EditorTabModel& tab, int group);
struct DraggedTab {
    int group = 0;
    QUuid id;
    bool operator==(const DraggedTab&) const = default;
};
// None for data that is not valid UTF-8 or not exactly two non-empty fields around "|" (a
// decimal group and a UUID in either letter case).
std::optional<DraggedTab> decodePayload(const QByteArray& data);
// A tab dropped on a group's strip moves there from its source group; malformed data is ignored.
// The drop is taken whenever it carried the tab type, even when its data changes nothing.
void drop(EditorHub& hub, const QByteArray& data, int group);

} // namespace EditorGroupActions
} // namespace orvek
