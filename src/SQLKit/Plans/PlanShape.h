// One statement's operators as the diagram draws them: laid out, numbered in the order rows flow
// and found by id. Worked out once, on any thread, then only read: a plan of fifty thousand
// operators is shaped on the pool instead of between two paints.
#pragma once
#include "SQLKit/Plans/PlanDiagram.h"
#include "SQLKit/Plans/PlanSteps.h"
#include "SQLKit/Plans/SharedPlanNode.h"
#include <optional>
#include <vector>

namespace orvek {

struct PlanShape {
    SharedPlanNode root; // holds the tree the pointers below point into
    PlanDiagram diagram;
    std::optional<PlanSteps> steps;     // always set: held as the explainer and the summary take it
    std::vector<const PlanNode*> nodes; // the operator of each of the diagram's nodes, in its order

    // The first operator with the id; null for none.
    const PlanNode* node(qint64 id) const {
        const auto at = diagram.indexByID.find(id);
        return at ? nodes[size_t(*at)] : nullptr;
    }

    // `root` has a value.
    explicit PlanShape(SharedPlanNode root);

    // Shaped from this very tree, not from an equal one.
    bool isOf(const SharedPlanNode& tree) const { return tree && &*tree == &*root; }
};

} // namespace orvek
