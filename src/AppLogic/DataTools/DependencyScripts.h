#pragma once
// The CREATE script of an object a dependency list names, read on Object Explorer's session of its
// server: the object is looked up by name in its database first, since it may have gone since.

#include "AppLogic/Catalog/CatalogError.h"
#include "AppLogic/Catalog/CatalogReader.h"
#include "AppLogic/Explorer/ExplorerSession.h"
#include "SQLKit/DataEdit/DBObjectName.h"

#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <optional>

namespace orvek::DependencyScripts {

// An object the lookup found: its catalog type code ("V", "X", "SQ") and its CREATE script; no
// script when its type is not one the explorer scripts (an extended procedure, a queue).
struct Found {
    QString typeCode;
    std::optional<QString> text;
    bool operator==(const Found&) const = default;
};
// None when the object isn't there.
using Script = CatalogResult<std::optional<Found>>;

QCoro::Task<CatalogSession::Result<Script>> createOnExplorer(ExplorerSession session, QUuid serverID,
                                                             DBObjectName object);

} // namespace orvek::DependencyScripts
