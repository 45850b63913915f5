#include "OrvekUI/Plans/PlanColumnRows.h"

#include <QWidget>

#include <algorithm>
#include <limits>

namespace orvek::PlanColumnRows {

size_t rowAt(const std::vector<qint64>& tops, qint64 offset) {
    if (tops.size() < 2) return 0;
    const auto after = std::upper_bound(tops.begin(), tops.end() - 1, offset);
    return after == tops.begin() ? 0 : size_t(after - tops.begin() - 1);
}

bool inSight(const std::vector<qint64>& tops, size_t row, qint64 top, qint64 height) {
    if (row + 1 >= tops.size()) return false;
    return tops[row + 1] > top && tops[row] < top + height;
}

void place(QWidget* row, int x, qint64 y, int width, int height, int view) {
    const bool near = y + height >= -view && y <= 2 * qint64(view);
    const qint64 held =
        std::clamp<qint64>(y, -(std::numeric_limits<int>::max() / 4), std::numeric_limits<int>::max() / 4);
    row->setGeometry(x, int(held), width, height);
    if (row->isHidden() == near) row->setVisible(near);
}

} // namespace orvek::PlanColumnRows
