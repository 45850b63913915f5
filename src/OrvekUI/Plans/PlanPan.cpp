/*
 * Computes scroll origins per axis from plain points and sizes, without keeping state.
 */
#include "OrvekUI/Plans/PlanPan.h"

#include <algorithm>

namespace orvek::PlanPan {
namespace {

double clampedAxis(double wished, double content, double viewport, double current) {
    // Keeping the current value here also stops the upper limit below from going negative.
    if (content <= viewport) return current;
    return std::min(std::max(wished, 0.0), content - viewport);
}

} // namespace

QPointF dragged(QPointF origin, QSizeF mouseDelta, bool flipped) {
    return {origin.x() - mouseDelta.width(),
            flipped ? origin.y() + mouseDelta.height() : origin.y() - mouseDelta.height()};
}

QPointF clamped(QPointF wished, QSizeF content, QSizeF viewport, QPointF current) {
    return {clampedAxis(wished.x(), content.width(), viewport.width(), current.x()),
            clampedAxis(wished.y(), content.height(), viewport.height(), current.y())};
}

bool hasMoreRight(QPointF origin, QSizeF content, QSizeF viewport) {
    // With content 1000 and viewport 800, origin 198 gives true and 199 false.
    return origin.x() + viewport.width() < content.width() - 1;
}

QPointF pageRight(QPointF origin, QSizeF content, QSizeF viewport) {
    const double target = origin.x() + 0.8 * viewport.width();
    // At origin 100, viewport 500 and content 700, the target 500 is cut to 200.
    const double x = std::max(std::min(target, content.width() - viewport.width()), origin.x());
    return {x, origin.y()};
}

} // namespace orvek::PlanPan
