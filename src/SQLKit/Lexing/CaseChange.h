#pragma once
#include "SQLKit/Lexing/TextWithSelection.h"
#include <QStringView>

namespace orvek {

// Upper- or lower-casing of the selection, or of the word at the caret when nothing is selected.
// Plain text transformation: strings, comments and names convert alike.
namespace CaseChange {

TextWithSelection upper(const QString& text, TextRange selection);
TextWithSelection lower(const QString& text, TextRange selection);
// The word around the offset: runs of letters, digits, "_", "#", "$" and units above U+007F.
// Empty when the offset touches no such unit.
TextRange word(qsizetype offset, QStringView text);

} // namespace CaseChange
} // namespace orvek
