#include "SQLKit/Lexing/LineLexCache.h"

#include "SQLKit/Lexing/EditorText.h"
#include "SQLKit/Lexing/Lexer.h"

#include <algorithm>

namespace orvek {
namespace {

// Appends the start of every line that begins after a break (CR LF, a lone CR or LF) starting in
// [from, to); the caller has already put `from` itself in.
void appendLineStarts(QStringView text, qsizetype from, qsizetype to, std::vector<qsizetype>& starts) {
    // The search runs eight units a step, which counts on the lines of a large script.
    const qsizetype end = std::min(to, text.size());
    for (qsizetype i = EditorText::nextBreak(text, from); i < end; i = EditorText::nextBreak(text, i)) {
        i = EditorText::breakEnd(text, i);
        starts.push_back(i);
    }
}

// Replaces the entries `from` to `to` of `v` with `with`: the ones both have are written over in
// place, and only the difference is taken out or made room for. A key typed on a line of a text of
// millions of lines replaces one entry with one, and erasing it and inserting it again moved every
// entry after it twice (a memmove of tens of megabytes a key at the top of a 300 MB script).
template <typename T>
void replaceEntries(std::vector<T>& v, size_t from, size_t to, const std::vector<T>& with) {
    const size_t common = std::min(to - from, with.size());
    std::copy_n(with.begin(), common, v.begin() + qsizetype(from));
    if (to - from > common)
        v.erase(v.begin() + qsizetype(from + common), v.begin() + qsizetype(to));
    else if (with.size() > common)
        v.insert(v.begin() + qsizetype(from + common), with.begin() + qsizetype(common), with.end());
}

} // namespace

LineLexCache::LineLexCache(QStringView text) {
    m_lineStarts.push_back(0);
    appendLineStarts(text, 0, text.size(), m_lineStarts);
    m_endStates.reserve(m_lineStarts.size());
    LexState s = LexState::normal();
    const size_t count = m_lineStarts.size();
    for (size_t i = 0; i < count; ++i) {
        const qsizetype start = m_lineStarts[i];
        const qsizetype end = i + 1 < count ? m_lineStarts[i + 1] : text.size();
        if (end > start) s = Lexer::endState(text.mid(start, end - start), s);
        m_endStates.push_back(s);
    }
}

qsizetype LineLexCache::lineContaining(qsizetype offset) const {
    if (m_lineStarts.size() < 2) return 0;
    // The last line whose start is at or before the offset.
    const auto it = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), offset);
    return it == m_lineStarts.begin() ? 0 : qsizetype(it - m_lineStarts.begin()) - 1;
}

TextRange LineLexCache::lineRange(qsizetype line, qsizetype length) const {
    const size_t i = size_t(std::clamp<qsizetype>(line, 0, lineCount() - 1));
    const qsizetype start = m_lineStarts[i];
    const qsizetype end = i + 1 < m_lineStarts.size() ? m_lineStarts[i + 1] : length;
    return {start, std::max(start, end)};
}

LexState LineLexCache::startState(qsizetype line) const {
    return line <= 0 || line > lineCount() ? LexState::normal() : m_endStates[size_t(line - 1)];
}

std::vector<Token> LineLexCache::tokens(qsizetype line, QStringView text) const {
    std::vector<Token> out;
    if (line < 0 || line >= lineCount()) return out;
    const TextRange r = lineRange(line, text.size());
    const qsizetype end = std::min(r.end, text.size());
    if (end <= r.start) return out;
    Lexer::tokenizeInto(text.mid(r.start, end - r.start), startState(line), out, r.start);
    return out;
}

std::vector<Token> LineLexCache::tokens(TextRange range, QStringView text) const {
    const qsizetype first = lineContaining(range.start);
    const qsizetype last = lineContaining(std::max(range.start, range.end - 1));
    std::vector<Token> out;
    for (qsizetype line = first; line <= last; ++line) {
        const TextRange r = lineRange(line, text.size());
        const qsizetype end = std::min(r.end, text.size());
        if (end > r.start)
            Lexer::tokenizeInto(text.mid(r.start, end - r.start), startState(line), out, r.start);
    }
    return out;
}

TextRange LineLexCache::update(QStringView text, TextRange edited, qsizetype delta) {
    const qsizetype length = text.size();
    // Anything that cannot be an edit of the cached text starts over.
    if (!isEditOfText(edited, delta, length, m_lineStarts.back())) {
        *this = LineLexCache(text);
        return {0, length};
    }

    // A CR just before the edit may have become, or stopped being, the first half of a CR LF: its
    // line is edited too.
    const bool afterCR = edited.start > 0 && edited.start <= length && text[edited.start - 1] == u'\r';
    const qsizetype firstLine = lineContaining(afterCR ? edited.start - 1 : edited.start);
    const qsizetype lastOldLine = lineContaining(edited.end - delta);
    const qsizetype stretchStart = m_lineStarts[size_t(firstLine)];

    // The edited stretch runs from the start of the first edited line through the first line
    // break at or after the edit's end; an LF there whose CR the edit ends with is one break with it.
    qsizetype breakAt = EditorText::nextBreak(text, edited.end);
    if (breakAt < length && text[breakAt] == u'\n' && breakAt > stretchStart && text[breakAt - 1] == u'\r')
        --breakAt;
    qsizetype stretchEnd = breakAt < length ? EditorText::breakEnd(text, breakAt) : length;
    std::vector<qsizetype> newStarts{stretchStart};
    appendLineStarts(text, stretchStart, breakAt, newStarts);

    LexState s = startState(firstLine);
    std::vector<LexState> newStates;
    newStates.reserve(newStarts.size() + 1);
    for (size_t i = 0; i < newStarts.size(); ++i) {
        const qsizetype start = newStarts[i];
        const qsizetype end = i + 1 < newStarts.size() ? newStarts[i + 1] : stretchEnd;
        if (end > start) s = Lexer::endState(text.mid(start, end - start), s);
        newStates.push_back(s);
    }

    // Lines after the stretch keep their tokens once a line ends in the state it ended in before.
    const qsizetype oldCount = lineCount();
    qsizetype w = lastOldLine;
    while (w + 1 < oldCount && s != m_endStates[size_t(w)]) {
        const qsizetype start = m_lineStarts[size_t(w + 1)] + delta;
        const qsizetype end = w + 2 < oldCount ? m_lineStarts[size_t(w + 2)] + delta : length;
        if (end > start) s = Lexer::endState(text.mid(start, end - start), s);
        newStates.push_back(s);
        stretchEnd = end;
        ++w;
    }

    replaceEntries(m_endStates, size_t(firstLine), size_t(w + 1), newStates);
    replaceEntries(m_lineStarts, size_t(firstLine), size_t(lastOldLine + 1), newStarts);
    if (delta != 0)
        for (size_t i = size_t(firstLine) + newStarts.size(); i < m_lineStarts.size(); ++i)
            m_lineStarts[i] += delta;
    return {stretchStart, stretchEnd};
}

} // namespace orvek
