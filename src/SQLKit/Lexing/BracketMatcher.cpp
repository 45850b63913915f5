/*
 * Finds the partner of a parenthesis by counting nesting depth outward from it, one line at a
 * time. Each line's tokens are reduced to parentheses in scan order, so one loop serves both
 * directions. The text overload feeds the other one from a line cache, and lines past the match
 * are not requested.
 */
#include "SQLKit/Lexing/BracketMatcher.h"

#include "SQLKit/Lexing/LineLexCache.h"

#include <algorithm>

namespace orvek {
namespace {

struct OpenBracket {
    qsizetype offset;
    bool open;
};

std::vector<OpenBracket> parentheses(const std::vector<Token>& tokens, QStringView text, bool reversed) {
    std::vector<OpenBracket> out;
    for (const Token& t : tokens) {
        // The bounds tests must precede the read of the text below, which indexes it with the
        // token's start.
        if (t.kind != TokenKind::punctuation || t.range.length() != 1 || t.range.start < 0 ||
            t.range.start >= text.size())
            continue;
        const QChar c = text[t.range.start];
        if (c == u'(' || c == u')') out.push_back({t.range.start, c == u'('});
    }
    if (reversed) std::reverse(out.begin(), out.end());
    return out;
}

} // namespace

std::optional<qsizetype> BracketMatcher::match(qsizetype offset, qsizetype line, qsizetype lineCount,
                                               const std::function<std::vector<Token>(qsizetype)>& tokens,
                                               QStringView text) {
    if (line < 0 || line >= lineCount) return std::nullopt;
    const std::vector<OpenBracket> own = parentheses(tokens(line), text, false);
    const auto start =
        std::find_if(own.begin(), own.end(), [offset](const OpenBracket& p) { return p.offset == offset; });
    if (start == own.end()) return std::nullopt;
    const bool forward = start->open;
    // Both branches put the starting parenthesis first, since a reverse iterator made from start +
    // 1 refers to start; depth therefore becomes 1 before it can reach 0.
    std::vector<OpenBracket> list;
    if (forward)
        list.assign(start, own.end());
    else
        list.assign(std::make_reverse_iterator(start + 1), own.rend());

    qsizetype depth = 0;
    qsizetype current = line;
    for (;;) {
        for (const OpenBracket& p : list) {
            // In "(a(b))" from offset 0 the depth runs 1, 2, 1, 0 and gives 5; from offset 5 it
            // runs the same way back to 0.
            depth += p.open == forward ? 1 : -1;
            if (depth == 0) return p.offset;
        }
        current += forward ? 1 : -1;
        // An unbalanced parenthesis runs out of lines here and gives none.
        if (current < 0 || current >= lineCount) return std::nullopt;
        list = parentheses(tokens(current), text, !forward);
    }
}

std::optional<qsizetype> BracketMatcher::match(QStringView text, qsizetype offset) {
    const LineLexCache cache(text);
    return match(
        offset, cache.lineContaining(offset), cache.lineCount(),
        [&](qsizetype line) { return cache.tokens(line, text); }, text);
}

} // namespace orvek
