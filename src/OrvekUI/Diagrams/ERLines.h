#pragma once
// How an ER diagram draws one relationship: its routed line, a crow's foot or a bar and a ring at
// the child's end, and two bars or a bar and a ring at the parent's end.

#include "SQLKit/ER/ERLayout.h"

#include <vector>

class QBrush;
class QPainter;
class QPen;

namespace orvek::ERLines {

// Draws `points` (canvas points, at least two) with `pen`, the rings filled with `ringFill`.
// `scale` is device pixels per canvas point: the painter's magnification times the device's pixel
// ratio. Leaves the painter's pen and brush set to `pen` and `ringFill`.
void draw(QPainter& painter, const ERRelationship& relationship, const std::vector<ERPoint>& points,
          const QPen& pen, const QBrush& ringFill, double scale);

} // namespace orvek::ERLines
