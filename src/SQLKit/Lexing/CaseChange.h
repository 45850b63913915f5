#pragma once
#include "SQLKit/Text/TextEdit.h"
#include "SQLKit/Text/TextRange.h"
#include <QString>
#include <QStringView>

namespace orvek {

// Upper- or lower-casing of the selection, or of the word at the caret when nothing is selected.
// Plain text transformation: strings, comments and names convert alike.
namespace CaseChange {

TextEdit upper(const QString& text, TextRange selection);
TextEdit lower(const QString& text, TextRange selection);
// The word around the offset: runs of letters, digits, "_", "#", "$" and units above U+007F.
// Empty when the offset touches no such unit.
TextRange word(qsizetype offset, QStringView text);

} // namespace CaseChange
} // namespace orvek
