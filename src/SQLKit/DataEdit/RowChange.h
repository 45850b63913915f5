#pragma once

#include "SQLKit/DataEdit/CellValue.h"

#include <QString>
#include <map>

namespace orvek {

// Column name (exactly as in EditColumn::name) to value.
using CellValues = std::map<QString, CellValue>;

// One pending change of one row of a grid.
struct RowChange {
    enum class Kind { update, insert, delete_ };
    Kind kind = Kind::insert;
    CellValues original; // update and delete: the row as it was read
    CellValues values;   // update: the new values of the changed columns; insert: the new row

    static RowChange update(CellValues original, CellValues changed) {
        return {Kind::update, std::move(original), std::move(changed)};
    }
    static RowChange insert(CellValues values) { return {Kind::insert, {}, std::move(values)}; }
    static RowChange remove(CellValues original) { return {Kind::delete_, std::move(original), {}}; }

    bool operator==(const RowChange&) const = default;
};

} // namespace orvek
