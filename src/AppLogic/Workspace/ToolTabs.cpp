/*
 * Holds just the out-of-line destructor of the tool-tab interface.
 */
#include "AppLogic/Workspace/ToolTabs.h"

namespace orvek {

ToolTabs::~ToolTabs() = default;

} // namespace orvek
