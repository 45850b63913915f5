#pragma once
#include "SQLKit/Text/TextRange.h"
#include <QString>
#include <QStringView>

namespace orvek {

// Offsets and lines of the editor's text. Lines break as the editor breaks them: at CR LF (one
// break), a lone CR or LF, whatever ending the script has; only `lineRange` also knows the other
// Unicode line terminators.
namespace EditorText {

// The 0-based line of an offset: the line breaks that end at or before it.
qsizetype line(qsizetype offset, QStringView text);
// The offset at which a 0-based line starts; the text's length past its last line.
qsizetype offset(qsizetype line, QStringView text);
// The first CR or LF at or after `from`, or the text's length.
qsizetype nextBreak(QStringView text, qsizetype from);
// Past the line break at `at` (a CR or LF): two units for CR LF, one otherwise.
qsizetype breakEnd(QStringView text, qsizetype at);
// The length of the line break the text ends with: 2 for CR LF, 1 for a lone CR or LF, 0 for none.
qsizetype breakLength(QStringView text);
// The whole lines a range touches, each with its CR LF, CR or LF; for an empty range, the line
// holding its position.
TextRange lines(TextRange range, QStringView text);
// The whole lines a range touches, each with its terminator (LF, CR, CR LF, U+0085, U+2028,
// U+2029); for an empty range, the line holding its position.
TextRange lineRange(TextRange range, QStringView text);
// The block with line breaks around it so that one blank line parts it from the text around the
// caret; unchanged when the selection (location and length) is not empty.
QString blockInsertion(const QString& block, QStringView text, qsizetype location, qsizetype length);

} // namespace EditorText
} // namespace orvek
