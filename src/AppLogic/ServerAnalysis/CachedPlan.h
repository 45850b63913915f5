#pragma once
// One plan-cache entry with its run counters and its parsed plan.

#include "SQLKit/Plans/PlanStatement.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvek {

struct CachedPlan {
    QString statement;
    std::optional<QString> database;
    std::int64_t executions = 0;
    std::int64_t totalCPUMs = 0;
    std::int64_t totalReads = 0;
    std::optional<std::int64_t> totalSpills; // none when the server does not report spills
    std::vector<PlanStatement> statements;   // empty when no plan was read
    bool operator==(const CachedPlan&) const = default;
};

} // namespace orvek
