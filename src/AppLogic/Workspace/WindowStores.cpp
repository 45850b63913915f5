/*
 * Holds just the out-of-line destructor of the window's stores interface.
 */
#include "AppLogic/Workspace/WindowStores.h"

namespace orvek {

WindowStores::~WindowStores() = default;

} // namespace orvek
