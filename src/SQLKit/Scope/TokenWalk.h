#pragma once
#include "SQLKit/Lexing/Token.h"
#include "SQLKit/Structure/SqlWord.h"

#include <span>
#include <vector>

namespace orvek {

// A token list under walk by the scope analyzer: texts, words and matching parentheses by index.
// The few parentheses a walk asks about are matched by walking forward from them, until those walks
// have read as many tokens as the list holds; then all are matched at once, in one pass, so that
// nested and unclosed lists stay linear.
class TokenWalk {
public:
    TokenWalk(std::span<const Token> tokens, QStringView text);
    // Over words already read, one per token, which must outlive the walk.
    TokenWalk(std::span<const Token> tokens, QStringView text, std::span<const SqlWord> words);
    TokenWalk(const TokenWalk&) = delete;
    TokenWalk& operator=(const TokenWalk&) = delete;

    qsizetype size() const { return qsizetype(m_tokens.size()); }
    const Token& at(qsizetype i) const { return m_tokens[size_t(i)]; }
    QStringView text(qsizetype i) const { return at(i).text(m_text); }
    // The token's text upper-cased, as a word the analyzer knows, whatever the token's kind.
    SqlWord word(qsizetype i) const { return m_words[size_t(i)]; }
    bool is(qsizetype i, SqlWord w) const { return i >= 0 && i < size() && m_words[size_t(i)] == w; }
    bool isNamePart(qsizetype i) const {
        return i >= 0 && i < size() &&
               (at(i).kind == TokenKind::identifier || at(i).kind == TokenKind::quotedIdentifier);
    }
    // The ")" matching the "(" at i, as the forward walk with a depth counter finds it; -1 if none.
    qsizetype match(qsizetype i) const;
    std::span<const SqlWord> words() const { return m_words; }
    std::span<const Token> tokens() const { return m_tokens; }
    QStringView source() const { return m_text; }

private:
    std::span<const Token> m_tokens;
    QStringView m_text;
    std::vector<SqlWord> m_ownWords;
    std::span<const SqlWord> m_words;
    mutable std::vector<qsizetype> m_match; // built once the walks below have read enough
    mutable qsizetype m_walked = 0;         // tokens read by the walks from single parentheses
    mutable qsizetype m_lastOpen = -1;      // the last one walked from and its match: callers ask twice
    mutable qsizetype m_lastClose = -1;
};

} // namespace orvek
