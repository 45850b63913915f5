#pragma once
// A text as one CSV field, for every copy and export that writes CSV: always in double quotes,
// inner quotes doubled, and guarded so that a spreadsheet does not run it as a formula.

#include <QString>
#include <QStringView>

namespace orvek::CsvText {

// Whether the field gets an apostrophe in front: past the leading white space (a carriage
// return followed by a line feed counts as white space; a tab or a lone carriage return does
// not), the first character is "=", "+", "-", "@", a tab or a carriage return. A text of white
// space only, or an empty one, needs none.
bool needsApostrophe(QStringView text);

// "\"" + the apostrophe where needed + the text with every "\"" doubled + "\"".
QString field(QStringView text);

} // namespace orvek::CsvText
