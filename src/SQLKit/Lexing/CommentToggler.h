#pragma once
#include "SQLKit/Lexing/TextWithSelection.h"
#include <QString>

namespace orvek {

// Comments whole lines with "--" at the least-indented line's indentation, or removes the marks.
// The new selection covers the changed lines without their final line break.
namespace CommentToggler {

// Removes the marks when every non-blank selected line is commented, else adds them.
TextWithSelection toggle(const QString& text, TextRange selection);
TextWithSelection comment(const QString& text, TextRange selection);
TextWithSelection uncomment(const QString& text, TextRange selection);

} // namespace CommentToggler
} // namespace orvek
