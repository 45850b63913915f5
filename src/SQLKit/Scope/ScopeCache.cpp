#include "SQLKit/Scope/ScopeCache.h"

#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Lexing/LineLexCache.h"
#include "SQLKit/Scope/BatchScope.h"

#include <algorithm>

namespace orvek {

namespace {

// Which batches' analyses are kept: the caret's and the few it came from, and more of a script of
// long procedures, whose batches the caret moves back and forth between, while their text is no
// more than a few megabytes (an analysis takes about a dozen times its text's size).
constexpr size_t keptWindows = 4;
constexpr size_t mostKeptWindows = 16;
constexpr qsizetype keptUnits = 3 * 1024 * 1024;

// Tokens that make a batch hold something, as the splitter counts them.
bool holdsSomething(TokenKind kind) {
    return kind != TokenKind::whitespace && kind != TokenKind::newline && kind != TokenKind::comment &&
           kind != TokenKind::batchSeparator;
}

} // namespace

ScopeCache::ScopeCache() = default;
ScopeCache::~ScopeCache() = default;

void ScopeCache::use(const QString& text, const LineLexCache& lines) {
    if (text.isSharedWith(m_text) || (text.size() == m_text.size() && text == m_text)) {
        m_text = text;
        return;
    }
    m_text = text;
    m_separators.clear();
    m_contentStarts.clear();
    m_kept.clear();
    // Room made once for the starts of a script's code: T-SQL has about one code token per four
    // units, and a large script's list would otherwise be moved a dozen times as it grows.
    m_contentStarts.reserve(size_t(text.size() / 4 + 16));
    scan(lines, 0, lines.lineCount() - 1, m_separators, m_contentStarts);
}

void ScopeCache::scan(const LineLexCache& lines, qsizetype firstLine, qsizetype lastLine,
                      std::vector<Separator>& separators, std::vector<qsizetype>& contentStarts) const {
    // Line by line from the kept lexer states, as BatchWindow::around reads them.
    for (qsizetype line = firstLine; line <= lastLine; ++line) {
        for (const Token& t : lines.tokens(line, m_text)) {
            if (t.kind == TokenKind::batchSeparator) {
                const TextRange range = lines.lineRange(line, m_text.size());
                separators.push_back({t.range.start, range.start, range.end});
            } else if (holdsSomething(t.kind)) {
                contentStarts.push_back(t.range.start);
            }
        }
    }
}

bool ScopeCache::edit(LineLexCache& lines, qsizetype start, qsizetype oldEnd, QStringView inserted) {
    if (start < 0 || start > oldEnd || oldEnd > m_text.size()) return false;
    // The cache's own text, changed where it lies unless a caller still shares it.
    m_text.replace(start, oldEnd - start, inserted.data(), inserted.size());
    const qsizetype newEnd = start + inserted.size();
    const qsizetype delta = newEnd - oldEnd;
    const TextRange changed = lines.update(m_text, {start, newEnd}, delta);
    // The whole lines that may read differently: those of the edit and of every stretch whose
    // tokens changed. Past them the text and its tokens are the old ones, moved by `delta`.
    const qsizetype length = m_text.size();
    const qsizetype low = std::min(start, std::clamp<qsizetype>(changed.start, 0, length));
    const qsizetype high = std::max(newEnd, std::clamp<qsizetype>(changed.end, 0, length));
    const qsizetype firstLine = lines.lineContaining(low);
    const qsizetype lastLine = lines.lineContaining(high);
    const qsizetype newFrom = lines.lineRange(firstLine, length).start;
    const qsizetype newTo = lines.lineRange(lastLine, length).end;
    // The same stretch in old offsets: it starts before the edit, so where it does in the new text,
    // and ends after it.
    const qsizetype oldFrom = newFrom;
    const qsizetype oldTo = std::max(newTo - delta, oldEnd);

    std::vector<Separator> separators;
    std::vector<qsizetype> contentStarts;
    scan(lines, firstLine, lastLine, separators, contentStarts);

    const auto sepFrom = std::partition_point(m_separators.begin(), m_separators.end(),
                                              [&](const Separator& s) { return s.start < oldFrom; });
    const auto sepTo = std::partition_point(sepFrom, m_separators.end(),
                                            [&](const Separator& s) { return s.start < oldTo; });
    for (auto it = sepTo; it != m_separators.end(); ++it) {
        it->start += delta;
        it->lineStart += delta;
        it->lineEnd += delta;
    }
    const auto sepAt = m_separators.erase(sepFrom, sepTo);
    m_separators.insert(sepAt, separators.begin(), separators.end());

    const auto contentFrom = std::lower_bound(m_contentStarts.begin(), m_contentStarts.end(), oldFrom);
    const auto contentTo = std::lower_bound(contentFrom, m_contentStarts.end(), oldTo);
    for (auto it = contentTo; it != m_contentStarts.end(); ++it)
        *it += delta;
    const auto contentAt = m_contentStarts.erase(contentFrom, contentTo);
    m_contentStarts.insert(contentAt, contentStarts.begin(), contentStarts.end());

    // A kept analysis read its window's text alone: one clear of the stretch still holds, moved, and
    // one holding the stretch takes in the edit of its own copy. Where the window around a caret
    // is another one now, it is simply not met again.
    std::erase_if(m_kept, [&](const Kept& k) {
        const bool overlaps = k.window.end > oldFrom && k.window.start < oldTo;
        const bool holds = k.window.start <= oldFrom && oldTo <= k.window.end;
        return overlaps && !holds;
    });
    for (Kept& k : m_kept) {
        if (k.window.start >= oldTo) {
            k.window = k.window.shifted(delta);
        } else if (k.window.start <= oldFrom && oldTo <= k.window.end && k.window.end > oldFrom) {
            k.window.end += delta;
            k.scope->edit(QStringView(m_text).sliced(k.window.start, k.window.length()),
                          start - k.window.start, oldEnd - k.window.start, newEnd - k.window.start);
        }
    }
    return true;
}

TextRange ScopeCache::windowAt(qsizetype caret) const {
    const qsizetype length = m_text.size();
    caret = std::clamp<qsizetype>(caret, 0, length);
    auto firstAtOrAfter = [&](qsizetype offset) {
        return std::partition_point(m_separators.begin(), m_separators.end(),
                                    [&](const Separator& s) { return s.start < offset; });
    };
    auto firstAfter = [&](qsizetype offset) {
        return std::partition_point(m_separators.begin(), m_separators.end(),
                                    [&](const Separator& s) { return s.start <= offset; });
    };
    // The start: the line of the last GO before the last code at or before the caret; with no code
    // there, the text's start, and then the end lies past the first code after the caret.
    const auto contentAfter = std::upper_bound(m_contentStarts.begin(), m_contentStarts.end(), caret);
    if (contentAfter == m_contentStarts.begin()) {
        const auto firstCode = std::lower_bound(m_contentStarts.begin(), m_contentStarts.end(), caret);
        if (firstCode == m_contentStarts.end()) return {0, length};
        const auto end = firstAfter(*firstCode);
        return {0, end != m_separators.end() ? end->lineEnd : length};
    }
    const qsizetype lastContent = *(contentAfter - 1);
    const auto before = firstAtOrAfter(lastContent);
    const qsizetype start = before == m_separators.begin() ? 0 : (before - 1)->lineStart;
    const auto end = firstAtOrAfter(caret);
    return {start, end != m_separators.end() ? end->lineEnd : length};
}

TextRange ScopeCache::window(const QString& text, const LineLexCache& lines, qsizetype caret) {
    use(text, lines);
    return windowAt(caret);
}

AnalysisResult ScopeCache::analyze(const QString& text, const LineLexCache& lines, qsizetype offset) {
    return analyze(text, lines, offset, nullptr);
}

AnalysisResult ScopeCache::analyze(const QString& text, const LineLexCache& lines, qsizetype offset,
                                   AnalysisNeedsOf needs) {
    return analyzeInto(text, lines, offset, needs, nullptr);
}

AnalysisResult ScopeCache::analyze(const QString& text, const LineLexCache& lines, qsizetype offset,
                                   AnalysisNeedsOf needs,
                                   std::shared_ptr<const std::vector<TableRef>>& scope) {
    return analyzeInto(text, lines, offset, needs, &scope);
}

AnalysisResult ScopeCache::analyzeInto(const QString& text, const LineLexCache& lines, qsizetype offset,
                                       AnalysisNeedsOf needs,
                                       std::shared_ptr<const std::vector<TableRef>>* scope) {
    use(text, lines);
    const qsizetype caret = std::clamp<qsizetype>(offset, 0, m_text.size());
    const TextRange window = windowAt(caret);
    const QStringView part = QStringView(m_text).sliced(window.start, window.length());
    auto kept = std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept& k) { return k.window == window; });
    if (kept == m_kept.end()) {
        qsizetype units = part.size();
        for (const Kept& k : m_kept)
            units += k.window.length();
        for (auto old = m_kept.begin(); old != m_kept.end() && m_kept.size() >= keptWindows;) {
            if (m_kept.size() < mostKeptWindows && units <= keptUnits) break;
            units -= old->window.length();
            old = m_kept.erase(old);
        }
        m_kept.push_back({window, std::make_unique<BatchScope>(part)});
    } else {
        std::rotate(kept, kept + 1, m_kept.end());
    }
    AnalysisResult result = m_kept.back().scope->at(part, caret - window.start, needs, scope);
    result.prefixRange = result.prefixRange.shifted(window.start);
    if (result.context.kind == CompletionContext::Kind::afterStar)
        result.context.range = result.context.range.shifted(window.start);
    return result;
}

} // namespace orvek
