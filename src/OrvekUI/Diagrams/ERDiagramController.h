#pragma once
// The zoomable scroll area of an ER diagram tab, with its canvas as the viewport. One per tab, so
// the canvas, zoom and scroll position survive every rebuild of the tab's view. Scroll bars count
// device-independent pixels; the visible area in canvas points is the viewport ÷ the magnification.

#include "OrvekUI/Diagrams/ERDiagramCanvas.h"

#include <QAbstractScrollArea>

namespace orvek {

class ERDiagramController : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr double minZoom = 0.1;
    static constexpr double maxZoom = 3;

    explicit ERDiagramController(QWidget* parent = nullptr);

    ERDiagramCanvas* canvas() const { return m_canvas; }
    double zoom() const { return m_zoom; }
    // Multiplies the magnification within 0.1…3, keeping the middle of the visible area (or the
    // canvas point under `anchor`, a viewport point) in place.
    void zoomBy(double factor, std::optional<QPointF> anchor = std::nullopt);
    // The whole canvas, never above 1, scrolled to the top left.
    void zoomToFit();
    // Scrolls the table's box with a 40-point margin into view.
    void reveal(const QString& table);
    // The host's state, when it has one; none leaves the canvas as it is.
    void setState(const std::optional<ERDiagramState>& state);

    // The visible area in canvas points.
    QRectF visibleBounds() const;
    // Scrolls the visible area's top left to `origin` (canvas points), clamped to the canvas.
    void scrollTo(QPointF origin);
    // Called by the canvas when its size changes.
    void canvasResized();
    // Scrolls toward a viewport point outside the viewport (a drag reaching past the edge).
    void autoscroll(QPointF viewportPoint);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    QPointF toCanvas(QPointF viewportPoint) const;
    void updateRanges();

    ERDiagramCanvas* m_canvas = nullptr;
    double m_zoom = 1;
};

} // namespace orvek
