#pragma once
#include "SQLKit/Lexing/LineLexCache.h"
#include "SQLKit/Text/TextRange.h"

#include <QStringView>

namespace orvek {

// The stretch of a text that the batch analysis at a caret depends on, found from the per-line
// lexer states alone, so that its cost follows the batch around the caret and not the whole text.
namespace BatchWindow {

// Whole lines of `text` (which `lines` describes): they start at the text's start or at a GO line
// whose following batch holds code at or before the caret, and they end after the first GO line at
// or after the caret (or at the text's end). Cut into batches, they give the same batch around the
// caret, with the same tokens, as the whole text does; lexed alone they start in the normal state.
TextRange around(QStringView text, const LineLexCache& lines, qsizetype caret);

} // namespace BatchWindow
} // namespace orvek
