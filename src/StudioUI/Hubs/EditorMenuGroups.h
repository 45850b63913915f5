#pragma once
// What the window adds to the right-click menu of a tab's editor (its own or the split mirror):
// the groups of items, some empty, for that tab and that editor. The hub gives its parts the
// window's groups; tests may give their own. Main thread only.

#include "OrvekUI/Editor/SQLEditorServices.h"

#include <functional>
#include <vector>

namespace orvek {

class EditorTabModel;
class SQLEditorController;

using EditorMenuGroups =
    std::function<std::vector<std::vector<EditorMenuItem>>(EditorTabModel& tab, SQLEditorController& editor)>;

} // namespace orvek
