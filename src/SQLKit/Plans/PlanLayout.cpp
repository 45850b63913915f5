#include "SQLKit/Plans/PlanLayout.h"

namespace orvek::PlanLayout {

PlanDiagram layout(const PlanNode& root, const Metrics& metrics) {
    const double w = metrics.nodeSize.width(), h = metrics.nodeSize.height();
    const double m = metrics.margin;
    struct Parent {
        qint64 id;
        QRectF frame;
    };
    struct Entry {
        const PlanNode* node;
        qint64 depth;
        std::optional<double> sharedRow;
        std::optional<Parent> parent;
    };
    double nextRow = m, rightEdge = 0;
    std::vector<PlanDiagram::Node> nodes;
    std::vector<PlanDiagram::Edge> edges;
    nodes.reserve(64);
    std::vector<Entry> pending{{&root, 0, std::nullopt, std::nullopt}};
    // Pre-order; an operator's first input shares its row, every other input opens a new row below
    // everything placed so far.
    while (!pending.empty()) {
        const Entry entry = std::move(pending.back());
        pending.pop_back();
        const PlanNode& node = *entry.node;
        const double y = entry.sharedRow.value_or(nextRow);
        const double x = m + double(entry.depth) * (w + metrics.columnGap);
        const QRectF frame(x, y, w, h);
        nodes.push_back({node.id, frame, entry.depth});
        rightEdge = std::max(rightEdge, x + w);
        if (entry.parent) {
            const double rows =
                node.actualRows ? double(*node.actualRows) : node.estimatedRowsAllExecutions();
            edges.push_back({node.id, entry.parent->id, QPointF(x, y + h / 2),
                             QPointF(entry.parent->frame.right(), entry.parent->frame.center().y()), rows});
        }
        if (node.children.empty()) {
            nextRow = std::max(nextRow, y + h + metrics.rowGap);
            continue;
        }
        for (size_t i = node.children.size(); i-- > 0;)
            pending.push_back({&node.children[i], entry.depth + 1,
                               i == 0 ? std::optional<double>(y) : std::nullopt, Parent{node.id, frame}});
    }
    return PlanDiagram(std::move(nodes), std::move(edges),
                       QSizeF(m + rightEdge, m + nextRow - metrics.rowGap));
}

} // namespace orvek::PlanLayout
