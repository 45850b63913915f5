#pragma once
#include "SQLKit/Text/TextRange.h"

#include <QString>
#include <QStringView>

namespace orvek {

// One replacement and the selection to show after it, applied as one undoable change. An editor
// command answers with the stretch it changes rather than a whole new text, so a command over a few
// lines of a very large script copies and compares only those lines.
struct TextEdit {
    TextRange range; // in the current text; empty for an insertion
    QString text;
    TextRange selection; // in the new text; empty for a caret

    QString applied(const QString& to) const {
        QString out = to;
        return out.replace(range.start, range.length(), text);
    }
    // Whether applying it to `to` would change the text (a selection alone is no change).
    bool changes(QStringView to) const { return to.sliced(range.start, range.length()) != text; }
    bool operator==(const TextEdit&) const = default;
};

} // namespace orvek
