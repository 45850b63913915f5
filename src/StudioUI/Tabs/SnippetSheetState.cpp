#include "StudioUI/Tabs/SnippetSheetState.h"

namespace orvek {

SnippetSheetState& SnippetSheetState::shared() {
    static SnippetSheetState state; // the process's one sheet state, by design
    return state;
}

} // namespace orvek
