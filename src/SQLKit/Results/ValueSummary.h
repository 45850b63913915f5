#pragma once

#include "SQLKit/DataEdit/CellValue.h"
#include "SQLKit/Results/Decimal.h"

#include <QString>
#include <optional>
#include <vector>

namespace orvek {

// Counts and aggregates of the cells of one result column.
struct ValueSummary {
    int count = 0;
    int nulls = 0;
    int distinct = 0;
    std::optional<Decimal> sum; // present only when every non-NULL cell is a number
    std::optional<Decimal> average;
    std::optional<QString> min;
    std::optional<QString> max;

    int nonNull() const { return count - nulls; }
    bool isNumeric() const { return sum.has_value(); }
    // "4 values · 1 NULL · 3 distinct · Sum 6 · Avg 2 · Min 1 · Max 3"; a Min or Max of over 100
    // characters shows its first 100 and "…".
    QString text() const;

    static std::optional<Decimal> number(const CellValue& cell);
    static ValueSummary of(const std::vector<CellValue>& cells);
    static QString display(const CellValue& cell);
    // Rounded half away from zero to at most `maxFraction` digits, "," between thousands.
    static QString format(const Decimal& value, int maxFraction);

    bool operator==(const ValueSummary&) const = default;
};

// The in-cell data bars of one column: a range that always spans 0.
struct DataBarScale {
    double low = 0;
    double high = 0;

    static std::optional<DataBarScale> of(const std::vector<CellValue>& cells);
    double zero() const { return -low / (high - low); }
    struct Bar {
        double start = 0;
        double end = 0;
        bool operator==(const Bar&) const = default;
    };
    std::optional<Bar> bar(const CellValue& cell) const;

    bool operator==(const DataBarScale&) const = default;
};

} // namespace orvek
