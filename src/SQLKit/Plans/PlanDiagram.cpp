/*
 * Holds a laid-out plan as boxes and arrows and finds boxes by id, point or rectangle. Nodes
 * stores the boxes compactly while they share one size and one left edge per depth; the first box
 * that doesn't fit turns the whole list into full Node records, and adding boxes never turns it
 * back. Edges computes each arrow on demand from the nodes it points to, so a copied or moved
 * diagram must aim that pointer at its own nodes.
 */
#include "SQLKit/Plans/PlanDiagram.h"

#include <QtNumeric>

#include <algorithm>
#include <limits>

namespace orvek {

PlanDiagram::Nodes::Nodes(const std::vector<Node>& nodes) {
    reserve(nodes.size());
    for (const Node& node : nodes)
        push_back(node);
}

void PlanDiagram::Nodes::reserve(size_t count) {
    if (!m_whole.empty()) {
        m_whole.reserve(count);
        return;
    }
    m_tops.reserve(count);
    m_depths.reserve(count);
}

// Also updates the shared size, the lefts and the ids, so it is to be called once per box, just
// before the box is added. A refusal may leave a new left behind, but only for a depth no earlier
// box uses, so the boxes already stored still read back unchanged.
bool PlanDiagram::Nodes::fitsGrid(const Node& node) {
    const size_t at = m_tops.size();
    // Compared exactly: a box read back must be the very box placed.
    if (at == 0)
        m_boxSize = node.frame.size();
    else if (node.frame.width() != m_boxSize.width() || node.frame.height() != m_boxSize.height())
        return false;
    // A tree is never deeper than it has boxes before this one; the lefts are kept by depth.
    if (node.depth < 0 || node.depth > qint64(at)) return false;
    const auto depth = size_t(node.depth);
    // NaN marks a depth that has no box yet.
    if (depth >= m_lefts.size()) m_lefts.resize(depth + 1, qQNaN());
    if (qIsNaN(m_lefts[depth]))
        m_lefts[depth] = node.frame.x();
    else if (m_lefts[depth] != node.frame.x())
        return false;
    // A NaN left would pass for an unused depth, so such a box is kept whole.
    if (qIsNaN(node.frame.x()) || qIsNaN(node.frame.y())) return false;
    // While ids equal positions no id list is needed.
    if (m_ids.empty() && node.id == qint64(at)) return true;
    if (node.id < std::numeric_limits<qint32>::min() || node.id > std::numeric_limits<qint32>::max())
        return false;
    // The first id that differs from its position starts the list, and the earlier ids are written
    // out: with ids 0, 1, 7 the third box fills in 0 and 1, and push_back() adds 7.
    if (m_ids.empty()) {
        m_ids.reserve(m_tops.capacity());
        for (size_t i = 0; i < at; ++i)
            m_ids.push_back(qint32(i));
    }
    return true;
}

void PlanDiagram::Nodes::push_back(const Node& node) {
    if (m_whole.empty() && fitsGrid(node)) {
        // The second test is for a first box with an id other than 0: there were no earlier ids to
        // fill in, so the list is still empty.
        if (!m_ids.empty() || node.id != qint64(m_tops.size())) m_ids.push_back(qint32(node.id));
        m_tops.push_back(node.frame.y());
        m_depths.push_back(qint32(node.depth));
        return;
    }
    makeWhole();
    m_whole.push_back(node);
}

void PlanDiagram::Nodes::makeWhole() {
    if (!m_whole.empty()) return;
    // Collected in a local vector, so that the compact fields stay intact while the boxes are read
    // from them.
    std::vector<Node> whole;
    whole.reserve(std::max(m_tops.capacity(), m_tops.size() + 1));
    for (size_t i = 0; i < m_tops.size(); ++i)
        whole.push_back((*this)[i]);
    m_whole = std::move(whole);
    m_tops = {};
    m_depths = {};
    m_ids = {};
    m_lefts = {};
}

// Compares box by box, so a compact list equals a whole one with the same boxes.
bool operator==(const PlanDiagram::Nodes& a, const PlanDiagram::Nodes& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i])) return false;
    return true;
}

PlanDiagram::PlanDiagram(std::vector<Node> placed, std::vector<qint32> parents, std::vector<double> rows,
                         QSizeF canvas)
    : PlanDiagram(Nodes(placed), std::move(parents), std::move(rows), canvas) {}

// Node 0 has no edge. Entry i of parents and rows belongs to node i + 1, and a parent is given as
// a position, not an id: three nodes take two entries.
PlanDiagram::PlanDiagram(Nodes placed, std::vector<qint32> parents, std::vector<double> rows, QSizeF canvas)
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
    // The copied pointer still leads to the other diagram's nodes and would dangle once that one
    // is gone.
    edges.m_nodes = &nodes;
}

PlanDiagram::PlanDiagram(PlanDiagram&& other) noexcept
    : nodes(std::move(other.nodes))
    , edges(std::move(other.edges))
    , size(other.size)
    , indexByID(std::move(other.indexByID)) {
    edges.m_nodes = &nodes;
    // The source's nodes have been moved out, so it must keep no edges that index them.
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
    // Without this test a self-move would clear the diagram's own edges below.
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

// A child at (200, 50) of height 40 starts its arrow at (200, 70); a parent at (0, 0) of size 120
// by 40 receives it at (120, 20).
PlanDiagram::Edge PlanDiagram::Edges::operator[](size_t i) const {
    // The arrow leaves the middle of the input's left side for the middle of its parent's right.
    const Node child = (*m_nodes)[i + 1];
    const Node parent = (*m_nodes)[size_t(m_parents[i])];
    return {child.id, parent.id, QPointF(child.frame.x(), child.frame.y() + child.frame.height() / 2),
            QPointF(parent.frame.right(), parent.frame.center().y()), m_rows[i]};
}

std::optional<QRectF> PlanDiagram::frame(qint64 id) const {
    const auto found = indexByID.find(id);
    if (!found) return std::nullopt;
    return nodes[size_t(*found)].frame;
}

// The right and bottom borders are excluded, so a point on the border between two touching boxes
// belongs to one of them.
static bool holds(const QRectF& frame, QPointF point) {
    return frame.left() <= point.x() && point.x() < frame.right() && frame.top() <= point.y() &&
           point.y() < frame.bottom();
}

// Scans in stored order; where boxes overlap, the first one wins.
std::optional<PlanDiagram::Node> PlanDiagram::node(QPointF point) const {
    for (const Node n : nodes)
        if (holds(n.frame, point)) return n;
    return std::nullopt;
}

std::vector<PlanDiagram::Node> PlanDiagram::nodesIn(const QRectF& rect) const {
    std::vector<Node> result;
    // Strict comparisons leave out boxes that merely touch the rectangle: a box from 0 to 100
    // doesn't meet one that starts at 100.
    for (const Node n : nodes)
        if (n.frame.left() < rect.right() && rect.left() < n.frame.right() && n.frame.top() < rect.bottom() &&
            rect.top() < n.frame.bottom())
            result.push_back(n);
    return result;
}

} // namespace orvek
