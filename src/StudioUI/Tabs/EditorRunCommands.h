#pragma once
// The editor window's run commands as actions on its window, their shortcuts the active keymap's
// chords (rebound at once when the keymap changes): run statement, run script, run selection or
// script, cancel, parse, estimated plan and format, each on the selected tab and the editor that
// edits it now. Main thread only.

#include "Keymaps/KeyCommand.h"

#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace orvek {

class EditorHub;

namespace EditorRunCommands {

// Adds the actions to the window's menu (the window's "Query" menu in its menu bar), so that the
// editor leaves their chords to them; without a menu, to the window itself. They live as long as
// the window does.
std::vector<QAction*> install(EditorHub& hub, QWidget* window, QMenu* menu = nullptr);
// The action of a command among those installed, none when it isn't one of them.
QAction* action(const std::vector<QAction*>& actions, KeyCommand command);

} // namespace EditorRunCommands
} // namespace orvek
