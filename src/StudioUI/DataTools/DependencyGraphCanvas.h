#pragma once
// The graph mode of the dependency sheet: one box per object in columns (the root at the left, every
// other object in the column of its longest chain of non-cycle edges from the root), joined by
// curves; cycle edges dashed orange. A click selects a box or clears the selection on empty space;
// a double click on a box asks to open that object. The sheet owns the graph and the selection and
// hands both in again after every change; the canvas keeps nothing of its own.

#include "SQLKit/Dependencies/DependencyGraph.h"

#include <QPainterPath>
#include <QWidget>

#include <optional>
#include <vector>

namespace orvek {

class DependencyGraphCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr double columnWidth = 250;
    static constexpr double rowHeight = 50;
    static constexpr double margin = 20;
    static constexpr QSizeF boxSize{190, 34};

    explicit DependencyGraphCanvas(QWidget* parent = nullptr);

    void setGraph(const DependencyGraph& graph, std::optional<int> selected);
    const std::optional<DependencyGraph>& graph() const { return m_graph; }
    std::optional<int> selected() const { return m_selected; }

    // The top-left corner of every node's box, in node order.
    const std::vector<QPointF>& positions() const { return m_positions; }
    // The largest box edges plus the margin; 210 by 54 without nodes.
    QSizeF canvasSize() const;
    // The node whose box holds the point (left and top edges inside, right and bottom outside).
    std::optional<int> hit(QPointF point) const;
    // The curve of one edge of the graph.
    QPainterPath edgePath(const DependencyGraph::Edge& edge) const;

    void paint(QPainter& painter, const QRectF& dirty, const QPalette& palette) const;
    QSize sizeHint() const override;

Q_SIGNALS:
    // A single click: the node under the pointer, or none on empty space.
    void selectionRequested(std::optional<int> node);
    // A double click on a box.
    void openRequested(int node);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void drawNode(QPainter& painter, const DependencyGraph::Node& node, QPointF at,
                  const QPalette& palette) const;

    std::optional<DependencyGraph> m_graph;
    std::optional<int> m_selected;
    std::vector<QPointF> m_positions;
};

} // namespace orvek
