#include "SQLKit/SchemaCompare/CompareText.h"

#include <algorithm>

namespace orvek::CompareText {

namespace {
// Rotates the surrogates above the rest of the BMP so that code units compare as code points.
char16_t codePointRank(char16_t c) {
    if (c < 0xD800) return c;
    return c >= 0xE000 ? char16_t(c - 0x800) : char16_t(c + 0x2000);
}
} // namespace

QString key(QStringView text) {
    return text.toString().toLower().normalized(QString::NormalizationForm_C);
}

int compareNormalized(QStringView a, QStringView b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x == y) continue;
        return codePointRank(x) < codePointRank(y) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool less(QStringView a, QStringView b) {
    return compareNormalized(a.toString().normalized(QString::NormalizationForm_C),
                             b.toString().normalized(QString::NormalizationForm_C)) < 0;
}

} // namespace orvek::CompareText
