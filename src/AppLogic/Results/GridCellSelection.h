#pragma once
// The cell selection of a result grid: rectangles of cells, an anchor and a cursor, always kept
// inside the grid's size. Columns are display positions counted from 0 (no row-number column).

#include <QHash>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace orvek {

struct GridCell {
    std::int64_t row = 0;
    std::int64_t column = 0;
    bool operator==(const GridCell&) const = default;
};

inline size_t qHash(const GridCell& c, size_t seed = 0) {
    return qHashMulti(seed, c.row, c.column);
}

// A closed range of indices, lower bound first.
struct IndexRange {
    std::int64_t first = 0;
    std::int64_t last = 0;
    bool contains(std::int64_t i) const { return first <= i && i <= last; }
    bool operator==(const IndexRange&) const = default;
};

// The block a selection covers: the covered columns ascending and, per covered row ascending, one
// element per covered column, absent where no rectangle holds that cell.
template <class T>
struct GridBlock {
    std::vector<std::int64_t> columns;
    std::vector<std::vector<std::optional<T>>> rows;
};

class GridCellSelection {
public:
    struct Rect {
        IndexRange rows;
        IndexRange columns;
        bool contains(GridCell c) const { return rows.contains(c.row) && columns.contains(c.column); }
        bool operator==(const Rect&) const = default;
    };

    GridCellSelection() = default;
    GridCellSelection(std::int64_t rowCount, std::int64_t columnCount);

    const std::vector<Rect>& rects() const { return m_rects; }
    const std::optional<GridCell>& anchor() const { return m_anchor; }
    const std::optional<GridCell>& cursor() const { return m_cursor; }
    std::int64_t rowCount() const { return m_rowCount; }
    std::int64_t columnCount() const { return m_columnCount; }

    void reset(std::int64_t rowCount, std::int64_t columnCount);
    void resize(std::int64_t rowCount, std::int64_t columnCount);
    void click(GridCell cell, bool extend, bool add);
    void drag(GridCell to) { click(to, true, false); }
    void clickRow(std::int64_t row, bool extend, bool add);
    void selectRows(const std::vector<std::int64_t>& rows);
    void selectAll();
    void move(std::int64_t rows, std::int64_t columns, bool extend);

    bool contains(GridCell cell) const;
    bool isEmpty() const { return m_rects.empty(); }
    // Every covered row (column), ascending, each once.
    std::vector<std::int64_t> rows() const;
    std::vector<std::int64_t> columns() const;
    // The covered rows as ascending, disjoint, non-adjacent runs.
    std::vector<IndexRange> rowRuns() const;
    bool isWholeRows() const;

    // Calls `value` once per selected cell, row-major, and returns the block (see GridBlock).
    template <class F>
    auto block(F&& value) const -> GridBlock<std::decay_t<decltype(value(GridCell{}))>>;
    // The traversal behind `block`: calls visit(block row, position in `columns`, cell) once per
    // selected cell, row-major; `columns` is `columns()`.
    template <class F>
    void visitBlock(const std::vector<std::int64_t>& columns, F&& visit) const;
    // The number of covered rows.
    std::int64_t blockRowCount() const {
        std::int64_t n = 0;
        for (const IndexRange& run : rowRuns())
            n += run.last - run.first + 1;
        return n;
    }

    bool operator==(const GridCellSelection&) const = default;

private:
    std::int64_t clampRow(std::int64_t r) const { return std::clamp<std::int64_t>(r, 0, m_rowCount - 1); }
    std::int64_t clampColumn(std::int64_t c) const {
        return std::clamp<std::int64_t>(c, 0, m_columnCount - 1);
    }
    Rect fullWidth(std::int64_t first, std::int64_t last) const {
        return {{first, last}, {0, m_columnCount - 1}};
    }
    void clear() {
        m_rects.clear();
        m_anchor.reset();
        m_cursor.reset();
    }
    bool isEmptyGrid() const { return m_rowCount == 0 || m_columnCount == 0; }

    std::vector<Rect> m_rects;
    std::optional<GridCell> m_anchor;
    std::optional<GridCell> m_cursor;
    std::int64_t m_rowCount = 0;
    std::int64_t m_columnCount = 0;
};

template <class F>
void GridCellSelection::visitBlock(const std::vector<std::int64_t>& columns, F&& visit) const {
    const auto runs = rowRuns();
    size_t line = 0;
    for (const IndexRange& run : runs) {
        for (std::int64_t r = run.first; r <= run.last; ++r, ++line) {
            for (size_t i = 0; i < columns.size(); ++i) {
                const GridCell cell{r, columns[i]};
                for (const Rect& rect : m_rects) {
                    if (rect.contains(cell)) {
                        visit(line, i, cell);
                        break;
                    }
                }
            }
        }
    }
}

template <class F>
auto GridCellSelection::block(F&& value) const -> GridBlock<std::decay_t<decltype(value(GridCell{}))>> {
    using T = std::decay_t<decltype(value(GridCell{}))>;
    GridBlock<T> out;
    if (m_rects.empty()) return out;
    out.columns = columns();
    out.rows.assign(size_t(blockRowCount()), std::vector<std::optional<T>>(out.columns.size()));
    visitBlock(out.columns,
               [&](size_t line, size_t i, GridCell cell) { out.rows[line][i].emplace(value(cell)); });
    return out;
}

} // namespace orvek
