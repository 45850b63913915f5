#pragma once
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

} // namespace CommentToggler
} // namespace orvek
