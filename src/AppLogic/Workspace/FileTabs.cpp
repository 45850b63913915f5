/*
 * Gives the FileTabs interface its destructor, defined out of line.
 */
#include "AppLogic/Workspace/FileTabs.h"

namespace orvek {

FileTabs::~FileTabs() = default;

} // namespace orvek
