#pragma once
#include "SQLKit/Lexing/Token.h"

#include <QStringView>

namespace orvek {

// Whether a token's text is the one character `c`: the formatter's most frequent test, kept to a
// length check and one compare.
inline bool isChar(QStringView text, char16_t c) {
    return text.size() == 1 && text[0] == c;
}

// The token's text in `source`, the text it was lexed from: Token::text without the bounds checks
// of QStringView::mid, since a token's range always lies inside its source. Every pass of the
// formatter reads each token's text, some several times.
inline QStringView tokenText(const Token& t, QStringView source) {
    return QStringView(source.data() + t.range.start, t.range.end - t.range.start);
}

} // namespace orvek
