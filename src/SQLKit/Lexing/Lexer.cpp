#include "SQLKit/Lexing/Lexer.h"

#include "SQLKit/Lexing/Keywords.h"

#include <algorithm>
#include <array>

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

// The one lexing loop; `sink(kind, start, end)` receives each token in order. Lexing only for the
// end state passes a sink that does nothing, so both share every rule.
template <bool Classify, class Sink>
LexState lex(const char16_t* s, qsizetype n, LexState from, Sink&& sink) {
    if (n == 0) return from;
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
        ++p;
        while (p < n && isWordPart(s[p]))
            ++p;
        if constexpr (Classify) {
            const bool keyword = Keywords::isKeyword(QStringView(s + start, p - start));
            sink(keyword ? TokenKind::keyword : TokenKind::identifier, start, p);
        }
    }
    return end;
}

inline const char16_t* units(QStringView text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}

void reserveFor(std::vector<Token>& out, qsizetype units) {
    const size_t wanted = out.size() + size_t(units / 3) + 1;
    if (out.capacity() < wanted) out.reserve(std::max(wanted, out.capacity() * 2));
}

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
    return lex<true>(units(text), text.size(), from, [&](TokenKind kind, qsizetype start, qsizetype end) {
        out.push_back(Token{kind, {start + base, end + base}});
    });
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
    return lex<false>(units(text), text.size(), from, [](TokenKind, qsizetype, qsizetype) {});
}

} // namespace orvek
