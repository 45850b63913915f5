#include "StudioUI/Results/PaneDivider.h"

#include "OrvekUI/Style/FusionFills.h"

#include <QPainter>
#include <QStyle>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

PaneDivider::PaneDivider(QWidget* parent)
    : QFrame(parent) {
    setFrameShape(QFrame::HLine);
    setFrameShadow(QFrame::Plain);
    setForegroundRole(QPalette::Mid);
    setFixedHeight(1);
}

bool PaneDivider::fillRule(const QFrame& frame, QPainter& painter) {
    if (frame.frameShape() != QFrame::HLine || frame.frameShadow() != QFrame::Plain ||
        frame.lineWidth() != 1 || frame.midLineWidth() != 0)
        return false;
    if (frame.style()->name().compare(u"fusion"_s, Qt::CaseInsensitive) != 0) return false;
    // The style strokes the line with the foreground role's brush; only a plain colour fills alike.
    const QBrush& brush = frame.palette().brush(frame.foregroundRole());
    if (brush.style() != Qt::SolidPattern || !brush.transform().isIdentity()) return false;
    if (!FusionFills::fillsAsStrokes(painter)) return false;
    const QRect r = frame.frameRect();
    if (r.isEmpty()) return false;
    // The stroked line runs through the middle row from the left edge past the right one.
    painter.fillRect(QRect(r.left(), r.top() + r.height() / 2, r.width() + 1, 1), brush.color());
    return true;
}

void PaneDivider::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (fillRule(*this, painter)) return;
    painter.end();
    QFrame::paintEvent(event);
}

} // namespace orvek
