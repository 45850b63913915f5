#pragma once
// What a cell of either grid, read-only or editable, shows of its value and how that text is
// drawn: one line of at most 500 characters (graphemes, so a character is never cut apart); NULL
// in the fixed-width font a point smaller and the tertiary colour; numbers to the right; struck
// through in the tertiary colour for a deleted row; the selection's text colour over all of them.

#include <QString>

class QPainter;
class QStyleOptionViewItem;

namespace orvek {

class SQLValue;

namespace GridCellText {

inline constexpr qsizetype maxCharacters = 500;

// One line: line feeds become spaces; a longer value shows its first 500 characters and "…" (line
// feeds kept, as the cut already says there is more). Only the value's start is read (its first
// 4,000 units, or the bytes that fit), so a value of megabytes costs what a short one does.
QString text(const SQLValue& value);

struct Look {
    bool selected = false;
    bool struckOut = false;
};
// Draws the value's text in the option's cell, 4 points in from either side, elided on the right.
void draw(QPainter& painter, const QStyleOptionViewItem& option, const SQLValue& value, Look look);

} // namespace GridCellText
} // namespace orvek
