#include "SQLKit/Scope/ScopeCache.h"

#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Lexing/LineLexCache.h"
#include "SQLKit/Scope/BatchScope.h"

#include <algorithm>

namespace orvek {

namespace {

// How many batches' analyses are kept: the caret's and a few it came from.
constexpr size_t keptWindows = 4;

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
    // Line by line from the kept lexer states, as BatchWindow::around reads them.
    for (qsizetype line = 0; line < lines.lineCount(); ++line) {
        for (const Token& t : lines.tokens(line, m_text)) {
            if (t.kind == TokenKind::batchSeparator) {
                const TextRange range = lines.lineRange(line, m_text.size());
                m_separators.push_back({t.range.start, range.start, range.end});
            } else if (holdsSomething(t.kind)) {
                m_contentStarts.push_back(t.range.start);
            }
        }
    }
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
    use(text, lines);
    const qsizetype caret = std::clamp<qsizetype>(offset, 0, m_text.size());
    const TextRange window = windowAt(caret);
    const QStringView part = QStringView(m_text).sliced(window.start, window.length());
    auto kept = std::find_if(m_kept.begin(), m_kept.end(), [&](const Kept& k) { return k.window == window; });
    if (kept == m_kept.end()) {
        if (m_kept.size() == keptWindows) m_kept.erase(m_kept.begin());
        m_kept.push_back({window, std::make_unique<BatchScope>(part, Lexer::tokenize(part))});
    } else {
        std::rotate(kept, kept + 1, m_kept.end());
    }
    AnalysisResult result = m_kept.back().scope->at(part, caret - window.start);
    result.prefixRange = result.prefixRange.shifted(window.start);
    if (result.context.kind == CompletionContext::Kind::afterStar)
        result.context.range = result.context.range.shifted(window.start);
    return result;
}

} // namespace orvek
