#pragma once
// The rows of a plan pane's lazily made column (the diagram's statements, the tree's cards): where
// each row starts, which row an offset falls in, and how a made row is placed near the view.

#include <QtGlobal>

#include <vector>

class QWidget;

namespace orvek::PlanColumnRows {

// The row holding `offset`, by the rows' tops (one more entry than rows: the column's end). An
// offset above the first row gives the first.
size_t rowAt(const std::vector<qint64>& tops, qint64 offset);

// Rows made in one turn besides those in sight: the screens above and below the view are made a
// few rows a turn after it, so a jump through a long column makes one screen's rows at once.
inline constexpr qsizetype madeAsidePerTurn = 3;

// Whether the row (by the rows' tops) shows in a view `height` high whose top is at `top`.
bool inSight(const std::vector<qint64>& tops, size_t row, qint64 top, qint64 height);

// Puts a made row at `y` in a view `view` high (`y` relative to the view's top). Rows far from the
// view are hidden, so the viewport paints only what is near; each keeps its place all the same,
// for whatever maps a point of it, clamped so a very long column never overflows a widget's place.
void place(QWidget* row, int x, qint64 y, int width, int height, int view);

} // namespace orvek::PlanColumnRows
