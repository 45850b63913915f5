#pragma once
// The cell selection of a table grid: rectangles of cells chosen by clicks, Shift- and Ctrl-clicks,
// drags and arrow keys, whole rows through the row numbers (the table's vertical header), kept in
// display coordinates (display row, data position) and mapped to model columns only when values
// are read. The table's own selection stays off; the grid draws what `cells()` holds.

#include "AppLogic/Results/GridCellSelection.h"
#include "AppLogic/Results/ResultCopy.h"

#include <QPointer>

#include <functional>
#include <optional>

#include <QHeaderView>
#include <QTableView>

namespace orvek {

class GridCellSelector {
public:
    // Identifier of the row-number column where one is named (menus, tooltips).
    static constexpr char16_t rowNumberID[] = u"#";

    // The table whose cells are selected; held weakly.
    void setTable(QTableView* table);
    QTableView* table() const { return m_table; }
    const GridCellSelection& cells() const { return m_cells; }
    // Called after each announced change.
    std::function<void()> onChange;

    // A press at a point of the table's viewport: false (and nothing changed) outside the data rows.
    bool press(QPoint viewportPoint, Qt::KeyboardModifiers modifiers);
    // A press on a row number.
    void pressRow(std::int64_t row, Qt::KeyboardModifiers modifiers);
    // The pointer moved with the button down (viewport point, or a row number when `row` is given).
    void drag(QPoint viewportPoint);
    void dragRow(std::int64_t row);
    void release() { m_dragging = false; }
    bool draggingRows() const { return m_draggingRows; }

    void move(std::int64_t rows, std::int64_t columns, bool extend);
    void selectAll();
    // Select one cell, as a plain click does, without announcing.
    void clickQuietly(GridCell cell) { m_cells.click(cell, false, false); }
    void selectRowQuietly(std::int64_t row) { m_cells.clickRow(row, false, false); }
    void reset(std::int64_t rowCount, std::int64_t columnCount);
    void resize(std::int64_t rowCount, std::int64_t columnCount);
    // Nothing selected, the counts kept.
    void clear() { reset(m_cells.rowCount(), m_cells.columnCount()); }
    // Redraw the visible rows and tell the host.
    void changed();

    // Column mapping through the horizontal header (the user may move columns).
    std::optional<std::int64_t> dataPosition(std::int64_t modelColumn) const;
    std::optional<std::int64_t> modelColumn(std::int64_t position) const;

    // Every column of the row is selected: its row number takes the accent colour.
    bool rowFullySelected(std::int64_t row) const;
    // Width of the row numbers for a row count: 8 per digit + 14, at least 30.
    static int rowNumberWidth(std::int64_t rowCount);
    int rowNumbersWidth() const { return m_rowNumbersWidth; }

    // The selected block (the whole grid in model order when nothing is selected); `row` gives the
    // values of a display row, null when there is none. Only the covered rows are read.
    ResultBlock block(const std::vector<ResultColumn>& columns, std::int64_t rowCount,
                      const std::function<const ResultRow*(std::int64_t)>& row) const;

private:
    std::optional<GridCell> cellAt(QPoint viewportPoint) const;
    // A column of the table's range mapped by the horizontal header one way or the other.
    std::optional<std::int64_t> throughHeader(std::int64_t column, int (QHeaderView::*map)(int) const) const;
    void fitRowNumbers(std::int64_t rowCount);

    QPointer<QTableView> m_table;
    GridCellSelection m_cells;
    bool m_draggingRows = false;
    bool m_dragging = false;
    int m_rowNumbersWidth = 30;
};

} // namespace orvek
