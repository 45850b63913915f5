#pragma once
// What the analysis views read of one result set, and the derived (transposed or grouped) result
// sets a run keeps after its own.

#include "AppLogic/Query/ResultEditorState.h"
#include "AppLogic/Query/ResultSetModel.h"
#include "SQLKit/Results/ResultTransforms.h"
#include "SQLKit/Results/ValueSummary.h"

#include <QMap>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvek {

CellValue toCell(const SQLValue& value);
SQLValue toSQLValue(const CellValue& cell);

// The rows and column a grid's selection summary describes.
struct GridSelection {
    std::vector<std::int64_t> rows; // indices into the result's rows
    std::optional<std::int64_t> column;
    // The selected column when valid, else the first numeric column among the first 200 rows, else 0.
    std::optional<std::int64_t> focusColumn(const ResultSetModel& result) const;
    bool operator==(const GridSelection&) const = default;
};

namespace ResultAnalysis {
inline constexpr int transposedByDefault = 50;
inline constexpr int focusSampleRows = 200;

// "Result" alone, "Result " + (id + 1) among several, or the derived result's title.
QString tabTitle(const ResultSetModel& result, std::int64_t resultCount);
std::vector<DerivedColumn> namedColumns(const ResultSetModel& result);
// The cells of a column at the given rows (invalid ones skipped; empty: all rows), NULL past a short row.
std::vector<CellValue> cells(const ResultSetModel& result, std::int64_t column,
                             const std::vector<std::int64_t>& rows = {});
ValueSummary summary(const ResultSetModel& result, std::int64_t column,
                     const std::vector<std::int64_t>& rows = {});
std::optional<DataBarScale> dataBarScale(const ResultSetModel& result, std::int64_t column);
} // namespace ResultAnalysis

// The derived results of a run, on its result list and editor states. Every change is refused while
// the run is running; ids stay equal to positions.
namespace DerivedResults {
std::optional<std::int64_t> addTransposed(ResultSets& results, bool running, std::int64_t of,
                                          const std::vector<std::int64_t>& rows);
std::optional<std::int64_t> addGrouped(ResultSets& results, bool running, std::int64_t of,
                                       std::int64_t column);
// True when a derived result was removed.
bool remove(ResultSets& results, QMap<std::int64_t, ResultEditorState>& editors, bool running,
            std::int64_t index);
} // namespace DerivedResults

} // namespace orvek
