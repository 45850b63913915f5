#pragma once
// The line under a result grid: the focused column's name, which rows, and their summary, as in
// "amount — 3 selected rows: 3 values · 3 distinct · Sum 1,250.5 · Avg 416.8333 · Min 200 · Max 800".

#include "AppLogic/Query/ResultSetModel.h"
#include "AppLogic/Results/ResultAnalysis.h"

#include <QString>

#include <optional>

namespace orvek::SelectionSummaryText {

// None when the result has no columns. Selected rows past the end are ignored; when none is left
// the line covers all rows held.
std::optional<QString> text(const ResultSetModel& result, const GridSelection& selection);

} // namespace orvek::SelectionSummaryText
