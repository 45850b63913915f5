/*
 * Builds divider lines as QFrames owned by the given parent; the plain one names a palette role
 * instead of a fixed colour, so it follows palette changes.
 */
#include "OrvekUI/Style/Divider.h"

namespace orvek::Divider {

QFrame* plain(QWidget* parent, QFrame::Shape shape) {
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

QFrame* sunken(QWidget* parent, QFrame::Shape shape) {
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

} // namespace orvek::Divider
