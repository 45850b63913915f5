#pragma once
// How a schema comparison reads its endpoints in the studio: each endpoint's whole catalog on Object
// Explorer's session of its server, so a comparison opens no connection of its own.

#include "AppLogic/Explorer/ExplorerSession.h"
#include "AppLogic/Tools/SchemaCompareModel.h"

namespace orvek::SchemaCompareReader {

SchemaCompareModel::Reader onExplorer(ExplorerSession session);

} // namespace orvek::SchemaCompareReader
