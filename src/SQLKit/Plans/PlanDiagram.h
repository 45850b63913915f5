// The laid-out operator boxes of one statement, their edges and hit tests.
#pragma once
#include "SQLKit/Plans/PlanIdIndex.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QtGlobal>
#include <cstddef>
#include <iterator>
#include <optional>
#include <vector>

namespace orvek {

// Walks a list whose elements are made when read, by their place in it.
template <class List, class Value>
class ReadIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Value;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Value;

    ReadIterator() = default;
    Value operator*() const { return (*m_list)[m_at]; }
    ReadIterator& operator++() {
        ++m_at;
        return *this;
    }
    ReadIterator operator++(int) {
        ReadIterator was = *this;
        ++m_at;
        return was;
    }
    bool operator==(const ReadIterator&) const = default;

private:
    friend List;
    ReadIterator(const List* list, size_t at)
        : m_list(list)
        , m_at(at) {}
    const List* m_list = nullptr;
    size_t m_at = 0;
};

struct PlanDiagram {
    struct Node {
        qint64 id = 0;
        QRectF frame;
        qint64 depth = 0; // the root has depth 0
        bool operator==(const Node&) const = default;
    };
    struct Edge {
        qint64 child = 0;
        qint64 parent = 0;
        QPointF start; // middle of the child box's left side
        QPointF end;   // middle of the parent box's right side
        double rows = 0;
        bool operator==(const Edge&) const = default;
    };

    // The boxes, in placing order. A laid-out plan's boxes share one size, the boxes of one depth
    // one left side, and their ids mostly count up from 0 in placing order: each box is kept as its
    // top and depth (and its id where that is not its position), twelve bytes a box instead of
    // forty-eight, and made whole when read. Boxes that do not keep to that grid are kept whole.
    class Nodes {
    public:
        using const_iterator = ReadIterator<Nodes, Node>;

        Nodes() = default;
        explicit Nodes(const std::vector<Node>& nodes);

        size_t size() const { return m_whole.empty() ? m_tops.size() : m_whole.size(); }
        bool empty() const { return size() == 0; }
        Node operator[](size_t i) const {
            if (!m_whole.empty()) return m_whole[i];
            const qint32 depth = m_depths[i];
            return {m_ids.empty() ? qint64(i) : qint64(m_ids[i]),
                    QRectF(m_lefts[size_t(depth)], m_tops[i], m_boxSize.width(), m_boxSize.height()), depth};
        }
        Node front() const { return (*this)[0]; }
        Node back() const { return (*this)[size() - 1]; }
        const_iterator begin() const { return {this, 0}; }
        const_iterator end() const { return {this, size()}; }

        void reserve(size_t count);
        void push_back(const Node& node);

        // The same boxes in the same order, however they are kept.
        friend bool operator==(const Nodes& a, const Nodes& b);

    private:
        // Whether the box keeps to the grid of those before it (and fixes the grid's size, the
        // left side of its depth, and ids kept apart where it needs them).
        bool fitsGrid(const Node& node);
        // Keeps every box whole from now on.
        void makeWhole();

        std::vector<double> m_tops;
        std::vector<qint32> m_depths;
        std::vector<qint32> m_ids;   // none while every id is its position
        std::vector<double> m_lefts; // by depth
        QSizeF m_boxSize;
        std::vector<Node> m_whole; // the boxes, once one left the grid
    };

    // The arrows, one into each box but the root's, in nodes order: the arrow into nodes[i + 1] is
    // edges[i]. Each is made from the two boxes it joins when read, so a plan of 50,000 operators
    // holds twelve bytes an arrow instead of its points and ids.
    class Edges {
    public:
        using const_iterator = ReadIterator<Edges, Edge>;

        size_t size() const { return m_rows.size(); }
        bool empty() const { return m_rows.empty(); }
        Edge operator[](size_t i) const;
        Edge front() const { return (*this)[0]; }
        Edge back() const { return (*this)[size() - 1]; }
        const_iterator begin() const { return {this, 0}; }
        const_iterator end() const { return {this, size()}; }

        // The same arrows between equal boxes (the diagram compares its boxes).
        friend bool operator==(const Edges& a, const Edges& b) {
            return a.m_parents == b.m_parents && a.m_rows == b.m_rows;
        }

    private:
        friend struct PlanDiagram;
        const Nodes* m_nodes = nullptr; // the diagram's own
        std::vector<qint32> m_parents;  // of nodes[i + 1], its position in nodes
        std::vector<double> m_rows;     // the rows the arrow carries
    };

    Nodes nodes; // in placing order (pre-order)
    Edges edges;
    QSizeF size;
    PlanIdIndex indexByID; // position in nodes; the first node with an id wins

    PlanDiagram() { edges.m_nodes = &nodes; }
    // parents[i] and rows[i] are those of the arrow into nodes[i + 1]: the position of the box it
    // points to and the rows it carries.
    PlanDiagram(std::vector<Node> nodes, std::vector<qint32> parents, std::vector<double> rows, QSizeF size);
    PlanDiagram(Nodes nodes, std::vector<qint32> parents, std::vector<double> rows, QSizeF size);
    PlanDiagram(const PlanDiagram& other);
    PlanDiagram(PlanDiagram&& other) noexcept;
    PlanDiagram& operator=(const PlanDiagram& other);
    PlanDiagram& operator=(PlanDiagram&& other) noexcept;

    std::optional<QRectF> frame(qint64 id) const;
    // The first node whose frame holds the point (left and top sides inside, right and bottom not).
    std::optional<Node> node(QPointF point) const;
    // Every node whose frame overlaps the rectangle, in nodes order; touching along a side is not
    // overlapping.
    std::vector<Node> nodesIn(const QRectF& rect) const;

    bool operator==(const PlanDiagram&) const = default;
};

} // namespace orvek
