/*
 * Watches one scroll area at a time and turns its bar values and sizes into a flag for content
 * beyond the right edge. Bar signals and resize events both end in refresh, which signals only
 * when the flag flips. The scrolling methods have PlanPan limit the target and then move the bars,
 * whose signals lead back to refresh. Without an attached area they do nothing.
 */
#include "OrvekUI/Plans/PlanScroller.h"

#include "OrvekUI/Plans/PlanPan.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QThread>

namespace orvek {

PlanScroller::PlanScroller(QObject* parent)
    : QObject(parent) {}

void PlanScroller::attach(QScrollArea* area) {
    Q_ASSERT(thread() == QThread::currentThread());
    if (!area || area == m_area) return;
    // Must run before m_area changes, as it takes the filter off the old area's viewport.
    detach();
    m_area = area;
    area->viewport()->installEventFilter(this);
    for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
        m_connections << connect(bar, &QScrollBar::valueChanged, this, &PlanScroller::refresh);
        m_connections << connect(bar, &QScrollBar::rangeChanged, this, &PlanScroller::refresh);
    }
    if (QWidget* content = area->widget()) {
        m_content = content;
        content->installEventFilter(this);
    }
    refresh();
}

void PlanScroller::detach() {
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    // Both members are QPointers, so an area or content already destroyed reads as null and is
    // skipped. m_area stays set here: attach replaces it next.
    if (m_area) m_area->viewport()->removeEventFilter(this);
    if (m_content) m_content->removeEventFilter(this);
    m_content = nullptr;
}

bool PlanScroller::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) refresh();
    // The base returns false, so the resize still reaches the watched widget.
    return QObject::eventFilter(watched, event);
}

bool PlanScroller::geometry(QPointF& origin, QSizeF& content, QSizeF& viewport) const {
    if (!m_area) return false;
    // The content's size as the scroll ranges give it: an area may place its content on the
    // viewport itself (the diagram column does, having too many rows for one widget).
    const QScrollBar* h = m_area->horizontalScrollBar();
    const QScrollBar* v = m_area->verticalScrollBar();
    // An area with nothing in it yet says nothing about what lies to the right.
    if (!m_area->widget() && m_area->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
        return false;
    origin = QPointF(h->value(), v->value());
    viewport = m_area->viewport()->size();
    // Without a widget, a viewport of 800 and a bar maximum of 400 give 1200, so the clamp's upper
    // limit is again 400.
    content = m_area->widget() ? QSizeF(m_area->widget()->size())
                               : QSizeF(viewport.width() + h->maximum(), viewport.height() + v->maximum());
    return true;
}

void PlanScroller::scrollTo(QPointF point) {
    QPointF origin;
    QSizeF content, viewport;
    if (!geometry(origin, content, viewport)) return;
    const QPointF target = PlanPan::clamped(point, content, viewport, origin);
    if (target == origin) return;
    m_area->horizontalScrollBar()->setValue(qRound(target.x()));
    m_area->verticalScrollBar()->setValue(qRound(target.y()));
    refresh();
}

void PlanScroller::scrollBy(QSizeF distance) {
    if (!m_area) return;
    const QPointF origin(m_area->horizontalScrollBar()->value(), m_area->verticalScrollBar()->value());
    scrollTo(origin + QPointF(distance.width(), distance.height()));
}

void PlanScroller::scrollRight() {
    QPointF origin;
    QSizeF content, viewport;
    if (geometry(origin, content, viewport)) scrollTo(PlanPan::pageRight(origin, content, viewport));
}

void PlanScroller::refresh() {
    QPointF origin;
    QSizeF content, viewport;
    // Without a geometry the last flag stands.
    if (!geometry(origin, content, viewport)) return;
    const bool more = PlanPan::hasMoreRight(origin, content, viewport);
    if (more == m_moreRight) return;
    // Stored before the signal, so a slot that reads moreRight() gets the new value.
    m_moreRight = more;
    Q_EMIT moreRightChanged(more);
}

} // namespace orvek
