#pragma once
// The context menu of one catalog object: query it, open its data, script it, hand it to the
// database tools, follow its dependencies, copy its names, see its properties. No script produced
// here runs by itself, except "Select Top 1000 Rows" and a profiler template's session entry.

#include "AppLogic/Explorer/ExplorerNode.h"

class QMenu;

namespace orvek {
class ObjectExplorerView;
}

namespace orvek::ObjectMenu {
void fill(QMenu* menu, ObjectExplorerView& view, const ExplorerItem& item, const ExplorerNode& node);
}
