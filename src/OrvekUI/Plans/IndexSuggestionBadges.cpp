/*
 * Marks the diagram nodes that have index suggestions with a key on a green disc, painted by a
 * child widget of the canvas. The static step turns nodes into centres already scaled by the zoom;
 * the setter stores those with the zoom, which painting uses only for the disc's size, so both
 * steps need the same zoom.
 */
#include "OrvekUI/Plans/IndexSuggestionBadges.h"

#include "OrvekUI/Plans/IndexSuggestionText.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"

#include <QPaintEvent>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

std::vector<IndexSuggestionBadges::Point>
IndexSuggestionBadges::points(const PlanDiagram& diagram, const std::vector<IndexSuggestion>& suggestions,
                              double zoom) {
    const auto names = IndexSuggestionText::byNode(suggestions);
    if (names.isEmpty()) return {};
    std::vector<Point> out;
    for (const PlanDiagram::Node& node : diagram.nodes) {
        const auto it = names.find(node.id);
        if (it == names.end()) continue;
        // The offset is in unscaled diagram units: a frame with right 200 and top 40 at zoom 1.5
        // gives (187, 71) * 1.5 = (280.5, 106.5).
        out.push_back({node.id, QPointF(node.frame.right() - 13, node.frame.top() + 31) * zoom, it.value()});
    }
    return out;
}

IndexSuggestionBadges::IndexSuggestionBadges(QWidget* canvas)
    : QWidget(canvas) {
    // Clicks and hovering reach the canvas beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void IndexSuggestionBadges::setPoints(std::vector<Point> points, double zoom) {
    // Equal input schedules no repaint.
    if (points == m_points && zoom == m_zoom) return;
    m_points = std::move(points);
    m_zoom = zoom;
    update();
}

void IndexSuggestionBadges::paintEvent(QPaintEvent* event) {
    if (m_points.empty()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Points to pixels at 96 per inch: 9 becomes 12.
    const double glyph = fontSize(m_zoom) * 96.0 / 72.0;
    const double radius = glyph / 2 + padding(m_zoom);
    const QColor green = ExplorerColors::hue(ExplorerColors::Hue::green, palette());
    for (const Point& p : m_points) {
        const QRectF circle(p.point.x() - radius, p.point.y() - radius, 2 * radius, 2 * radius);
        // The aligned rectangle rounds outwards, so partly covered edge pixels count too.
        if (!event->rect().intersects(circle.toAlignedRect())) continue;
        painter.setPen(Qt::NoPen);
        painter.setBrush(green);
        painter.drawEllipse(circle);
        ExplorerIcons::paint(painter, QRectF(p.point.x() - glyph / 2, p.point.y() - glyph / 2, glyph, glyph),
                             u"key.fill"_s, Qt::white);
    }
}

} // namespace orvek
