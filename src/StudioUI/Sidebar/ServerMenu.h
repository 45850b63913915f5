#pragma once
// The context menu of one server row: a short menu to reconnect or remove a server whose
// connection failed, else the server-wide actions; both end with editing, deleting and copying
// the saved connection. Built anew on every opening; entries look the server up again when chosen.

#include "AppLogic/Explorer/ExplorerNode.h"

class QMenu;

namespace orvek {
class ObjectExplorerView;
}

namespace orvek::ServerMenu {
void fill(QMenu* menu, ObjectExplorerView& view, const ExplorerNode& node);
}
