#pragma once
// T-SQL text cut where its quoting changes, for blanking secrets: the code between literals, the
// literals ('…', N'…' and "…"), bracketed names and comments, each with the range of its own text.
// Only what redaction needs: no keywords, no tokens.

#include "SQLKit/Text/TextRange.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace orvek::AISQLSegments {

struct Segment {
    enum class Kind { code, single, doubled, bracketed, lineComment, blockComment };
    Kind kind = Kind::code;
    TextRange range; // the whole segment, its N prefix, quotes and comment marks included
    TextRange inner; // its own text: between the quotes, after "--", between "/*" and "*/"
    QChar quote;     // the quote that doubles inside a literal
};

// The segments of the text in order, covering it; none when the text does not read as SQL: a
// literal, name or block comment left open, or a literal opened right after a word (prose's
// apostrophes, "it's", pair up as no SQL would).
std::optional<std::vector<Segment>> segments(QStringView text);

// The end (one past the closing quote) of the literal whose opening quote is at `open`, its doubled
// quotes inside; -1 when it is never closed.
qsizetype quotedEnd(QStringView text, qsizetype open);
// The end of the block comment opening at `open` ("/*"), nested ones inside; -1 when left open.
qsizetype blockCommentEnd(QStringView text, qsizetype open);

// A literal's own text with its doubled quotes single, and back.
QString unquoted(QStringView inner, QChar quote);
QString requoted(QStringView text, QChar quote);

// The positional arguments of a procedure call from `from` (after its name): each literal, variable,
// number or word, as far as they follow one another separated by commas; an argument of another
// form (an expression, a named one) ends the list.
std::vector<TextRange> positionalArguments(QStringView text, qsizetype from);

// The items of the parenthesised list opening at `open` ("("), split at its own commas (literals,
// comments and inner parentheses skipped), each without the white space around it; `end` becomes
// the position after its ")". Nothing when the list is never closed.
std::vector<TextRange> listItems(QStringView text, qsizetype open, qsizetype& end);

} // namespace orvek::AISQLSegments
