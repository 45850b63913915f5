#pragma once
// The menus of a folder and of a schema group of the explorer tree. The dispatch by node kind, the
// multi-selection menu and the default action are ObjectExplorerView's (FolderMenu.cpp).

#include "AppLogic/Explorer/ExplorerNode.h"

class QMenu;

namespace orvek {
class ObjectExplorerView;
}

namespace orvek::FolderMenu {
void fill(QMenu* menu, ObjectExplorerView& view, const ExplorerNode& node);
void fillSchemaGroup(QMenu* menu, ObjectExplorerView& view, const ExplorerNode& node);
} // namespace orvek::FolderMenu
