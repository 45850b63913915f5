#include "SQLKit/Plans/PlanLayout.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace orvek::PlanLayout {

PlanDiagram layout(const PlanNode& root, const Metrics& metrics) {
    const double w = metrics.nodeSize.width(), h = metrics.nodeSize.height();
    const double m = metrics.margin;
    struct Entry {
        const PlanNode* node;
        qint64 depth;
        std::optional<double> sharedRow;
        qint32 parent; // its position in nodes, -1 for the root
    };
    double nextRow = m, rightEdge = 0;
    // Counted first: a plan of 50,000 operators keeps its boxes for as long as it is shown, and
    // lists grown by doubling would hold a third more room than they use.
    const size_t count = root.operatorCount();
    PlanDiagram::Nodes nodes;
    std::vector<qint32> parents;
    std::vector<double> edgeRows;
    nodes.reserve(count);
    parents.reserve(count - 1);
    edgeRows.reserve(count - 1);
    std::vector<Entry> pending{{&root, 0, std::nullopt, -1}};
    // Pre-order; an operator's first input shares its row, every other input opens a new row below
    // everything placed so far.
    while (!pending.empty()) {
        const Entry entry = std::move(pending.back());
        pending.pop_back();
        const PlanNode& node = *entry.node;
        const double y = entry.sharedRow.value_or(nextRow);
        const double x = m + double(entry.depth) * (w + metrics.columnGap);
        const QRectF frame(x, y, w, h);
        const auto at = qint32(nodes.size());
        nodes.push_back({node.id, frame, entry.depth});
        rightEdge = std::max(rightEdge, x + w);
        if (entry.parent >= 0) {
            parents.push_back(entry.parent);
            edgeRows.push_back(node.actualRows ? double(*node.actualRows)
                                               : node.estimatedRowsAllExecutions());
        }
        if (node.children.empty()) {
            nextRow = std::max(nextRow, y + h + metrics.rowGap);
            continue;
        }
        for (size_t i = node.children.size(); i-- > 0;)
            pending.push_back(
                {&node.children[i], entry.depth + 1, i == 0 ? std::optional<double>(y) : std::nullopt, at});
    }
    return PlanDiagram(std::move(nodes), std::move(parents), std::move(edgeRows),
                       QSizeF(m + rightEdge, m + nextRow - metrics.rowGap));
}

} // namespace orvek::PlanLayout
