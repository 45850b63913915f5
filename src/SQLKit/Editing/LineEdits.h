#pragma once
#include "SQLKit/Text/TextRange.h"

#include <QString>
#include <optional>

namespace orvek {

// One replacement and the selection to show after it, applied as one undoable change.
struct TextEdit {
    TextRange range; // in the current text; empty for an insertion
    QString text;
    TextRange selection; // in the new text; empty for a caret

    QString applied(const QString& to) const {
        QString out = to;
        return out.replace(range.start, range.length(), text);
    }
    bool operator==(const TextEdit&) const = default;
};

// The editor's line commands and expand-selection, over the text and the selection.
namespace LineEdits {

TextEdit duplicate(const QString& text, TextRange selection);
TextEdit deleteLines(const QString& text, TextRange selection);
std::optional<TextEdit> moveLines(const QString& text, TextRange selection, bool up);
std::optional<TextEdit> joinLines(const QString& text, TextRange selection);
std::optional<TextEdit> blockComment(const QString& text, TextRange selection);
// The next larger range: word, statement, batch, whole text; the selection itself at the end.
TextRange expanded(const QString& text, TextRange selection);

} // namespace LineEdits
} // namespace orvek
