#include "SQLKit/Scope/TokenWalk.h"

namespace orvek {

TokenWalk::TokenWalk(std::span<const Token> tokens, QStringView text)
    : m_tokens(tokens)
    , m_text(text) {
    m_ownWords.reserve(tokens.size());
    for (const Token& t : tokens)
        m_ownWords.push_back(sqlWord(t, text));
    m_words = m_ownWords;
}

TokenWalk::TokenWalk(std::span<const Token> tokens, QStringView text, std::span<const SqlWord> words)
    : m_tokens(tokens)
    , m_text(text)
    , m_words(words) {}

qsizetype TokenWalk::match(qsizetype i) const {
    if (i < 0 || i >= size() || m_words[size_t(i)] != SqlWord::openParen) return -1;
    if (m_match.empty() && i == m_lastOpen) return m_lastClose;
    // A long procedure is one statement of a hundred thousand tokens, of which a walk asks about the
    // parentheses after a few table names: a walk from each is shorter than matching them all.
    if (m_match.empty() && m_walked < size()) {
        qint64 depth = 0;
        qsizetype close = -1;
        qsizetype k = i;
        for (; k < size(); ++k) {
            const SqlWord w = m_words[size_t(k)];
            if (w == SqlWord::openParen) {
                ++depth;
            } else if (w == SqlWord::closeParen && --depth == 0) {
                close = k;
                break;
            }
        }
        m_walked += k - i + 1;
        m_lastOpen = i;
        m_lastClose = close;
        return close;
    }
    if (m_match.empty()) {
        m_match.assign(m_tokens.size(), -1);
        std::vector<qsizetype> open;
        for (qsizetype k = 0; k < size(); ++k) {
            if (m_words[size_t(k)] == SqlWord::openParen) {
                open.push_back(k);
            } else if (m_words[size_t(k)] == SqlWord::closeParen && !open.empty()) {
                m_match[size_t(open.back())] = k;
                open.pop_back();
            }
        }
    }
    return m_match[size_t(i)];
}

} // namespace orvek
