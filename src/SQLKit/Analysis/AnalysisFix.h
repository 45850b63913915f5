#pragma once
#include "SQLKit/Text/TextRange.h"

#include <QString>
#include <vector>

namespace orvek {

// One replacement of an analysis fix.
struct AnalysisEdit {
    TextRange range; // half-open, UTF-16
    QString replacement;
    bool operator==(const AnalysisEdit&) const = default;
};

// A fix that code analysis proposes for one of its findings. Diagnostics only carry it.
struct AnalysisFix {
    QString title;
    std::vector<AnalysisEdit> edits;
    bool operator==(const AnalysisFix&) const = default;
};

} // namespace orvek
