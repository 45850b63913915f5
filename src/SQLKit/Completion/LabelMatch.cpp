#include "SQLKit/Completion/LabelMatch.h"

namespace orvek {

namespace {

// The ASCII letters of an ASCII text are the only ones lower-casing changes, each to one unit.
inline char16_t asciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

} // namespace

LabelMatch labelMatch(const QString& label, const QString& lowerWord) {
    const char16_t* l = reinterpret_cast<const char16_t*>(label.utf16());
    const qsizetype n = label.size();
    char16_t seen = 0;
    for (qsizetype i = 0; i < n; ++i)
        seen |= l[i];
    if (seen >= 0x80) {
        const QString lower = label.toLower();
        return lower == lowerWord            ? LabelMatch::equal
               : lower.startsWith(lowerWord) ? LabelMatch::starts
               : lower.contains(lowerWord)   ? LabelMatch::holds
                                             : LabelMatch::none;
    }
    // Lower-cased, the label keeps its length and units' places, and holds no unit past ASCII, which
    // a word holding one then never matches.
    const char16_t* w = reinterpret_cast<const char16_t*>(lowerWord.utf16());
    const qsizetype m = lowerWord.size();
    if (m > n) return LabelMatch::none;
    const auto matchesAt = [&](qsizetype at) {
        for (qsizetype k = 0; k < m; ++k)
            if (asciiLower(l[at + k]) != w[k]) return false;
        return true;
    };
    if (matchesAt(0)) return m == n ? LabelMatch::equal : LabelMatch::starts;
    for (qsizetype at = 1; at + m <= n; ++at)
        if (matchesAt(at)) return LabelMatch::holds;
    return LabelMatch::none;
}

} // namespace orvek
