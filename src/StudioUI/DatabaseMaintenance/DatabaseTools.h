#pragma once
// Opening Index Maintenance, Query Store, test data and data compare as tool tabs of the editor
// window. The tools read the server through the explorer's catalog session of that server, never a
// tab's own connection. From the Tools menu the database is the selected tab's; what is missing (a tab, its
// connection, a server that won't connect) is told in an alert under the tool's name.

#include "AppLogic/Catalog/CatalogError.h"
#include "AppLogic/DataTools/DataTableRef.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Tools/DatabaseEndpoint.h"
#include "SQLClient/SQLConnection.h"
#include "SQLKit/Catalog/TableDetail.h"
#include "ToolsUI/ToolTabs/ToolCatalog.h"

#include <QPointer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

namespace orvek {

class ToolTabs;

struct DatabaseToolsContext {
    QPointer<ToolTabs> editor;
    QPointer<ObjectExplorerModel> explorer;
};

namespace DatabaseTools {

using Tool = ToolCatalog::DatabaseTool;

QString noTabText();

// Runs SQL text on the explorer's catalog session of the server; "That server is no longer
// connected." once the explorer has none.
std::function<QCoro::Task<RowsResult>(QString sql)> query(QPointer<ObjectExplorerModel> explorer,
                                                          QUuid serverID);
// The database on the server, named after the explorer's connection ("server" when it has none).
DatabaseEndpoint endpoint(const ObjectExplorerModel* explorer, const QUuid& serverID,
                          const QString& database);
// The server and database of the selected tab, connecting the server in the explorer first when
// needed; none after an alert under `title`.
QCoro::Task<std::optional<DatabaseEndpoint>> currentTabEndpoint(DatabaseToolsContext context, QString title,
                                                                QWidget* window);
// Opens (or reuses, per server and database) the tool's tab.
void open(const DatabaseToolsContext& context, const Tool& tool, const DatabaseEndpoint& endpoint);
// The selected tab's database, or an alert.
QCoro::Task<> openForCurrentTab(DatabaseToolsContext context, Tool tool, QPointer<QWidget> window);

// Reads a table's columns and keys on the explorer's catalog session of its server.
std::function<QCoro::Task<std::expected<TableDetail, CatalogReadError>>(DataTableRef)>
tableDetail(QPointer<ObjectExplorerModel> explorer);
// The test data tab of the table, with a fresh seed from 1 to 999999.
void openDataGenerator(const DatabaseToolsContext& context, const DataTableRef& table);
// The data compare tab of two tables, which may lie on different servers.
void openDataCompare(const DatabaseToolsContext& context, const DataTableRef& source,
                     const DataTableRef& target);

} // namespace DatabaseTools

} // namespace orvek
