#include "SQLKit/Plans/PlanSteps.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

PlanSteps::PlanSteps(const PlanNode& root) {
    // Counted first, so the order is made in a list of its size: grown by doubling and then fitted,
    // the list of a plan of fifty thousand operators held twice its room for a while.
    order.reserve(root.operatorCount());
    // Post-order: an operator follows all of its inputs, the first input's subtree first.
    std::vector<std::pair<const PlanNode*, size_t>> pending{{&root, 0}};
    while (!pending.empty()) {
        auto& [node, next] = pending.back();
        if (next < node->children.size()) {
            const PlanNode* child = &node->children[next++];
            pending.emplace_back(child, 0);
        } else {
            order.push_back(node->id);
            pending.pop_back();
        }
    }
    stepByID.reserve(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        stepByID.insert(order[i], qint64(i) + 1);
}

std::optional<qint64> PlanSteps::step(qint64 id) const {
    return stepByID.find(id);
}

std::optional<QString> PlanSteps::label(qint64 id) const {
    const auto found = step(id);
    if (!found) return std::nullopt;
    return u"Step "_s + QString::number(*found) + u" of "_s + QString::number(count());
}

} // namespace orvek
