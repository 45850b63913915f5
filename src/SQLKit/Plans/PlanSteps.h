// Step numbers of a statement's operators in the order data flows through them.
#pragma once
#include "SQLKit/Plans/PlanIdIndex.h"
#include "SQLKit/Plans/PlanNode.h"
#include <QString>
#include <optional>
#include <vector>

namespace orvek {

struct PlanSteps {
    std::vector<qint64> order; // operator ids, step 1 first
    PlanIdIndex stepByID;      // 1-based; the first occurrence of an id wins

    PlanSteps() = default;
    explicit PlanSteps(const PlanNode& root);

    std::optional<qint64> step(qint64 id) const;
    // "Step 3 of 7"
    std::optional<QString> label(qint64 id) const;
    qint64 count() const { return qint64(order.size()); }

    bool operator==(const PlanSteps&) const = default;
};

} // namespace orvek
