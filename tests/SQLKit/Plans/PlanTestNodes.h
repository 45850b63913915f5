#pragma once
// Plans built by hand for the plan tests that need no showplan file.
#include "SQLKit/Plans/PlanStatement.h"

#include <optional>

namespace orvek::testing {

// A SELECT statement over `root`, with the whole plan's estimated cost.
inline PlanStatement planStatement(std::optional<PlanNode> root, double cost = 1) {
    PlanStatement s(QStringLiteral("SELECT 1"), QStringLiteral("SELECT"), cost);
    s.nodes = std::move(root);
    return s;
}

} // namespace orvek::testing
