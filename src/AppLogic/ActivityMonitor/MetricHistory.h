#pragma once
// The recent values of one monitor chart: points of the last `window` seconds before the newest.

#include <QDateTime>

#include <optional>
#include <vector>

namespace orvek {

struct MetricHistory {
    struct Point {
        QDateTime date;
        double value = 0;
        bool operator==(const Point&) const = default;
    };

    double window = 300;
    std::vector<Point> points; // oldest first

    MetricHistory() = default;
    explicit MetricHistory(double window)
        : window(window) {}

    // Adds the point, then drops every point older than its date minus the window; the cut-off
    // follows the new point, not the clock, and a point exactly on it stays.
    void append(double value, const QDateTime& at);
    std::optional<double> latest() const;
    std::optional<double> maximum() const;

    bool operator==(const MetricHistory&) const = default;
};

} // namespace orvek
