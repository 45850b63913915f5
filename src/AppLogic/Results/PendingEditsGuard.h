#pragma once
// Settles a tab's pending grid edits before it goes away: asks once, then applies or drops them.
// Main thread only.

#include "AppLogic/Results/ResultEditorState.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvek {

class EditorTabModel;

namespace PendingEditsGuard {

using Ask = std::function<QCoro::Task<PendingEditsChoice>(EditorTabModel&)>;

// True at once when the tab has no pending edits. Otherwise the answer of `ask`: apply gives false
// when any apply fails, discard drops them and gives true, cancel gives false.
QCoro::Task<bool> settle(EditorTabModel& tab, Ask ask);

} // namespace PendingEditsGuard
} // namespace orvek
