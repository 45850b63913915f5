#pragma once
// The explorer's "Tools" submenu of a database: Index Maintenance and Query Store for that server
// and database, opened at once without checking the connection (the tool's first read reports a
// server that is gone).

#include "StudioUI/DatabaseMaintenance/DatabaseTools.h"

class QMenu;

namespace orvek::DatabaseToolsMenu {

// Adds the submenu to `menu` and gives it.
QMenu* addTo(QMenu* menu, DatabaseToolsContext context, const QUuid& serverID, const QString& database);

} // namespace orvek::DatabaseToolsMenu
