#include "SQLKit/Plans/PlanDiagram.h"

namespace orvek {

PlanDiagram::PlanDiagram(std::vector<Node> placed, std::vector<Edge> connections, QSizeF canvas)
    : nodes(std::move(placed))
    , edges(std::move(connections))
    , size(canvas) {
    indexByID.reserve(qsizetype(nodes.size()));
    for (size_t i = 0; i < nodes.size(); ++i)
        if (!indexByID.contains(nodes[i].id)) indexByID.insert(nodes[i].id, qint64(i));
}

std::optional<QRectF> PlanDiagram::frame(qint64 id) const {
    const auto found = indexByID.constFind(id);
    if (found == indexByID.constEnd()) return std::nullopt;
    return nodes[size_t(*found)].frame;
}

static bool holds(const QRectF& frame, QPointF point) {
    return frame.left() <= point.x() && point.x() < frame.right() && frame.top() <= point.y() &&
           point.y() < frame.bottom();
}

std::optional<PlanDiagram::Node> PlanDiagram::node(QPointF point) const {
    for (const Node& n : nodes)
        if (holds(n.frame, point)) return n;
    return std::nullopt;
}

std::vector<PlanDiagram::Node> PlanDiagram::nodesIn(const QRectF& rect) const {
    std::vector<Node> result;
    for (const Node& n : nodes)
        if (n.frame.left() < rect.right() && rect.left() < n.frame.right() && n.frame.top() < rect.bottom() &&
            rect.top() < n.frame.bottom())
            result.push_back(n);
    return result;
}

} // namespace orvek
