#pragma once
// How the data tools read a table's columns, keys and indexes in the studio: on Object Explorer's
// session of the table's server, so a generator or comparison opens no connection for it.

#include "AppLogic/Catalog/CatalogError.h"
#include "AppLogic/DataTools/DataTableRef.h"
#include "AppLogic/Explorer/ExplorerSession.h"
#include "SQLKit/Catalog/TableDetail.h"

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>

namespace orvek::DataTableDetails {

using Read = std::function<QCoro::Task<std::expected<TableDetail, CatalogReadError>>(DataTableRef)>;

Read onExplorer(ExplorerSession session);

} // namespace orvek::DataTableDetails
