#include "SQLKit/Format/SQLFormatter.h"
#include "SQLKit/Format/FormatBuffer.h"
#include "SQLKit/Format/FormatText.h"

#include "SQLKit/Format/FormatWord.h"
#include "SQLKit/Format/HugePages.h"
#include "SQLKit/Format/KeywordCase.h"
#include "SQLKit/Format/Printer.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Structure/StatementSplitter.h"
#include "SQLKit/Text/UnitScan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

bool isBlank(const Token& t) {
    return t.kind == TokenKind::whitespace || t.kind == TokenKind::newline;
}

// A word GO (a column or table so named) that the layout left alone at a line's start would be read
// there as a batch separator and cut the statement in two. Its line is joined to the line before it,
// or, when that ends in a line comment, to the line after it. `from`: where the statement's text
// begins in `out`, at a line's start. Lexed again only for statements that hold such a word.
void keepGoWordsOffLineStarts(FormatBuffer& out, qsizetype from) {
    QString piece = out.view().sliced(from).toString();
    const std::vector<Token> tokens = Lexer::tokenize(piece);
    bool changed = false;
    // From the last: a line joined further on moves no token before it.
    for (size_t i = tokens.size(); i-- > 0;) {
        if (tokens[i].kind != TokenKind::batchSeparator) continue;
        size_t before = i;
        while (before > 0 && isBlank(tokens[before - 1]))
            --before;
        if (before > 0 && !(tokens[before - 1].kind == TokenKind::comment &&
                            tokenText(tokens[before - 1], piece).startsWith(u"--"))) {
            const qsizetype end = tokens[before - 1].range.end;
            piece.replace(end, tokens[i].range.start - end, u" "_s);
            changed = true;
            continue;
        }
        size_t after = i + 1;
        while (after < tokens.size() && isBlank(tokens[after]))
            ++after;
        if (after < tokens.size() && after > i + 1) {
            const qsizetype end = tokens[i].range.end;
            piece.replace(end, tokens[after].range.start - end, u" "_s);
            changed = true;
        }
    }
    if (!changed) return;
    out.truncate(from);
    out.append(piece);
}

// text == other, compared here for the short texts most tokens have rather than in a QtCore call.
bool sameText(QStringView text, QStringView other) {
    const qsizetype n = text.size();
    if (n != other.size()) return false;
    if (n > 16) return text == other;
    const char16_t* a = text.utf16();
    const char16_t* b = other.utf16();
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// Comments compare without the blanks at their ends; line breaks count.
QStringView trimmedComment(QStringView s) {
    // Below U+0080 the one space separator is the space itself: only other characters ask Qt.
    auto blank = [](QChar c) {
        return c == u'\t' || c == u' ' || (c.unicode() >= 0x80 && c.category() == QChar::Separator_Space);
    };
    qsizetype b = 0, e = s.size();
    while (b < e && blank(s[b]))
        ++b;
    while (e > b && blank(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

// Whether two texts are equal once upper-cased: letter by letter for ASCII texts (keywords and GO
// lines), by full Unicode case mapping for any other.
bool sameUpToCase(QStringView a, QStringView b) {
    if (a.size() == b.size()) {
        bool ascii = true;
        for (qsizetype i = 0; i < a.size() && ascii; ++i) {
            char16_t x = a[i].unicode(), y = b[i].unicode();
            if (x >= 0x80 || y >= 0x80) {
                ascii = false;
                break;
            }
            if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
            if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
            if (x != y) return false;
        }
        if (ascii) return true;
    }
    return a.toString().toUpper() == b.toString().toUpper();
}

// Whether an output comment stands in its place: after as many code tokens as stood before it in the
// input (`anchor`), or one fewer when the code token before it was a comma, the one move the list
// layout makes. `codeBefore` gives that token and is asked only then.
template <typename CodeBefore>
bool commentInPlace(qsizetype outCode, qsizetype anchor, CodeBefore codeBefore, QStringView input) {
    if (outCode == anchor) return true;
    if (anchor == 0 || outCode + 1 != anchor) return false;
    const Token* comma = codeBefore();
    return comma && comma->kind == TokenKind::punctuation && isChar(tokenText(*comma, input), u',');
}

// Whether a label's colon, input token `at` of `significant` written at `outStart`, stays right after
// its name as it stood in the input (`outPrevEnd` is where the output token before it ended): the
// server reads no other form.
inline bool colonInPlace(const Token* significant, size_t at, qsizetype outPrevEnd, qsizetype outStart) {
    const bool inputTight = at > 0 && significant[at - 1].range.end == significant[at].range.start;
    return inputTight == (outPrevEnd == outStart);
}

// The meaning guard. The input's significant tokens (with the keyword-case marks by offset) are held;
// the output's tokens are fed in text order, piece by piece, so the output never needs a token list
// of its own. The code tokens must be equal in kind and text (marked words and GO lines up to letter
// case); the comments equal once trimmed, in order, and each still in front of the code token it
// stood before. The one move allowed is the list layout's: a comment written after a comma may come
// to stand before that comma. A label's colon must stay right after its name, since the server reads
// no other form.
class MeaningGuard {
public:
    MeaningGuard(QStringView input, const std::vector<Token>& significant,
                 const std::vector<std::uint8_t>& cased)
        : m_input(input)
        , m_significant(significant)
        , m_cased(cased) {}

    // Feeds the output's tokens; false as soon as one differs.
    bool feed(const std::vector<Token>& tokens, QStringView output) {
        for (const Token& b : tokens)
            if (!isBlank(b) && !feedOne(b, output)) return false;
        return true;
    }
    // Feeds one output token but a blank; false when it differs.
    bool feedOne(const Token& b, QStringView output) {
        const qsizetype outPrevEnd = m_outPrevEnd;
        m_outPrevEnd = b.range.end;
        if (b.kind == TokenKind::comment) {
            const Token* a = nextComment();
            if (!a || trimmedComment(tokenText(*a, m_input)) != trimmedComment(tokenText(b, output)))
                return false;
            return commentInPlace(
                m_outCode, m_commentAnchor, [this] { return m_codeBefore; }, m_input);
        }
        const Token* a = nextCode();
        if (!a || a->kind != b.kind) return false;
        ++m_outCode;
        const QStringView text = tokenText(*a, m_input);
        const QStringView bt = tokenText(b, output);
        if (isChar(text, u':')) {
            if (!colonInPlace(m_significant.data(), size_t(a - m_significant.data()), outPrevEnd,
                              b.range.start))
                return false;
        }
        if (sameText(text, bt)) return true;
        if (!(a->kind == TokenKind::batchSeparator || m_cased[size_t(a - m_significant.data())]))
            return false;
        return sameUpToCase(text, bt);
    }
    // Whether every input token was matched.
    bool finish() { return !nextComment() && !nextCode(); }

private:
    // The next input comment; `m_commentAnchor` counts the code tokens before it and `m_codeBefore`
    // is the last of them.
    const Token* nextComment() {
        while (m_comment < m_significant.size()) {
            const Token& t = m_significant[m_comment++];
            if (t.kind == TokenKind::comment) return &t;
            ++m_commentAnchor;
            m_codeBefore = &t;
        }
        return nullptr;
    }
    // The next input code token; `m_code` is left just past it.
    const Token* nextCode() {
        while (m_code < m_significant.size()) {
            const Token& t = m_significant[m_code++];
            if (t.kind != TokenKind::comment) return &t;
        }
        return nullptr;
    }

    QStringView m_input;
    const std::vector<Token>& m_significant;
    const std::vector<std::uint8_t>& m_cased;
    size_t m_comment = 0;
    size_t m_code = 0;
    qsizetype m_commentAnchor = 0;
    const Token* m_codeBefore = nullptr;
    qsizetype m_outCode = 0;
    qsizetype m_outPrevEnd = -1;
};

// Lexes `output` in the chunks that `starts` begins (each after a line break) and feeds the guard.
// A chunk that ends inside a string, comment or quoted name would split a token, so from there on
// the rest of the text is lexed in one go. The guard passes over blanks, so runs of spaces are not
// even listed.
bool guardMeaning(MeaningGuard& guard, QStringView output, const std::vector<qsizetype>& starts) {
    std::vector<Token> buffer;
    qsizetype from = 0;
    for (size_t n = 0; n <= starts.size(); ++n) {
        const qsizetype to = n < starts.size() ? starts[n] : output.size();
        if (to <= from) continue;
        buffer.clear();
        LexState end = Lexer::tokenizeWithoutSpacesInto(output.sliced(from, to - from), LexState::normal(),
                                                        buffer, from);
        if (!end.isNormal()) {
            buffer.clear();
            Lexer::tokenizeWithoutSpacesInto(output.sliced(from), LexState::normal(), buffer, from);
            if (!guard.feed(buffer, output)) return false;
            return guard.finish();
        }
        if (!guard.feed(buffer, output)) return false;
        from = to;
    }
    return guard.finish();
}

// The lexer's rules the quick check below leans on (Lexing/Lexer.cpp): what separates tokens, what
// continues a word, number or variable, and where a GO line ends.
bool isLexBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == 0x0B || c == 0x0C;
}
bool isLexDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
constexpr std::array<bool, 128> makeWordParts() {
    std::array<bool, 128> t{};
    for (int c = 'a'; c <= 'z'; ++c)
        t[size_t(c)] = t[size_t(c - 32)] = true;
    for (int c = '0'; c <= '9'; ++c)
        t[size_t(c)] = true;
    t[u'_'] = t[u'#'] = t[u'$'] = true;
    return t;
}
constexpr auto lexWordParts = makeWordParts();
bool isLexWordPart(char16_t c) {
    return c >= 0x80 || lexWordParts[c];
}
// The end of a batch separator starting at `p` (a "G" at a line start), or -1, as the lexer finds it.
qsizetype batchSeparatorEnd(QStringView s, qsizetype p) {
    const qsizetype n = s.size();
    if (p + 1 >= n || (s[p + 1] != u'O' && s[p + 1] != u'o')) return -1;
    const qsizetype u = p + 2;
    if (u < n && isLexWordPart(s[u].unicode())) return -1;
    qsizetype q = u;
    while (q < n && (s[q] == u' ' || s[q] == u'\t'))
        ++q;
    const qsizetype digitsStart = q;
    while (q < n && isLexDigit(s[q].unicode()))
        ++q;
    const qsizetype digitsEnd = q;
    while (q < n && (s[q] == u' ' || s[q] == u'\t'))
        ++q;
    const bool ends =
        q == n || s[q] == u'\n' || s[q] == u'\r' || (s[q] == u'-' && q + 1 < n && s[q + 1] == u'-');
    if (!ends) return -1;
    return digitsEnd > digitsStart ? digitsEnd : u;
}

// Whether `out` spells `in` exactly. A text of up to sixteen units, as most tokens are, is compared as
// two loads of a fixed width from each side, the first covering its start and the second its end
// (overlapping when the length is not that width twice); a longer one four units at a time, the last
// four (overlapping those before when the length is no multiple of four) in one more compare.
bool spellsExactly(const char16_t* out, QStringView in) {
    const char16_t* a = in.utf16();
    const qsizetype n = in.size();
    auto sameEnds = [&]<typename Word>() {
        constexpr qsizetype units = qsizetype(sizeof(Word) / sizeof(char16_t));
        Word x0, y0, x1, y1;
        std::memcpy(&x0, a, sizeof x0);
        std::memcpy(&y0, out, sizeof y0);
        std::memcpy(&x1, a + n - units, sizeof x1);
        std::memcpy(&y1, out + n - units, sizeof y1);
        return ((x0 ^ y0) | (x1 ^ y1)) == 0;
    };
    if (n <= 16) {
        if (n >= 8) return sameEnds.template operator()<unsigned __int128>();
        if (n >= 4) return sameEnds.template operator()<std::uint64_t>();
        if (n >= 2) return sameEnds.template operator()<std::uint32_t>();
        return n == 0 || a[0] == out[0];
    }
    auto sameFour = [&](qsizetype i) {
        std::uint64_t x, y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, out + i, sizeof y);
        return x == y;
    };
    for (qsizetype i = 0; i + 4 <= n; i += 4)
        if (!sameFour(i)) return false;
    return n % 4 == 0 || sameFour(n - 4);
}

// Whether `out` spells `in` up to the case of ASCII letters (and exactly beyond ASCII).
bool spellsUpToCase(const char16_t* out, QStringView in) {
    const char16_t* a = in.utf16();
    for (qsizetype i = 0; i < in.size(); ++i) {
        char16_t x = a[i], y = out[i];
        if (x == y) continue;
        if (x >= 0x80 || y >= 0x80) return false;
        if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
        if (x != y) return false;
    }
    return true;
}

// Whether the lexer, at `p` of `output` in the normal state (at a line start when `lineStart`), reads
// the input token `a` exactly: `output` spells its text from `p` (checked by the caller), and nothing
// before `p` nor after its end makes the lexer read it otherwise. Each test is what the lexer looks
// at around a token of that kind; an answer of false only means "not proven".
bool readsAs(const Token& a, QStringView text, QStringView input, QStringView output, qsizetype p,
             bool lineStart) {
    const qsizetype n = text.size();
    const qsizetype at = p + n;
    const char16_t first = text[0].unicode();
    const char16_t after = at < output.size() ? output[at].unicode() : char16_t(0);
    const bool atEnd = at >= output.size();
    if (lineStart && (first == u'G' || first == u'g')) {
        const qsizetype end = batchSeparatorEnd(output, p);
        if (a.kind == TokenKind::batchSeparator) return end == at;
        if (end >= 0) return false;
    }
    switch (a.kind) {
    case TokenKind::batchSeparator:
        return false; // only ever read at a line start, above
    case TokenKind::keyword:
    case TokenKind::identifier:
        // "N" before a quote opens a Unicode string.
        if (n == 1 && (first == u'N' || first == u'n') && after == u'\'') return false;
        return atEnd || !isLexWordPart(after);
    case TokenKind::number:
        return atEnd || !(isLexWordPart(after) || after == u'.');
    case TokenKind::variable:
        return atEnd || !(isLexWordPart(after) || after == u'@');
    case TokenKind::string:
        // Closed in the input (a string runs on to the text's end only when it is not), and not
        // followed by the quote that would make its closing quote an escape.
        return a.range.end < input.size() && after != u'\'';
    case TokenKind::quotedIdentifier: {
        const char16_t close = first == u'[' ? u']' : first;
        return a.range.end < input.size() && after != close;
    }
    case TokenKind::punctuation:
        return !(first == u'.' && isLexDigit(after));
    case TokenKind::operatorSymbol:
        // "||" before "=" reads as "||=".
        if (n >= 2) return !(n == 2 && first == u'|' && text[1] == u'|' && after == u'=');
        if ((first == u'-' && after == u'-') || (first == u'/' && after == u'*')) return false;
        // "$" before a digit or a point starts a money literal.
        if (first == u'$' && (isLexDigit(after) || after == u'.')) return false;
        return atEnd || !Lexer::isTwoCharOperator(first, after);
    default:
        return false;
    }
}

// The meaning guard without lexing the output: the output is read against the input's tokens it must
// hold, in order. At each token's place the output must spell the token the guard expects next, and
// the characters around it must be ones after which the lexer ends that token where the input's ended
// (a blank, a line break, or a character that cannot continue it); comments are read as the lexer
// reads them. Then the output's tokens are the ones read, and they are compared as MeaningGuard
// compares lexed ones. `notProven` when the output is not proven the same; the caller then lexes it
// and asks the full guard, so that answer never refuses a text by itself.
//
// MeaningGuard's answers, with its cursors kept in registers while it reads: the next input code token
// is found from the last one matched, and the next input comment from the reading's list of comments,
// so the input's tokens are read once rather than once for the code and once again for the comments.
// A comment's place is the count of code tokens before it, its index less the comments before it.
// Runs stop at the GO lines and words GO (TokenReading::goTokens).
//
// The formatter reads each batch's output as soon as the batch is laid out, while the batch's tokens,
// its text and the output are still in the processor's caches, and the rest once the output is whole.
// Read partway, the guard stops short of the output's end (at `pauseAt`, at least `pauseMargin` units
// before it) ahead of any step that would read past that point, and takes that step next time: a
// token, a comment or a run of copied text that reaches past it, with the token the run follows. So
// every step reads the units it would have read of the whole output, and the answer is the one read
// in one go. By then the lists of comments and GO tokens hold every entry of the tokens up to that part
// of the output (the walk that fills them has passed them), though not yet those after it.
class QuickGuard {
public:
    enum class Verdict { same, notProven, partway };

    // `reading`: the walk's reading of `significant`, which may still be under way (see above).
    QuickGuard(QStringView input, const std::vector<Token>& significant, const TokenReading& reading)
        : m_input(input)
        , m_significant(significant)
        , m_cased(reading.cased)
        , m_comments(reading.comments)
        , m_gos(reading.goTokens) {}

    // How far short of the output written so far a partway read stops: past what a step looks at
    // beyond the point it stops at (a run's compare of up to 256 units, the units after a token).
    static constexpr qsizetype pauseMargin = 512;

    // Reads `output` on from where the last call stopped, to its end, or when `pauseAt` is less than its
    // size, up to there and `partway`. Each call's `output` begins with the one before it.
    Verdict read(QStringView output, qsizetype pauseAt = std::numeric_limits<qsizetype>::max());

private:
    QStringView m_input;
    const std::vector<Token>& m_significant;
    const std::vector<std::uint8_t>& m_cased;
    const std::vector<std::int32_t>& m_comments;
    const std::vector<std::int32_t>& m_gos;
    size_t m_code = 0;           // where the next input code token is looked for
    size_t m_taken = 0;          // the input comments matched
    qsizetype m_outCode = 0;     // the output code tokens matched
    qsizetype m_outPrevEnd = -1; // where the last output token ended
    qsizetype m_p = 0;
    bool m_lineStart = true;
    size_t m_passed = 0; // the input comments the code tokens passed over
    size_t m_go = 0;     // the GO tokens at or before the next code token
};

QuickGuard::Verdict QuickGuard::read(QStringView output, qsizetype pauseAt) {
    const QStringView input = m_input;
    const std::vector<std::uint8_t>& cased = m_cased;
    const std::vector<std::int32_t>& comments = m_comments;
    const std::vector<std::int32_t>& gos = m_gos;
    const Token* const tokens = m_significant.data();
    const size_t count = m_significant.size();
    const char16_t* s = output.utf16();
    const qsizetype n = output.size();
    const bool partway = pauseAt < n;
    size_t code = m_code;
    size_t taken = m_taken;
    qsizetype outCode = m_outCode;
    qsizetype outPrevEnd = m_outPrevEnd;
    qsizetype p = m_p;
    bool lineStart = m_lineStart;
    size_t passed = m_passed;
    // The next GO line or word GO at or past the next code token, or `count`.
    size_t go = m_go;
    size_t nextGo = go < gos.size() ? size_t(gos[go]) : count;
    // Stops here, to go on at the next call; everything up to `p` is read.
    const auto pause = [&] {
        m_code = code;
        m_taken = taken;
        m_outCode = outCode;
        m_outPrevEnd = outPrevEnd;
        m_p = p;
        m_lineStart = lineStart;
        m_passed = passed;
        m_go = go;
        return Verdict::partway;
    };
    // The index of the next input comment the code tokens pass over, or `count`.
    size_t nextComment = passed < comments.size() ? size_t(comments[passed]) : count;
    // Where that comment starts in the input (past its end without one): kept here, since reading it
    // from the token list, far ahead of the tokens at hand, missed the cache at every run.
    const auto startOf = [&](size_t comment) {
        return comment < count ? tokens[comment].range.start : input.size();
    };
    qsizetype nextCommentStart = startOf(nextComment);
    while (true) {
        // Blanks and line breaks, as the lexer passes over them: most often one blank.
        if (p + 1 < n && s[p] == u' ' && s[p + 1] > u' ')
            ++p;
        else
            while (p < n) {
                const char16_t c = s[p];
                if (c > u' ') break;
                if (c == u' ') {
                    p = UnitScan::skipUnit(s, n, p + 1, u' ');
                    continue;
                }
                if (c == u'\n' || c == u'\r')
                    lineStart = true;
                else if (!isLexBlank(c))
                    break;
                ++p;
            }
        if (partway && p >= pauseAt) {
            return pause();
        }
        if (p >= n) {
            if (taken != comments.size()) return Verdict::notProven;
            while (code < count && tokens[code].kind == TokenKind::comment)
                ++code;
            return code == count ? Verdict::same : Verdict::notProven;
        }
        const char16_t c = s[p];
        if ((c == u'-' || c == u'/') && p + 1 < n && s[p + 1] == (c == u'-' ? u'-' : u'*')) {
            qsizetype q = p + 2;
            if (c == u'-') {
                q = UnitScan::findEither(s, n, q, u'\n', u'\r');
            } else {
                // A block comment, nested ones inside it, to its close.
                qsizetype depth = 1;
                while (q < n && depth > 0) {
                    if (s[q] == u'/' && q + 1 < n && s[q + 1] == u'*') {
                        ++depth;
                        q += 2;
                    } else if (s[q] == u'*' && q + 1 < n && s[q + 1] == u'/') {
                        --depth;
                        q += 2;
                    } else {
                        ++q;
                    }
                }
                if (depth > 0 && !partway) return Verdict::notProven;
            }
            // A comment that runs near the end of the output read so far is read with the rest.
            if (partway && q > pauseAt) {
                return pause();
            }
            outPrevEnd = q;
            if (taken == comments.size()) return Verdict::notProven;
            const size_t at = size_t(comments[taken]);
            const qsizetype anchor = qsizetype(at) - qsizetype(taken);
            ++taken;
            if (trimmedComment(tokenText(tokens[at], input)) != trimmedComment(output.sliced(p, q - p)))
                return Verdict::notProven;
            const auto codeBefore = [tokens, at] {
                size_t before = at - 1; // a code token stands before: the anchor is past 0
                while (tokens[before].kind == TokenKind::comment)
                    --before;
                return &tokens[before];
            };
            if (!commentInPlace(outCode, anchor, codeBefore, input)) return Verdict::notProven;
            p = q;
        } else {
            while (code == nextComment && code < count) {
                ++code;
                ++passed;
                nextComment = passed < comments.size() ? size_t(comments[passed]) : count;
                nextCommentStart = startOf(nextComment);
            }
            if (code == count) return Verdict::notProven;
            // Where a partway read goes on when the run after this token reaches past `pauseAt`.
            const size_t codeAt = code;
            const qsizetype pAt = p;
            const qsizetype outCodeAt = outCode;
            const qsizetype outPrevEndAt = outPrevEnd;
            const Token& a = tokens[code];
            const QStringView text = tokenText(a, input);
            const qsizetype length = text.size();
            // A token that runs near the end of the output read so far is read with the rest.
            if (partway && length > pauseAt - p) {
                return pause();
            }
            if (length == 0 || length > n - p) return Verdict::notProven;
            if (!spellsExactly(s + p, text) &&
                !((a.kind == TokenKind::batchSeparator || cased[code]) && spellsUpToCase(s + p, text)))
                return Verdict::notProven;
            if (!readsAs(a, text, input, output, p, lineStart)) return Verdict::notProven;
            if (length == 1 && text[0] == u':' && !colonInPlace(tokens, code, outPrevEnd, p))
                return Verdict::notProven;
            ++code;
            ++outCode;
            p += length;
            outPrevEnd = p;

            // The text after the token as the input had it, blanks and all: the tokens that lie in
            // that run, with a margin after each past anything the lexer looks ahead at to end it,
            // are read there exactly as in the input (the lexer reads the same units from the same
            // state), so they are taken in one step. A comment, whose place is checked on its own,
            // ends the run, and so do a GO line and the word GO, which at a line start the lexer
            // reads to the end of its line: the tokens of a run are taken up to the first of those
            // from their lists, and no token in it is looked at for what it is. The compare stops at
            // the next comment and after a few hundred units, so that runs cut short again and again
            // cost no more than that each.
            constexpr qsizetype lookahead = 8;
            constexpr qsizetype longestRun = 256;
            const char16_t* const in = input.utf16();
            // Runs never pass a GO token, which is matched on its own above: past it, the next.
            while (nextGo < code) {
                ++go;
                nextGo = go < gos.size() ? size_t(gos[go]) : count;
            }
            const size_t limit = std::min(nextComment, nextGo);
            const auto endsToken = [](char16_t c) {
                return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
            };
            qsizetype inAt = a.range.end;
            qsizetype outAt = p;
            // When the very next unit differs (a line break where the input had a blank), no run follows.
            while (true) {
                if (partway && outAt > pauseAt) {
                    code = codeAt;
                    p = pAt;
                    outCode = outCodeAt;
                    outPrevEnd = outPrevEndAt;
                    return pause();
                }
                if (!(outAt < n && inAt < input.size() && s[outAt] == in[inAt])) break;
                const qsizetype room = std::min({nextCommentStart - inAt, n - outAt, longestRun});
                qsizetype same = 0;
                for (; same + 4 <= room; same += 4) {
                    std::uint64_t x, y;
                    std::memcpy(&x, in + inAt + same, sizeof x);
                    std::memcpy(&y, s + outAt + same, sizeof y);
                    if (x != y) break;
                }
                while (same < room && in[inAt + same] == s[outAt + same])
                    ++same;
                const qsizetype runEnd = inAt + same;
                // Where both texts hold a blank or line break right after the run (a line break
                // where the input had a space), the margin is not needed: no token's end is decided
                // past a blank, so every token that ends in the run is read as in the input, the
                // last one too.
                const bool blankAfter = runEnd < input.size() && outAt + same < n && endsToken(in[runEnd]) &&
                                        endsToken(s[outAt + same]);
                const qsizetype stop = blankAfter ? runEnd : runEnd - lookahead;
                // The tokens end in order: those that end before the margin first, told by their end
                // alone.
                size_t through = code;
                while (through < limit && tokens[through].range.end <= stop)
                    ++through;
                // Nearer the run's end than the margin, a token is still read as in the input when a
                // blank or line break of the run follows it: there every token ends.
                while (through < limit) {
                    const qsizetype tokenEnd = tokens[through].range.end;
                    if (!(tokenEnd < runEnd && endsToken(in[tokenEnd]))) break;
                    ++through;
                }
                if (through == code) break;
                p = outAt + (tokens[through - 1].range.end - inAt);
                outCode += qsizetype(through - code);
                code = through;
                outPrevEnd = p;
                // Past the blanks and line breaks after such a run, a new run starts at the next token
                // in both texts: the lexer reads it from the same state as in the input but for the
                // line start, which only a GO line and the word GO look back at, and those end runs.
                // The next token must start past the blank, which a string or quoted name could
                // otherwise hold.
                if (!blankAfter || code >= limit || tokens[code].range.start <= runEnd) break;
                inAt = tokens[code].range.start;
                outAt += same + 1;
                while (outAt < n && endsToken(s[outAt]))
                    ++outAt;
            }
        }
        lineStart = false;
    }
}

// Reserves room for `n` tokens, but for no more than 31 MB of them. glibc maps a block of over 32 MB
// afresh on every call, and the kernel zeroes each page of it again as the tokens are written; a
// smaller block is taken from the memory the call before freed. `n` is an upper bound (a token per
// three units), so the tokens of a script of several megabytes still fit, and a longer list grows
// past the room as any vector does.
void reserveTokens(std::vector<Token>& tokens, size_t n) {
    constexpr size_t heapLimit = (31u << 20) / sizeof(Token);
    reserveWithHugePages(tokens, std::min(n, heapLimit));
}

// Where a slice that should end near `at` ends: just after the next line feed, or the text's end.
qsizetype sliceEnd(QStringView text, qsizetype at) {
    if (at >= text.size()) return text.size();
    const qsizetype feed = text.indexOf(u'\n', at);
    return feed < 0 ? text.size() : feed + 1;
}

} // namespace

// Lexed a slice of lines at a time onto the end of the list, whose blanks are then squeezed out in
// place, so the whole token list (blanks are half of it) is never held and no token is copied twice:
// on a large script that list alone was tens of megabytes written once and thrown away. A slice that
// ends in the normal state after a line feed is lexed as the whole text would be (the meaning guard
// reads the output the same way); one that ends inside a string, comment or quoted name would split
// a token, so it is lexed again twice as long, up to the rest of the text. Runs of spaces are never
// listed at all; only the line breaks are squeezed out.
std::vector<Token> SQLFormatter::significantTokens(QStringView text) {
    constexpr qsizetype sliceLength = 16 * 1024;
    std::vector<Token> out;
    // A slice's line breaks are listed before they are squeezed out: room for a slice's worth of
    // tokens beyond the script's, but never more than the text can hold, so that a short text (a
    // statement formatted as it is typed) asks for a few hundred bytes, not a fresh block of 400 KB.
    reserveTokens(out, size_t(text.size() / 3) + size_t(std::min(text.size(), sliceLength)) + 16);
    qsizetype from = 0;
    while (from < text.size()) {
        const size_t kept = out.size();
        qsizetype length = sliceLength;
        qsizetype to = sliceEnd(text, from + length);
        while (true) {
            // Lexed at offset 0 and placed at the slice's start below, as the line breaks are
            // squeezed out: the lexer's own shift would be a pass of its own over the slice's tokens.
            const LexState end =
                Lexer::tokenizeWithoutSpacesInto(text.sliced(from, to - from), LexState::normal(), out, 0);
            if (end.isNormal() || to == text.size()) break;
            out.resize(kept);
            length *= 2;
            to = sliceEnd(text, from + length);
        }
        Token* const first = out.data() + kept;
        Token* const last = out.data() + out.size();
        Token* write = first;
        for (Token* read = first; read != last; ++read) {
            // The lexer lists no spaces here: line breaks are the one blank to drop.
            if (read->kind == TokenKind::newline) continue;
            // Copied even onto itself: a test for that cost more than the copy.
            *write++ = Token{read->kind, read->range.shifted(from)};
        }
        out.resize(size_t(write - out.data()));
        from = to;
    }
    return out;
}

SQLFormatter::Nesting SQLFormatter::nesting(QStringView text) {
    const std::vector<Token> tokens = significantTokens(text);
    const TokenReading reading = readTokensForPrinting(tokens, text);
    return Nesting{reading.deepest, reading.deepestBlocks};
}

bool SQLFormatter::sameMeaning(QStringView input, QStringView output) {
    const std::vector<Token> significant = significantTokens(input);
    const TokenReading reading = readTokensForPrinting(significant, input);
    if (QuickGuard(input, significant, reading).read(output) == QuickGuard::Verdict::same) return true;
    MeaningGuard guard(input, significant, reading.cased);
    return guardMeaning(guard, output, {});
}

bool SQLFormatter::quicklySameMeaning(QStringView input, QStringView output, qsizetype readFirst) {
    const std::vector<Token> significant = significantTokens(input);
    const TokenReading reading = readTokensForPrinting(significant, input);
    QuickGuard guard(input, significant, reading);
    if (readFirst > QuickGuard::pauseMargin && readFirst < output.size()) {
        // A copy, so that a read past its end is one past a block of its own.
        const QString first = output.first(readFirst).toString();
        const QuickGuard::Verdict verdict = guard.read(first, first.size() - QuickGuard::pauseMargin);
        if (verdict != QuickGuard::Verdict::partway) return verdict == QuickGuard::Verdict::same;
    }
    return guard.read(output) == QuickGuard::Verdict::same;
}

std::expected<QString, FormatError> SQLFormatter::format(QStringView text, const FormatOptions& options) {
    // The printer, the nesting measure and the casing pass see every token but blanks, each word
    // looked up once, in the one walk that reads what they all ask of each token.
    const std::vector<Token> significant = significantTokens(text);
    const qsizetype count = qsizetype(significant.size());
    TokenReading reading;
    const std::vector<std::uint8_t>& cased = reading.cased;
    // The output is read against the input's tokens; only when that cannot prove it the same is it
    // lexed and compared in full.
    QuickGuard guard(text, significant, reading);
    QuickGuard::Verdict verdict = QuickGuard::Verdict::partway;

    // Room for the text and its new indentation, so the output is not copied as it grows.
    FormatBuffer joined(text.size() + text.size() / 2 + 16);
    std::vector<qsizetype> starts;
    {
        // Made once the walk has sized its lists. Nested blocks are cut again as they are printed;
        // each cut steps over the blocks inside it.
        std::optional<Printer> printer;

        // Pieces are appended as they are made: "\n" before a GO line, a blank line before anything
        // else. `starts` records where each piece begins, for the guard's chunks.
        qsizetype lastStart = -1;
        auto begin = [&](bool separator) {
            if (lastStart >= 0) joined.append(separator ? u"\n" : u"\n\n");
            lastStart = joined.size();
            if (lastStart > 0) starts.push_back(lastStart);
        };
        auto append = [&](const QString& piece, bool separator) {
            begin(separator);
            joined.append(piece);
        };
        qsizetype run = 0;
        // The comments up to `end` as one piece, each on its own line.
        auto comments = [&](qsizetype end) {
            QString piece;
            bool any = false;
            while (run < end && significant[size_t(run)].kind != TokenKind::batchSeparator) {
                if (significant[size_t(run)].kind == TokenKind::comment) {
                    if (any) piece += u'\n';
                    piece += tokenText(significant[size_t(run)], text);
                    any = true;
                }
                ++run;
            }
            if (any) append(piece, false);
        };
        // What lies between batches: GO lines, each on its own line and each written once, and
        // comment-only batches, kept between them.
        auto between = [&](qsizetype end) {
            while (run < end) {
                comments(end);
                if (run < end) {
                    append(applyKeywordCase(options.keywordCase, tokenText(significant[size_t(run)], text)),
                           true);
                    ++run;
                }
            }
        };
        // A batch: a run between GO lines that holds more than comments, told from the list of
        // comments alone (it is longer than its comments).
        size_t comment = 0;
        size_t goWord = 0; // the next of reading.goTokens that may stand in a statement
        qsizetype batchStart = 0;
        auto batch = [&](qsizetype end) {
            qsizetype commentsInside = 0;
            for (; comment < reading.comments.size() && reading.comments[comment] < end; ++comment)
                ++commentsInside;
            const TokenSpan span{batchStart, end};
            batchStart = end + 1;
            if (span.end - span.start <= commentsInside) return;
            if (!printer) printer.emplace(options, text, significant, reading, cased, reading.jumps);
            between(span.start);
            qsizetype lead = -1;  // comments and a lone ";" that wait to lead the next statement (";WITH")
            bool printed = false; // a statement of the batch ends the text so far
            for (const TokenSpan& s : printer->cut(span.start, span.end)) {
                const qsizetype first = run;
                run = s.end;
                if (lead < 0 && printed && printer->trailingSemicolons(first, run)) {
                    joined.appendRepeated(u';', run - first);
                    continue;
                }
                const qsizetype leading = run < span.end ? printer->leadingRun(first, run) : -1;
                // A run of lone ";" leads the statement after it whole: ";;;SELECT".
                if (leading == first) {
                    if (lead < 0) lead = first;
                    continue;
                }
                printed = true;
                // Statements are printed straight into the result: no copy of each.
                begin(false);
                const qsizetype at = joined.size();
                const qsizetype end = leading >= 0 ? leading : run;
                printer->appendStatement(joined, first, end, 0, lead);
                lead = leading;
                while (goWord < reading.goTokens.size() && reading.goTokens[goWord] < first)
                    ++goWord;
                if (goWord < reading.goTokens.size() && reading.goTokens[goWord] < end)
                    keepGoWordsOffLineStarts(joined, at);
            }
            comments(span.end);
        };

        // Each batch is laid out as soon as the walk has read it, unless the nesting read so far is
        // too deep to lay out: the walk then reads on, and the whole text is refused below. The guard
        // then reads the output so far, while it is at hand.
        bool tooDeep = false;
        constexpr qsizetype guardStep = 16 * 1024;
        qsizetype guardAsked = 0;
        auto batchRead = [&](std::int32_t separator, int deepest, int deepestBlocks) {
            tooDeep = tooDeep || deepestBlocks > maxBlockNesting || deepest > maxNesting;
            if (tooDeep) return;
            batch(separator);
            // Once a few pages of output wait: read at every short batch, the guard's stops cost more
            // than the caches saved.
            if (verdict == QuickGuard::Verdict::partway && joined.size() - guardAsked > guardStep) {
                guardAsked = joined.size();
                verdict = guard.read(joined.view(), joined.size() - QuickGuard::pauseMargin);
            }
        };
        readTokensForPrinting(significant, text, reading, BatchWatch::of(batchRead));

        if (reading.deepestBlocks > maxBlockNesting)
            return std::unexpected(FormatError::tooDeeplyNested(maxBlockNesting));
        if (reading.deepest > maxNesting) return std::unexpected(FormatError::tooDeeplyNested(maxNesting));

        batch(count);
        between(count);

        if (!joined.isEmpty()) joined.append(u'\n');
    }
    QString output = joined.take();
    if (verdict == QuickGuard::Verdict::partway) verdict = guard.read(output);
    if (verdict == QuickGuard::Verdict::same) return output;
    MeaningGuard full(text, significant, cased);
    if (!guardMeaning(full, output, starts)) return std::unexpected(FormatError::wouldChangeMeaning());
    return output;
}

} // namespace orvek
