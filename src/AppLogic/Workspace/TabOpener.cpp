/*
 * Holds just the out-of-line destructor of the tab-opening interface.
 */
#include "AppLogic/Workspace/TabOpener.h"

namespace orvek {

TabOpener::~TabOpener() = default;

} // namespace orvek
