#pragma once
#include "SQLKit/Analysis/AnalysisContext.h"
#include "SQLKit/Analysis/AnalysisFinding.h"

#include <QString>
#include <optional>

namespace orvek::RuleHelpers {

// A finding as a detection function returns it: no rule id yet, no severity of its own.
inline AnalysisFinding finding(TextRange range, QString message,
                               std::optional<AnalysisFix> fix = std::nullopt,
                               std::optional<AnalysisSeverity> severity = std::nullopt) {
    return AnalysisFinding{range, QString(), std::move(message), std::move(fix), severity};
}

// A fix of one edit.
inline AnalysisFix fix(QString title, TextRange range, QString replacement) {
    return AnalysisFix{std::move(title), {AnalysisEdit{range, std::move(replacement)}}};
}

} // namespace orvek::RuleHelpers
