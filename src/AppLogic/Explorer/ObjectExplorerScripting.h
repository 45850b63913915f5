#pragma once
// Turning an explorer object into T-SQL for the user to review: what scripting an object needs
// beyond its catalog row, read from the server with reading statements only; the CREATE script of
// an object found by name; rename scripts that list what uses the object; and the names the menus
// copy. Nothing here changes the server. Keeps no state.

#include "AppLogic/Catalog/CatalogError.h"
#include "AppLogic/Catalog/CatalogReader.h"
#include "SQLClient/SQLConnection.h"
#include "SQLKit/Catalog/CatalogDefinition.h"
#include "SQLKit/Dependencies/DependencyQueries.h"
#include "SQLKit/Explorer/ExplorerItem.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace orvek::ObjectExplorerScripting {

// Sends only what the item's kind needs, one statement after another on the given connection; a
// kind that needs nothing, or an item that lacks what its reading needs, gives the empty definition
// without sending anything. Server, connection and not-found errors come back unchanged.
QCoro::Task<CatalogResult<CatalogDefinition>> definition(ExplorerItem item, std::shared_ptr<SQLConnection> connection);

// The explorer item of an object found by name; absent when its type has no explorer kind.
std::optional<ExplorerItem> item(const ObjectLookup& lookup);

// The CREATE script of the object; absent exactly when `item` is.
QCoro::Task<CatalogResult<std::optional<QString>>> createScript(ObjectLookup lookup,
                                                                 std::shared_ptr<SQLConnection> connection);

// [Sales].[dbo].[Orders], [Sales].[dbo].[Orders].[Qty]; a database or an object without one: [name].
QString qualifiedName(const ExplorerItem& item);
bool canRename(const ExplorerItem& item);
// The sp_rename (or ALTER DATABASE) script headed by comments naming what uses the object; `usages`
// absent when they couldn't be read. Absent for kinds that can't be renamed and for a column, index
// or statistic without its table. The new name is used as given.
std::optional<QString> renameScript(const ExplorerItem& item, const QString& newName,
                                    const std::optional<std::vector<DependencyRelation>>& usages);

// The statements, for the tests.
QString serverRoleMembersSQL(const QString& name);
QString databaseRoleMembersSQL(const QString& name);

} // namespace orvek::ObjectExplorerScripting
