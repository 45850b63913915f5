#include "SQLKit/Lexing/Lexer.h"

#include "SQLKit/Lexing/Keywords.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstddef>
#include <new>
#include <type_traits>

namespace orvek {
namespace {

enum CharClass : std::uint8_t { blank = 1, wordStart = 2, wordPart = 4, digit = 8, hexDigit = 16 };

constexpr std::array<std::uint8_t, 128> makeClasses() {
    std::array<std::uint8_t, 128> t{};
    t[u'\t'] = t[0x0B] = t[0x0C] = t[u' '] = blank;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[size_t(c)] = wordStart | wordPart;
    for (int c = 'a'; c <= 'z'; ++c)
        t[size_t(c)] = wordStart | wordPart;
    t[u'_'] = t[u'#'] = wordStart | wordPart;
    t[u'$'] = wordPart;
    for (int c = '0'; c <= '9'; ++c)
        t[size_t(c)] = wordPart | digit | hexDigit;
    for (int c = 'A'; c <= 'F'; ++c)
        t[size_t(c)] |= hexDigit;
    for (int c = 'a'; c <= 'f'; ++c)
        t[size_t(c)] |= hexDigit;
    return t;
}
constexpr auto classes = makeClasses();

// The units that can open a construct running on past a line: quotes, a bracket, "--" and "/*".
constexpr std::array<bool, 128> makeOpeners() {
    std::array<bool, 128> t{};
    t[u'\''] = t[u'"'] = t[u'['] = t[u'-'] = t[u'/'] = true;
    return t;
}
constexpr auto openers = makeOpeners();

inline bool has(char16_t c, std::uint8_t cls) {
    return c < 0x80 && (classes[c] & cls);
}
inline bool isBlank(char16_t c) {
    return has(c, blank);
}
inline bool isDigit(char16_t c) {
    return has(c, digit);
}
inline bool isHexDigit(char16_t c) {
    return has(c, hexDigit);
}
// Every unit above U+007F belongs to words: letters of other scripts, both halves of a surrogate
// pair and a non-breaking space never split a name.
inline bool isWordPart(char16_t c) {
    return c >= 0x80 || (classes[c] & wordPart);
}
inline bool isSpaceOrTab(char16_t c) {
    return c == u' ' || c == u'\t';
}

struct Scan {
    qsizetype end;
    bool closed;
};

// A quoted run from `p` (just after the opening delimiter) up to and including the first single
// `close`; a doubled `close` is an escape.
inline Scan scanQuoted(const char16_t* s, qsizetype n, qsizetype p, char16_t close) {
    while (p < n) {
        if (s[p] == close) {
            if (p + 1 < n && s[p + 1] == close) {
                p += 2;
                continue;
            }
            return {p + 1, true};
        }
        ++p;
    }
    return {n, false};
}

// A block comment scan from `p` at nesting `depth`; comments nest.
inline Scan scanBlockComment(const char16_t* s, qsizetype n, qsizetype p, std::int64_t& depth) {
    while (p < n) {
        const char16_t c = s[p];
        if (c == u'/' && p + 1 < n && s[p + 1] == u'*') {
            ++depth;
            p += 2;
        } else if (c == u'*' && p + 1 < n && s[p + 1] == u'/') {
            p += 2;
            if (depth <= 1) {
                depth = 0;
                return {p, true};
            }
            --depth;
        } else {
            ++p;
        }
    }
    return {n, false};
}

// The end of a batch separator starting at `p` (a "G" at a line start), or -1.
inline qsizetype batchSeparatorEnd(const char16_t* s, qsizetype n, qsizetype p) {
    if (p + 1 >= n || (s[p + 1] != u'O' && s[p + 1] != u'o')) return -1;
    const qsizetype u = p + 2;
    if (u < n && isWordPart(s[u])) return -1;
    qsizetype q = u;
    while (q < n && isSpaceOrTab(s[q]))
        ++q;
    const qsizetype digitsStart = q;
    while (q < n && isDigit(s[q]))
        ++q;
    const qsizetype digitsEnd = q;
    while (q < n && isSpaceOrTab(s[q]))
        ++q;
    const bool ends =
        q == n || s[q] == u'\n' || s[q] == u'\r' || (s[q] == u'-' && q + 1 < n && s[q + 1] == u'-');
    if (!ends) return -1;
    return digitsEnd > digitsStart ? digitsEnd : u;
}

inline qsizetype numberEnd(const char16_t* s, qsizetype n, qsizetype p) {
    if (s[p] == u'0' && p + 1 < n && (s[p + 1] == u'x' || s[p + 1] == u'X')) {
        qsizetype q = p + 2;
        while (q < n && isHexDigit(s[q]))
            ++q;
        return q;
    }
    qsizetype q = p;
    while (q < n && (isDigit(s[q]) || s[q] == u'.'))
        ++q;
    if (q < n && (s[q] == u'e' || s[q] == u'E')) {
        qsizetype e = q + 1;
        if (e < n && (s[e] == u'+' || s[e] == u'-')) ++e;
        if (e < n && isDigit(s[e])) {
            while (e < n && isDigit(s[e]))
                ++e;
            q = e;
        }
    }
    return q;
}

// A quoted token from `start` whose body begins at `bodyStart`; an unclosed one carries `open` on.
template <class Sink>
inline qsizetype quotedToken(const char16_t* s, qsizetype n, qsizetype start, qsizetype bodyStart,
                             char16_t close, TokenKind kind, LexState open, LexState& end, Sink& sink) {
    const Scan scan = scanQuoted(s, n, bodyStart, close);
    sink(kind, start, scan.end);
    if (!scan.closed) end = open;
    return scan.end;
}

// Picks up where the previous text left off inside a comment, string or quoted name; returns where
// ordinary lexing starts.
template <class Sink>
inline qsizetype resume(const char16_t* s, qsizetype n, LexState from, LexState& end, Sink& sink) {
    switch (from.kind()) {
    case LexState::Kind::normal:
        return 0;
    case LexState::Kind::blockComment: {
        std::int64_t depth = std::max<std::int64_t>(from.depth(), 1);
        const Scan scan = scanBlockComment(s, n, 0, depth);
        sink(TokenKind::comment, 0, scan.end);
        if (!scan.closed) end = LexState::blockComment(depth);
        return scan.end;
    }
    case LexState::Kind::string:
        return quotedToken(s, n, 0, 0, u'\'', TokenKind::string, LexState::string(), end, sink);
    case LexState::Kind::quotedIdentifier:
        return quotedToken(s, n, 0, 0, from.close(), TokenKind::quotedIdentifier,
                           LexState::quotedIdentifier(from.close()), end, sink);
    }
    return 0;
}

// The token at `p` when an ASCII `c` opens a string, quoted name, comment, variable or punctuation;
// -1 when it opens a number, operator or word instead.
template <class Sink>
inline qsizetype delimitedToken(const char16_t* s, qsizetype n, qsizetype p, LexState& end, Sink& sink) {
    const char16_t c = s[p];
    const char16_t next = p + 1 < n ? s[p + 1] : char16_t(0);
    switch (c) {
    case u'"':
        return quotedToken(s, n, p, p + 1, u'"', TokenKind::quotedIdentifier,
                           LexState::quotedIdentifier(u'"'), end, sink);
    case u'\'':
        return quotedToken(s, n, p, p + 1, u'\'', TokenKind::string, LexState::string(), end, sink);
    case u'[':
        return quotedToken(s, n, p, p + 1, u']', TokenKind::quotedIdentifier,
                           LexState::quotedIdentifier(u']'), end, sink);
    case u'N':
    case u'n':
        if (next != u'\'') return -1;
        return quotedToken(s, n, p, p + 2, u'\'', TokenKind::string, LexState::string(), end, sink);
    case u'-': {
        if (next != u'-') return -1;
        qsizetype q = p + 2;
        while (q < n && s[q] != u'\n' && s[q] != u'\r')
            ++q;
        sink(TokenKind::comment, p, q);
        return q;
    }
    case u'/': {
        if (next != u'*') return -1;
        std::int64_t depth = 0;
        const Scan scan = scanBlockComment(s, n, p, depth);
        sink(TokenKind::comment, p, scan.end);
        if (!scan.closed) end = LexState::blockComment(depth);
        return scan.end;
    }
    case u'@': {
        qsizetype q = p + (next == u'@' ? 2 : 1);
        while (q < n && isWordPart(s[q]))
            ++q;
        sink(TokenKind::variable, p, q);
        return q;
    }
    case u'.':
        if (isDigit(next)) return -1; // a number
        sink(TokenKind::punctuation, p, p + 1);
        return p + 1;
    case u'(':
    case u')':
    case u',':
    case u';':
        sink(TokenKind::punctuation, p, p + 1);
        return p + 1;
    default:
        return -1;
    }
}

// The reserved and contextual keywords up to sixteen units long, each keyed by its upper-cased
// letters packed into two machine words. Every word of a script is looked up, so an ASCII word's
// test is a fold, one multiply and, mostly, one compare; other words take the full Unicode lookup.
class PackedKeywords {
public:
    static constexpr qsizetype maxPacked = 16;

    PackedKeywords() {
        for (const QSet<QString>* set : {&Keywords::reserved(), &Keywords::contextual()}) {
            for (const QString& word : *set) {
                const auto* s = reinterpret_cast<const char16_t*>(word.utf16());
                const qsizetype n = word.size();
                if (n == 0 || n > maxPacked) continue; // left to the full lookup
                m_minLength = std::min(m_minLength, n);
                const Key k = key(s, n);
                size_t i = slot(k);
                while (m_slots[i].length != 0 && !(m_slots[i] == k))
                    i = (i + 1) & mask;
                m_slots[i] = k;
            }
        }
    }

    // Whether the word is a keyword; `highBits` is the OR of its units.
    bool contains(const char16_t* s, qsizetype n, char16_t highBits) const {
        if (highBits >= 0x80 || n > maxPacked) return Keywords::isKeyword(QStringView(s, n));
        if (n < m_minLength) return false;
        const Key k = key(s, n);
        for (size_t i = slot(k);; i = (i + 1) & mask) {
            const Key& at = m_slots[i];
            if (at == k) return true;
            if (at.length == 0) return false;
        }
    }

private:
    struct Key {
        std::uint64_t low = 0;  // units 0-7, one byte each
        std::uint64_t high = 0; // units 8-15
        std::uint64_t length = 0;
        bool operator==(const Key&) const = default;
    };
    static constexpr size_t slotCount = 512; // a power of two, well above the ~175 words
    static constexpr size_t mask = slotCount - 1;

    // `s` holds `n` ASCII units, 0 < n <= 16.
    static Key key(const char16_t* s, qsizetype n) {
        Key k;
        k.length = std::uint64_t(n);
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = s[i];
            const std::uint64_t upper = c ^ (char16_t(c - u'a') < 26 ? 0x20 : 0);
            if (i < 8)
                k.low |= upper << (8 * i);
            else
                k.high |= upper << (8 * (i - 8));
        }
        return k;
    }
    static size_t slot(const Key& k) {
        const std::uint64_t h =
            (k.low * 0x9E3779B97F4A7C15ull) ^ (k.high * 0xC2B2AE3D27D4EB4Full) ^ (k.length << 7);
        return size_t(h >> 40) & mask;
    }

    std::array<Key, slotCount> m_slots{};
    qsizetype m_minLength = maxPacked + 1;
};

const PackedKeywords& packedKeywords() {
    static const PackedKeywords table;
    return table;
}

// The one lexing loop; `sink(kind, start, end)` receives each token in order. The end-state scan
// shares its rules for strings, quoted names and comments.
template <class Sink>
LexState lex(const char16_t* s, qsizetype n, LexState from, Sink&& sink) {
    if (n == 0) return from;
    const PackedKeywords& keywords = packedKeywords();
    LexState end = LexState::normal();
    qsizetype p = resume(s, n, from, end, sink);
    bool lineStart = p == 0;

    while (p < n) {
        const char16_t c = s[p];
        const qsizetype start = p;

        if (c < 0x80) {
            if (classes[c] & blank) {
                ++p;
                while (p < n && isBlank(s[p]))
                    ++p;
                sink(TokenKind::whitespace, start, p);
                continue;
            }
            if (c == u'\n' || c == u'\r') {
                p += (c == u'\r' && p + 1 < n && s[p + 1] == u'\n') ? 2 : 1;
                sink(TokenKind::newline, start, p);
                lineStart = true;
                continue;
            }
            if (lineStart && (c == u'G' || c == u'g')) {
                const qsizetype sepEnd = batchSeparatorEnd(s, n, p);
                if (sepEnd >= 0) {
                    sink(TokenKind::batchSeparator, start, sepEnd);
                    p = sepEnd;
                    lineStart = false;
                    continue;
                }
            }
            lineStart = false;
            if (const qsizetype after = delimitedToken(s, n, p, end, sink); after >= 0) {
                p = after;
                continue;
            }
            if (classes[c] & digit || c == u'.') {
                p = numberEnd(s, n, p);
                sink(TokenKind::number, start, p);
                continue;
            }
            if (!(classes[c] & wordStart)) {
                p += (p + 1 < n && Lexer::isTwoCharOperator(c, s[p + 1])) ? 2 : 1;
                sink(TokenKind::operatorSymbol, start, p);
                continue;
            }
        } else {
            lineStart = false;
        }

        // A word.
        char16_t highBits = c;
        ++p;
        while (p < n && isWordPart(s[p]))
            highBits |= s[p++];
        const bool keyword = keywords.contains(s + start, p - start, highBits);
        sink(keyword ? TokenKind::keyword : TokenKind::identifier, start, p);
    }
    return end;
}

inline const char16_t* units(QStringView text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// Room for the tokens of `units` more code units: ordinary T-SQL runs to a token per two or three
// units, and growing a list of a large text moves it into fresh memory, which costs more than the
// lexing itself; room never used is never touched.
void reserveFor(std::vector<Token>& out, qsizetype units, qsizetype unitsPerToken = 2) {
    const size_t wanted = out.size() + size_t(units / unitsPerToken) + 1;
    if (out.capacity() < wanted) out.reserve(std::max(wanted, out.capacity() * 2));
}

// Gathers tokens in a block that stays in the first-level cache and hands them to the list a
// block at a time: one copy per block instead of a call and a growth check per token. Without
// `keepSpaces`, runs of spaces and tabs are passed over.
template <bool keepSpaces>
class TokenBlock {
public:
    TokenBlock(std::vector<Token>& out, qsizetype base)
        : m_out(out)
        , m_base(base) {}
    TokenBlock(const TokenBlock&) = delete;
    TokenBlock& operator=(const TokenBlock&) = delete;

    void operator()(TokenKind kind, qsizetype start, qsizetype end) {
        if constexpr (!keepSpaces)
            if (kind == TokenKind::whitespace) return;
        if (m_count == capacity) flush();
        new (&m_storage[m_count * sizeof(Token)]) Token{kind, {start + m_base, end + m_base}};
        ++m_count;
    }
    void flush() {
        const Token* first = std::launder(reinterpret_cast<const Token*>(m_storage));
        m_out.insert(m_out.end(), first, first + m_count);
        m_count = 0;
    }

private:
    static constexpr size_t capacity = 128;
    static_assert(std::is_trivially_copyable_v<Token> && std::is_trivially_destructible_v<Token>);
    std::vector<Token>& m_out;
    const qsizetype m_base;
    size_t m_count = 0;
    alignas(Token) std::byte m_storage[capacity * sizeof(Token)];
};

} // namespace

bool Lexer::isTwoCharOperator(char16_t a, char16_t b) {
    switch (b) {
    case u'=':
        switch (a) {
        case u'<':
        case u'>':
        case u'!':
        case u'+':
        case u'-':
        case u'*':
        case u'/':
        case u'%':
        case u'&':
        case u'^':
        case u'|':
            return true;
        default:
            return false;
        }
    case u'>':
        return a == u'<' || a == u'!';
    case u'<':
        return a == u'!';
    case u':':
        return a == u':';
    default:
        return false;
    }
}

LexState Lexer::tokenizeInto(QStringView text, LexState from, std::vector<Token>& out, qsizetype base) {
    reserveFor(out, text.size());
    TokenBlock<true> block(out, base);
    const LexState end = lex(units(text), text.size(), from, block);
    block.flush();
    return end;
}

LexState Lexer::tokenizeWithoutSpacesInto(QStringView text, LexState from, std::vector<Token>& out,
                                          qsizetype base) {
    // Without the spaces, ordinary T-SQL runs to a token per three or four units.
    reserveFor(out, text.size(), 3);
    TokenBlock<false> block(out, base);
    const LexState end = lex(units(text), text.size(), from, block);
    block.flush();
    return end;
}

LexResult Lexer::tokenize(QStringView text, LexState from) {
    LexResult result;
    result.end = tokenizeInto(text, from, result.tokens);
    return result;
}

std::vector<Token> Lexer::tokenize(QStringView text) {
    std::vector<Token> tokens;
    tokenizeInto(text, LexState::normal(), tokens);
    return tokens;
}

LexState Lexer::endState(QStringView text, LexState from) {
    // Only a string, a quoted name or a comment can run past the end, and in ordinary text only
    // these units can open one: no other token takes in a quote, a bracket, "--" or "/*" (a number
    // takes a sign after its exponent only before a digit, and no two-unit operator ends in "-" or
    // "/"). So the scan skips from opener to opener, and lands where the full lexer would.
    const char16_t* s = units(text);
    const qsizetype n = text.size();
    if (n == 0) return from;
    LexState end = LexState::normal();
    auto none = [](TokenKind, qsizetype, qsizetype) {};
    qsizetype p = resume(s, n, from, end, none);
    while (p < n) {
        const char16_t c = s[p];
        if (c >= 0x80 || !openers[c]) {
            ++p;
            continue;
        }
        const char16_t next = p + 1 < n ? s[p + 1] : char16_t(0);
        switch (c) {
        case u'\'':
            p = quotedToken(s, n, p, p + 1, u'\'', TokenKind::string, LexState::string(), end, none);
            break;
        case u'"':
            p = quotedToken(s, n, p, p + 1, u'"', TokenKind::quotedIdentifier,
                            LexState::quotedIdentifier(u'"'), end, none);
            break;
        case u'[':
            p = quotedToken(s, n, p, p + 1, u']', TokenKind::quotedIdentifier,
                            LexState::quotedIdentifier(u']'), end, none);
            break;
        case u'-':
            if (next != u'-') {
                ++p;
                break;
            }
            p += 2;
            while (p < n && s[p] != u'\n' && s[p] != u'\r')
                ++p;
            break;
        default: { // '/'
            if (next != u'*') {
                ++p;
                break;
            }
            std::int64_t depth = 0;
            const Scan scan = scanBlockComment(s, n, p, depth);
            if (!scan.closed) end = LexState::blockComment(depth);
            p = scan.end;
            break;
        }
        }
    }
    return end;
}

} // namespace orvek
