#pragma once
#include "SQLKit/Text/TextRange.h"
#include <QString>

namespace orvek {

// What an editor command makes of the text: the whole new text and the selection in it. The
// editor applies it as one undoable change.
struct TextWithSelection {
    QString text;
    TextRange selection;
    bool operator==(const TextWithSelection&) const = default;
};

} // namespace orvek
