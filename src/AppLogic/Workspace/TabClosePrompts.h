#pragma once
// What closing tabs asks the window for, apart from the window model: the views that close tabs
// build these without taking the whole window.

#include "AppLogic/Workspace/PendingEditsGuard.h"
#include "AppLogic/Workspace/TransactionGuard.h"

#include <functional>

namespace orvek {

class EditorTabModel;

// The window's prompts for closing tabs.
struct TabClosePrompts {
    TabClosing::TabStep settle; // the tab's open transaction; true lets it go
    TabClosing::AskClose ask;   // the unsaved-text question
    TabClosing::TabStep save;   // saves the text; true when saved
    std::function<void(EditorTabModel&)> didClose;
    PendingEditsGuard::Ask settleEdits; // apply, discard or cancel pending grid edits
};

// Which tabs a bulk close takes, relative to one tab.
enum class TabCloseScope { others, all, left, right };

} // namespace orvek
