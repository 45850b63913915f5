#include "SQLKit/Format/KeywordCase.h"

#include "SQLKit/Format/FormatBuffer.h"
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

namespace {

// Writes `text` to `d` with its ASCII letters in upper or lower case; false, with `d` partly written,
// when the text holds a unit beyond ASCII, which only full Unicode case mapping gets right.
bool writeAsciiCased(char16_t* d, QStringView text, bool upper) {
    // Four ASCII units at a time, each 16-bit lane on its own: a lane holds a letter to change when
    // adding `reach` to it sets its bit 7 and adding `past` does not; the change is then 0x20.
    const std::uint64_t reach = upper ? 0x001F001F001F001Full : 0x003F003F003F003Full; // from 'a' or 'A'
    const std::uint64_t past = upper ? 0x0005000500050005ull : 0x0025002500250025ull;  // beyond 'z' or 'Z'
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    auto four = [&](qsizetype i) {
        std::uint64_t x;
        std::memcpy(&x, s + i, sizeof x);
        if (x & 0xFF80FF80FF80FF80ull) return false;
        const std::uint64_t change = ((x + reach) & ~(x + past) & 0x0080008000800080ull) >> 2;
        x = upper ? x - change : x + change;
        std::memcpy(d + i, &x, sizeof x);
        return true;
    };
    if (n >= 4) {
        qsizetype i = 0;
        for (; i + 4 <= n; i += 4)
            if (!four(i)) return false;
        // The last one to three units as the text's last four: those before them are written again
        // with what they already hold.
        return i == n || four(n - 4);
    }
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = s[i];
        if (c >= 0x80) return false;
        if (upper && c >= u'a' && c <= u'z') c = char16_t(c - 32);
        if (!upper && c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        d[i] = c;
    }
    return true;
}

} // namespace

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
    if (!writeAsciiCased(d, text, keywordCase == KeywordCase::upper)) {
        // Beyond ASCII, full Unicode case mapping, which may change the length.
        out.truncate(at);
        out += applyKeywordCase(keywordCase, text);
    }
}

void appendKeywordCased(FormatBuffer& out, KeywordCase keywordCase, QStringView text) {
    if (keywordCase == KeywordCase::preserve) {
        out.append(text);
        return;
    }
    if (writeAsciiCased(out.room(text.size()), text, keywordCase == KeywordCase::upper))
        out.advance(text.size());
    else
        out.append(applyKeywordCase(keywordCase, text));
}

} // namespace orvek
