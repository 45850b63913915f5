#include "SQLKit/Text/Unicode.h"

#include <QTextBoundaryFinder>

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

namespace {
template <class Pred>
QStringView trimmed(QStringView text, Pred pred) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && pred(text[start].unicode()))
        ++start;
    while (end > start && pred(text[end - 1].unicode()))
        --end;
    return text.mid(start, end - start);
}
} // namespace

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

qsizetype Unicode::graphemeCount(QStringView text) {
    if (text.isEmpty()) return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

QStringView Unicode::graphemePrefix(QStringView text, qsizetype count) {
    if (count <= 0) return text.first(0);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype end = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) break;
        end = next;
    }
    return text.first(end);
}

QStringView Unicode::graphemeSuffix(QStringView text, qsizetype count) {
    if (count <= 0) return text.last(0);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    finder.toEnd();
    qsizetype start = text.size();
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous < 0) break;
        start = previous;
    }
    return text.sliced(start);
}

qsizetype Unicode::graphemeBoundaryAtOrBefore(QStringView text, qsizetype offset) {
    if (offset <= 0) return 0;
    if (offset >= text.size()) return text.size();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    finder.setPosition(offset);
    if (finder.isAtBoundary()) return offset;
    const qsizetype previous = finder.toPreviousBoundary();
    return previous < 0 ? 0 : previous;
}

bool Unicode::canonicallyEqual(QStringView a, QStringView b) {
    if (a == b) return true;
    return a.toString().normalized(QString::NormalizationForm_C) ==
           b.toString().normalized(QString::NormalizationForm_C);
}

} // namespace orvek
