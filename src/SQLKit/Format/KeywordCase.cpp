#include "SQLKit/Format/KeywordCase.h"

#include "SQLKit/Format/FormatText.h"

#include <cstdint>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString rawValue(KeywordCase keywordCase) {
    switch (keywordCase) {
    case KeywordCase::upper:
        return u"upper"_s;
    case KeywordCase::lower:
        return u"lower"_s;
    case KeywordCase::preserve:
        break;
    }
    return u"preserve"_s;
}

std::optional<KeywordCase> keywordCaseFromRawValue(QStringView raw) {
    for (KeywordCase c : allKeywordCases)
        if (raw == rawValue(c)) return c;
    return std::nullopt;
}

QString applyKeywordCase(KeywordCase keywordCase, QStringView text) {
    switch (keywordCase) {
    case KeywordCase::upper:
        return text.toString().toUpper();
    case KeywordCase::lower:
        return text.toString().toLower();
    case KeywordCase::preserve:
        break;
    }
    return text.toString();
}

void appendKeywordCased(QString& out, KeywordCase keywordCase, QStringView text) {
    if (keywordCase == KeywordCase::preserve) {
        appendView(out, text);
        return;
    }
    if (text.isEmpty()) return; // a null `out` has no buffer to terminate
    const qsizetype at = out.size();
    // The characters are written in place; a resize call only when the text has no room.
    if (hasRoomFor(out, text.size()))
        out.data_ptr().size += text.size();
    else
        out.resize(at + text.size());
    char16_t* d = out.data_ptr().data() + at;
    d[text.size()] = u'\0';
    const bool upper = keywordCase == KeywordCase::upper;
    // Four ASCII units at a time, each 16-bit lane on its own: a lane holds a letter to change when
    // adding `reach` to it sets its bit 7 and adding `past` does not; the change is then 0x20.
    const std::uint64_t reach = upper ? 0x001F001F001F001Full : 0x003F003F003F003Full; // from 'a' or 'A'
    const std::uint64_t past = upper ? 0x0005000500050005ull : 0x0025002500250025ull;  // beyond 'z' or 'Z'
    const char16_t* s = text.utf16();
    qsizetype i = 0;
    for (; i + 4 <= text.size(); i += 4) {
        std::uint64_t x;
        std::memcpy(&x, s + i, sizeof x);
        if (x & 0xFF80FF80FF80FF80ull) break; // beyond ASCII: the loop below maps it in full
        const std::uint64_t change = ((x + reach) & ~(x + past) & 0x0080008000800080ull) >> 2;
        x = upper ? x - change : x + change;
        std::memcpy(d + i, &x, sizeof x);
    }
    for (; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= 0x80) {
            // Beyond ASCII, full Unicode case mapping, which may change the length.
            out.truncate(at);
            out += applyKeywordCase(keywordCase, text);
            return;
        }
        if (upper && c >= u'a' && c <= u'z') c = char16_t(c - 32);
        if (!upper && c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        d[i] = c;
    }
}

} // namespace orvek
