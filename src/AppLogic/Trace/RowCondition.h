#pragma once
// A client-side condition on one column of a trace row ("Duration (ms) ≥ 1000"), as the row
// filters and the highlight rules keep it. The condition and the trace columns are the profiler's
// stored vocabulary (Persistence/Trace/); these names keep the settings views' spelling.

#include "Persistence/Trace/Column.h"
#include "Persistence/Trace/RowCondition.h"

#include <array>

namespace orvek {

using TraceColumn = Column;

namespace TraceColumns {
inline const std::array<TraceColumn, 20>& allCases() {
    return Columns::allCases;
}
inline QString rawValue(TraceColumn column) {
    return Columns::rawValue(column);
}
inline std::optional<TraceColumn> fromRawValue(QStringView raw) {
    return Columns::fromRawValue(raw);
}
// "Duration (ms)", "Reads", …
inline QString displayName(TraceColumn column) {
    return Columns::displayName(column);
}
inline bool isNumeric(TraceColumn column) {
    return Columns::isNumeric(column);
}
} // namespace TraceColumns

} // namespace orvek
