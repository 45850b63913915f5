/*
 * Keeps a grid selection as a list of rectangles with an anchor and a cursor. Clicks and moves
 * change the last rectangle, add one or replace them all; extending spans from the anchor to the
 * new cell. Rectangles may overlap, so the row and column queries merge their ranges before
 * answering. Cells are clamped to the grid size, which has to be kept current through resize or
 * reset.
 */
#include "AppLogic/Results/GridCellSelection.h"

namespace orvek {

namespace {
// Merges closed ranges into ascending, disjoint runs; adjacent ranges join.
std::vector<IndexRange> merged(std::vector<IndexRange> ranges) {
    // Sorting by start lets one pass do the joining, as a range can then only touch the last run:
    // 5-6, 1-3 and 4-4 become 1-4 and then 1-6.
    std::sort(ranges.begin(), ranges.end(),
              [](const IndexRange& a, const IndexRange& b) { return a.first < b.first; });
    std::vector<IndexRange> out;
    for (const IndexRange& r : ranges) {
        if (!out.empty() && r.first <= out.back().last + 1)
            out.back().last = std::max(out.back().last, r.last);
        else
            out.push_back(r);
    }
    return out;
}

// Gives one entry per index, so the cost grows with the cells covered, not with the number of
// runs. The runs must be disjoint, or indexes would repeat.
std::vector<std::int64_t> expanded(const std::vector<IndexRange>& runs) {
    std::vector<std::int64_t> out;
    for (const IndexRange& r : runs)
        for (std::int64_t i = r.first; i <= r.last; ++i)
            out.push_back(i);
    return out;
}
} // namespace

GridCellSelection::GridCellSelection(std::int64_t rowCount, std::int64_t columnCount)
    : m_rowCount(std::max<std::int64_t>(rowCount, 0))
    , m_columnCount(std::max<std::int64_t>(columnCount, 0)) {}

void GridCellSelection::reset(std::int64_t rowCount, std::int64_t columnCount) {
    *this = GridCellSelection(rowCount, columnCount);
}

// Keeps what still fits when the grid changes size. With 8 rows left, a rectangle over rows 5-9
// shrinks to 5-7, and one that starts at row 8 is dropped.
void GridCellSelection::resize(std::int64_t rowCount, std::int64_t columnCount) {
    if (rowCount == m_rowCount && columnCount == m_columnCount) return;
    if (rowCount <= 0 || columnCount <= 0) {
        reset(rowCount, columnCount);
        return;
    }
    m_rowCount = rowCount;
    m_columnCount = columnCount;
    std::vector<Rect> kept;
    for (Rect r : m_rects) {
        if (r.rows.first >= rowCount || r.columns.first >= columnCount) continue;
        r.rows.last = std::min(r.rows.last, rowCount - 1);
        r.columns.last = std::min(r.columns.last, columnCount - 1);
        kept.push_back(r);
    }
    m_rects = std::move(kept);
    // Anchor and cursor are pulled to the nearest remaining cell, so a later extend starts inside
    // the grid.
    if (m_anchor) *m_anchor = {clampRow(m_anchor->row), clampColumn(m_anchor->column)};
    if (m_cursor) *m_cursor = {clampRow(m_cursor->row), clampColumn(m_cursor->column)};
    if (m_rects.empty()) clear();
}

// Extending replaces only the last rectangle and leaves the anchor alone, so it can grow and flip:
// from anchor (2,1) to (5,3) covers rows 2-5, and then to (0,0) covers rows 0-2 and columns 0-1.
// Extend wins over add, and without an anchor it falls back to the other cases.
void GridCellSelection::click(GridCell cell, bool extend, bool add) {
    if (isEmptyGrid()) return;
    cell = {clampRow(cell.row), clampColumn(cell.column)};
    if (extend && m_anchor) {
        if (!m_rects.empty()) m_rects.pop_back();
        m_rects.push_back(
            {{std::min(m_anchor->row, cell.row), std::max(m_anchor->row, cell.row)},
             {std::min(m_anchor->column, cell.column), std::max(m_anchor->column, cell.column)}});
    } else if (add) {
        m_rects.push_back({{cell.row, cell.row}, {cell.column, cell.column}});
        m_anchor = cell;
    } else {
        m_rects = {{{cell.row, cell.row}, {cell.column, cell.column}}};
        m_anchor = cell;
    }
    m_cursor = cell;
}

void GridCellSelection::clickRow(std::int64_t row, bool extend, bool add) {
    if (isEmptyGrid()) return;
    row = clampRow(row);
    if (extend && m_anchor) {
        if (!m_rects.empty()) m_rects.pop_back();
        m_rects.push_back(fullWidth(std::min(m_anchor->row, row), std::max(m_anchor->row, row)));
    } else if (add) {
        m_rects.push_back(fullWidth(row, row));
        m_anchor = GridCell{row, 0};
    } else {
        m_rects = {fullWidth(row, row)};
        m_anchor = GridCell{row, 0};
    }
    // The cursor keeps its column, so moving by keyboard after a row click continues in the column
    // the user was in.
    m_cursor = GridCell{row, m_cursor ? m_cursor->column : 0};
}

// Order and duplicates don't matter and rows outside the grid are ignored: 4, 2, 3, 3, 9 in a grid
// of 6 rows gives one rectangle over rows 2-4, with the anchor on row 2.
void GridCellSelection::selectRows(const std::vector<std::int64_t>& rows) {
    std::vector<IndexRange> ranges;
    for (std::int64_t r : rows)
        if (r >= 0 && r < m_rowCount) ranges.push_back({r, r});
    if (m_columnCount == 0 || ranges.empty()) {
        clear();
        return;
    }
    const auto runs = merged(std::move(ranges));
    m_rects.clear();
    for (const IndexRange& run : runs)
        m_rects.push_back(fullWidth(run.first, run.last));
    const std::int64_t first = runs.front().first;
    m_anchor = GridCell{first, 0};
    m_cursor = GridCell{first, m_cursor ? m_cursor->column : 0};
}

void GridCellSelection::selectAll() {
    if (isEmptyGrid()) return;
    m_rects = {fullWidth(0, m_rowCount - 1)};
    // An existing anchor and cursor stay put; they are set to the first cell only when there is
    // none.
    if (!m_anchor) m_anchor = GridCell{0, 0};
    if (!m_cursor) m_cursor = m_anchor;
}

// Without a cursor the move counts from the first cell, so one step down lands on row 1. At an
// edge the target is clamped: row 9 of 10 plus 1 stays 9.
void GridCellSelection::move(std::int64_t rows, std::int64_t columns, bool extend) {
    const GridCell base = m_cursor.value_or(GridCell{0, 0});
    if (isEmptyGrid()) return;
    const GridCell target{clampRow(base.row + rows), clampColumn(base.column + columns)};
    if (extend && m_anchor)
        click(target, true, false);
    else
        click(target, false, false);
}

bool GridCellSelection::contains(GridCell cell) const {
    return std::any_of(m_rects.begin(), m_rects.end(), [&](const Rect& r) { return r.contains(cell); });
}

// Merged, so a row covered by several rectangles is reported once.
std::vector<IndexRange> GridCellSelection::rowRuns() const {
    std::vector<IndexRange> ranges;
    for (const Rect& r : m_rects)
        ranges.push_back(r.rows);
    return merged(std::move(ranges));
}

std::vector<std::int64_t> GridCellSelection::rows() const {
    return expanded(rowRuns());
}

std::vector<std::int64_t> GridCellSelection::columns() const {
    std::vector<IndexRange> ranges;
    for (const Rect& r : m_rects)
        ranges.push_back(r.columns);
    return expanded(merged(std::move(ranges)));
}

// True only if every rectangle spans the full width. In a grid of 4 columns, rectangles over
// columns 0-1 and 2-3 cover all four together, yet each is 2 wide, so the answer is false.
bool GridCellSelection::isWholeRows() const {
    if (m_rects.empty()) return false;
    const auto covered = std::int64_t(columns().size());
    if (covered != m_columnCount) return false;
    return std::all_of(m_rects.begin(), m_rects.end(),
                       [&](const Rect& r) { return r.columns.last - r.columns.first + 1 == covered; });
}

} // namespace orvek
