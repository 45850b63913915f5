#include "SQLKit/Text/LineEnding.h"

#include "SQLKit/Text/UnitScan.h"

#include <algorithm>

namespace orvek {

namespace {

// The break starting at `i` of `s`: its ending and its length.
std::pair<LineEnding, qsizetype> breakAt(QStringView s, qsizetype i) {
    if (s[i] == u'\n') return {LineEnding::lf, 1};
    if (i + 1 < s.size() && s[i + 1] == u'\n') return {LineEnding::crLf, 2};
    return {LineEnding::cr, 1};
}

qsizetype nextBreak(QStringView s, qsizetype from) {
    return UnitScan::findEither(reinterpret_cast<const char16_t*>(s.utf16()), s.size(), from, u'\n', u'\r');
}

} // namespace

QStringView LineEndings::text(LineEnding ending) {
    switch (ending) {
    case LineEnding::crLf:
        return u"\r\n";
    case LineEnding::cr:
        return u"\r";
    case LineEnding::lf:
        break;
    }
    return u"\n";
}

LineEnding LineEndings::dominant(QStringView s) {
    // Most scripts have one kind only: two vector counts tell those apart without a pass per line.
    const qsizetype crs = s.count(u'\r');
    if (crs == 0) return LineEnding::lf;
    const qsizetype lfs = s.count(u'\n');
    if (lfs == 0) return LineEnding::cr;
    qsizetype pairs = 0;
    for (qsizetype i = s.indexOf(u'\r'); i >= 0; i = s.indexOf(u'\r', i + 1))
        if (i + 1 < s.size() && s[i + 1] == u'\n') ++pairs;
    const qsizetype counts[] = {lfs - pairs, pairs, crs - pairs};
    const qsizetype most = *std::max_element(std::begin(counts), std::end(counts));
    // Among equals, the first break's ending.
    for (qsizetype i = nextBreak(s, 0); i < s.size(); i = nextBreak(s, i + breakAt(s, i).second)) {
        const LineEnding ending = breakAt(s, i).first;
        if (counts[int(ending)] == most) return ending;
    }
    return LineEnding::lf;
}

bool LineEndings::hasOtherThan(QStringView s, LineEnding ending) {
    for (qsizetype i = nextBreak(s, 0); i < s.size();) {
        const auto [found, length] = breakAt(s, i);
        if (found != ending) return true;
        i = nextBreak(s, i + length);
    }
    return false;
}

LineEndedText::LineEndedText(const QString& original, LineEnding ending, qsizetype at)
    : m_text(original)
    , m_at(at)
    , m_originalSize(original.size()) {
    if (!LineEndings::hasOtherThan(original, ending)) return;
    const QStringView wanted = LineEndings::text(ending);
    QString out;
    out.reserve(original.size() + original.size() / 16);
    qsizetype copied = 0;
    qsizetype shift = 0;
    for (qsizetype i = nextBreak(original, 0); i < original.size(); i = nextBreak(original, i)) {
        const qsizetype length = breakAt(original, i).second;
        out += QStringView(original).sliced(copied, i - copied);
        out += wanted;
        i += length;
        copied = i;
        if (length != wanted.size()) {
            shift += wanted.size() - length;
            m_shifts.emplace_back(i, shift);
        }
    }
    out += QStringView(original).sliced(copied);
    m_text = std::move(out);
}

qsizetype LineEndedText::offset(qsizetype offset) const {
    if (offset <= m_at) return offset;
    if (offset >= m_at + m_originalSize) return offset + (m_text.size() - m_originalSize);
    // The breaks that end at or before the offset moved it.
    const qsizetype inside = offset - m_at;
    const auto after =
        std::upper_bound(m_shifts.begin(), m_shifts.end(), inside,
                         [](qsizetype value, const auto& shift) { return value < shift.first; });
    return after == m_shifts.begin() ? offset : offset + std::prev(after)->second;
}

} // namespace orvek
