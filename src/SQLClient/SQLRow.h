#pragma once
// One row of a result set: its column names and one value per column.

#include "SQLClient/SQLValue.h"

#include <QStringList>

#include <vector>

namespace orvek {

struct SQLRow {
    QStringList columns; // as the server sent them; shared by every row of a result
    std::vector<SQLValue> values;

    SQLRow() = default;
    SQLRow(QStringList columns, std::vector<SQLValue> values)
        : columns(std::move(columns))
        , values(std::move(values)) {}

    // The value of the first column whose name equals `name` ignoring case; null when none does.
    SQLValue value(QStringView name) const;

    bool operator==(const SQLRow&) const = default;
};

} // namespace orvek
