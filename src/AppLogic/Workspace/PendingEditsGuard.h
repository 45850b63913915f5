#pragma once
// Settles pending grid edits before they could be lost (closing or re-running a tab, quitting,
// loading other rows into a browser): asks once, then applies or drops them. Main thread only.

#include "AppLogic/Query/ResultEditorState.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvek {

class EditorTabModel;
class GridEditModel;

namespace PendingEditsGuard {

using Ask = std::function<QCoro::Task<PendingEditsChoice>(EditorTabModel&)>;
using AskOne = std::function<QCoro::Task<PendingEditsChoice>()>;

// True at once when none of the tab's grid editors has pending edits. Otherwise the answer of `ask`:
// apply applies the dirty editors one after another and gives false at the first that fails (the
// later ones stay untouched), discard drops them all and gives true, cancel gives false.
QCoro::Task<bool> settle(EditorTabModel& tab, Ask ask);
// The same for one editor; true at once without one or without pending edits.
QCoro::Task<bool> settle(GridEditModel* editor, AskOne ask);

} // namespace PendingEditsGuard
} // namespace orvek
