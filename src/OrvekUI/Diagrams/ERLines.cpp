#include "OrvekUI/Diagrams/ERLines.h"

#include <QPainter>
#include <QPainterPath>

namespace orvek::ERLines {

void draw(QPainter& painter, const ERRelationship& relationship, const std::vector<ERPoint>& points,
          const QPen& pen, const QBrush& ringFill, double scale) {
    if (points.size() < 2) return;
    // The pen and the rings' fill are set once: the line and its marks are stroked on their own,
    // without a fill, and the rings use both.
    painter.setPen(pen);
    painter.setBrush(ringFill);
    // A pen under a device pixel wide is drawn a segment at a time, each blended by itself, so the
    // line, its foot and its bars go to the engine as one path and draw the same pixels as drawn
    // one by one. A wider pen's stroke is filled as one shape, where parts that cross are blended
    // once instead of twice, so each part keeps its own call there.
    const bool hairline = pen.widthF() * scale < 1;
    QPainterPath line(QPointF(points[0].x, points[0].y));
    for (size_t i = 1; i < points.size(); ++i)
        line.lineTo(points[i].x, points[i].y);

    const ERPoint p0 = points[0], p1 = points[1];
    const double s = p0.x <= p1.x ? 1 : -1;
    if (relationship.childEnd == ERCardinality::many) {
        QPainterPath foot;
        QPainterPath& into = hairline ? line : foot;
        into.moveTo(p0.x, p0.y - 6);
        into.lineTo(p0.x + 10 * s, p0.y);
        into.lineTo(p0.x, p0.y + 6);
        painter.strokePath(line, pen);
        if (!hairline) painter.strokePath(foot, pen);
    } else if (hairline) {
        line.moveTo(p0.x + 6 * s, p0.y - 6);
        line.lineTo(p0.x + 6 * s, p0.y + 6);
        painter.strokePath(line, pen);
    } else {
        painter.strokePath(line, pen);
        painter.drawLine(QPointF(p0.x + 6 * s, p0.y - 6), QPointF(p0.x + 6 * s, p0.y + 6));
    }
    painter.drawEllipse(QPointF(p0.x + 15 * s, p0.y), 3.5, 3.5);

    const ERPoint pn = points.back(), before = points[points.size() - 2];
    const double t = pn.x <= before.x ? 1 : -1;
    const QLineF bars[] = {{QPointF(pn.x + 6 * t, pn.y - 6), QPointF(pn.x + 6 * t, pn.y + 6)},
                           {QPointF(pn.x + 11 * t, pn.y - 6), QPointF(pn.x + 11 * t, pn.y + 6)}};
    if (relationship.parentOptional) {
        painter.drawLine(bars[0]);
        painter.drawEllipse(QPointF(pn.x + 15 * t, pn.y), 3.5, 3.5);
    } else if (hairline) {
        painter.drawLines(bars, 2);
    } else {
        painter.drawLine(bars[0]);
        painter.drawLine(bars[1]);
    }
}

} // namespace orvek::ERLines
