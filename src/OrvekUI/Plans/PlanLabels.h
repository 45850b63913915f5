#pragma once
// The small labels every plan view writes the same way, so one operator reads alike in the
// diagram, the tree, the details and the legend.

#include "SQLKit/Plans/PlanNode.h"
#include "SQLKit/Plans/PlanOperatorFamily.h"

#include <QString>

#include <optional>

namespace orvek::PlanLabels {

// The symbol name of each operator family ("magnifyingglass" for seeks); never empty.
QString symbol(PlanOperatorFamily family);
QString symbol(const PlanNode& node);
// The object text with the database part of a four-part name dropped; none without an object.
std::optional<QString> object(const PlanNode& node);
// "12 of 1 est." with actual rows, else "2.5 est.": the estimate over all executions.
QString rows(const PlanNode& node);
// The same label with digits grouped, "0 of 7,368,560 est.", for rows a person scans down.
QString groupedRows(const PlanNode& node);
// Whole values below 10^15 in plain digits, others as "%.4g".
QString number(double value);
// A share already scaled to 0..100: "13%"; a share above 0 that would read "0%" reads "<1%".
QString percent(double value);

} // namespace orvek::PlanLabels
