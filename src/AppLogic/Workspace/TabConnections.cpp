/*
 * Defines the destructor of the tab connection interface out of line.
 */
#include "AppLogic/Workspace/TabConnections.h"

namespace orvek {

TabConnections::~TabConnections() = default;

} // namespace orvek
