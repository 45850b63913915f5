#pragma once
// How an ER diagram reads its database in the studio: every table once, on Object Explorer's
// session of the server, so the diagram's tab opens no connection of its own.

#include "AppLogic/DataTools/ERDiagramModel.h"
#include "AppLogic/Explorer/ExplorerSession.h"

namespace orvek::ERDiagramLoader {

ERDiagramModel::Loader onExplorer(ExplorerSession session, QUuid serverID, QString database);

} // namespace orvek::ERDiagramLoader
