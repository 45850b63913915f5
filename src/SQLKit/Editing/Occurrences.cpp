/*
 * Finds the name token under a caret and, starting from it, either the other places where that
 * name is written or the whole dotted name around it. Both paths take the tokens of single lines
 * from a LineLexCache and let nameToken pick one. `ranges` then compares names by a lowercased,
 * unquoted key, while `name` joins neighbouring tokens in their written spelling.
 */
#include "SQLKit/Editing/Occurrences.h"

#include "SQLKit/Schema/SchemaSnapshot.h"

#include <algorithm>
#include <map>

namespace orvek {

namespace {

// Two spellings count as one name when these keys are equal: `[Orders]` and `ORDERS` both give
// `orders`.
QString searchKey(const Token& t, QStringView text) {
    return (t.kind == TokenKind::quotedIdentifier ? SchemaSnapshot::unquote(t.text(text))
                                                  : t.text(text).toString())
        .toLower();
}

} // namespace

bool Occurrences::isNameToken(const Token& t, QStringView text) {
    return t.kind == TokenKind::identifier || t.kind == TokenKind::quotedIdentifier ||
           (t.kind == TokenKind::variable && !t.text(text).startsWith(u"@@"));
}

// With `a.b` and offset 1, the first pass meets the dot, which isn't a name, and the second finds
// `a`, which ends there.
std::optional<Token> Occurrences::nameToken(qsizetype offset, const std::vector<Token>& tokens,
                                            QStringView text) {
    auto isName = [&](const Token& t) { return isNameToken(t, text); };
    for (const Token& t : tokens)
        if (t.range.start <= offset && offset < t.range.end) {
            if (isName(t)) return t;
            break;
        }
    for (const Token& t : tokens)
        if (t.range.end == offset) {
            if (isName(t)) return t;
            break;
        }
    return std::nullopt;
}

std::vector<TextRange> Occurrences::ranges(QStringView text, qsizetype caret, const LineLexCache& cache) {
    std::vector<TextRange> out;
    // A caret equal to the text's length is allowed, since a name may end there.
    if (caret < 0 || caret > text.size() || cache.lineCount() == 0) return out;
    std::map<qsizetype, std::vector<Token>> lines;
    auto lineTokens = [&](qsizetype line) -> const std::vector<Token>& {
        auto it = lines.find(line);
        if (it == lines.end()) it = lines.emplace(line, cache.tokens(line, text)).first;
        return it->second;
    };
    const auto picked = nameToken(caret, lineTokens(cache.lineContaining(caret)), text);
    if (!picked) return out;
    const QString key = searchKey(*picked, text);
    // An empty key would match at every position without moving the search on, so it has to stop
    // here.
    if (key.isEmpty()) return out;
    const auto& starts = cache.lineStarts();
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype found = text.indexOf(key, position, Qt::CaseInsensitive);
        if (found < 0) break;
        const qsizetype line =
            qsizetype(std::upper_bound(starts.begin(), starts.end(), found) - starts.begin()) - 1;
        const std::vector<Token>& tokens = lineTokens(std::max<qsizetype>(line, 0));
        // Moved on before the checks below, so that each `continue` still makes progress.
        position = found + key.size();
        const auto it = std::upper_bound(tokens.begin(), tokens.end(), found,
                                         [](qsizetype at, const Token& t) { return at < t.range.start; });
        if (it == tokens.begin()) continue;
        const Token& t = *(it - 1);
        // The text search also hits comments, strings and longer names: `orders` is found in
        // `OrdersArchive`, whose key differs.
        if (!t.range.contains(found) || !isNameToken(t, text) || searchKey(t, text) != key) continue;
        if (out.empty() || out.back() != t.range) out.push_back(t.range);
        position = std::max(position, t.range.end);
    }
    return out;
}

std::vector<TextRange> Occurrences::ranges(QStringView text, qsizetype caret) {
    return ranges(text, caret, LineLexCache(text));
}

std::optional<QString> Occurrences::name(qsizetype offset, QStringView text, const LineLexCache* cache) {
    const LineLexCache built = cache ? LineLexCache() : LineLexCache(text);
    const LineLexCache& c = cache ? *cache : built;
    if (c.lineCount() == 0) return std::nullopt;
    // A negative offset counts as 0 here, whereas `ranges` returns nothing for one.
    offset = std::max<qsizetype>(offset, 0);
    // Without trivia, names and dots are direct neighbours, so the walk below can go in steps of
    // two.
    std::vector<Token> tokens;
    for (const Token& t : c.tokens(c.lineContaining(offset), text))
        if (!t.isTrivia()) tokens.push_back(t);
    const auto picked = nameToken(offset, tokens, text);
    if (!picked) return std::nullopt;
    const qsizetype at = std::find(tokens.begin(), tokens.end(), *picked) - tokens.begin();
    qsizetype first = at, last = at;
    auto isDot = [&](qsizetype i) { return tokens[size_t(i)].text(text) == u"."; };
    // In `a . b . c` with `b` picked (index 2), `first` goes to 0 and `last` to 4. A dot is taken
    // only with a name beyond it.
    while (first >= 2 && isDot(first - 1) && isNameToken(tokens[size_t(first) - 2], text))
        first -= 2;
    while (last + 2 < qsizetype(tokens.size()) && isDot(last + 1) &&
           isNameToken(tokens[size_t(last) + 2], text))
        last += 2;
    QString out;
    for (qsizetype i = first; i <= last; ++i)
        out += tokens[size_t(i)].text(text);
    return out;
}

} // namespace orvek
