// The laid-out operator boxes of one statement, their edges and hit tests.
#pragma once
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QtGlobal>
#include <optional>
#include <vector>

namespace orvek {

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

    std::vector<Node> nodes; // in placing order (pre-order)
    std::vector<Edge> edges;
    QSizeF size;
    QHash<qint64, qint64> indexByID; // position in nodes; the first node with an id wins

    PlanDiagram() = default;
    PlanDiagram(std::vector<Node> nodes, std::vector<Edge> edges, QSizeF size);

    std::optional<QRectF> frame(qint64 id) const;
    // The first node whose frame holds the point (left and top sides inside, right and bottom not).
    std::optional<Node> node(QPointF point) const;
    // Every node whose frame overlaps the rectangle, in nodes order; touching along a side is not
    // overlapping.
    std::vector<Node> nodesIn(const QRectF& rect) const;

    bool operator==(const PlanDiagram&) const = default;
};

} // namespace orvek
