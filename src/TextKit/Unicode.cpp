#include "TextKit/Unicode.h"

#include "TextKit/UnicodeNormalization.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace orvek {

bool Unicode::isWhitespace(char16_t c) {
    switch (c) {
    case 0x0009:
    case 0x0020:
    case 0x00A0:
    case 0x1680:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

bool Unicode::isWhitespaceOrLineBreak(char16_t c) {
    return isWhitespace(c) || (c >= 0x000A && c <= 0x000D) || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

bool Unicode::isLineTerminator(char16_t c) {
    return c == u'\n' || c == u'\r' || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

QStringView Unicode::trimmed(QStringView text, bool (*trims)(char16_t)) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && trims(text[start].unicode()))
        ++start;
    while (end > start && trims(text[end - 1].unicode()))
        --end;
    return text.mid(start, end - start);
}

QStringView Unicode::trimmedWhitespace(QStringView text) {
    return trimmed(text, isWhitespace);
}

QStringView Unicode::trimmedWhitespaceAndLineBreaks(QStringView text) {
    return trimmed(text, isWhitespaceOrLineBreak);
}

QStringView Unicode::trimmedSpacesAndTabs(QStringView text) {
    return trimmed(text, [](char16_t c) { return c == u' ' || c == u'\t'; });
}

bool Unicode::isBlank(QStringView text) {
    return trimmedWhitespaceAndLineBreaks(text).isEmpty();
}

namespace {

// ICU's character break iterator over the view's units. Qt 6.4's grapheme finder splits flags
// (pairs of regional indicators) apart, so grapheme work goes through ICU directly.
class Graphemes {
public:
    explicit Graphemes(QStringView text)
        : m_text(false, reinterpret_cast<const char16_t*>(text.utf16()), int32_t(text.size())) {
        UErrorCode status = U_ZERO_ERROR;
        m_iterator.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) m_iterator.reset();
        if (m_iterator) m_iterator->setText(m_text);
    }
    bool valid() const { return m_iterator != nullptr; }
    icu::BreakIterator& it() { return *m_iterator; }

private:
    icu::UnicodeString m_text;
    std::unique_ptr<icu::BreakIterator> m_iterator;
};

} // namespace

std::vector<qsizetype> Unicode::graphemeBoundaries(QStringView text) {
    std::vector<qsizetype> out{0};
    if (text.isEmpty()) return out;
    Graphemes g(text);
    if (!g.valid()) {
        for (qsizetype i = 1; i <= text.size(); ++i)
            out.push_back(i);
        return out;
    }
    g.it().first();
    for (int32_t next = g.it().next(); next != icu::BreakIterator::DONE; next = g.it().next())
        out.push_back(next);
    if (out.back() != text.size()) out.push_back(text.size());
    return out;
}

qsizetype Unicode::graphemeCount(QStringView text) {
    if (text.isEmpty()) return 0;
    // ASCII text is one character per unit but for CR LF, which is one: names and identifiers,
    // counted in their thousands, need no break iterator, whose making costs more than most texts.
    qsizetype pairs = 0;
    bool ascii = true;
    for (qsizetype i = 0; i < text.size() && ascii; ++i) {
        const char16_t c = text[i].unicode();
        ascii = c < 0x80;
        if (c == u'\n' && i > 0 && text[i - 1] == u'\r') ++pairs;
    }
    if (ascii) return text.size() - pairs;
    Graphemes g(text);
    if (!g.valid()) return text.size();
    qsizetype count = 0;
    g.it().first();
    while (g.it().next() != icu::BreakIterator::DONE)
        ++count;
    return count;
}

QStringView Unicode::graphemePrefix(QStringView text, qsizetype count) {
    if (count <= 0 || text.isEmpty()) return text.first(0);
    Graphemes g(text);
    if (!g.valid()) return text.first(std::min(count, text.size()));
    qsizetype end = g.it().first();
    for (qsizetype i = 0; i < count; ++i) {
        const int32_t next = g.it().next();
        if (next == icu::BreakIterator::DONE) break;
        end = next;
    }
    return text.first(end);
}

QStringView Unicode::graphemeSuffix(QStringView text, qsizetype count) {
    if (count <= 0 || text.isEmpty()) return text.last(0);
    Graphemes g(text);
    if (!g.valid()) return text.last(std::min(count, text.size()));
    qsizetype start = g.it().last();
    for (qsizetype i = 0; i < count; ++i) {
        const int32_t previous = g.it().previous();
        if (previous == icu::BreakIterator::DONE) break;
        start = previous;
    }
    return text.sliced(start);
}

qsizetype Unicode::graphemeBoundaryAtOrBefore(QStringView text, qsizetype offset) {
    if (offset <= 0) return 0;
    if (offset >= text.size()) return text.size();
    // Between a pair's halves the search starts from the code point's start: ICU, asked there,
    // answers the boundary one character early.
    if (text[offset - 1].isHighSurrogate() && text[offset].isLowSurrogate()) --offset;
    if (offset == 0) return 0;
    Graphemes g(text);
    if (!g.valid()) return offset;
    if (g.it().isBoundary(int32_t(offset))) return offset;
    return g.it().preceding(int32_t(offset));
}

bool Unicode::canonicallyEqual(QStringView a, QStringView b) {
    if (a == b) return true;
    return UnicodeNormalization::nfc(a) == UnicodeNormalization::nfc(b);
}

QString Unicode::foldedWithoutAccents(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing) out.append(c);
    return out.toCaseFolded();
}

bool Unicode::codePointLess(QStringView a, QStringView b) {
    // UTF-16 order equals code point order once surrogates are moved above the rest of the BMP.
    auto weight = [](char16_t u) -> unsigned {
        if (u < 0xD800) return u;
        return u < 0xE000 ? unsigned(u) + 0x2000 : unsigned(u) - 0x800;
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i]) return weight(a[i].unicode()) < weight(b[i].unicode());
    return a.size() < b.size();
}

} // namespace orvek
