#pragma once
// One line of the statistics view's I/O table: a table's counters summed over the run's statements,
// and the tab-separated text that Copy puts on the clipboard.

#include "SQLKit/Statistics/StatisticsReport.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace orvek {

struct StatisticsTableRow {
    QString table;
    std::int64_t scans = 0;
    std::int64_t logical = 0;
    std::int64_t physical = 0;
    std::int64_t readAhead = 0;
    std::int64_t lobLogical = 0;
    double share = 0; // of the report's logical reads, 0...1

    const QString& id() const { return table; }

    // Most logical reads first; ties by table name, compared as exact text.
    static std::vector<StatisticsTableRow> rows(const StatisticsReport& report);
    // Header, one line per row in plain digits, a blank line, then the compile and execution times.
    static QString text(const StatisticsReport& report);

    bool operator==(const StatisticsTableRow&) const = default;
};

} // namespace orvek
