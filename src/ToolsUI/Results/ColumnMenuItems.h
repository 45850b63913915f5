#pragma once
// One menu item per result column, named exactly as the result names it and told apart by position,
// so that two columns of the same name stay two items.

#include "SQLClient/ResultColumn.h"

#include <cstdint>
#include <functional>
#include <vector>

class QMenu;

namespace orvek::ColumnMenuItems {

// Appends the items to `menu`; choosing one calls `onPick` with the column's position.
void fill(QMenu& menu, const std::vector<ResultColumn>& columns, std::function<void(std::int64_t)> onPick);

} // namespace orvek::ColumnMenuItems
