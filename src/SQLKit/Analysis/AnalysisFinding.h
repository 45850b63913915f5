#pragma once
#include "SQLKit/Analysis/AnalysisSeverity.h"
#include "SQLKit/Diagnostics/AnalysisFix.h"

#include <QString>
#include <optional>

namespace orvek {

// One problem a rule found.
struct AnalysisFinding {
    TextRange range; // half-open, UTF-16
    QString ruleID;  // left empty by detection functions; the rule fills it in
    QString message;
    std::optional<AnalysisFix> fix;
    // The finding's own severity, used instead of the rule's default (not instead of a
    // configured one).
    std::optional<AnalysisSeverity> severity;
    bool operator==(const AnalysisFinding&) const = default;
};

} // namespace orvek
