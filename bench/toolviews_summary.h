#pragma once
// The selection summary at scale: the line under a grid over a 100,000-row numeric column with no
// row picked, beside reading the same cells alone (the anchor of the same run). Goal: the summary
// under 50 ms.

#include "AppLogic/Results/ResultAnalysis.h"
#include "ToolsUI/Results/SelectionSummaryText.h"

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace orvek::bench {

struct SummaryTimes {
    double cellsMs = 0;   // the column's cells read into values, nothing more
    double summaryMs = 0; // the whole line: column choice, cells, count, distinct, sum, avg, min, max
};

inline ResultSetModel summaryBenchResult(int rows) {
    ResultSetModel result;
    result.columns = {{QStringLiteral("id"), QStringLiteral("int")},
                      {QStringLiteral("amount"), QStringLiteral("decimal")}};
    result.rows.reserve(std::size_t(rows));
    for (int i = 0; i < rows; ++i)
        result.rows.push_back({SQLValue::fromInt(i), SQLValue::fromDouble(double(i % 977) * 1.25 + 0.5)});
    result.totalRows = rows;
    return result;
}

// Medians of `runs` rounds each.
inline SummaryTimes summaryTimes(int rows = 100'000, int runs = 9) {
    const ResultSetModel result = summaryBenchResult(rows);
    const GridSelection selection{{}, 1};
    std::vector<double> cells, lines;
    std::size_t sink = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        sink += ResultAnalysis::cells(result, 1).size();
        cells.push_back(double(timer.nsecsElapsed()) / 1e6);
        timer.restart();
        sink += std::size_t(SelectionSummaryText::text(result, selection).value_or(QString()).size());
        lines.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(cells.begin(), cells.end());
    std::sort(lines.begin(), lines.end());
    if (sink == 0) return {};
    return {cells[cells.size() / 2], lines[lines.size() / 2]};
}

} // namespace orvek::bench
