/*
 * Holds the out-of-line destructor of the abstract pane interface.
 */
#include "AppLogic/Workspace/EditorPanes.h"

namespace orvek {

EditorPanes::~EditorPanes() = default;

} // namespace orvek
