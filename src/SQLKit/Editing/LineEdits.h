#pragma once
#include "SQLKit/Text/LineEnding.h"
#include "SQLKit/Text/TextEdit.h"
#include "SQLKit/Text/TextRange.h"

#include <QString>
#include <optional>

namespace orvek {

// The editor's line commands and expand-selection, over the text and the selection. Lines break at
// CR LF, a lone CR or LF, as the editor shows them; a command that moves lines moves each one's
// break with it.
namespace LineEdits {

// A line break it writes is `ending`, the script's. A selection is copied after itself, but one
// that ends at a line start copies its whole lines after them.
TextEdit duplicate(const QString& text, TextRange selection, LineEnding ending);
TextEdit deleteLines(const QString& text, TextRange selection);
std::optional<TextEdit> moveLines(const QString& text, TextRange selection, bool up);
std::optional<TextEdit> joinLines(const QString& text, TextRange selection);
std::optional<TextEdit> blockComment(const QString& text, TextRange selection);
// The next larger range: word, statement, batch, whole text; the selection itself at the end.
TextRange expanded(const QString& text, TextRange selection);

} // namespace LineEdits
} // namespace orvek
