#pragma once
#include "SQLKit/Text/TextRange.h"
#include <QString>
#include <QStringView>

namespace orvek {

// Offsets and lines of the editor's text. Lines are counted at LF only, except in `lineRange`,
// which knows every line terminator.
namespace EditorText {

// The 0-based line of an offset: the LF units before it.
qsizetype line(qsizetype offset, QStringView text);
// The offset at which a 0-based line starts; the text's length past its last line.
qsizetype offset(qsizetype line, QStringView text);
// The whole lines a range touches, each with its terminator (LF, CR, CR LF, U+0085, U+2028,
// U+2029); for an empty range, the line holding its position.
TextRange lineRange(TextRange range, QStringView text);
// The block with line breaks around it so that one blank line parts it from the text around the
// caret; unchanged when the selection (location and length) is not empty.
QString blockInsertion(const QString& block, QStringView text, qsizetype location, qsizetype length);

} // namespace EditorText
} // namespace orvek
