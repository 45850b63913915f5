#pragma once
// One deadlock report drawn as a graph: processes as ellipses, locked resources as rounded boxes,
// and an arrow per ownership or wait, labelled with its lock mode. The victim is outlined in red
// and struck through with a red cross. Read-only: tooltips and nothing else. Nodes sit where the
// profiler core's circular layout puts them; the canvas is exactly the layout's size.

#include "ProfilerCore/DeadlockGraph.h"

#include <QFont>
#include <QImage>
#include <QWidget>

#include <array>
#include <optional>

namespace orvek {

class DeadlockGraphCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr QSizeF nodeSize{170, 90};
    // The widest a text line of a node gets before it is shortened in the middle.
    static constexpr double lineWidth = 142;

    struct EdgeGeometry {
        QPointF start; // on the source's box
        QPointF end;   // on the target's box, the arrow's tip
        std::array<QPointF, 3> head;
        QPointF labelCentre;
        QSizeF labelSize;
    };

    explicit DeadlockGraphCanvas(DeadlockGraph graph, QWidget* parent = nullptr);

    const DeadlockGraph& graph() const { return m_graph; }
    const DeadlockLayout& layout() const { return m_layout; }

    // The tooltip of a process: "Deadlock victim", "Database: …", "Waiting for: …" and the input
    // buffer, each only when known; empty when none is.
    static QString processHelp(const DeadlockProcess& process);
    // Where the segment from `point` toward `target` leaves the node box centred on `point`, or
    // `target` itself when it lies inside that box.
    static QPointF clip(QPointF point, QPointF target);
    // The cross over a victim's node frame, in `red` at 75 %; it takes no pointer events.
    static void drawVictimCross(QPainter& painter, const QRectF& frame, const QColor& red);

    // A node's frame; a node the layout doesn't place sits on the origin.
    QRectF nodeFrame(const QString& id) const;
    // None when either end has no position: such an edge draws nothing at all.
    std::optional<EdgeGeometry> edgeGeometry(const DeadlockEdge& edge) const;
    // The tooltip of the topmost node under the point (processes over resources, later over
    // earlier); none over empty space or a node without one.
    std::optional<QString> tooltip(QPointF point) const;

    // A node's lines as drawn: each on one line, shortened in the middle to 142 points.
    QStringList shownLines(const QStringList& lines) const;
    // Draws what lies inside `dirty` in `palette`'s colours.
    void paint(QPainter& painter, const QRectF& dirty, const QPalette& palette) const;
    // The whole graph in the light palette, `scale` pixels per point.
    QImage image(double scale = 1) const;
    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void drawEdge(QPainter& painter, const DeadlockEdge& edge, const QPalette& palette) const;
    void drawLines(QPainter& painter, const QRectF& frame, const QStringList& lines,
                   const QColor& colour) const;
    QSizeF labelSize(const QString& label) const;
    std::optional<QRectF> topmostFrame(QPointF point, QString* help) const;

    DeadlockGraph m_graph;
    DeadlockLayout m_layout;
    QFont m_title;   // the first line of a node
    QFont m_caption; // the others
    QFont m_label;   // edge labels
};

} // namespace orvek
