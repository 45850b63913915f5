#pragma once
// Tab-separated clipboard text, as other grids and spreadsheets write it, cut into rows of cells.

#include <QString>
#include <QStringList>

#include <vector>

namespace orvek::PasteGrid {
// A final line break is dropped, CRLF counts as one break, and a cell that starts with a double
// quote may hold tabs, breaks and doubled quotes. Always at least one row of one cell.
std::vector<QStringList> parse(const QString& text);
} // namespace orvek::PasteGrid
