#include "SQLKit/Plans/PlanDiagram.h"

namespace orvek {

PlanDiagram::PlanDiagram(std::vector<Node> placed, std::vector<qint32> parents, std::vector<double> rows,
                         QSizeF canvas)
    : nodes(std::move(placed))
    , size(canvas) {
    edges.m_nodes = &nodes;
    edges.m_parents = std::move(parents);
    edges.m_rows = std::move(rows);
    Q_ASSERT(edges.m_parents.size() == edges.m_rows.size());
    Q_ASSERT(edges.m_rows.size() + 1 == nodes.size() || (nodes.empty() && edges.m_rows.empty()));
    indexByID.reserve(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        indexByID.insert(nodes[i].id, qint64(i));
}

PlanDiagram::PlanDiagram(const PlanDiagram& other)
    : nodes(other.nodes)
    , edges(other.edges)
    , size(other.size)
    , indexByID(other.indexByID) {
    edges.m_nodes = &nodes;
}

PlanDiagram::PlanDiagram(PlanDiagram&& other) noexcept
    : nodes(std::move(other.nodes))
    , edges(std::move(other.edges))
    , size(other.size)
    , indexByID(std::move(other.indexByID)) {
    edges.m_nodes = &nodes;
    other.edges.m_parents.clear();
    other.edges.m_rows.clear();
}

PlanDiagram& PlanDiagram::operator=(const PlanDiagram& other) {
    if (this != &other) {
        nodes = other.nodes;
        edges = other.edges;
        size = other.size;
        indexByID = other.indexByID;
        edges.m_nodes = &nodes;
    }
    return *this;
}

PlanDiagram& PlanDiagram::operator=(PlanDiagram&& other) noexcept {
    if (this != &other) {
        nodes = std::move(other.nodes);
        edges = std::move(other.edges);
        size = other.size;
        indexByID = std::move(other.indexByID);
        edges.m_nodes = &nodes;
        other.edges.m_parents.clear();
        other.edges.m_rows.clear();
    }
    return *this;
}

PlanDiagram::Edge PlanDiagram::Edges::operator[](size_t i) const {
    // The arrow leaves the middle of the input's left side for the middle of its parent's right.
    const Node& child = (*m_nodes)[i + 1];
    const Node& parent = (*m_nodes)[size_t(m_parents[i])];
    return {child.id, parent.id, QPointF(child.frame.x(), child.frame.y() + child.frame.height() / 2),
            QPointF(parent.frame.right(), parent.frame.center().y()), m_rows[i]};
}

std::optional<QRectF> PlanDiagram::frame(qint64 id) const {
    const auto found = indexByID.find(id);
    if (!found) return std::nullopt;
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
