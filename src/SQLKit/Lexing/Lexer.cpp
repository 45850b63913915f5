#include "SQLKit/Lexing/Lexer.h"

#include "SQLKit/Lexing/Keywords.h"
#include "SQLKit/Text/UnitScan.h"

#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace orvek {
namespace {

using UnitScan::findEither;
using UnitScan::findUnit;
#if defined(__x86_64__)
using UnitScan::load8;
#endif

// What the first unit of a token says about the token; every unit above U+007F opens a word.
enum class Lead : std::uint8_t {
    word,
    wordG, // a batch separator at a line start
    wordN, // a Unicode string when an apostrophe follows
    blank,
    lineBreak,
    digit,
    dot,
    apostrophe,
    doubleQuote,
    bracket,
    minus,
    slash,
    at,
    dollar,
    punctuation,
    operatorSymbol,
};

constexpr std::array<Lead, 128> makeLeads() {
    std::array<Lead, 128> t{};
    for (Lead& l : t)
        l = Lead::operatorSymbol;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[size_t(c)] = t[size_t(c + 0x20)] = Lead::word;
    t[u'_'] = t[u'#'] = Lead::word;
    t[u'G'] = t[u'g'] = Lead::wordG;
    t[u'N'] = t[u'n'] = Lead::wordN;
    t[u'\t'] = t[0x0B] = t[0x0C] = t[u' '] = Lead::blank;
    t[u'\n'] = t[u'\r'] = Lead::lineBreak;
    for (int c = '0'; c <= '9'; ++c)
        t[size_t(c)] = Lead::digit;
    t[u'.'] = Lead::dot;
    t[u'\''] = Lead::apostrophe;
    t[u'"'] = Lead::doubleQuote;
    t[u'['] = Lead::bracket;
    t[u'-'] = Lead::minus;
    t[u'/'] = Lead::slash;
    t[u'@'] = Lead::at;
    t[u'$'] = Lead::dollar;
    t[u'('] = t[u')'] = t[u','] = t[u';'] = Lead::punctuation;
    return t;
}
constexpr auto leads = makeLeads();

enum CharClass : std::uint8_t { blank = 1, wordPart = 2, digit = 4, hexDigit = 8 };

constexpr std::array<std::uint8_t, 128> makeClasses() {
    std::array<std::uint8_t, 128> t{};
    t[u'\t'] = t[0x0B] = t[0x0C] = t[u' '] = blank;
    for (int c = 'A'; c <= 'Z'; ++c)
        t[size_t(c)] = t[size_t(c + 0x20)] = wordPart;
    t[u'_'] = t[u'#'] = t[u'$'] = wordPart;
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

// The end of the run of word units from `p` on; `bits` gathers the units' bits, so a run below
// U+0080 leaves it below 0x80. Words are short: a unit at a time beats wider scans here.
[[gnu::always_inline]] inline qsizetype wordEnd(const char16_t* s, qsizetype n, qsizetype p, char16_t& bits) {
    for (; p < n && isWordPart(s[p]); ++p)
        bits |= s[p];
    return p;
}

// Whether two code units form one operator (see `Lexer::isTwoCharOperator`).
[[gnu::always_inline]] inline bool isOperatorPair(char16_t a, char16_t b) {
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
    case u'|':
        return a == u'|'; // string concatenation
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

struct Scan {
    qsizetype end;
    bool closed;
};

// A quoted run from `p` (just after the opening delimiter) up to and including the first single
// `close`; a doubled `close` is an escape.
[[gnu::always_inline]] inline Scan scanQuoted(const char16_t* s, qsizetype n, qsizetype p, char16_t close) {
    for (;;) {
        p = findUnit(s, n, p, close);
        if (p == n) return {n, false};
        if (p + 1 < n && s[p + 1] == close) {
            p += 2;
            continue;
        }
        return {p + 1, true};
    }
}

// A block comment scan from `p` at nesting `depth`; comments nest.
inline Scan scanBlockComment(const char16_t* s, qsizetype n, qsizetype p, std::int64_t& depth) {
    for (;;) {
        p = findEither(s, n, p, u'/', u'*');
        if (p == n) return {n, false};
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

// Whether a "G" at `p` stands at a line start: only spaces and tabs lie between it and a line
// break or the start of the text, and no token resumed from a previous line ends in between
// (`resumedEnd` is where that token ends, 0 without one). Outside a resumed token no token but
// whitespace ends in a blank and none but a line break ends in one, so this looks back instead of
// tracking a flag through every token.
inline bool atLineStart(const char16_t* s, qsizetype p, qsizetype resumedEnd) {
    while (p > resumedEnd && isBlank(s[p - 1]))
        --p;
    return p == 0 || (p > resumedEnd && (s[p - 1] == u'\n' || s[p - 1] == u'\r'));
}

// The units of the operator at `p`: "||=" (concatenate and assign) is the one of three.
[[gnu::always_inline]] inline qsizetype operatorLength(const char16_t* s, qsizetype n, qsizetype p) {
    if (!(p + 1 < n && isOperatorPair(s[p], s[p + 1]))) return 1;
    return s[p] == u'|' && s[p + 1] == u'|' && p + 2 < n && s[p + 2] == u'=' ? 3 : 2;
}

// Where a money literal starting at `p` (a "$") ends, or -1 when none starts there: the currency
// sign, then digits and points ($5, $5.25, $.5). "$" before a word ($action, $IDENTITY) or alone is
// no number.
[[gnu::always_inline]] inline qsizetype moneyEnd(const char16_t* s, qsizetype n, qsizetype p) {
    qsizetype q = p + 1;
    if (!(q < n && (isDigit(s[q]) || (s[q] == u'.' && q + 1 < n && isDigit(s[q + 1]))))) return -1;
    while (q < n && (isDigit(s[q]) || s[q] == u'.'))
        ++q;
    return q;
}

[[gnu::always_inline]] inline qsizetype numberEnd(const char16_t* s, qsizetype n, qsizetype p) {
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
template <class Out>
[[gnu::always_inline]] inline qsizetype quotedToken(const char16_t* s, qsizetype n, qsizetype start,
                                                    qsizetype bodyStart, char16_t close, TokenKind kind,
                                                    LexState open, LexState& end, Out& out) {
    const Scan scan = scanQuoted(s, n, bodyStart, close);
    out.put(kind, start, scan.end);
    if (!scan.closed) end = open;
    return scan.end;
}

// Picks up where the previous text left off inside a comment, string or quoted name; returns where
// ordinary lexing starts.
template <class Out>
inline qsizetype resume(const char16_t* s, qsizetype n, LexState from, LexState& end, Out& out) {
    switch (from.kind()) {
    case LexState::Kind::normal:
        return 0;
    case LexState::Kind::blockComment: {
        std::int64_t depth = std::max<std::int64_t>(from.depth(), 1);
        const Scan scan = scanBlockComment(s, n, 0, depth);
        out.put(TokenKind::comment, 0, scan.end);
        if (!scan.closed) end = LexState::blockComment(depth);
        return scan.end;
    }
    case LexState::Kind::string:
        return quotedToken(s, n, 0, 0, u'\'', TokenKind::string, LexState::string(), end, out);
    case LexState::Kind::quotedIdentifier:
        return quotedToken(s, n, 0, 0, from.close(), TokenKind::quotedIdentifier,
                           LexState::quotedIdentifier(from.close()), end, out);
    }
    return 0;
}

// The reserved and contextual keywords, each keyed by its upper-cased letters packed a byte a unit
// into two machine words. Every word of a script is looked up, so an ASCII word's test is a fold
// of its units, one multiply and two compares; other words take the full Unicode lookup. Each key
// sits in one of two slots its hash names (cuckoo placement), so the test reads both and compares
// without a branch: whether a word is a keyword follows no pattern a predictor could learn, and a
// probe loop ending on it cost a misprediction on a good share of the words.
class PackedKeywords {
public:
    static constexpr qsizetype maxPacked = 16;

    PackedKeywords() {
        std::vector<Key> keys;
        for (const QSet<QString>* set : {&Keywords::reserved(), &Keywords::contextual()}) {
            for (const QString& word : *set) {
                const auto* s = reinterpret_cast<const char16_t*>(word.utf16());
                const qsizetype n = word.size();
                if (n == 0) continue;
                m_maxLength = std::max(m_maxLength, n);
                if (n > maxPacked) continue; // left to the full lookup
                keys.push_back(plainKey(s, n));
            }
        }
        // Two slots a key at a third of the table's room: nearly every multiplier places them all.
        for (std::uint64_t attempt = 0; attempt < 64 && !m_placed; ++attempt) {
            m_multiplier = 0x9E3779B97F4A7C15ull + 2 * attempt;
            m_placed = place(keys);
        }
    }

    // Whether the word of `n` units at `s` is a keyword; `room` units may be read from `s` on, and
    // `ascii` tells whether all of the word's units lie below U+0080.
    bool contains(const char16_t* s, qsizetype n, qsizetype room, bool ascii) const {
        // Upper-casing keeps an ASCII word's length.
        if (!ascii || n > maxPacked || !m_placed) [[unlikely]]
            return (!ascii || n <= m_maxLength) && Keywords::isKeyword(QStringView(s, n));
        const Key k = key(s, n, room);
        const std::uint64_t h = hash(k);
        // Both compares, joined without the branch `||` would take.
        return (int(m_slots[first(h)].equals(k)) | int(m_slots[second(h)].equals(k))) != 0;
    }

private:
    // Units 0-7 in `low` and 8-15 in `high`, one byte each, zero past the word's end.
    struct Key {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        bool empty() const { return low == 0; }
        // Both halves at once: the defaulted `==` may branch after the first.
        bool equals(const Key& k) const { return ((low ^ k.low) | (high ^ k.high)) == 0; }
    };
    static constexpr size_t slotCount = 512; // a power of two, about three times the ~175 words
    static constexpr int slotBits = 9;
    static_assert(slotCount == size_t(1) << slotBits);

    std::uint64_t hash(const Key& k) const {
        return (k.low ^ (k.high * 0xC2B2AE3D27D4EB4Full)) * m_multiplier;
    }
    static size_t first(std::uint64_t h) { return size_t(h >> (64 - slotBits)); }
    static size_t second(std::uint64_t h) { return size_t(h >> (64 - 2 * slotBits)) & (slotCount - 1); }

    // Places every key in one of its two slots, moving keys already placed to their other slot;
    // false when a chain of moves runs too long for this multiplier.
    bool place(const std::vector<Key>& keys) {
        m_slots.fill(Key{});
        for (Key k : keys) {
            size_t i = first(hash(k));
            for (int moves = 0;; ++moves) {
                if (m_slots[i].empty() || m_slots[i].equals(k)) {
                    m_slots[i] = k;
                    break;
                }
                if (moves == 100) return false;
                std::swap(k, m_slots[i]);
                const std::uint64_t h = hash(k);
                i = first(h) == i ? second(h) : first(h);
            }
        }
        return true;
    }

    // `s` holds `n` word units below U+0080, 0 < n <= 16.
    static Key plainKey(const char16_t* s, qsizetype n) {
        Key k;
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

    // The same as `plainKey`, from at most two loads.
    static Key key(const char16_t* s, qsizetype n, [[maybe_unused]] qsizetype room) {
#if defined(__x86_64__)
        // Near the end of the text the word is copied out, so that no load reads past it; elsewhere
        // both halves are loaded whatever the length, which spares a branch on it.
        char16_t copy[maxPacked];
        if (room < maxPacked) [[unlikely]] {
            std::fill(std::begin(copy), std::end(copy), char16_t(0));
            std::memcpy(copy, s, size_t(n) * sizeof(char16_t));
            s = copy;
        }
        __m128i bytes = _mm_packus_epi16(load8(s), load8(s + 8));
        // Among word units only the lower-case letters lie above '`'.
        const __m128i lower = _mm_cmpgt_epi8(bytes, _mm_set1_epi8(0x60));
        bytes = _mm_xor_si128(bytes, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
        bytes = _mm_and_si128(bytes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(lengthMasks + 16 - n)));
        return {std::uint64_t(_mm_cvtsi128_si64(bytes)),
                std::uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(bytes, bytes)))};
#else
        return plainKey(s, n);
#endif
    }

    // From `lengthMasks + 16 - n` on: n bytes of ones, then zeros.
    static constexpr std::uint8_t lengthMasks[32] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                     0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

    std::array<Key, slotCount> m_slots{};
    std::uint64_t m_multiplier = 0;
    qsizetype m_maxLength = 0;
    bool m_placed = false;
};

const PackedKeywords& packedKeywords() {
    static const PackedKeywords table;
    return table;
}

// The one lexing loop; `out.put(kind, start, end)` receives each token in order, and
// `out.makeRoom(units)` comes before each, with the units left. The end-state scan shares its rules
// for strings, quoted names and comments.
//
// Each rule jumps to the next token's rule from a jump of its own (GCC's and Clang's label
// addresses) rather than from one shared jump at the top of a loop: the predictor then learns what
// tends to follow each kind of token (a blank after a word, a word or a bracket after a blank), and
// a large script lexes about a tenth faster than with one `switch`.
template <class Out>
LexState lex(const char16_t* s, qsizetype n, LexState from, Out& writer) {
    if (n == 0) return from;
    // The label addresses keep this function from being inlined into its callers, so the loop works
    // on a copy of the writer whose address never leaves it: its pointers then stay in registers.
    Out out = writer;
    LexState end = LexState::normal();
    out.makeRoom(n);
    qsizetype p = resume(s, n, from, end, out);
    const qsizetype resumedEnd = p;
    const PackedKeywords& keywords = packedKeywords();

    // In the order of `Lead`.
    static constexpr void* rules[] = {
        &&word,        &&wordG,   &&wordN, &&blank, &&lineBreak, &&digit,  &&dot,         &&apostrophe,
        &&doubleQuote, &&bracket, &&minus, &&slash, &&at,        &&dollar, &&punctuation, &&operatorSymbol};
    static_assert(std::size(rules) == size_t(Lead::operatorSymbol) + 1);
    qsizetype start;
    char16_t c;
#define ORVEK_NEXT_TOKEN()                                                                                   \
    do {                                                                                                     \
        if (p >= n) goto finished;                                                                           \
        out.makeRoom(n - p);                                                                                 \
        start = p;                                                                                           \
        c = s[p];                                                                                            \
        goto* rules[size_t(c < 0x80 ? leads[c] : Lead::word)];                                               \
    } while (false)

    ORVEK_NEXT_TOKEN();
blank:
    do
        ++p;
    while (p < n && isBlank(s[p]));
    out.put(TokenKind::whitespace, start, p);
    ORVEK_NEXT_TOKEN();
lineBreak:
    p += (c == u'\r' && p + 1 < n && s[p + 1] == u'\n') ? 2 : 1;
    out.put(TokenKind::newline, start, p);
    ORVEK_NEXT_TOKEN();
wordG:
    if (atLineStart(s, p, resumedEnd)) {
        if (const qsizetype separatorEnd = batchSeparatorEnd(s, n, p); separatorEnd >= 0) {
            p = separatorEnd;
            out.put(TokenKind::batchSeparator, start, p);
            ORVEK_NEXT_TOKEN();
        }
    }
    goto word;
wordN:
    if (p + 1 < n && s[p + 1] == u'\'') {
        p = quotedToken(s, n, p, p + 2, u'\'', TokenKind::string, LexState::string(), end, out);
        ORVEK_NEXT_TOKEN();
    }
    goto word;
word : {
    char16_t bits = c;
    p = wordEnd(s, n, p + 1, bits);
    const bool keyword = keywords.contains(s + start, p - start, n - start, bits < 0x80);
    out.put(keyword ? TokenKind::keyword : TokenKind::identifier, start, p);
}
    ORVEK_NEXT_TOKEN();
dot:
    if (!(p + 1 < n && isDigit(s[p + 1]))) {
        ++p;
        out.put(TokenKind::punctuation, start, p);
        ORVEK_NEXT_TOKEN();
    }
    goto digit;
digit:
    p = numberEnd(s, n, p);
    out.put(TokenKind::number, start, p);
    ORVEK_NEXT_TOKEN();
apostrophe:
    p = quotedToken(s, n, p, p + 1, u'\'', TokenKind::string, LexState::string(), end, out);
    ORVEK_NEXT_TOKEN();
doubleQuote:
    p = quotedToken(s, n, p, p + 1, u'"', TokenKind::quotedIdentifier, LexState::quotedIdentifier(u'"'), end,
                    out);
    ORVEK_NEXT_TOKEN();
bracket:
    p = quotedToken(s, n, p, p + 1, u']', TokenKind::quotedIdentifier, LexState::quotedIdentifier(u']'), end,
                    out);
    ORVEK_NEXT_TOKEN();
minus:
    if (p + 1 < n && s[p + 1] == u'-') {
        p = findEither(s, n, p + 2, u'\n', u'\r');
        out.put(TokenKind::comment, start, p);
        ORVEK_NEXT_TOKEN();
    }
    goto operatorSymbol;
slash:
    if (p + 1 < n && s[p + 1] == u'*') {
        std::int64_t depth = 0;
        const Scan scan = scanBlockComment(s, n, p, depth);
        p = scan.end;
        out.put(TokenKind::comment, start, p);
        if (!scan.closed) end = LexState::blockComment(depth);
        ORVEK_NEXT_TOKEN();
    }
    goto operatorSymbol;
at : {
    p += (p + 1 < n && s[p + 1] == u'@') ? 2 : 1;
    char16_t bits = 0;
    p = wordEnd(s, n, p, bits);
    out.put(TokenKind::variable, start, p);
}
    ORVEK_NEXT_TOKEN();
dollar:
    if (const qsizetype money = moneyEnd(s, n, p); money >= 0) {
        p = money;
        out.put(TokenKind::number, start, p);
        ORVEK_NEXT_TOKEN();
    }
    goto operatorSymbol;
punctuation:
    ++p;
    out.put(TokenKind::punctuation, start, p);
    ORVEK_NEXT_TOKEN();
operatorSymbol:
    p += operatorLength(s, n, p);
    out.put(TokenKind::operatorSymbol, start, p);
    ORVEK_NEXT_TOKEN();
finished:
    writer = out;
    return end;
#undef ORVEK_NEXT_TOKEN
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

// Writes tokens straight into the list, one store each. The list's size grows a block at a time,
// within the room reserved and never past one token per unit left, so a short text fills no more
// than it can use; the block's slots are set while they sit in the first-level cache, just before
// the tokens overwrite them. The writer is a value whose address never leaves the lexing loop, so
// its pointers stay in registers. Without `keepSpaces`, runs of spaces and tabs are passed over.
template <bool keepSpaces>
class TokenWriter {
public:
    explicit TokenWriter(std::vector<Token>& out)
        : m_out(&out)
        , m_at(out.data() + out.size())
        , m_end(m_at) {}

    // Room for the next token, with `unitsLeft` units (> 0) still to lex. Both calls are inlined
    // whatever the size of the unit compiled: a call takes the writer's address, and its pointers
    // then live in memory.
    [[gnu::always_inline]] void makeRoom(qsizetype unitsLeft) {
        if (m_at == m_end) [[unlikely]] {
            const Room room = grow(*m_out, m_at, unitsLeft);
            m_at = room.at;
            m_end = room.end;
        }
    }
    [[gnu::always_inline]] void put(TokenKind kind, qsizetype start, qsizetype end) {
        if constexpr (!keepSpaces)
            if (kind == TokenKind::whitespace) return;
        // Asks for the cache line a block ahead: by the time the list grows into it, it is at hand,
        // and the zeroing and the writes do not stall on memory, which otherwise doubles the time.
        __builtin_prefetch(reinterpret_cast<const void*>(std::uintptr_t(m_at) + ahead), 1);
        *m_at++ = Token{kind, {start, end}};
    }
    // Drops the slots no token took.
    void finish() { m_out->resize(size_t(m_at - m_out->data())); }

private:
    static constexpr size_t block = 256;
    static constexpr std::uintptr_t ahead = block * sizeof(Token);
    struct Room {
        Token* at;
        Token* end;
    };

    [[gnu::noinline]] static Room grow(std::vector<Token>& out, Token* at, qsizetype unitsLeft) {
        const size_t used = size_t(at - out.data());
        size_t more = std::min(block, size_t(unitsLeft));
        if (const size_t spare = out.capacity() - used; spare > 0) more = std::min(more, spare);
        out.resize(used + more);
        return {out.data() + used, out.data() + used + more};
    }

    std::vector<Token>* m_out;
    Token* m_at;
    Token* m_end;
};

// Discards every token: for the scans that want only the end state.
struct NoTokens {
    void makeRoom(qsizetype) {}
    void put(TokenKind, qsizetype, qsizetype) {}
};

template <bool keepSpaces>
LexState lexInto(QStringView text, LexState from, std::vector<Token>& out, qsizetype base) {
    const size_t first = out.size();
    TokenWriter<keepSpaces> writer(out);
    const LexState end = lex(units(text), text.size(), from, writer);
    writer.finish();
    // Shifted afterwards rather than as each token is written: the lexing loop, short of registers,
    // then holds one value fewer, and the texts lexed at an offset (lines) are short.
    if (base != 0)
        for (auto t = out.begin() + std::ptrdiff_t(first); t != out.end(); ++t)
            t->range = t->range.shifted(base);
    return end;
}

} // namespace

bool Lexer::isTwoCharOperator(char16_t a, char16_t b) {
    return isOperatorPair(a, b);
}

LexState Lexer::tokenizeInto(QStringView text, LexState from, std::vector<Token>& out, qsizetype base) {
    reserveFor(out, text.size());
    return lexInto<true>(text, from, out, base);
}

LexState Lexer::tokenizeWithoutSpacesInto(QStringView text, LexState from, std::vector<Token>& out,
                                          qsizetype base) {
    // Without the spaces, ordinary T-SQL runs to a token per three or four units.
    reserveFor(out, text.size(), 3);
    return lexInto<false>(text, from, out, base);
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
    NoTokens none;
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
            p = findEither(s, n, p + 2, u'\n', u'\r');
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
