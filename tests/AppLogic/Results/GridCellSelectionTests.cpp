/*
 * Drives a grid selection with mouse, row and keyboard operations and checks the rectangles,
 * anchor and cursor that result. Each test builds its selection with a fixed row and column count,
 * because clamping, row selection and resizing depend on those bounds. The anchor is the fixed
 * corner of an extension and the cursor is its moving end, so the order of clicks matters: a plain
 * click sets both, and a later extending click or move spans between them. The queries at the end
 * read cells, rows and columns back from the rectangles.
 */
#include "AppLogic/Results/GridCellSelection.h"

#include <gtest/gtest.h>

using namespace orvek;
using Rect = GridCellSelection::Rect;

namespace {
// Bounds are inclusive at both ends, rows first, so rect(2, 2, 1, 1) is the single cell in row 2,
// column 1.
Rect rect(std::int64_t r0, std::int64_t r1, std::int64_t c0, std::int64_t c1) {
    return {{r0, r1}, {c0, c1}};
}
} // namespace

TEST(GridCellSelection, ClickClampsIntoTheGrid) {
    GridCellSelection s(10, 4);
    // Row -5 is raised to 0 and column 99 lowered to 3, the last of four columns.
    s.click({-5, 99}, false, false);
    EXPECT_EQ(s.rects(), std::vector<Rect>{rect(0, 0, 3, 3)});
    EXPECT_EQ(s.anchor(), (GridCell{0, 3}));
    EXPECT_EQ(s.cursor(), (GridCell{0, 3}));
}

TEST(GridCellSelection, NegativeCountsAreStoredAsZero) {
    GridCellSelection s(-3, -1);
    EXPECT_EQ(s.rowCount(), 0);
    EXPECT_EQ(s.columnCount(), 0);
}

TEST(GridCellSelection, EmptyGridIgnoresEveryMouseAndKeyOperation) {
    // One zero dimension is enough to leave no cells, so both shapes are tried.
    for (auto [rows, cols] : {std::pair{0, 5}, std::pair{5, 0}}) {
        GridCellSelection s(rows, cols);
        const GridCellSelection before = s;
        s.click({1, 1}, false, false);
        s.drag({2, 2});
        s.clickRow(1, false, true);
        s.selectAll();
        s.move(1, 1, true);
        EXPECT_EQ(s, before) << rows << "x" << cols;
    }
}

TEST(GridCellSelection, ExtendWithoutAnchorIsAPlainClick) {
    GridCellSelection s(10, 4);
    s.click({2, 1}, true, false);
    EXPECT_EQ(s.rects(), std::vector<Rect>{rect(2, 2, 1, 1)});
    EXPECT_EQ(s.anchor(), (GridCell{2, 1}));
}

TEST(GridCellSelection, ClickAddThenExtendReplacesOnlyTheLastRectangle) {
    GridCellSelection s(10, 4);
    s.click({1, 1}, false, false);
    s.click({5, 2}, false, true);
    // Extending works from the anchor {5, 2}: rows 5 to 7 and columns 0 to 2. The first rectangle
    // at {1, 1} is untouched.
    s.click({7, 0}, true, false);
    EXPECT_EQ(s.rects(), (std::vector<Rect>{rect(1, 1, 1, 1), rect(5, 7, 0, 2)}));
    EXPECT_EQ(s.anchor(), (GridCell{5, 2}));
    EXPECT_EQ(s.cursor(), (GridCell{7, 0}));
}

TEST(GridCellSelection, ExtendingRowClickSpansFromTheAnchorAndKeepsTheCursorColumn) {
    GridCellSelection s(10, 4);
    s.click({3, 2}, false, false);
    // The rows run from anchor row 3 back to row 1 over all four columns. Only the cursor's row
    // changes; its column 2 stays.
    s.clickRow(1, true, false);
    EXPECT_EQ(s.rects(), std::vector<Rect>{rect(1, 3, 0, 3)});
    EXPECT_EQ(s.cursor(), (GridCell{1, 2}));
    EXPECT_EQ(s.anchor(), (GridCell{3, 2}));
}

TEST(GridCellSelection, SelectRowsMakesOneRectanglePerRunAndClearsWhenNothingFits) {
    GridCellSelection s(6, 3);
    // The list is unsorted and 7 lies outside six rows. What remains, 2, 3 and 4, is adjacent and
    // merges into one rectangle, with the anchor at its first row.
    s.selectRows({7, 4, 2, 3});
    EXPECT_EQ(s.rects(), std::vector<Rect>{rect(2, 4, 0, 2)});
    EXPECT_EQ(s.anchor(), (GridCell{2, 0}));
    s.selectRows({8, 9});
    EXPECT_TRUE(s.isEmpty());
    EXPECT_FALSE(s.anchor());
    EXPECT_FALSE(s.cursor());
    s.selectRows({0, 2, 5});
    EXPECT_EQ(s.rects(), (std::vector<Rect>{rect(0, 0, 0, 2), rect(2, 2, 0, 2), rect(5, 5, 0, 2)}));
}

TEST(GridCellSelection, ResizeCutsDropsAndClears) {
    GridCellSelection s(10, 5);
    s.click({5, 0}, false, false);
    s.click({8, 4}, true, false);
    s.click({2, 0}, false, true);
    s.click({8, 4}, true, false);
    ASSERT_EQ(s.rects(), (std::vector<Rect>{rect(5, 8, 0, 4), rect(2, 8, 0, 4)}));
    GridCellSelection same = s;
    same.resize(10, 5);
    EXPECT_EQ(same, s);
    // Only rows 0 to 3 remain. The rectangle over rows 5 to 8 is dropped, the one over 2 to 8 is
    // cut to 2 to 3, and the cursor follows from row 8 to row 3.
    s.resize(4, 5);
    EXPECT_EQ(s.rects(), std::vector<Rect>{rect(2, 3, 0, 4)});
    EXPECT_EQ(s.cursor(), (GridCell{3, 4}));
    s.resize(2, 5);
    EXPECT_TRUE(s.isEmpty());
    EXPECT_FALSE(s.anchor());
    EXPECT_FALSE(s.cursor());
    s.resize(0, 5);
    EXPECT_EQ(s, GridCellSelection(0, 5));
}

TEST(GridCellSelection, SelectAllKeepsAnchorAndCursor) {
    GridCellSelection s(10, 5);
    s.click({4, 2}, false, false);
    s.selectAll();
    EXPECT_EQ(s.rects(), std::vector<Rect>{rect(0, 9, 0, 4)});
    EXPECT_EQ(s.anchor(), (GridCell{4, 2}));
    EXPECT_EQ(s.cursor(), (GridCell{4, 2}));
    GridCellSelection fresh(3, 3);
    // With no anchor or cursor to keep, both are placed on the first cell.
    fresh.selectAll();
    EXPECT_EQ(fresh.anchor(), (GridCell{0, 0}));
    EXPECT_EQ(fresh.cursor(), (GridCell{0, 0}));
}

TEST(GridCellSelection, MoveStepsFromTheCursorAndExtendsFromTheAnchor) {
    GridCellSelection s(10, 5);
    s.click({0, 3}, false, false);
    s.move(-1, 0, false);
    EXPECT_EQ(s.rects(), std::vector<Rect>{rect(0, 0, 3, 3)});
    GridCellSelection none(10, 5);
    // Without a cursor the move lands on the first cell instead of stepping from somewhere.
    none.move(-1, 0, false);
    EXPECT_EQ(none.rects(), std::vector<Rect>{rect(0, 0, 0, 0)});
    // From the cursor {0, 3} the step reaches {2, 2}. The anchor stays at {0, 3}, which gives rows
    // 0 to 2 and columns 2 to 3.
    s.move(2, -1, true);
    EXPECT_EQ(s.rects(), std::vector<Rect>{rect(0, 2, 2, 3)});
    EXPECT_EQ(s.cursor(), (GridCell{2, 2}));
}

TEST(GridCellSelection, BlockVisitsEachSelectedCellOnceRowMajorAndLeavesGaps) {
    GridCellSelection s(5, 5);
    s.click({0, 0}, false, false);
    s.click({2, 2}, false, true);
    s.click({2, 2}, false, true); // the same cell twice
    std::vector<GridCell> visits;
    // The block is the crossing of the selected rows 0 and 2 with the selected columns 0 and 2.
    // Cells {0, 2} and {2, 0} lie in it but are not selected, so they stay empty and the callback
    // isn't called for them.
    const auto b = s.block([&](GridCell c) {
        visits.push_back(c);
        return c.row * 10 + c.column;
    });
    EXPECT_EQ(b.columns, (std::vector<std::int64_t>{0, 2}));
    ASSERT_EQ(b.rows.size(), 2u);
    EXPECT_EQ(b.rows[0], (std::vector<std::optional<std::int64_t>>{0, std::nullopt}));
    EXPECT_EQ(b.rows[1], (std::vector<std::optional<std::int64_t>>{std::nullopt, 22}));
    EXPECT_EQ(visits, (std::vector<GridCell>{{0, 0}, {2, 2}}));

    GridCellSelection overlap(5, 5);
    overlap.click({0, 0}, false, false);
    overlap.click({1, 1}, true, false);
    overlap.click({1, 1}, false, true);
    overlap.click({2, 2}, true, false);
    visits.clear();
    // The two 2x2 squares share {1, 1}, so eight covered cells give seven visits.
    overlap.block([&](GridCell c) {
        visits.push_back(c);
        return 0;
    });
    EXPECT_EQ(visits, (std::vector<GridCell>{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 1}, {2, 2}}));
    EXPECT_TRUE(GridCellSelection(3, 3).block([](GridCell) { return 1; }).rows.empty());
}

TEST(GridCellSelection, WholeRowsAndIndexSets) {
    GridCellSelection s(10, 3);
    s.clickRow(1, false, false);
    s.click({5, 1}, false, true);
    // Row 1 is complete but row 5 has one cell, which is enough to refuse. The row and column
    // lists are unions, so they can name pairs that contains() denies, such as {5, 2}.
    EXPECT_FALSE(s.isWholeRows());
    EXPECT_EQ(s.rows(), (std::vector<std::int64_t>{1, 5}));
    EXPECT_EQ(s.columns(), (std::vector<std::int64_t>{0, 1, 2}));
    EXPECT_TRUE(s.contains({5, 1}));
    EXPECT_FALSE(s.contains({5, 2}));
    s.clickRow(1, false, false);
    s.clickRow(4, false, true);
    EXPECT_TRUE(s.isWholeRows());
    EXPECT_FALSE(GridCellSelection(3, 3).isWholeRows());
}
