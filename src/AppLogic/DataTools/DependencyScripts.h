#pragma once
// The CREATE script of an object a dependency list names, read on Object Explorer's session of its
// server: the object is looked up by name in its database first, since it may have gone since.

#include "AppLogic/Catalog/CatalogError.h"
#include "AppLogic/Explorer/ExplorerSession.h"
#include "SQLKit/DataEdit/DBObjectName.h"

#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvek::DependencyScripts {

// The script; none when the object isn't there.
using Script = CatalogResult<std::optional<QString>>;

QCoro::Task<CatalogSession::Result<Script>> createOnExplorer(ExplorerSession session, QUuid serverID,
                                                             DBObjectName object);

} // namespace orvek::DependencyScripts
