#pragma once

#include "SQLKit/DataCompare/DataCompareLayout.h"
#include "SQLKit/DataEdit/CellValue.h"

#include <optional>
#include <vector>

namespace orvek {

using CellRow = std::vector<CellValue>;

// One row that is not identical on both sides.
struct DataDifference {
    enum class Kind { onlyInSource, onlyInTarget, different };
    static QString title(Kind kind);
    static QString rawValue(Kind kind);

    int id = 0;
    Kind kind = Kind::different;
    CellRow key;
    std::optional<CellRow> source;
    std::optional<CellRow> target;
    std::vector<int> changed; // positions in the layout's columns, ascending

    bool operator==(const DataDifference&) const = default;
};

// The result of a data compare.
struct DataComparison {
    DataCompareLayout layout;
    std::vector<DataDifference> differences;
    qint64 sameCount = 0;
    qint64 sourceCount = 0;
    qint64 targetCount = 0;

    qint64 count(DataDifference::Kind kind) const;
    // "1,200 source rows · 1,198 target rows · 3 only in source · ... · 1,191 identical"
    QString summary() const;
    bool operator==(const DataComparison&) const = default;
};

} // namespace orvek
