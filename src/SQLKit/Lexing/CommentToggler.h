#pragma once
#include "SQLKit/Text/PiecedText.h"
#include "SQLKit/Text/TextEdit.h"
#include "SQLKit/Text/TextRange.h"
#include <QString>

namespace orvek {

// Comments whole lines with "--" at the least-indented line's indentation, or removes the marks.
// The new selection covers the changed lines without their final line break, or with it when the
// selection ended at the next line's start.
namespace CommentToggler {

// Removes the marks when every non-blank selected line is commented, else adds them.
TextEdit toggle(const QString& text, TextRange selection);
TextEdit comment(const QString& text, TextRange selection);
TextEdit uncomment(const QString& text, TextRange selection);
// toggle() with the new lines kept as UTF-8 pieces of about `pieceUnits` units: for a large text.
PiecedEdit toggleInPieces(const QString& text, TextRange selection, qsizetype pieceUnits);

} // namespace CommentToggler
} // namespace orvek
