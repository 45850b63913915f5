/*
 * Keeps, for each line, where it starts and the lexer state it ends in, as two vectors of equal
 * length. Tokens are not stored: they are lexed again on request, each line starting from the end
 * state of the line before. An edit replaces the entries of the lines it touches, re-lexes onwards
 * until the states agree with the old ones, and moves the later line starts.
 */
#include "SQLKit/Markup/MarkupLineCache.h"
#include "SQLKit/Markup/MarkupLexer.h"
#include <algorithm>

namespace orvek {

namespace {

// `from` itself, then the offset after every LF in [from, end).
std::vector<qsizetype> lineStartsOf(QStringView text, qsizetype from, qsizetype end) {
    // There is at least one start even for empty text, so the cache has at least one line. Text
    // that ends in an LF gets a last, empty line.
    std::vector<qsizetype> starts{from};
    for (qsizetype k = from; k < end; ++k)
        if (text[k] == u'\n') starts.push_back(k + 1);
    return starts;
}

MarkupState lexLine(QStringView text, qsizetype start, qsizetype end, MarkupLanguage language,
                    MarkupState from) {
    // An empty line passes its state on unchanged.
    if (end <= start) return from;
    return MarkupLexer::lex(text.sliced(start, end - start), language, from).end;
}

} // namespace

MarkupLineCache::MarkupLineCache(QStringView text, MarkupLanguage language)
    : m_language(language)
    , m_lineStarts(lineStartsOf(text, 0, text.size())) {
    m_endStates.reserve(m_lineStarts.size());
    MarkupState s = MarkupState::normal();
    for (qsizetype i = 0; i < lineCount(); ++i) {
        const TextRange r = lineRange(i, text.size());
        s = lexLine(text, r.start, r.end, m_language, s);
        m_endStates.push_back(s);
    }
}

qsizetype MarkupLineCache::lineContaining(qsizetype offset) const {
    if (m_lineStarts.size() < 2) return 0;
    qsizetype lo = 0;
    qsizetype hi = lineCount() - 1;
    while (lo < hi) {
        // Rounding up matters: with lo and hi adjacent, a midpoint rounded down would equal lo and
        // the loop would not end. With starts 0, 3, 5 and offset 4, mid is 1, then 2, and the
        // result is 1.
        const qsizetype mid = (lo + hi + 1) / 2;
        if (offset < m_lineStarts[size_t(mid)])
            hi = mid - 1;
        else
            lo = mid;
    }
    return lo;
}

TextRange MarkupLineCache::lineRange(qsizetype line, qsizetype length) const {
    // The line must be between 0 and lineCount() - 1; it is not checked.
    const size_t i = size_t(line);
    return {m_lineStarts[i], i + 1 < m_lineStarts.size() ? m_lineStarts[i + 1] : length};
}

MarkupState MarkupLineCache::startState(qsizetype line) const {
    return line <= 0 ? MarkupState::normal() : m_endStates[size_t(line - 1)];
}

std::vector<MarkupToken> MarkupLineCache::tokens(TextRange range, QStringView text) const {
    std::vector<MarkupToken> out;
    const qsizetype first = lineContaining(range.start);
    // The range is half-open, so its last character is at end - 1. The max makes an empty range
    // give the line it stands on.
    const qsizetype last = lineContaining(std::max(range.start, range.end - 1));
    for (qsizetype line = first; line <= last; ++line) {
        const TextRange r = lineRange(line, text.size());
        if (r.isEmpty()) continue;
        const auto lexed = MarkupLexer::lex(text.sliced(r.start, r.length()), m_language, startState(line));
        for (const MarkupToken& token : lexed.tokens)
            out.push_back({token.kind, token.range.shifted(r.start)});
    }
    return out;
}

TextRange MarkupLineCache::update(QStringView text, TextRange edited, qsizetype delta) {
    const qsizetype length = text.size();
    // Anything that cannot be an edit of the cached text starts over.
    if (!isEditOfText(edited, delta, length, m_lineStarts.back())) {
        *this = MarkupLineCache(text, m_language);
        return {0, length};
    }

    const qsizetype oldCount = lineCount();
    const qsizetype first = lineContaining(edited.start);
    // Subtracting delta turns the end of the edit into an old-text offset, which is what the
    // cached starts still describe.
    const qsizetype oldLast = lineContaining(edited.end - delta);
    const qsizetype stretchStart = m_lineStarts[size_t(first)];

    // The edited stretch runs from the start of the first edited line through the first LF at or
    // after the edit's end.
    const qsizetype lf = text.indexOf(u'\n', edited.end);
    qsizetype stretchEnd = lf >= 0 ? lf + 1 : length;
    // The closing LF is left out because the start after it belongs to an old line that is kept.
    // Inserting "x", LF at 4 in "ab", LF, "cd", LF, "ef" gives the new starts 3 and 6; the old
    // start 6 later becomes 8.
    const std::vector<qsizetype> newStarts = lineStartsOf(text, stretchStart, lf >= 0 ? lf : length);

    MarkupState s = startState(first);
    std::vector<MarkupState> newStates;
    newStates.reserve(newStarts.size() + 1);
    for (size_t i = 0; i < newStarts.size(); ++i) {
        const qsizetype end = i + 1 < newStarts.size() ? newStarts[i + 1] : stretchEnd;
        s = lexLine(text, newStarts[i], end, m_language, s);
        newStates.push_back(s);
    }

    // Following lines are re-lexed until one ends in the state it ended in before.
    qsizetype w = oldLast;
    // w is the last old line whose state is being replaced. Once s equals its old end state, all
    // later states still hold. The loop reads the old vectors, so they may be changed only after
    // it.
    while (w + 1 < oldCount && s != m_endStates[size_t(w)]) {
        const qsizetype start = m_lineStarts[size_t(w + 1)] + delta;
        const qsizetype end = w + 2 < oldCount ? m_lineStarts[size_t(w + 2)] + delta : length;
        s = lexLine(text, start, end, m_language, s);
        newStates.push_back(s);
        stretchEnd = end;
        ++w;
    }

    // States are replaced through line w but starts only through oldLast, since the lines re-lexed
    // after the edit keep their starts apart from the shift. Both vectors change by the same
    // number of entries.
    m_endStates.erase(m_endStates.begin() + first, m_endStates.begin() + w + 1);
    m_endStates.insert(m_endStates.begin() + first, newStates.begin(), newStates.end());
    m_lineStarts.erase(m_lineStarts.begin() + first, m_lineStarts.begin() + oldLast + 1);
    m_lineStarts.insert(m_lineStarts.begin() + first, newStarts.begin(), newStarts.end());
    for (auto it = m_lineStarts.begin() + first + qsizetype(newStarts.size()); it != m_lineStarts.end(); ++it)
        *it += delta;
    return {stretchStart, stretchEnd};
}

} // namespace orvek
