/*
 * Turns presses, drags, row-number clicks and key moves on a table view into a selection of cells.
 * A press hit-tests the point and records whether cells or whole rows are being dragged; later
 * drags extend from there until `release`. Each of these ends in `changed`, which repaints and
 * then calls the host. The selection knows display rows and data positions only, so columns pass
 * through the horizontal header on the way in and again when values are read or the view scrolls.
 * Row input is checked against the selection's own row count, which `reset` and `resize` set.
 */
#include "StudioUI/Results/GridCellSelector.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

namespace orvek {

void GridCellSelector::setTable(QTableView* table) {
    m_table = table;
}

std::optional<GridCell> GridCellSelector::cellAt(QPoint p) const {
    if (!m_table) return std::nullopt;
    const int row = m_table->rowAt(p.y());
    const int column = m_table->columnAt(p.x());
    // `rowAt` and `columnAt` answer -1 where the table has no row or column under the point.
    if (row < 0 || row >= m_cells.rowCount() || column < 0) return std::nullopt;
    const auto position = dataPosition(column);
    if (!position) return std::nullopt;
    return GridCell{row, *position};
}

bool GridCellSelector::press(QPoint p, Qt::KeyboardModifiers modifiers) {
    const auto cell = cellAt(p);
    if (!cell) return false;
    if (m_table) m_table->setFocus(Qt::MouseFocusReason);
    // Set on each press because `release` clears only `m_dragging`; a mode left over from a row
    // drag would otherwise turn this one into a row selection.
    m_draggingRows = false;
    m_dragging = true;
    m_cells.click(*cell, modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::ControlModifier));
    changed();
    return true;
}

void GridCellSelector::pressRow(std::int64_t row, Qt::KeyboardModifiers modifiers) {
    if (row < 0 || row >= m_cells.rowCount()) return;
    if (m_table) m_table->setFocus(Qt::MouseFocusReason);
    m_draggingRows = true;
    m_dragging = true;
    m_cells.clickRow(row, modifiers.testFlag(Qt::ShiftModifier), modifiers.testFlag(Qt::ControlModifier));
    changed();
}

void GridCellSelector::drag(QPoint p) {
    if (!m_dragging || !m_table) return;
    const int row = m_table->rowAt(p.y());
    if (row < 0 || row >= m_cells.rowCount()) return;
    if (m_draggingRows) {
        // Each drag step acts as a Shift-click on the row now under the pointer.
        m_cells.clickRow(row, true, false);
    } else {
        // Over a column the pointer names no data position (past the last one): ignored.
        const int column = m_table->columnAt(p.x());
        const auto position = column < 0 ? std::nullopt : dataPosition(column);
        if (!position) return;
        m_cells.click({row, *position}, true, false);
    }
    changed();
}

void GridCellSelector::dragRow(std::int64_t row) {
    // A drag that began on a cell does not follow the pointer over the row numbers.
    if (!m_dragging || !m_draggingRows || row < 0 || row >= m_cells.rowCount()) return;
    m_cells.clickRow(row, true, false);
    changed();
}

void GridCellSelector::move(std::int64_t rows, std::int64_t columns, bool extend) {
    m_cells.move(rows, columns, extend);
    // Scrolling follows the move so that the cursor's new cell is the one brought into view. Its
    // data position is turned back into a model column first, since an index counts columns in
    // model order.
    if (m_table && m_cells.cursor()) {
        const GridCell c = *m_cells.cursor();
        if (const auto model = modelColumn(c.column); model && m_table->model())
            m_table->scrollTo(m_table->model()->index(int(c.row), int(*model)));
    }
    changed();
}

void GridCellSelector::selectAll() {
    m_cells.selectAll();
    changed();
}

// Ends a drag in progress, which `resize` leaves running. Neither calls `changed`, so the host
// hears nothing from here.
void GridCellSelector::reset(std::int64_t rowCount, std::int64_t columnCount) {
    m_cells.reset(rowCount, columnCount);
    m_dragging = false;
    fitRowNumbers(rowCount);
}

void GridCellSelector::resize(std::int64_t rowCount, std::int64_t columnCount) {
    m_cells.resize(rowCount, columnCount);
    fitRowNumbers(rowCount);
}

// With no table this returns early, so `onChange` is not called either.
void GridCellSelector::changed() {
    if (!m_table) return;
    // Only what is on screen is drawn again.
    m_table->viewport()->update();
    m_table->verticalHeader()->viewport()->update();
    if (onChange) onChange();
}

// One range check serves both directions because a header has as many visual positions as logical
// columns. The header's -1 for no match becomes nullopt.
std::optional<std::int64_t> GridCellSelector::throughHeader(std::int64_t column,
                                                            int (QHeaderView::*map)(int) const) const {
    if (!m_table || !m_table->model() || column < 0 || column >= m_table->model()->columnCount())
        return std::nullopt;
    const int mapped = (m_table->horizontalHeader()->*map)(int(column));
    if (mapped < 0) return std::nullopt;
    return mapped;
}

std::optional<std::int64_t> GridCellSelector::dataPosition(std::int64_t modelColumn) const {
    return throughHeader(modelColumn, &QHeaderView::visualIndex);
}

std::optional<std::int64_t> GridCellSelector::modelColumn(std::int64_t position) const {
    return throughHeader(position, &QHeaderView::logicalIndex);
}

// A single rectangle has to hold the row and span it: with six columns, from position 0 to 5.
bool GridCellSelector::rowFullySelected(std::int64_t row) const {
    for (const auto& rect : m_cells.rects())
        if (rect.rows.contains(row) && rect.columns.first == 0 &&
            rect.columns.last == m_cells.columnCount() - 1)
            return true;
    return false;
}

// 9 rows give 8 + 14 = 22, raised to 30; 12,345 rows have five digits and give 54.
int GridCellSelector::rowNumberWidth(std::int64_t rowCount) {
    int digits = 1;
    for (std::int64_t n = rowCount; n >= 10; n /= 10)
        ++digits;
    return std::max(30, 8 * digits + 14);
}

void GridCellSelector::fitRowNumbers(std::int64_t rowCount) {
    m_rowNumbersWidth = rowNumberWidth(rowCount);
    if (m_table) {
        m_table->verticalHeader()->setFixedWidth(m_rowNumbersWidth);
        m_table->verticalHeader()->viewport()->update();
    }
}

ResultBlock GridCellSelector::block(const std::vector<ResultColumn>& columns, std::int64_t rowCount,
                                    const std::function<const ResultRow*(std::int64_t)>& row) const {
    if (m_cells.isEmpty()) {
        // The whole grid, in model order.
        if (rowCount <= 0 || columns.empty()) return {columns, {}};
        // A temporary selection of everything sends this case through the same copy code; the
        // identity mapping ignores any columns the user has moved.
        GridCellSelection all(rowCount, std::int64_t(columns.size()));
        all.selectAll();
        return ResultCopy::block(all, columns, row, [](std::int64_t c) { return c; });
    }
    // A position that the header cannot map, as when there is no table, is used as the column
    // itself.
    return ResultCopy::block(m_cells, columns, row, [this](std::int64_t position) -> std::int64_t {
        return modelColumn(position).value_or(position);
    });
}

} // namespace orvek
