#pragma once
// The sort orders of the activity monitor's tables: a list of keys, the first sorting and the rest
// breaking ties, changed by header clicks the way a sortable table does it.

#include "StudioUI/ActivityMonitor/MonitorViewState.h"

#include <QCollator>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orvek::MonitorRowOrder {

// After a click on the header of the column that sorts by `field`: a first key flips; a later key
// moves first with its direction; a key not in the list goes first, ascending.
MonitorSortOrder clicked(MonitorSortOrder order, const QString& field);

// Names as people order them: case ignored, runs of digits by their value, the user's locale.
QCollator names();

int compare(std::int64_t a, std::int64_t b);
int compare(double a, double b);
// Plain UTF-16 code-point order.
int compareCodePoints(const QString& a, const QString& b);

// Stable: rows equal under every key keep the order they came in. `compare(field, a, b)` gives a
// negative, zero or positive number; a field it doesn't know compares equal.
template <typename Row, typename Compare>
void sort(std::vector<Row>& rows, const MonitorSortOrder& order, Compare&& compare) {
    if (order.isEmpty()) return;
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        for (const MonitorSortKey& key : order) {
            const int c = compare(key.field, a, b);
            if (c != 0) return key.ascending ? c < 0 : c > 0;
        }
        return false;
    });
}

} // namespace orvek::MonitorRowOrder
