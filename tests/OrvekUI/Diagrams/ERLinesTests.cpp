// A relationship's line drawn in as few calls as draw the same pixels, compared pixel for pixel
// with each part drawn by itself, at magnifications either side of a hairline pen.
#include "OrvekUI/Diagrams/ERLines.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

// Every part by itself, the ring's fill set and reset around it.
void drawPartByPart(QPainter& painter, const ERRelationship& relationship, const std::vector<ERPoint>& points,
                    const QPen& pen, const QBrush& ringFill) {
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath line(QPointF(points[0].x, points[0].y));
    for (size_t i = 1; i < points.size(); ++i)
        line.lineTo(points[i].x, points[i].y);
    painter.drawPath(line);
    const auto ring = [&](QPointF centre) {
        painter.setBrush(ringFill);
        painter.drawEllipse(centre, 3.5, 3.5);
        painter.setBrush(Qt::NoBrush);
    };
    const ERPoint p0 = points[0], p1 = points[1];
    const double s = p0.x <= p1.x ? 1 : -1;
    if (relationship.childEnd == ERCardinality::many) {
        QPainterPath foot(QPointF(p0.x, p0.y - 6));
        foot.lineTo(p0.x + 10 * s, p0.y);
        foot.lineTo(p0.x, p0.y + 6);
        painter.drawPath(foot);
    } else {
        painter.drawLine(QPointF(p0.x + 6 * s, p0.y - 6), QPointF(p0.x + 6 * s, p0.y + 6));
    }
    ring({p0.x + 15 * s, p0.y});
    const ERPoint pn = points.back(), before = points[points.size() - 2];
    const double t = pn.x <= before.x ? 1 : -1;
    painter.drawLine(QPointF(pn.x + 6 * t, pn.y - 6), QPointF(pn.x + 6 * t, pn.y + 6));
    if (relationship.parentOptional)
        ring({pn.x + 15 * t, pn.y});
    else
        painter.drawLine(QPointF(pn.x + 11 * t, pn.y - 6), QPointF(pn.x + 11 * t, pn.y + 6));
}

struct Line {
    ERCardinality childEnd;
    bool parentOptional;
    std::vector<ERPoint> points;
};

// Lines as the layout routes them, crossing each other's rings and marks: elbows either way, one
// back on itself around a box, a line back to its own table, and one leaving at a slant.
const std::vector<Line>& lines() {
    static const std::vector<Line> all = {
        {ERCardinality::many, false, {{40, 60}, {140, 60}, {140, 200}, {260, 200}}},
        {ERCardinality::one, true, {{300, 90}, {170, 90}, {170, 30}, {52, 30}}},
        {ERCardinality::many, true, {{150, 205}, {172, 205}, {172, 61}, {150, 61}}},
        {ERCardinality::one, false, {{61.3, 120.7}, {83.3, 120.7}, {83.3, 58.1}, {61.3, 58.1}}},
        {ERCardinality::many, false, {{20.25, 250.5}, {311.75, 96.125}}},
        {ERCardinality::many, true, {{290, 150}, {155, 150}, {155, 62}, {44, 62}}},
    };
    return all;
}

TEST(ERLines, DrawTheSamePixelsAsEachPartByItself) {
    struct Case {
        double zoom;
        double pixelRatio;
    };
    // Hairline at 1.2 points up to a zoom of 0.83, and at 2.2 points up to 0.45: both sides of each.
    const Case cases[] = {{0.1, 1}, {0.17, 1}, {0.3, 1},  {0.45, 1}, {0.46, 1}, {0.5, 1},
                          {0.8, 1}, {0.83, 1}, {0.84, 1}, {1, 1},    {1.37, 1}, {2.3, 1},
                          {3, 1},   {0.1, 2},  {0.4, 2},  {0.42, 2}, {1, 2},    {0.45, 1.5}};
    const QColor base(0xfa, 0xfa, 0xfa);
    const QPen pens[] = {QPen(QColor(0x60, 0x60, 0x66, 153), 1.2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin),
                         QPen(QColor(0x2f, 0x6f, 0xd6), 2.2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin)};
    for (const Case& c : cases)
        for (const QPen& pen : pens) {
            SCOPED_TRACE(u"zoom %1, pixel ratio %2, pen %3"_s.arg(c.zoom)
                             .arg(c.pixelRatio)
                             .arg(pen.widthF())
                             .toStdString());
            const auto drawn = [&](bool partByPart) {
                const QSize size(int(std::ceil(330 * c.zoom * c.pixelRatio)),
                                 int(std::ceil(270 * c.zoom * c.pixelRatio)));
                QImage image(size, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(c.pixelRatio);
                image.fill(base);
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.scale(c.zoom, c.zoom);
                painter.translate(0.37, 0.21); // off the pixel grid
                const QBrush ringFill(base);
                for (const Line& l : lines()) {
                    ERRelationship relationship;
                    relationship.childEnd = l.childEnd;
                    relationship.parentOptional = l.parentOptional;
                    if (partByPart)
                        drawPartByPart(painter, relationship, l.points, pen, ringFill);
                    else
                        ERLines::draw(painter, relationship, l.points, pen, ringFill, c.zoom * c.pixelRatio);
                }
                return image;
            };
            const QImage fast = drawn(false);
            QImage blank(fast.size(), fast.format());
            blank.setDevicePixelRatio(c.pixelRatio);
            blank.fill(base);
            EXPECT_NE(fast, blank); // something is drawn
            EXPECT_EQ(fast, drawn(true));
        }
}

} // namespace
} // namespace orvek
