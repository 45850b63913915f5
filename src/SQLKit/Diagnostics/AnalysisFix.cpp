/*
 * Carries a fix's edits over to changed text, and gives up the whole fix when one edit overlaps
 * the replaced part.
 */
#include "SQLKit/Diagnostics/AnalysisFix.h"

namespace orvek {

std::optional<AnalysisFix> AnalysisFix::shifted(TextRange edited, qsizetype delta) const {
    // The replaced range, in the old text, ends here.
    const qsizetype oldEnd = edited.end - delta;
    AnalysisFix out{title, {}};
    out.edits.reserve(edits.size());
    for (const AnalysisEdit& e : edits) {
        if (e.range.end <= edited.start) {
            out.edits.push_back(e);
        } else if (e.range.start < oldEnd) {
            return std::nullopt;
        } else {
            // Typing 3 characters at 10 gives oldEnd 10, so an edit at 10..15 moves to 13..18.
            out.edits.push_back({e.range.shifted(delta), e.replacement});
        }
    }
    return out;
}

} // namespace orvek
