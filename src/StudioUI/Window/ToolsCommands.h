#pragma once
// The Tools menu, built from the tool registry in its order: the profiler, tracing a tab, the
// activity monitor, server analysis, server trace files, running a script on several servers or
// databases, SQL search, schema compare, the ER diagram of the current tab, the tool catalog's
// database tools, code analysis and the settings. It holds no state: each item does what its tool's
// entry says over the hooks, and none is ever disabled. An item whose tool names a keymap command
// takes its chord from the keymap, through the window's menu shortcuts, and follows its changes.
// Main thread only.

#include "StudioUI/Registry/ToolRegistry.h"

class QMenu;
class QMenuBar;
class QWidget;

namespace orvek::ToolsCommands {

// The menu, titled "Tools", owned by `parent`.
QMenu* makeMenu(const ToolsCommandHooks& hooks, QWidget* parent);
// Puts the menu into a window's bar: after "Plan" when the bar has one, else before "Help".
QMenu* addToMenus(QMenuBar* bar, const ToolsCommandHooks& hooks);

} // namespace orvek::ToolsCommands
