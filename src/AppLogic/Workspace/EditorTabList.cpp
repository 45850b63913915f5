/*
 * Defines the abstract tab list's destructor, which has no fields to release.
 */
#include "AppLogic/Workspace/EditorTabList.h"

namespace orvek {

EditorTabList::~EditorTabList() = default;

} // namespace orvek
