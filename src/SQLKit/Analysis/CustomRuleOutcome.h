#pragma once
#include "SQLKit/Analysis/AnalysisFinding.h"
#include "SQLKit/Analysis/AnalysisSeverity.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace orvek {

// What a custom rule runner hands back: each finding with the severity it is reported with, and
// the problems met (texts for the user, in the order met).
struct CustomRuleOutcome {
    std::vector<std::pair<AnalysisFinding, AnalysisSeverity>> findings;
    QStringList problems;
    bool operator==(const CustomRuleOutcome&) const = default;
};

} // namespace orvek
