#pragma once
#include "SQLKit/Lexing/Token.h"
#include "SQLKit/Structure/SqlWord.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace orvek {

// The blocks of a token list (StatementSplitter::BlockJumps), read one code token at a time, so that a
// walk over the tokens for other ends (the formatter's) reads them in the same pass. It looks at the
// code token after a BEGIN (BEGIN TRAN opens no block) and after an UPDATE (UPDATE STATISTICS,
// UPDATE(col) wait for no SET): those two wait here for the next code token, which changes nothing
// they read before they settle.
class BlockJumpReader {
public:
    explicit BlockJumpReader(StatementSplitter::BlockJumps& out, size_t n)
        : m_out(out) {
        // -1 (every bit set) in each entry, set as bytes: the fill of a value, out of line where the
        // value is not seen, stored the entries one at a time.
        // Set in the room the list has (a caller may have asked huge pages for it).
        m_out.slot.clear();
        m_out.slot.resize(n);
        if (n > 0) // an empty vector's data() may be null, which memset may not be given
            std::memset(m_out.slot.data(), 0xFF, n * sizeof(std::int32_t));
    }

    // The code token k (no comment or blank), its kind and its word. Inlined: a walk calls it for
    // every code token.
    [[gnu::always_inline]] void read(std::int32_t k, TokenKind kind, SqlWord word) {
        using enum SqlWord;
        if (m_pendingEnd >= 0) [[unlikely]] {
            if (word != CONVERSATION) close();
            m_pendingEnd = -1;
        }
        if (m_pendingBegin >= 0) {
            if (!notBlockWords.contains(word)) m_open.push_back(Open{m_pendingBegin, m_parens, m_parens});
            m_pendingBegin = -1;
        } else if (m_pendingUpdate) {
            const bool exempt =
                m_updatePrev == FOR || m_updatePrev == ON || word == openParen || word == STATISTICS;
            if (!exempt && !m_open.empty()) m_open.back().waitingSet = 1;
            m_pendingUpdate = false;
        }
        if (kind == TokenKind::punctuation && word == openParen) {
            ++m_parens;
        } else if (kind == TokenKind::punctuation && word == closeParen) {
            --m_parens;
            if (!m_open.empty()) m_open.back().low = std::min(m_open.back().low, m_parens);
        }
        switch (kind == TokenKind::keyword || kind == TokenKind::identifier ? word : other) {
        case CASE:
            m_open.push_back(Open{k, m_parens, m_parens});
            break;
        case BEGIN:
            m_pendingBegin = k;
            break;
        case END:
            // END CONVERSATION closes no block: the END waits for the next code token.
            if (!m_open.empty()) {
                m_pendingEnd = k;
                m_endLastInside = m_prev;
            }
            break;
        case VALUES:
            if (!m_open.empty()) m_open.back().values = true;
            break;
        case UPDATE:
            m_pendingUpdate = true;
            m_updatePrev = m_prev >= 0 ? m_prevWord : other;
            break;
        case SET:
            if (!m_open.empty()) m_open.back().waitingSet = 0;
            break;
        default:
            break;
        }
        m_prev = k;
        m_prevWord = word;
    }
    // Whether a BEGIN, an END or an UPDATE waits for the next code token.
    bool waiting() const { return m_pendingBegin >= 0 || m_pendingEnd >= 0 || m_pendingUpdate; }
    // The end of the list: an END that waits there closes its block.
    void finish() {
        if (m_pendingEnd >= 0) close();
        m_pendingEnd = -1;
    }
    // read() for a code token whose word is none of "(", ")", CASE, BEGIN, END, VALUES, UPDATE and SET
    // while nothing waits: all it leaves is the last token read.
    void pass(std::int32_t k, SqlWord word) {
        m_prev = k;
        m_prevWord = word;
    }
    // What else waits at the end of the list opens no block that closes, so it is dropped.

private:
    // The innermost block ends at the END m_pendingEnd.
    void close() {
        const Open o = m_open.back();
        m_open.pop_back();
        m_out.slot[size_t(o.at)] = std::int32_t(m_out.blocks.size());
        m_out.blocks.push_back(StatementSplitter::BlockJumps::Block{m_pendingEnd, m_endLastInside,
                                                                    m_parens - o.parensAt, o.low - o.parensAt,
                                                                    o.values, o.waitingSet});
        if (!m_open.empty()) {
            Open& outer = m_open.back();
            outer.low = std::min(outer.low, o.low);
            outer.values = outer.values || o.values;
            if (o.waitingSet >= 0) outer.waitingSet = o.waitingSet;
        }
    }

    // As the cut reads BEGIN: these words after it make it no block.
    static constexpr SqlWordSet notBlockWords{SqlWord::TRAN, SqlWord::TRANSACTION, SqlWord::DISTRIBUTED,
                                              SqlWord::DIALOG, SqlWord::CONVERSATION};
    // The blocks still open, innermost last, each with what its inside did so far; a block's inside
    // is inside every block around it, so what it did is handed on when it closes.
    struct Open {
        std::int32_t at;
        std::int32_t parensAt; // the count of parentheses at the opener
        std::int32_t low;      // the lowest count since
        bool values = false;
        std::int8_t waitingSet = -1;
    };
    StatementSplitter::BlockJumps& m_out;
    std::vector<Open> m_open;
    std::int32_t m_parens = 0;
    std::int32_t m_prev = -1;
    SqlWord m_prevWord = SqlWord::other;
    std::int32_t m_pendingBegin = -1;
    std::int32_t m_pendingEnd = -1;    // an END that closes a block unless CONVERSATION follows
    std::int32_t m_endLastInside = -1; // the code token before it
    bool m_pendingUpdate = false;
    SqlWord m_updatePrev = SqlWord::other;
};

} // namespace orvek
