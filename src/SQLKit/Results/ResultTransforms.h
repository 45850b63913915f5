#pragma once

#include "SQLKit/DataEdit/CellValue.h"

#include <QString>
#include <vector>

namespace orvek {

struct DerivedColumn {
    QString name;
    QString type;
    bool operator==(const DerivedColumn&) const = default;
};

// A result set derived on the client from the rows of another; never editable.
struct DerivedResult {
    QString title;
    std::vector<DerivedColumn> columns;
    std::vector<std::vector<CellValue>> rows;
    bool operator==(const DerivedResult&) const = default;
};

namespace ResultTransforms {
inline constexpr int maxTransposedRows = 50;
// The picked rows (valid indices, in the given order, at most 50) turned into columns.
DerivedResult transpose(const std::vector<DerivedColumn>& columns,
                        const std::vector<std::vector<CellValue>>& rows, const std::vector<int>& picking);
// The rows grouped by one column's values, with a count and, per numeric column, sum and average.
DerivedResult groupBy(const std::vector<DerivedColumn>& columns,
                      const std::vector<std::vector<CellValue>>& rows, int column);
} // namespace ResultTransforms

} // namespace orvek
