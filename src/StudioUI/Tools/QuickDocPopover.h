#pragma once
// The quick documentation card in a popup: anchored under the object's name in an editor, or beside
// a widget (the explorer's tree). It closes when the user clicks outside it or presses Escape, and
// deletes itself with its card, so a load still running is dropped. Main thread.

#include "StudioUI/Tools/QuickDocView.h"

#include <QFrame>
#include <QRect>

namespace orvek {

class SQLEditorController;

namespace QuickDocPopover {

// The rectangle of the glyph at `at` (clamped to the last character; zero-length for an empty
// text), at least one pixel wide, in the text view's viewport coordinates.
QRect anchor(SQLEditorController& editor, qsizetype at);
// The card under that rectangle. Returns the popup for its readers; nobody needs to keep it.
QFrame* show(qsizetype at, SQLEditorController& editor, QuickDocView::Load load);
// The card beside `anchor` (at the cursor when it is over the widget).
QFrame* showNear(QWidget* anchor, QuickDocView::Load load);

} // namespace QuickDocPopover
} // namespace orvek
