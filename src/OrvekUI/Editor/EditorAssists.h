#pragma once
// What a code editor pane's assists pass asks and answers: the occurrences of the name at the caret
// and the quick fixes there, found off the main thread over a copy of the text.

#include "SQLKit/Diagnostics/SQLDiagnostic.h"
#include "SQLKit/Editing/QuickFix.h"
#include "SQLKit/Schema/SchemaSnapshot.h"
#include "SQLKit/Text/TextRange.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace orvek {

struct EditorAssists {
    std::vector<TextRange> occurrences;
    std::vector<QuickFix> fixes;
};

struct EditorAssistRequest {
    // The whole text, or for a long one the lines around the caret (contextWindow), which start at
    // `base` in the whole text; the answer is in the whole text's offsets either way.
    QString text;
    qsizetype base = 0;
    bool wholeText = true;
    TextRange selection; // in the whole text
    std::optional<SchemaSnapshot> schema;
    // Shared with the editor rather than copied: the assists run after every diagnostics change,
    // and a large script's thousands of problems copied each time held the window.
    std::shared_ptr<const std::vector<SQLDiagnostic>> diagnostics;
    // The selection reaches further than any window of lines sent for it (Select All in a long
    // script): the answer is about its start, and wrapping what is selected is not offered.
    bool selectionLeftOut = false;
};

} // namespace orvek
