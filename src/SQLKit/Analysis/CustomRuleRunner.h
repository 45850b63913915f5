#pragma once
#include "SQLKit/Analysis/CustomRuleOutcome.h"
#include "SQLKit/Analysis/CustomRuleSpec.h"

#include <QHash>
#include <chrono>
#include <vector>

namespace orvek {

class AnalysisContext;

// Runs the regular-expression custom rules of one analysis over the masked text (strings and
// comments blanked), each within its own time budget.
namespace CustomRuleRunner {

// The analyzer's budget per rule.
inline constexpr std::chrono::milliseconds budget{50};

CustomRuleOutcome run(const std::vector<CustomRuleSpec>& rules, const AnalysisContext& ctx,
                      const QHash<QString, AnalysisSeverity>& severities, std::chrono::nanoseconds budget);

// The text ranges a rule of `scope` is applied to, in text order.
std::vector<TextRange> scopes(CustomRuleSpec::Scope scope, const AnalysisContext& ctx);

} // namespace CustomRuleRunner
} // namespace orvek
