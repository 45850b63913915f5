/*
 * Converts between offsets and line numbers, widens ranges to whole lines and pads inserted blocks
 * with blank lines. Two separate scans do the line work: nextBreak() and breakEnd() walk over CR,
 * LF and CR LF for most functions, while lineStartOf() and lineEndOf() ask
 * Unicode::isLineTerminator() on behalf of lineRange().
 */
#include "SQLKit/Lexing/EditorText.h"

#include "SQLKit/Text/UnitScan.h"
#include "TextKit/Unicode.h"

#include <algorithm>

namespace orvek {
namespace {

// The start of the line holding `pos`; the LF of a CR LF belongs to the CR's line.
qsizetype lineStartOf(QStringView s, qsizetype pos) {
    qsizetype p = pos;
    // Without this step the CR just before `p` would stop the loop at once and make the LF a line
    // of its own.
    if (p > 0 && p < s.size() && s[p] == u'\n' && s[p - 1] == u'\r') --p;
    while (p > 0 && !Unicode::isLineTerminator(s[p - 1].unicode()))
        --p;
    return p;
}

// The end of the line holding `pos`, past its terminator.
qsizetype lineEndOf(QStringView s, qsizetype pos) {
    qsizetype p = pos;
    while (p < s.size() && !Unicode::isLineTerminator(s[p].unicode()))
        ++p;
    if (p < s.size()) p += (s[p] == u'\r' && p + 1 < s.size() && s[p + 1] == u'\n') ? 2 : 1;
    return p;
}

} // namespace

qsizetype EditorText::nextBreak(QStringView text, qsizetype from) {
    return UnitScan::findEither(reinterpret_cast<const char16_t*>(text.utf16()), text.size(), from, u'\n',
                                u'\r');
}

qsizetype EditorText::breakEnd(QStringView text, qsizetype at) {
    // `at` must be inside the text, as its unit is read before any length test.
    return (text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n') ? at + 2 : at + 1;
}

qsizetype EditorText::breakLength(QStringView text) {
    if (text.endsWith(u"\r\n")) return 2;
    return (text.endsWith(u'\n') || text.endsWith(u'\r')) ? 1 : 0;
}

qsizetype EditorText::line(qsizetype offset, QStringView text) {
    const qsizetype end = std::min(offset, text.size());
    qsizetype count = 0;
    // A CR LF whose LF is at `end` has not ended yet: the offset is on the CR's line.
    for (qsizetype i = nextBreak(text, 0); i < end; i = nextBreak(text, i)) {
        i = breakEnd(text, i);
        if (i > end) break;
        ++count;
    }
    return count;
}

qsizetype EditorText::offset(qsizetype line, QStringView text) {
    if (line <= 0) return 0;
    qsizetype passed = 0;
    for (qsizetype i = nextBreak(text, 0); i < text.size(); i = nextBreak(text, i)) {
        i = breakEnd(text, i);
        if (++passed == line) return i;
    }
    return text.size();
}

TextRange EditorText::lines(TextRange range, QStringView text) {
    const qsizetype lo = std::clamp<qsizetype>(range.start, 0, text.size());
    // A reversed range becomes an empty one, and a range running past the text is cut at its end.
    const qsizetype length = std::clamp<qsizetype>(range.end - range.start, 0, text.size() - lo);
    // The LF of a CR LF belongs to the CR's line.
    qsizetype start = lo;
    if (start > 0 && start < text.size() && text[start] == u'\n' && text[start - 1] == u'\r') --start;
    while (start > 0 && text[start - 1] != u'\n' && text[start - 1] != u'\r')
        --start;
    // The search starts at the last unit in the range, not at its end, so that a range ending just
    // after a break does not take in the next line: in "ab\ncd", 0 to 3 searches from 2 and ends
    // at 3.
    qsizetype end = nextBreak(text, length == 0 ? lo : lo + length - 1);
    if (end < text.size()) end = breakEnd(text, end);
    return {start, end};
}

TextRange EditorText::lineRange(TextRange range, QStringView text) {
    const qsizetype lo = std::clamp<qsizetype>(range.start, 0, text.size());
    const qsizetype length = std::clamp<qsizetype>(range.end - range.start, 0, text.size() - lo);
    const qsizetype start = lineStartOf(text, lo);
    const qsizetype end = lineEndOf(text, length == 0 ? lo : lo + length - 1);
    return {start, end};
}

QString EditorText::blockInsertion(const QString& block, QStringView text, qsizetype location,
                                   qsizetype length) {
    if (length != 0) return block;
    const qsizetype n = text.size();
    const qsizetype b = std::clamp<qsizetype>(location, 0, n);
    // Line feeds still needed on this side: none at the text's edge or next to two of them, one
    // next to a single one, two next to other text. A caret between "a\n" and "b" gives one before
    // the block and two after.
    int before = 0;
    if (b > 0) {
        before = 2;
        if (text[b - 1] == u'\n') before = (b >= 2 && text[b - 2] == u'\n') ? 0 : 1;
    }
    int after = 0;
    if (b < n) {
        after = 2;
        if (text[b] == u'\n') after = (b + 1 < n && text[b + 1] == u'\n') ? 0 : 1;
    }
    return QString(before, u'\n') + block + QString(after, u'\n');
}

} // namespace orvek
