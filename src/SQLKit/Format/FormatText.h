#pragma once
#include <QStringView>

namespace orvek {

// Whether a token's text is the one character `c`: the formatter's most frequent test, kept to a
// length check and one compare.
inline bool isChar(QStringView text, char16_t c) {
    return text.size() == 1 && text[0] == c;
}

} // namespace orvek
