#include "SQLKit/Plans/PlanShape.h"

#include "SQLKit/Plans/PlanLayout.h"

#include <vector>

namespace orvek {

PlanShape::PlanShape(SharedPlanNode tree)
    : root(std::move(tree))
    , diagram(PlanLayout::layout(*root))
    , steps(*root) {
    // The layout's placing order: pre-order, an operator's first input first.
    nodes.reserve(diagram.nodes.size());
    std::vector<const PlanNode*> stack{&*root};
    while (!stack.empty()) {
        const PlanNode* node = stack.back();
        stack.pop_back();
        nodes.push_back(node);
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            stack.push_back(&*child);
    }
}

} // namespace orvek
