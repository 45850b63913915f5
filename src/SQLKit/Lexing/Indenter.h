#pragma once
#include "SQLKit/Text/TextEdit.h"
#include "SQLKit/Text/TextRange.h"
#include <QString>
#include <QStringView>

namespace orvek {

// Indents and outdents the selected whole lines by one indent unit (a tab or some spaces).
namespace Indenter {

// Puts the unit before every non-empty line.
TextEdit indent(const QString& text, TextRange selection, QStringView unit);
// Removes leading spaces and tabs worth up to one unit from every line (a tab is worth a unit).
TextEdit outdent(const QString& text, TextRange selection, QStringView unit);

} // namespace Indenter
} // namespace orvek
