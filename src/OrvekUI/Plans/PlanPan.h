#pragma once
// The arithmetic of a scrolled plan diagram: dragging, clamping, more content to the right and a
// page step right. Points are in the scroll area's content coordinates.

#include <QPointF>
#include <QSizeF>

namespace orvek::PlanPan {

// The new scroll origin for a mouse movement given with y growing upward (the content follows the
// pointer). Qt's y grows downward: callers pass (dx, -dy) and flipped, so the origin moves by -d.
QPointF dragged(QPointF origin, QSizeF mouseDelta, bool flipped);
// Per axis: the wished coordinate within 0…content − viewport, or the current one when that axis
// does not scroll.
QPointF clamped(QPointF wished, QSizeF content, QSizeF viewport, QPointF current);
// Content lies more than one point beyond the visible right edge.
bool hasMoreRight(QPointF origin, QSizeF content, QSizeF viewport);
// 80% of the visible width to the right, stopping at the content's end, never moving left.
QPointF pageRight(QPointF origin, QSizeF content, QSizeF viewport);

} // namespace orvek::PlanPan
