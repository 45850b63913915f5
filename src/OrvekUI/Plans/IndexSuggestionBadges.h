#pragma once
// The green key badges over the diagram operators that index suggestions rest on. A layer over the
// canvas that takes no clicks and no hovering: the canvas below selects and shows the tooltips.

#include "SQLKit/Advisor/IndexSuggestion.h"
#include "SQLKit/Plans/PlanDiagram.h"

#include <QPointF>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace orvek {

class IndexSuggestionBadges : public QWidget {
    Q_OBJECT
public:
    struct Point {
        qint64 node = 0;
        QPointF point; // the badge's centre, view coordinates
        QStringList names;
        bool operator==(const Point&) const = default;
    };
    // No layout at all when no suggestion names a node.
    static std::vector<Point> points(const PlanDiagram& diagram,
                                     const std::vector<IndexSuggestion>& suggestions, double zoom);
    static double fontSize(double zoom) { return std::max(9 * zoom, 7.0); }
    static double padding(double zoom) { return std::max(2.5 * zoom, 2.0); }

    explicit IndexSuggestionBadges(QWidget* canvas);
    void setPoints(std::vector<Point> points, double zoom);
    const std::vector<Point>& shownPoints() const { return m_points; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Point> m_points;
    double m_zoom = 1;
};

} // namespace orvek
