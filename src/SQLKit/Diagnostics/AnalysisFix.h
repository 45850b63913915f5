#pragma once
#include "SQLKit/Text/TextRange.h"

#include <QString>
#include <optional>
#include <vector>

namespace orvek {

// One replacement in the analysed text.
struct AnalysisEdit {
    TextRange range; // half-open, UTF-16; empty for an insertion
    QString replacement;
    bool operator==(const AnalysisEdit&) const = default;
};

// An automatic correction offered with a finding. Its edits are meant not to overlap.
struct AnalysisFix {
    QString title;
    std::vector<AnalysisEdit> edits; // in the order the rule produced them

    // The fix moved along a text change: `edited` is the range the change occupies in the new
    // text, `delta` the new length minus the old. None when the change touched one of the edits.
    std::optional<AnalysisFix> shifted(TextRange edited, qsizetype delta) const;

    bool operator==(const AnalysisFix&) const = default;
};

} // namespace orvek
