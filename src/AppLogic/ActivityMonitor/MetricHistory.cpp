#include "AppLogic/ActivityMonitor/MetricHistory.h"

#include <algorithm>

namespace orvek {

void MetricHistory::append(double value, const QDateTime& at) {
    points.push_back({at, value});
    const QDateTime cutoff = at.addMSecs(-qint64(window * 1000.0));
    std::erase_if(points, [&](const Point& p) { return p.date < cutoff; });
}

std::optional<double> MetricHistory::latest() const {
    if (points.empty()) return std::nullopt;
    return points.back().value;
}

std::optional<double> MetricHistory::maximum() const {
    std::optional<double> best;
    for (const Point& p : points)
        if (!best || p.value > *best) best = p.value;
    return best;
}

} // namespace orvek
