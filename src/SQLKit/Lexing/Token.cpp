#include "SQLKit/Lexing/Token.h"

namespace orvek {
namespace {
bool isAscii(QStringView s) {
    for (QChar c : s)
        if (c.unicode() >= 0x80) return false;
    return true;
}
} // namespace

bool Token::is(QStringView source, QStringView word) const {
    const QStringView t = text(source);
    if (isAscii(t) && isAscii(word)) return t.compare(word, Qt::CaseInsensitive) == 0;
    // Full case mapping, as keyword tests do ("ſelect" is SELECT).
    return upper(source) == word.toString().toUpper();
}

} // namespace orvek
