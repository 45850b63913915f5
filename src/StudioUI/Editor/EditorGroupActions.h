#pragma once
// Closing a tab in one editor group: a tab the other group also shows only leaves this group;
// any other is closed through the window model after its transaction, pending grid edits and
// unsaved text are settled with the user. Main thread only.

#include "AppLogic/Workspace/EditorWindowModel.h"

#include <qcoro/qcorotask.h>

namespace orvek {

class EditorHub;

namespace EditorGroupActions {

// The window's prompts for closing tabs.
TabClosePrompts prompts(EditorHub& hub);
QCoro::Task<bool> close(EditorHub& hub, EditorTabModel& tab, int group);

} // namespace EditorGroupActions
} // namespace orvek
