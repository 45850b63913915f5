#pragma once

#include "SQLKit/ER/ERModel.h"

#include <QHash>
#include <QJsonObject>
#include <QSet>
#include <optional>
#include <vector>

namespace orvek {

struct ERPoint {
    double x = 0;
    double y = 0;
    QJsonObject toJson() const;
    static std::optional<ERPoint> fromJson(const QJsonObject& object);
    bool operator==(const ERPoint&) const = default;
};

struct ERRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midY() const { return y + height / 2; }
    // Touching edges do not intersect.
    bool intersects(const ERRect& o) const {
        return x < o.maxX() && o.x < maxX() && y < o.maxY() && o.y < maxY();
    }
    bool contains(const ERPoint& p) const { return x <= p.x && p.x <= maxX() && y <= p.y && p.y <= maxY(); }
    QJsonObject toJson() const;
    static std::optional<ERRect> fromJson(const QJsonObject& object);
    bool operator==(const ERRect&) const = default;
};

// The constants of drawing and layout.
struct ERMetrics {
    double headerHeight = 26;
    double rowHeight = 18;
    double expanderHeight = 18;
    double charWidth = 6.6;
    double padding = 10;
    double iconWidth = 18;
    double minWidth = 150;
    double maxWidth = 320;
    int collapseAbove = 12;
    double layerGap = 90;
    double boxGap = 28;
    double groupGap = 70;
    double loopOut = 22;
    bool operator==(const ERMetrics&) const = default;
};

struct ERRows {
    std::vector<ERColumn> columns;
    int hidden = 0;
};

struct ERSize {
    double width = 0;
    double height = 0;
    bool operator==(const ERSize&) const = default;
};

// Box sizes from their text, and frames that put parents left of their children in layers, groups
// packed in shelves and unrelated tables in a grid. Every order and tie is fixed.
namespace ERLayout {
QString typeLabel(const ERColumn& column);
bool isCollapsible(const ERTable& table, const ERMetrics& metrics);
ERRows rows(const ERTable& table, bool expanded, const ERMetrics& metrics);
ERSize size(const ERTable& table, bool expanded, const ERMetrics& metrics);
QHash<QString, ERRect> layout(const ERModel& model, const QSet<QString>& expanded, const ERMetrics& metrics,
                              const QHash<QString, ERPoint>& saved);
ERSize contentSize(const QHash<QString, ERRect>& frames, const ERMetrics& metrics);
// Where a line meets the column's row; the title band's middle when the row isn't shown.
double rowY(const QString& column, const ERTable& table, const ERRect& frame, bool expanded,
            const ERMetrics& metrics);
// The orthogonal line from the child box to the parent box; empty when either has no frame.
std::vector<ERPoint> route(const ERRelationship& relationship, const ERModel& model,
                           const QHash<QString, ERRect>& frames, const QSet<QString>& expanded,
                           const ERMetrics& metrics);
// Nearest integer, halves away from zero.
double rounded(double value);
} // namespace ERLayout

} // namespace orvek
