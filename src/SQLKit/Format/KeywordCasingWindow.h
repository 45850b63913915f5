#pragma once
#include "SQLKit/Format/FormatWord.h"
#include "SQLKit/Lexing/Token.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The keyword-casing decision of KeywordCasing, shared by its passes over token lists and by
// readTokens, which takes it in its one walk over the tokens. Internal to the formatter.
namespace orvek::keyword_casing {

using W = FormatWord;

// A code token with its word looked up once, and what the tests ask of its text read once: the window
// holds no text, so a list read from the formatter's token shapes never reads the tokens' texts.
// Packed in one machine word: the window's tokens then slide by in registers, where a record of
// fields was kept on the stack, copied a field at a time and read back a byte at a time. The word
// holds a TokenShape's bytes as they lie in memory (its character, word, flags and kind) and the
// word's classes above them, so that a token is read from its shape with two loads.
class Code {
public:
    // Past either end of the list: no token, of a kind no code token has.
    Code() = default;
    Code(TokenKind kind, W word, std::uint8_t classes, char16_t ch, bool doubleColon)
        : m_bits(std::uint64_t(ch) | std::uint64_t(word) << 16 |
                 std::uint64_t(doubleColon ? TokenShape::doubleColonFlag : 0) << 24 |
                 std::uint64_t(kind) << 32 | std::uint64_t(classes) << 48) {}
    // The token of the walk's shape word: a TokenShape's bytes as they lie in memory and the word's
    // classes above them, as this word holds them; the shape's last byte and the top byte, which the
    // window does not read, ride along.
    static Code ofShape(std::uint64_t shape) {
        Code c;
        c.m_bits = shape;
        return c;
    }

    bool present() const { return kind() != TokenKind::whitespace; }
    TokenKind kind() const { return TokenKind(m_bits >> 32 & 0xFF); }
    W word() const { return W(m_bits >> 16 & 0xFF); }
    // The text's one character, when it is one character long.
    char16_t ch() const { return char16_t(m_bits); }
    // Whether the text is "::".
    bool doubleColon() const { return m_bits >> 24 & TokenShape::doubleColonFlag; }
    // The word's WordFacts::classes, the one field of its facts read here.
    bool hasClass(std::uint8_t classes) const { return m_bits >> 48 & classes; }
    bool isReserved() const { return hasClass(WordFacts::reservedClass); }
    bool isFunction() const { return hasClass(WordFacts::functionClass); }
    bool isDataType() const { return hasClass(WordFacts::dataTypeClass); }

private:
    std::uint64_t m_bits = std::uint64_t(TokenKind::whitespace) << 32;
};

// isChar(text, ch) for a token of the casing pass's window, which reads its one character once.
inline bool is(Code c, char16_t ch) {
    return c.ch() == ch;
}

inline bool isTypeArgFunction(W w) {
    return w == W::CONVERT || w == W::TRY_CONVERT;
}
inline bool isCastFunction(W w) {
    return w == W::CAST || w == W::TRY_CAST;
}
inline bool isDatePartFunction(W w) {
    return w == W::DATEADD || w == W::DATEDIFF || w == W::DATEDIFF_BIG || w == W::DATEPART ||
           w == W::DATENAME || w == W::DATETRUNC || w == W::DATE_BUCKET;
}
// The words that head a statement, by table: the window asks it of every keyword outside
// parentheses.
inline constexpr auto statementHeads = [] {
    std::array<bool, 256> heads{};
    for (W w : {W::SELECT, W::INSERT, W::UPDATE,  W::DELETE, W::MERGE, W::WITH,   W::DECLARE,
                W::SET,    W::EXEC,   W::EXECUTE, W::IF,     W::WHILE, W::CREATE, W::ALTER,
                W::DROP,   W::PRINT,  W::RETURN,  W::FETCH,  W::OPEN,  W::CLOSE})
        heads[size_t(w)] = true;
    return heads;
}();
inline bool isStatementHead(W w) {
    return statementHeads[size_t(w)];
}

// An absent token's kind is none of a code token's.
inline bool isKind(Code c, TokenKind kind) {
    return c.kind() == kind;
}
inline bool isName(Code c) {
    return c.kind() == TokenKind::identifier || c.kind() == TokenKind::quotedIdentifier;
}

inline bool contextual(W word, Code prev, Code prev2, Code next) {
    const W p = prev.word(), p2 = prev2.word(), n = next.word();
    switch (word) {
    case W::TRY:
    case W::CATCH:
        return p == W::BEGIN || p == W::END;
    case W::NEXT:
        return p == W::FETCH || n == W::VALUE;
    case W::FIRST:
        return p == W::FETCH;
    case W::ROW:
    case W::ROWS:
        return p2 == W::OFFSET || p2 == W::NEXT || p2 == W::FIRST || p == W::CURRENT || n == W::FETCH ||
               n == W::ONLY || n == W::BETWEEN || n == W::UNBOUNDED || n == W::CURRENT;
    case W::ONLY:
        return p == W::ROW || p == W::ROWS;
    case W::OFFSET:
        return isKind(next, TokenKind::number) || isKind(next, TokenKind::variable) || is(next, u'(');
    case W::APPLY:
        return p == W::CROSS || p == W::OUTER;
    case W::PARTITION:
        return n == W::BY;
    case W::OUTPUT:
    case W::OUT:
        return n == W::INSERTED || n == W::DELETED || is(next, u'$') || isKind(prev, TokenKind::variable) ||
               is(prev, u')') || (isKind(prev, TokenKind::identifier) && prev.isDataType());
    case W::TIES:
        return p == W::WITH;
    case W::NOCOUNT:
    case W::XACT_ABORT:
        return p == W::SET;
    case W::NOLOCK:
    case W::NOWAIT:
    case W::RECOMPILE:
    case W::SCHEMABINDING:
    case W::ENCRYPTION:
        return p == W::WITH || ((is(prev, u'(') || is(prev, u',')) && (is(next, u')') || is(next, u',')));
    case W::READONLY:
        return isName(prev) &&
               (!next.present() || is(next, u',') || is(next, u')') || n == W::AS || n == W::WITH);
    case W::MATCHED:
        return p == W::WHEN || p == W::NOT;
    case W::TARGET:
    case W::SOURCE:
        return p == W::BY;
    case W::DELAY:
    case W::TIME:
        return p == W::WAITFOR;
    case W::TYPE:
        return p == W::CREATE || p == W::ALTER || p == W::DROP || next.doubleColon();
    case W::THROW:
        return !prev.present() || is(prev, u';') || p == W::BEGIN || p == W::CATCH || p == W::TRY ||
               p == W::ELSE || p == W::END || !next.present() || is(next, u';') ||
               isKind(next, TokenKind::variable) || isKind(next, TokenKind::string) ||
               isKind(next, TokenKind::number);
    case W::RETURNS:
        return is(prev, u')');
    case W::INCLUDE:
        return is(next, u'(');
    case W::USING:
        return isName(prev) || is(prev, u')');
    default:
        return false;
    }
}

struct Paren {
    W opener = W::other;
    bool openerIsDataType = false;
    bool columnList = false;
};

// The casing decision for one code token in its window of code tokens (the two before it and the one
// after, each possibly absent), with what it keeps of the tokens before: the parentheses open and
// the statement's head. Steps are taken in the tokens' order.
class CasingWindow {
public:
    // Whether `c` is written in keyword case; then takes `c` into the state. Inline for every kind of
    // token but a function or type name, whose tests are many: most tokens are decided, and their
    // mark on the state made, by a test or two.
    [[gnu::always_inline]] bool step(Code prev2, Code prev, Code c, Code next) {
        const TokenKind kind = c.kind();
        if (kind == TokenKind::identifier) {
            if (c.hasClass(WordFacts::functionClass | WordFacts::dataTypeClass))
                return stepTypedName(prev2, prev, c, next);
            // A name of no class is cased only as the unit of a date function (DATEADD(day, ...)): its
            // neighbours "(" and "," are no dots.
            return is(prev, u'(') && is(next, u',') && !m_stack.empty() &&
                   isDatePartFunction(m_stack.back().opener);
        }
        // Names in quotes and dots are never cased and leave the state as it is.
        if (kind == TokenKind::quotedIdentifier || is(c, u'.')) return false;
        bool flag = false;
        if (kind == TokenKind::keyword) {
            const bool touchesDot = is(prev, u'.') || is(next, u'.');
            flag = !touchesDot && (c.isReserved() || contextual(c.word(), prev, prev2, next));
            if (m_stack.empty() && isStatementHead(c.word())) m_head = c.word();
        } else if (is(c, u'(')) {
            Paren paren;
            if (prev.kind() == TokenKind::keyword || prev.kind() == TokenKind::identifier) {
                paren.opener = prev.word();
                paren.openerIsDataType = prev.isDataType();
            }
            // A column list follows TABLE, possibly through a (dotted, quoted) name.
            paren.columnList = m_lastOther == W::TABLE;
            m_stack.push_back(paren);
        } else if (is(c, u')')) {
            if (!m_stack.empty()) m_stack.pop_back();
        } else if (is(c, u';')) {
            m_head = W::other;
        }
        // The last code token that is not a name or a ".".
        m_lastOther = c.word();
        return flag;
    }

private:
    // step for a function or type name (an identifier of those classes), which changes no state.
    [[gnu::noinline]] bool stepTypedName(Code prev2, Code prev, Code c, Code next) const {
        if (is(prev, u'.') || is(next, u'.')) return false;
        const Paren* top = m_stack.empty() ? nullptr : &m_stack.back();
        const W opener = top ? top->opener : W::other;
        const bool declaring = m_head == W::DECLARE || m_head == W::CREATE || m_head == W::ALTER;
        if (is(next, u'(') && c.isFunction()) return true;
        if (c.isDataType()) {
            if (declaring && isKind(prev, TokenKind::variable)) return true;
            if (prev.word() == W::AS && isCastFunction(opener)) return true;
            if (prev.word() == W::AS && isKind(prev2, TokenKind::variable) && declaring) return true;
            if (is(prev, u'(') && isTypeArgFunction(opener)) return true;
            if (prev.word() == W::RETURNS) return true;
            if (isName(prev) && top && top->columnList && (is(prev2, u'(') || is(prev2, u','))) return true;
            if (isName(prev) && m_head == W::ALTER && (prev2.word() == W::ADD || prev2.word() == W::COLUMN))
                return true;
            if (c.word() == W::MAX && is(prev, u'(')) return top && top->openerIsDataType;
            return false;
        }
        return is(prev, u'(') && is(next, u',') && isDatePartFunction(opener);
    }

    std::vector<Paren> m_stack;
    W m_head = W::other;
    // The word of the last code token that is not a name or a "." (for the column-list test of "("),
    // `other` before the first.
    W m_lastOther = W::other;
};

// The window fed one code token at a time, front to back: each token's flag is set once the token
// after it has come (or finish() says none will). The tokens slide through plain members, each a
// register wide: kept apart from the window, whose stack of parentheses lives on the heap, they stay
// in registers through a walk that inlines them, where a ring indexed by a counter made every test
// an address computation and a load.
class CasingStream {
public:
    // `flags`: one byte per token of the list, by the tokens' indices, all 0 at first.
    CasingStream(CasingWindow& window, std::uint8_t* flags)
        : m_window(window)
        , m_flags(flags) {}
    // The next code token, `index` its index in the list.
    [[gnu::always_inline]] void push(Code next, size_t index) {
        decide(next);
        m_prev2 = m_prev;
        m_prev = m_current;
        m_current = next;
        m_currentIndex = index;
    }
    [[gnu::always_inline]] void finish() { decide(Code{}); }

private:
    [[gnu::always_inline]] void decide(Code next) {
        if (m_current.present() && m_window.step(m_prev2, m_prev, m_current, next))
            m_flags[m_currentIndex] = 1;
    }

    CasingWindow& m_window;
    std::uint8_t* m_flags;
    Code m_prev2, m_prev, m_current;
    size_t m_currentIndex = 0;
};

} // namespace orvek::keyword_casing
