/*
 * Keeps the zoom and scroll position of a diagram and passes painting and mouse input to the
 * canvas, which is also the viewport widget. The scroll bars hold the position in viewport pixels
 * at the current zoom; visibleBounds divides them by m_zoom, and toCanvas builds on that to map
 * mouse points. Since the bars clamp to their ranges, a zoom change has to run updateRanges before
 * scrollTo. A moved bar comes back through scrollContentsBy, which repaints the viewport.
 */
#include "OrvekUI/Diagrams/ERDiagramController.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace orvek {

ERDiagramController::ERDiagramController(QWidget* parent)
    : QAbstractScrollArea(parent) {
    m_canvas = new ERDiagramCanvas(this);
    setViewport(m_canvas);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without tracking, Qt sends moves only while a button is down, and the canvas would get no
    // moved() calls for hovering.
    viewport()->setMouseTracking(true);
    viewport()->setBackgroundRole(QPalette::Base);
    // paintEvent fills the background itself.
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(20);
    verticalScrollBar()->setSingleStep(20);
    resize(800, 600);
}

QRectF ERDiagramController::visibleBounds() const {
    const QSizeF viewportSize = viewport()->size();
    return {horizontalScrollBar()->value() / m_zoom, verticalScrollBar()->value() / m_zoom,
            viewportSize.width() / m_zoom, viewportSize.height() / m_zoom};
}

QPointF ERDiagramController::toCanvas(QPointF viewportPoint) const {
    return viewportPoint / m_zoom + visibleBounds().topLeft();
}

// The range is the part of the zoomed canvas that doesn't fit: 1000 points at zoom 1.5 in an
// 800-pixel viewport give 0 to 700. Rounding up keeps a last fraction of a pixel reachable, and a
// canvas that fits gives an empty range.
void ERDiagramController::updateRanges() {
    const QSizeF canvas = m_canvas->canvasSize() * m_zoom;
    const QSize viewportSize = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(canvas.width() - viewportSize.width()))));
    verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(canvas.height() - viewportSize.height()))));
    horizontalScrollBar()->setPageStep(viewportSize.width());
    verticalScrollBar()->setPageStep(viewportSize.height());
}

void ERDiagramController::scrollTo(QPointF origin) {
    const QRectF visible = visibleBounds();
    const QSizeF canvas = m_canvas->canvasSize();
    // A canvas that fits is pinned to 0: its upper limit would be negative, and std::clamp is
    // undefined when the limits are reversed.
    const double x =
        canvas.width() <= visible.width() ? 0 : std::clamp(origin.x(), 0.0, canvas.width() - visible.width());
    const double y = canvas.height() <= visible.height()
                         ? 0
                         : std::clamp(origin.y(), 0.0, canvas.height() - visible.height());
    horizontalScrollBar()->setValue(qRound(x * m_zoom));
    verticalScrollBar()->setValue(qRound(y * m_zoom));
}

// The canvas point under the anchor is taken at the old zoom, then the origin is chosen that puts
// it back there. With zoom 1, the bar at 100 and the anchor at 200, the point is 300; at zoom 2
// the origin becomes 300 - 200 / 2 = 200, so the bar goes to 400.
void ERDiagramController::zoomBy(double factor, std::optional<QPointF> anchor) {
    const QPointF at = anchor.value_or(QRectF(viewport()->rect()).center());
    const QPointF canvasPoint = toCanvas(at);
    m_zoom = std::clamp(m_zoom * factor, minZoom, maxZoom);
    updateRanges();
    scrollTo(canvasPoint - at / m_zoom);
    // Needed even after scrollTo: bars that keep their values, such as both at 0, trigger no
    // repaint.
    viewport()->update();
}

void ERDiagramController::zoomToFit() {
    const QSizeF canvas = m_canvas->canvasSize();
    // Written as negated comparisons so that NaN returns too, and an empty canvas never becomes a
    // divisor.
    if (!(canvas.width() > 0) || !(canvas.height() > 0)) return;
    const QSizeF viewportSize = viewport()->size();
    // The tighter side decides: a 2000 × 600 canvas in an 800 × 600 viewport gets min(1, 0.4) =
    // 0.4. A canvas that would need less than minZoom stays partly out of view.
    m_zoom =
        std::clamp(std::min(viewportSize.height() / canvas.height(), viewportSize.width() / canvas.width()),
                   minZoom, 1.0);
    updateRanges();
    scrollTo({0, 0});
    viewport()->update();
}

void ERDiagramController::reveal(const QString& table) {
    const auto& state = m_canvas->state();
    if (!state || !state->frames.contains(table)) return;
    const ERRect box = state->frames.value(table);
    const QRectF wanted(box.x - 40, box.y - 40, box.width + 80, box.height + 80);
    const QRectF visible = visibleBounds();
    // The left and top checks come last and win when the box is larger than the view: with 0 to
    // 400 visible and 300 to 800 wanted, the right edge asks for 400, then the left edge pulls it
    // back to 300.
    QPointF origin = visible.topLeft();
    if (wanted.right() > visible.right()) origin.setX(wanted.right() - visible.width());
    if (wanted.left() < origin.x()) origin.setX(wanted.left());
    if (wanted.bottom() > visible.bottom()) origin.setY(wanted.bottom() - visible.height());
    if (wanted.top() < origin.y()) origin.setY(wanted.top());
    scrollTo(origin);
}

void ERDiagramController::setState(const std::optional<ERDiagramState>& state) {
    if (state) m_canvas->apply(*state);
}

void ERDiagramController::canvasResized() {
    updateRanges();
    viewport()->update();
}

// The step equals the distance past the edge, so a drag further out scrolls faster; dividing by
// the zoom turns viewport pixels into canvas points.
void ERDiagramController::autoscroll(QPointF viewportPoint) {
    const QRectF area = viewport()->rect();
    double dx = 0, dy = 0;
    if (viewportPoint.x() < area.left()) dx = viewportPoint.x() - area.left();
    if (viewportPoint.x() > area.right()) dx = viewportPoint.x() - area.right();
    if (viewportPoint.y() < area.top()) dy = viewportPoint.y() - area.top();
    if (viewportPoint.y() > area.bottom()) dy = viewportPoint.y() - area.bottom();
    if (dx != 0 || dy != 0) scrollTo(visibleBounds().topLeft() + QPointF(dx, dy) / m_zoom);
}

void ERDiagramController::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Base));
    m_canvas->paintView(painter, event->rect(), m_zoom, visibleBounds().topLeft(), palette());
}

void ERDiagramController::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    m_canvas->pressed(toCanvas(event->position()), event->globalPosition(), 1);
}

// Qt turns the second press of a double click into this event: it is that press.
void ERDiagramController::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseDoubleClickEvent(event);
    m_canvas->pressed(toCanvas(event->position()), event->globalPosition(), 2);
}

void ERDiagramController::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton)
        m_canvas->dragged(toCanvas(event->position()), event->globalPosition(), event->position());
    else
        m_canvas->moved(toCanvas(event->position()));
}

void ERDiagramController::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
    m_canvas->released();
}

void ERDiagramController::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // Qt reports 120 per wheel notch, so two notches zoom by 1.25² = 1.5625 and finer devices
        // give fractional steps. A purely horizontal turn gives 0 and is swallowed without
        // zooming.
        const double steps = event->angleDelta().y() / 120.0;
        if (steps != 0) zoomBy(std::pow(1.25, steps), event->position());
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void ERDiagramController::contextMenuEvent(QContextMenuEvent* event) {
    m_canvas->contextMenu(toCanvas(event->pos()), event->globalPos());
}

void ERDiagramController::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateRanges();
}

void ERDiagramController::scrollContentsBy(int, int) {
    viewport()->update();
}

bool ERDiagramController::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) m_canvas->left();
    if (event->type() == QEvent::PaletteChange) viewport()->update();
    return QAbstractScrollArea::viewportEvent(event);
}

} // namespace orvek
