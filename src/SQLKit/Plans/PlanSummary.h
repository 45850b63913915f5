// A short paragraph about one statement's plan: where the work is, its problems, its actual figures.
#pragma once
#include "SQLKit/Plans/PlanStatement.h"
#include "SQLKit/Plans/PlanSteps.h"
#include <QString>
#include <optional>
#include <vector>

namespace orvek {

struct PlanSummaryPart {
    QString text; // with its own leading space or punctuation
    std::optional<qint64> nodeID;
    bool isProblem = false;
    bool operator==(const PlanSummaryPart&) const = default;
};

namespace PlanSummary {
std::vector<PlanSummaryPart> parts(const PlanStatement& statement,
                                   const std::optional<PlanSteps>& steps = std::nullopt);
QString text(const std::vector<PlanSummaryPart>& parts);
} // namespace PlanSummary

} // namespace orvek
