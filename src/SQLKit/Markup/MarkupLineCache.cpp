#include "SQLKit/Markup/MarkupLineCache.h"
#include "SQLKit/Markup/MarkupLexer.h"
#include <algorithm>

namespace orvek {

namespace {

// `from` itself, then the offset after every LF in [from, end).
std::vector<qint64> lineStartsOf(QStringView text, qint64 from, qint64 end) {
    std::vector<qint64> starts{from};
    const char16_t* u = reinterpret_cast<const char16_t*>(text.utf16());
    for (qint64 k = from; k < end; ++k)
        if (u[k] == u'\n') starts.push_back(k + 1);
    return starts;
}

MarkupState lexLine(QStringView text, qint64 start, qint64 end, MarkupLanguage language, MarkupState from) {
    if (end <= start) return from;
    return MarkupLexer::lex(text.sliced(start, end - start), language, from).end;
}

} // namespace

MarkupLineCache::MarkupLineCache(QStringView text, MarkupLanguage lang)
    : language(lang)
    , lineStarts(lineStartsOf(text, 0, text.size())) {
    endStates.clear();
    endStates.reserve(lineStarts.size());
    MarkupState s = MarkupState::normal();
    const qint64 length = text.size();
    for (size_t i = 0; i < lineStarts.size(); ++i) {
        const qint64 end = i + 1 < lineStarts.size() ? lineStarts[i + 1] : length;
        s = lexLine(text, lineStarts[i], end, language, s);
        endStates.push_back(s);
    }
}

qsizetype MarkupLineCache::line(qint64 offset) const {
    if (lineStarts.size() < 2) return 0;
    qsizetype lo = 0;
    qsizetype hi = qsizetype(lineStarts.size()) - 1;
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (offset < lineStarts[size_t(mid)])
            hi = mid - 1;
        else
            lo = mid;
    }
    return lo;
}

TextRange MarkupLineCache::lineRange(qsizetype index, qint64 length) const {
    const size_t i = size_t(index);
    return {lineStarts[i], i + 1 < lineStarts.size() ? lineStarts[i + 1] : length};
}

std::vector<MarkupToken> MarkupLineCache::tokens(TextRange range, QStringView text) const {
    std::vector<MarkupToken> out;
    const qsizetype first = line(range.start);
    const qsizetype last = line(std::max(range.start, range.end - 1));
    for (qsizetype l = first; l <= last; ++l) {
        const TextRange r = lineRange(l, text.size());
        if (r.isEmpty()) continue;
        const MarkupState from = l == 0 ? MarkupState::normal() : endStates[size_t(l - 1)];
        auto lexed = MarkupLexer::lex(text.sliced(r.start, r.length()), language, from);
        for (auto& token : lexed.tokens) {
            token.range.start += r.start;
            token.range.end += r.start;
            out.push_back(token);
        }
    }
    return out;
}

TextRange MarkupLineCache::update(QStringView text, TextRange edited, qint64 delta) {
    const qint64 length = text.size();
    const char16_t* u = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype oldCount = lineCount();

    const qsizetype first = line(edited.start);
    const qsizetype oldLast = std::max(first, line(edited.end - delta));
    const qint64 stretchStart = lineStarts[size_t(first)];

    qint64 lf = -1;
    for (qint64 k = std::max(edited.end, stretchStart); k < length; ++k)
        if (u[k] == u'\n') {
            lf = k;
            break;
        }
    qint64 stretchEnd = lf >= 0 ? lf + 1 : length;
    const std::vector<qint64> newStarts = lineStartsOf(text, stretchStart, lf >= 0 ? lf : length);

    MarkupState s = first == 0 ? MarkupState::normal() : endStates[size_t(first - 1)];
    std::vector<MarkupState> newStates;
    newStates.reserve(newStarts.size());
    for (size_t j = 0; j < newStarts.size(); ++j) {
        const qint64 end = j + 1 < newStarts.size() ? newStarts[j + 1] : stretchEnd;
        s = lexLine(text, newStarts[j], end, language, s);
        newStates.push_back(s);
    }

    qsizetype w = oldLast;
    while (w + 1 < oldCount && s != endStates[size_t(w)]) {
        const qint64 start = lineStarts[size_t(w + 1)] + delta;
        const qint64 end = w + 2 < oldCount ? lineStarts[size_t(w + 2)] + delta : length;
        s = lexLine(text, start, end, language, s);
        newStates.push_back(s);
        stretchEnd = end;
        ++w;
    }

    endStates.erase(endStates.begin() + first, endStates.begin() + w + 1);
    endStates.insert(endStates.begin() + first, newStates.begin(), newStates.end());
    lineStarts.erase(lineStarts.begin() + first, lineStarts.begin() + oldLast + 1);
    lineStarts.insert(lineStarts.begin() + first, newStarts.begin(), newStarts.end());
    for (auto it = lineStarts.begin() + first + qsizetype(newStarts.size()); it != lineStarts.end(); ++it)
        *it += delta;
    return {stretchStart, stretchEnd};
}

} // namespace orvek
