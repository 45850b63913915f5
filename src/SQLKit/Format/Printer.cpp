#include "SQLKit/Format/Printer.h"

#include "SQLKit/Format/FormatText.h"
#include "SQLKit/Structure/SqlWord.h"
#include "SQLKit/Structure/StatementSplitter.h"
#include "SQLKit/Text/UnitScan.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace orvek {

namespace {

bool isTranWord(FormatWord w) {
    return w == FormatWord::TRAN || w == FormatWord::TRANSACTION || w == FormatWord::DISTRIBUTED;
}

bool isJoinLead(FormatWord w) {
    return w == FormatWord::INNER || w == FormatWord::LEFT || w == FormatWord::RIGHT ||
           w == FormatWord::FULL || w == FormatWord::CROSS || w == FormatWord::OUTER;
}

bool isDmlHead(FormatWord w) {
    return w == FormatWord::SELECT || w == FormatWord::WITH || w == FormatWord::INSERT ||
           w == FormatWord::UPDATE || w == FormatWord::DELETE || w == FormatWord::MERGE;
}

} // namespace

Printer::Printer(const FormatOptions& options, QStringView source, const std::vector<Token>& tokens,
                 const TokenReading& reading, const std::vector<std::uint8_t>& cased,
                 const StatementSplitter::BlockJumps& jumps)
    : m_options(options)
    , m_upperCase(options.keywordCase == KeywordCase::upper)
    , m_rules(options.rules())
    , m_source(source)
    , m_tokens(tokens)
    , m_shape(reading.shapes)
    , m_cased(cased)
    , m_match(reading.match)
    , m_words(reading.words)
    , m_jumps(jumps)
    , m_padUnit(m_rules.useTabs ? u'\t' : u' ')
    , m_padWidth(m_rules.useTabs ? 1 : std::clamp(m_options.indentWidth, 0, 16)) {}

// Whether a "-", "+" or "~" after token k is a sign: after an operator, "(", "," or a keyword, except
// the keywords that end an operand (CASE ... END + x, NULL - 1).
bool Printer::isUnaryAfter(qsizetype k) const {
    const Token& t = m_tokens[size_t(k)];
    if (t.kind == TokenKind::operatorSymbol) return true;
    if (t.kind == TokenKind::keyword)
        return word(k) != FormatWord::END && view(k).compare(u"NULL", Qt::CaseInsensitive) != 0;
    return charIs(k, u'(') || charIs(k, u',');
}

bool Printer::isStar(qsizetype k, qsizetype before) const {
    if (!charIs(k, u'*')) return false;
    if (before < 0) return true;
    return charIs(before, u',') || charIs(before, u'(') || charIs(before, u'.') ||
           m_shape[size_t(before)].kind == TokenKind::keyword;
}

bool Printer::comparesOrAssigns(qsizetype k) const {
    const QStringView text = view(k);
    return text.contains(u'=') || text.contains(u'<') || text.contains(u'>');
}

bool Printer::lineBreakBefore(qsizetype k) const {
    if (k == 0) return false;
    const qsizetype from = m_tokens[size_t(k) - 1].range.end;
    // Read here rather than by two searches in QtCore: the gap is a few blanks as a rule.
    const char16_t* gap = m_source.utf16() + from;
    const qsizetype n = m_tokens[size_t(k)].range.start - from;
    for (qsizetype i = 0; i < n; ++i)
        if (gap[i] == u'\n' || gap[i] == u'\r') return true;
    return false;
}

void Printer::appendPad(FormatBuffer& out, int indent) const {
    out.appendRepeated(m_padUnit, padLength(indent));
}

void Printer::appendWords(FormatBuffer& out, qsizetype kb, qsizetype ke) const {
    for (qsizetype k = kb; k < ke; ++k) {
        if (k > kb) appendChar(out, u' ');
        appendText(out, k);
    }
}

void Printer::appendCased(FormatBuffer& out, qsizetype k) const {
    appendKeywordCased(out, m_options.keywordCase, view(k));
}

QString Printer::text(qsizetype k) const {
    FormatBuffer out;
    appendText(out, k);
    return out.take();
}

qsizetype Printer::matchingParen(qsizetype k, qsizetype end) const {
    const qsizetype m = charIs(k, u'(') ? m_match[size_t(k)] : -1;
    return m >= 0 && m < end ? m : -1;
}

qsizetype Printer::matchingEnd(qsizetype k, qsizetype end) const {
    const qsizetype m = charIs(k, u'(') ? -1 : m_match[size_t(k)];
    return m >= 0 && m < end ? m : -1;
}

qsizetype Printer::firstWord(qsizetype b, qsizetype e, FormatWord w) const {
    for (qsizetype k = b; k < e; ++k)
        if (wordIs(k, w)) return k;
    return -1;
}

qsizetype Printer::firstBlockBegin(qsizetype b, qsizetype e) const {
    for (qsizetype k = firstWord(b, e, FormatWord::BEGIN); k >= 0; k = firstWord(k + 1, e, FormatWord::BEGIN))
        if (!isTranBegin(k, e)) return k;
    return -1;
}

bool Printer::isTranBegin(qsizetype b, qsizetype e) const {
    if (e - b < 2 || !wordIs(b, FormatWord::BEGIN)) return false;
    // BEGIN DIALOG and BEGIN CONVERSATION TIMER open no block either.
    const SqlWord next = m_words[size_t(b) + 1];
    return isTranWord(word(b + 1)) || next == SqlWord::DIALOG || next == SqlWord::CONVERSATION;
}

bool Printer::hasLineComment(const Seq& s) const {
    for (qsizetype k = s.b; k < s.e; k = next(s, k))
        if (isLineComment(k)) return true;
    return false;
}

QString Printer::inlineText(qsizetype begin, qsizetype end, int indent) const {
    return inlineSeq(Seq{begin, end}, indent);
}

void Printer::inlineInto(FormatBuffer& out, qsizetype begin, qsizetype end, int indent) const {
    inlineSeqInto(out, Seq{begin, end}, indent);
}

QString Printer::inlineSeq(const Seq& s, int indent) const {
    // Room for the tokens and a blank between each two, so the text grows without being copied.
    FormatBuffer out(s.b < s.e ? m_tokens[size_t(s.e - 1)].range.end - m_tokens[size_t(s.b)].range.start + 16
                               : 0);
    inlineSeqInto(out, s, indent);
    return out.take();
}

// The places on the line being written where a blank could become a line break, each with its rank:
// twice its depth in parentheses (and in a CASE inside a CASE), plus one unless it is a good place:
// after a comma, or before AND, OR, WHEN, ELSE or a clause's word. A line that outgrows the width is
// broken at the place of the lowest rank in its second half, the latest of those, or else at the
// lowest anywhere: the outermost list or condition gives way first, tokens deep inside a call stay
// together, and no line is left with a word or two. Only the latest place of each rank is kept.
struct Printer::BreakPlaces {
    std::uint64_t ranks = 0; // bit r: a place of rank r is kept
    std::array<qsizetype, 64> at;

    static int rank(int depth, bool good) { return std::min(depth, 31) * 2 + (good ? 0 : 1); }
    void add(int rank, qsizetype place) {
        at[size_t(rank)] = place;
        ranks |= std::uint64_t(1) << rank;
    }
    // Forgets the places before `from`, and moves those after `from` by `shift`.
    void keepAfter(qsizetype from, qsizetype shift) {
        for (std::uint64_t bits = ranks; bits;) {
            const int r = std::countr_zero(bits);
            bits &= bits - 1;
            if (at[size_t(r)] <= from)
                ranks &= ~(std::uint64_t(1) << r);
            else
                at[size_t(r)] += shift;
        }
    }
    // The lowest rank of the places at or after `half`; 64 for none.
    int bestAfter(qsizetype half) const {
        for (std::uint64_t bits = ranks; bits; bits &= bits - 1) {
            const int r = std::countr_zero(bits);
            if (at[size_t(r)] >= half) return r;
        }
        return 64;
    }
    int lowest() const { return ranks ? std::countr_zero(ranks) : 64; }
};

bool Printer::keptWithPrevious(const TokenShape& ps, const TokenShape& ts, qsizetype prev, qsizetype prev2,
                               qsizetype k, qsizetype after) const {
    using W = FormatWord;
    const W w = ts.word; // `other` for any token but a word
    auto isNull = [&] {
        return ts.kind == TokenKind::keyword && view(k).compare(u"NULL", Qt::CaseInsensitive) == 0;
    };
    switch (ps.word) {
    case W::INNER:
    case W::LEFT:
    case W::RIGHT:
    case W::FULL:
    case W::CROSS:
    case W::OUTER:
        // A join hint may stand between the words: INNER LOOP JOIN.
        return w == W::JOIN || w == W::OUTER || w == W::APPLY ||
               ((ts.flags & wordFlag) && after >= 0 && wordIs(after, W::JOIN));
    case W::GROUP:
        // WITHIN GROUP (ORDER BY ...) reads as one.
        return w == W::BY || (ts.ch == u'(' && prev2 >= 0 && wordIs(prev2, W::WITHIN));
    case W::ORDER:
    case W::PARTITION:
        return w == W::BY;
    case W::UNION:
        return w == W::ALL;
    case W::BEGIN:
    case W::END:
        return w == W::TRY || w == W::CATCH || isTranWord(w);
    case W::COMMIT:
    case W::ROLLBACK:
    case W::SAVE:
    case W::DISTRIBUTED:
        return isTranWord(w);
    case W::IS:
        return w == W::NOT || isNull();
    case W::NOT:
        return w == W::IN || w == W::EXISTS || w == W::LIKE || w == W::BETWEEN || w == W::MATCHED || isNull();
    case W::WAITFOR:
        return w == W::DELAY || w == W::TIME;
    case W::WITHIN:
        return w == W::GROUP;
    case W::INSERT:
    case W::MERGE:
        return w == W::INTO;
    case W::DELETE:
        // DELETE FROM, and ON DELETE CASCADE / NO ACTION / SET NULL.
        return w == W::FROM || w == W::CASCADE || w == W::NO || w == W::SET;
    case W::UPDATE:
        return prev2 >= 0 && wordIs(prev2, W::ON) && (w == W::CASCADE || w == W::NO || w == W::SET);
    case W::ON:
    case W::WITH:
        // What ON names (a table, a join's first operand, ON DELETE) and the options WITH brings
        // (FILLFACTOR = 90, (NOLOCK), TIES) read with the word.
        return true;
    case W::NO:
        return w == W::ACTION;
    case W::CREATE:
    case W::ALTER:
    case W::DROP:
    case W::TRUNCATE:
        // The kind of object the statement makes or drops: CREATE TABLE, DROP INDEX, CREATE OR ALTER.
        return (ts.flags & wordFlag) != 0 && ts.kind == TokenKind::keyword;
    case W::OR:
        return w == W::ALTER && prev2 >= 0 && wordIs(prev2, W::CREATE); // CREATE OR ALTER
    case W::IF:
        return w == W::EXISTS; // DROP TABLE IF EXISTS
    case W::UNIQUE:
    case W::CLUSTERED:
    case W::NONCLUSTERED:
        return w == W::CLUSTERED || w == W::NONCLUSTERED || w == W::INDEX;
    case W::PRIMARY:
    case W::FOREIGN:
        return w == W::KEY;
    case W::CHECK:
    case W::NOCHECK:
        return w == W::CONSTRAINT;
    case W::FOR:
        return w == W::XML || w == W::JSON || w == W::UPDATE;
    case W::XML:
    case W::JSON:
        return prev2 >= 0 && wordIs(prev2, W::FOR);
    case W::AT:
        return w == W::TIME;
    case W::TIME:
        return w == W::ZONE;
    case W::NEXT:
        return w == W::VALUE;
    case W::VALUE:
        return w == W::FOR && prev2 >= 0 && wordIs(prev2, W::NEXT);
    case W::ISOLATION:
        return w == W::LEVEL;
    case W::READ:
        return w == W::COMMITTED || w == W::UNCOMMITTED || w == W::ONLY;
    case W::REPEATABLE:
        return w == W::READ;
    case W::UNBOUNDED:
        return w == W::PRECEDING || w == W::FOLLOWING;
    case W::CURRENT:
        return w == W::ROW;
    case W::WHEN:
        return w == W::MATCHED || w == W::NOT;
    case W::MATCHED:
        return w == W::BY || w == W::THEN;
    case W::BY:
        return w == W::TARGET || w == W::SOURCE;
    case W::COLLATE:
        // The collation's name belongs to the word.
        return true;
    case W::OVER:
        return ts.ch == u'(';
    case W::EXEC:
    case W::EXECUTE:
    case W::SET:
    case W::DECLARE:
        // The procedure EXEC runs, the variable SET or DECLARE names: one phrase with the word.
        return true;
    default:
        break;
    }
    if (w == W::JOIN) return (ps.flags & wordFlag) && prev2 >= 0 && isJoinLead(word(prev2));
    // "@name = value", in a procedure's arguments as in SET and SELECT: "+=" and the like too.
    if (ps.kind == TokenKind::variable) return ts.kind == TokenKind::operatorSymbol && view(k).endsWith(u'=');
    return ps.kind == TokenKind::operatorSymbol && prev2 >= 0 &&
           m_shape[size_t(prev2)].kind == TokenKind::variable && view(prev).endsWith(u'=');
}

// What stands between token k, of shape `ts`, and the token before it, of shape `ps` (`prev2`: the
// token before that, or -1).
inline Printer::Gap Printer::gapBefore(const TokenShape& ps, const TokenShape& ts, qsizetype prev2,
                                       qsizetype k) const {
    const char16_t t = ts.ch;
    const char16_t p = ps.ch;
    const std::uint8_t tf = ts.flags;
    const std::uint8_t pf = ps.flags;
    // Two tokens of several characters each (words, numbers, strings, most operators) with no mark
    // between them, the most frequent pair, stand a blank apart: asked first, in one test.
    if ((t | p) == 0 && !((pf & (lineCommentFlag | labelColonFlag | doubleColonFlag)) |
                          (tf & (labelNameFlag | labelColonFlag | doubleColonFlag))))
        return Gap::blank;
    const TokenKind pk = ps.kind;
    // A line comment and a label's marks are rare: one test passes over all of them.
    if ((pf & (lineCommentFlag | labelColonFlag)) | (tf & (labelNameFlag | labelColonFlag))) {
        // A label stands on its own line, its colon right after its name; a ";" may follow the colon.
        if ((pf & lineCommentFlag) || ((pf & labelColonFlag) && t != u';') || (tf & labelNameFlag))
            return Gap::line;
    } else if (t == u',' || t == u';' || t == u')' || t == u'.' || p == u'(' || p == u'.' ||
               ((tf | pf) & doubleColonFlag)) {
    } else if (t == u'(') {
        if (pk == TokenKind::identifier || pk == TokenKind::quotedIdentifier) {
        } else if (pk == TokenKind::keyword) {
            FormatWord w = ps.word;
            if (w != FormatWord::LEFT && w != FormatWord::RIGHT && w != FormatWord::CONTAINS)
                return Gap::blank;
        } else {
            return Gap::blank;
        }
    } else if ((p == u'-' || p == u'+' || p == u'~') && pk == TokenKind::operatorSymbol && prev2 >= 0 &&
               isUnaryAfter(prev2) && !(p == u'-' && view(k).startsWith(u'-'))) {
        // A sign sticks to its operand, unless the two would read as "--", a comment.
    } else if (p == u'@' || (p == u'$' && pk == TokenKind::operatorSymbol && (tf & wordFlag))) {
        // "$" belongs to the word after it ($action, $IDENTITY); a blank would break it. Before a
        // number it keeps its blank: joined, the two would read as a money literal.
    } else if ((t == u':' || p == u':') && k > 0 &&
               m_tokens[size_t(k) - 1].range.end == m_tokens[size_t(k)].range.start) {
        // A colon that is no label's (JSON_OBJECT('a':1)) keeps the blanks it was written with: a
        // label's colon must touch its name, and a blank would read as a change there.
    } else {
        return Gap::blank;
    }
    return Gap::none;
}

inline bool Printer::inlineOnLine(FormatBuffer& out, const Seq& s, qsizetype most) const {
    const TokenShape* const shapes = m_shape.data();
    const Token* const tokens = m_tokens.data();
    const char16_t* const source = m_source.utf16();
    const qsizetype sourceSize = m_source.size();
    // Written through a pointer held here, into room made up front for all of it and for the eight
    // units a short token's copy may write past its end: through the buffer, each write read its size
    // and room again. A word in keyword case goes through the buffer, and the room is taken again.
    char16_t* base = out.room(most + 8);
    char16_t* at = base;
    // The run's bounds in locals: a token's copy may store anything, as far as the compiler knows,
    // and the bounds were read again after every token.
    const Seq run = s;
    qsizetype prev = -1, prev2 = -1;
    for (qsizetype k = run.b; k < run.e; k = next(run, k)) {
        const TokenShape& ts = shapes[size_t(k)];
        if (prev >= 0) {
            const Gap gap = gapBefore(shapes[size_t(prev)], ts, prev2, k);
            if (gap == Gap::line) return false;
            if (gap == Gap::blank) *at++ = u' ';
        }
        const Token& tk = tokens[size_t(k)];
        const qsizetype length = tk.range.end - tk.range.start;
        const char16_t* const text = source + tk.range.start;
        if ((m_cased[size_t(k)] && !(m_upperCase && ts.upperSpelled)) ||
            (ts.flags & TokenShape::separatorFlag)) {
            out.advance(at - base);
            appendKeywordCased(out, m_options.keywordCase, QStringView(text, length));
            base = at = out.room(most + 8);
        } else if (length <= 8 && tk.range.start + 8 <= sourceSize) {
            std::memcpy(at, text, 8 * sizeof(char16_t));
            at += length;
        } else {
            copyUnits(at, text, length);
            at += length;
        }
        prev2 = prev;
        prev = k;
    }
    out.advance(at - base);
    return true;
}

void Printer::inlineSeqInto(FormatBuffer& out, const Seq& s, int indent, int reserve) const {
    if (s.isEmpty()) return;
    const qsizetype width = m_options.maxLineWidth > 0 ? m_options.maxLineWidth : qsizetype(1) << 60;
    // At most the tokens' text, as the source spans it, and a blank before each.
    const qsizetype most =
        m_tokens[size_t(s.e - 1)].range.end - m_tokens[size_t(s.b)].range.start + (s.e - s.b);
    const qsizetype start = out.size();
    // The line's known start lags behind the line breaks written inside longer texts (a list's ",\n"):
    // where the run seems not to fit, the line is read for them, or all of it would take the line
    // breaking below, each token's width test failing until the line was read there.
    if (start - out.lineFloor() + most + reserve > width) out.lineStart();
    if (start - out.lineFloor() + most + reserve <= width) {
        // Nothing the width asks for can happen on the way: the line needs no break places kept.
        // Keyword case beyond ASCII may lengthen a word; then the tokens are written again below.
        if (inlineOnLine(out, s, most) && out.size() - start <= most) return;
        out.truncate(start);
    }
    inlineBreakingInto(out, s, indent, reserve);
}

void Printer::inlineBreakingInto(FormatBuffer& out, const Seq& run, int indent, int reserve) const {
    const Seq s = run; // in locals, not read again after every write
    const qsizetype width = m_options.maxLineWidth > 0 ? m_options.maxLineWidth : qsizetype(1) << 60;
    // The lists read through plain pointers held here: every write to `out` stores a size or pointer,
    // which the compiler must assume may have moved the lists' own pointers, and read them again.
    const TokenShape* const shapes = m_shape.data();
    const Token* const tokens = m_tokens.data();
    const std::uint8_t* const cased = m_cased.data();
    const char16_t* const source = m_source.utf16();
    const qsizetype sourceSize = m_source.size();
    const bool upper = m_upperCase;
    BreakPlaces places;
    int depth = 0, cases = 0;
    qsizetype prev = -1, prev2 = -1;
    // The shapes are read in place, a field at a time: copied whole, each was gathered into a
    // register and taken apart again.
    const TokenShape* psp = nullptr; // the shape of `prev`
    // The length the output may reach with a token and a blank before it before the width is in
    // question; moved on where the line is broken, the only places the line's known start moves.
    qsizetype limit = out.lineFloor() + width - 1 - reserve;
    for (qsizetype k = s.b; k < s.e; k = next(s, k)) {
        const TokenShape& ts = shapes[size_t(k)];
        const Token& tk = tokens[size_t(k)];
        const qsizetype length = tk.range.end - tk.range.start;
        if (prev >= 0) {
            const TokenShape& ps = *psp;
            const Gap gap = gapBefore(ps, ts, prev2, k);
            bool blank = gap == Gap::blank;
            if (gap == Gap::line) {
                appendChar(out, u'\n');
                // A comma written after a line comment leads the next item's line, one level in as a
                // continuation line (EXEC p @a = 1 -- first / , @b = 2), not at the statement's start.
                appendPad(out, ts.ch == u',' && (ps.flags & lineCommentFlag) ? indent + 1 : indent);
                places.ranks = 0;
                limit = out.lineFloor() + width - 1 - reserve;
            }
            const std::uint8_t tf = ts.flags;
            // A line is broken where a blank would stand, but never before a comment or a GO, nor
            // between an alias and its AS, nor inside a keyword of several words or a pair that reads
            // as one (EXEC and its procedure, "@name =" and its value).
            // An operator stays with its right operand: a long expression is broken before its "+",
            // never after it, so no operator ends a line or is left on one alone (a select list's "*"
            // is no operator). A comparison or assignment keeps both its sides: FILLFACTOR = 90 and
            // u.id = t.id read as one.
            const bool breakable =
                blank && !(tf & TokenShape::noBreakFlag) && ps.word != FormatWord::AS &&
                !(ps.kind == TokenKind::operatorSymbol && !isStar(prev, prev2)) &&
                !(ts.kind == TokenKind::operatorSymbol && comparesOrAssigns(k)) &&
                !keptWithPrevious(ps, ts, prev, prev2, k, next(s, k) < s.e ? next(s, k) : -1);
            auto mayBreak = [&] { return blank && breakable; };
            auto rank = [&] {
                return BreakPlaces::rank(depth, ps.ch == u',' || (tf & TokenShape::goodBreakFlag));
            };
            if (out.size() + length > limit) {
                // A string or comment over several lines takes on this line only its first.
                const QStringView text = view(k);
                // Up to its first line break of either kind: a CR LF text is measured as its LF twin.
                const qsizetype at = UnitScan::findEither(text.utf16(), text.size(), 0, u'\r', u'\n');
                const qsizetype feed = at < text.size() ? at : -1;
                qsizetype need = (feed >= 0 ? feed : length) + (blank ? 1 : 0);
                if (next(s, k) >= s.e) need += reserve;
                breakToFit(out, places, need, width, indent, mayBreak(), blank, rank());
                limit = out.lineFloor() + width - 1 - reserve;
            }
            if (blank) {
                if (mayBreak()) places.add(rank(), out.size());
                appendChar(out, u' ');
            }
        }
        // appendText, from the pointers above.
        const QStringView text(source + tk.range.start, length);
        if ((cased[size_t(k)] && !(upper && ts.upperSpelled)) || (ts.flags & TokenShape::separatorFlag))
            appendKeywordCased(out, m_options.keywordCase, text);
        else if (tk.range.start + 8 <= sourceSize)
            out.appendReadable(text.utf16(), length);
        else
            appendView(out, text);
        if (ts.ch == u'(') {
            ++depth;
        } else if (ts.ch == u')') {
            depth = std::max(0, depth - 1);
        } else if (ts.flags & wordFlag) {
            // The WHENs of the outermost CASE are as good a place as the commas around it.
            if (ts.word == FormatWord::CASE) {
                if (cases++ > 0) ++depth;
            } else if (ts.word == FormatWord::END && cases > 0) {
                if (--cases > 0) depth = std::max(0, depth - 1);
            }
        }
        prev2 = prev;
        prev = k;
        psp = &ts;
    }
}

// Breaks the last line so that `length` more units fit the width, while it can: before the token
// about to be written (`here`, when a blank would precede it and it may start a line) or at an
// earlier place, whichever ranks better; `blank` is cleared when the break is made here.
void Printer::breakToFit(FormatBuffer& out, BreakPlaces& places, qsizetype length, qsizetype width,
                         int indent, bool here, bool& blank, int rank) const {
    // The line's start, read once: a break made below starts the line it leaves, and no text after
    // the break holds a line break.
    qsizetype lineStart = out.lineStart();
    places.keepAfter(lineStart - 1, 0);
    while (out.size() - lineStart + length > width) {
        // The place before the token is in the line's second half, as the line is too long.
        const int later = places.bestAfter(lineStart + width / 2);
        if (here && rank <= later) {
            appendChar(out, u'\n');
            appendPad(out, indent + 1);
            places.ranks = 0;
            blank = false;
            return;
        }
        const int best = later < 64 || here ? later : places.lowest();
        if (best == 64) return;
        const qsizetype at = places.at[size_t(best)];
        const qsizetype before = out.size();
        out.breakLineAt(at, m_padUnit, padLength(indent + 1));
        lineStart = at + 1;
        places.keepAfter(at, out.size() - before);
    }
}

inline void Printer::joinSegment(FormatBuffer& out, qsizetype start, const Seq& s, int indent,
                                 int reserve) const {
    if (s.isEmpty()) return;
    const char16_t first = ch(s.b);
    const bool tight = out.size() == start || out.endsWith(u'(') || first == u',' || first == u')' ||
                       first == u';' || first == u'.';
    if (!tight) appendChar(out, u' ');
    inlineSeqInto(out, s, indent, reserve);
}

void Printer::expressionInto(FormatBuffer& out, const Seq& s, int indent, int reserve) const {
    const qsizetype start = out.size();
    qsizetype segment = s.b;
    for (qsizetype k = s.b; k < s.e; k = next(s, k)) {
        if (!charIs(k, u'(')) continue;
        const qsizetype after = next(s, k);
        if (after >= s.e || !(wordIs(after, FormatWord::SELECT) || wordIs(after, FormatWord::WITH))) continue;
        const qsizetype close = matchingParen(k, s.e);
        if (close < 0) continue;
        Seq head = s;
        head.b = segment;
        head.e = k + 1;
        joinSegment(out, start, head, indent);
        appendChar(out, u'\n');
        dmlInto(out, after, close, indent + 1);
        appendChar(out, u'\n');
        appendPad(out, indent);
        appendView(out, view(close));
        segment = next(s, close);
        k = close;
    }
    Seq tail = s;
    tail.b = segment;
    joinSegment(out, start, tail, indent, reserve);
}

void Printer::dmlInto(FormatBuffer& out, qsizetype b, qsizetype e, int indent) const {
    bool first = true;
    for (const Clause& c : clauses(b, e)) {
        if (!first) appendChar(out, u'\n');
        first = false;
        renderInto(out, c, indent);
    }
}

QString Printer::statement(qsizetype begin, qsizetype end, int indent, qsizetype lead) const {
    FormatBuffer out;
    ledStatementInto(out, lead, begin, end, indent);
    return out.take();
}

// A procedure, function or trigger whose body after AS is several statements without BEGIN ... END
// (SET NOCOUNT ON; IF ...; SELECT ...): the header on its own line, then each statement of the body
// at the header's level, as a block prints its statements. A body of one statement, or one that
// starts with BEGIN, is left to the block and view layouts.
bool Printer::routineBody(qsizetype r, qsizetype e, int indent, FormatBuffer& out) const {
    qsizetype kind = r + 1;
    while (kind < e && isComment(kind))
        ++kind;
    if (kind < e && wordIs(kind, FormatWord::OR)) kind += 2;
    if (kind >= e || !(wordIs(kind, FormatWord::PROC) || wordIs(kind, FormatWord::PROCEDURE) ||
                       wordIs(kind, FormatWord::FUNCTION) || wordIs(kind, FormatWord::TRIGGER)))
        return false;
    // The AS that ends the header: outside parentheses, and neither EXECUTE AS nor "@p AS int".
    qsizetype as = -1;
    qsizetype parens = 0;
    for (qsizetype k = kind + 1; k < e && as < 0; ++k) {
        if (charIs(k, u'('))
            ++parens;
        else if (charIs(k, u')'))
            --parens;
        else if (parens == 0 && wordIs(k, FormatWord::AS) && !wordIs(k - 1, FormatWord::EXECUTE) &&
                 !wordIs(k - 1, FormatWord::EXEC) && m_tokens[size_t(k) - 1].kind != TokenKind::variable)
            as = k;
    }
    if (as < 0) return false;
    qsizetype body = as + 1;
    while (body < e && isComment(body))
        ++body;
    if (body >= e || (wordIs(body, FormatWord::BEGIN) && !isTranBegin(body, e))) return false;
    // Cut once: the same statements are printed.
    const std::vector<TokenSpan> statements = cut(as + 1, e);
    if (statements.size() < 2) return false;
    appendPad(out, indent);
    inlineInto(out, r, as + 1, indent);
    appendChar(out, u'\n');
    printStatements(out, statements, as + 1, e, indent);
    out.chop(1);
    return true;
}

qsizetype Printer::bodyStart(qsizetype r, qsizetype e) const {
    for (qsizetype k = r + 1; k < e; ++k) {
        if (charIs(k, u'(')) {
            const qsizetype close = matchingParen(k, e);
            if (close < 0) return -1;
            k = close;
            continue;
        }
        if (!isWord(k)) continue;
        if (word(k) == FormatWord::CASE) {
            const qsizetype end = matchingEnd(k, e);
            if (end < 0) return -1;
            k = end;
            continue;
        }
        const SqlWord w = m_words[size_t(k)];
        if (!isStarter(w)) continue;
        // A trigger's UPDATE(column) is a test of the condition, not a statement.
        if (w == SqlWord::UPDATE && k + 1 < e && charIs(k + 1, u'(')) continue;
        if (w == SqlWord::WITH &&
            !StatementSplitter::startsNew(u"WITH", &m_tokens[size_t(k) - 1],
                                          k + 1 < e ? &m_tokens[size_t(k) + 1] : nullptr, m_source))
            continue;
        return k;
    }
    return -1;
}

qsizetype Printer::elseOf(qsizetype b, qsizetype e) const {
    int open = 0; // IFs inside the body still waiting for an ELSE of their own
    for (qsizetype k = b; k < e; ++k) {
        if (charIs(k, u'(')) {
            const qsizetype close = matchingParen(k, e);
            if (close < 0) return -1;
            k = close;
            continue;
        }
        if (!isWord(k)) continue;
        const FormatWord w = word(k);
        if (w == FormatWord::CASE || w == FormatWord::BEGIN) {
            const qsizetype end = matchingEnd(k, e);
            if (end >= 0) k = end;
            continue;
        }
        if (w == FormatWord::IF) {
            // DROP TABLE IF EXISTS t names no condition.
            const bool dropsIfExists = k + 2 < e && wordIs(k + 1, FormatWord::EXISTS) && !charIs(k + 2, u'(');
            if (!dropsIfExists) ++open;
        } else if (w == FormatWord::ELSE) {
            // An ELSE belongs to the nearest IF without one.
            if (open == 0) return k;
            --open;
        }
    }
    return -1;
}

// ELSE on a line of its own at `indent`; returns where its branch starts. ELSE BEGIN and ELSE IF
// stay at the block's level; any other branch goes one deeper.
qsizetype Printer::elseLineInto(FormatBuffer& out, qsizetype elseAt, qsizetype e, int& indent) const {
    appendPad(out, indent);
    appendText(out, elseAt);
    appendChar(out, u'\n');
    qsizetype branch = elseAt + 1;
    while (branch < e && isComment(branch))
        ++branch;
    if (!(branch < e && (wordIs(branch, FormatWord::BEGIN) || wordIs(branch, FormatWord::IF)))) ++indent;
    return elseAt + 1;
}

// A statement, and the statements that follow a block's END or ELSE in the same token run, as one
// loop: long IF ... ELSE IF chains and runs of blocks inside a routine must not deepen the stack.
void Printer::statementInto(FormatBuffer& out, qsizetype b, qsizetype e, int indent, int bare) const {
    // Bodies without BEGIN nest only so deep before the rest is written on one line: each level is a
    // call of its own.
    constexpr int deepestBareBody = 50;
    while (true) {
        qsizetype r = b;
        while (r < e && isComment(r))
            ++r;
        if (r >= e) {
            inlineInto(out, b, e, indent);
            return;
        }
        for (qsizetype k = b; k < r; ++k) {
            appendPad(out, indent);
            appendView(out, view(k));
            appendChar(out, u'\n');
        }
        const FormatWord head = word(r); // `other` for any token but a word, as formatWord gives it
        if (isDmlHead(head)) {
            dmlInto(out, r, e, indent);
            return;
        }
        // IF and WHILE with a body of one statement without BEGIN: the condition on its line, the body
        // on the lines below it one level in, laid out as the statement it is, and an ELSE as after a
        // block.
        if ((head == FormatWord::IF || head == FormatWord::WHILE) && bare < deepestBareBody) {
            const qsizetype body = bodyStart(r, e);
            if (body > r + 1 && !(wordIs(body, FormatWord::BEGIN) && !isTranBegin(body, e))) {
                const qsizetype elseAt = head == FormatWord::IF ? elseOf(body, e) : -1;
                appendPad(out, indent);
                inlineInto(out, r, body, indent);
                appendChar(out, u'\n');
                statementInto(out, body, elseAt >= 0 ? elseAt : e, indent + 1, bare + 1);
                if (elseAt < 0) return;
                appendChar(out, u'\n');
                b = elseLineInto(out, elseAt, e, indent);
                continue;
            }
        }
        // Looked for only where a BEGIN can make a block of the statement, past the DML test: a
        // statement's whole length is read to tell it has none. Found once: the block layout below
        // starts its search for the block's BEGIN here rather than reading the statement's head again.
        const bool mayBlock = head == FormatWord::CREATE || head == FormatWord::ALTER ||
                              head == FormatWord::IF || head == FormatWord::WHILE ||
                              head == FormatWord::BEGIN;
        const qsizetype firstBegin = mayBlock ? firstWord(r, e, FormatWord::BEGIN) : -1;
        const bool hasBegin = firstBegin >= 0;
        bool block = false;
        if ((head == FormatWord::CREATE || head == FormatWord::ALTER) && routineBody(r, e, indent, out))
            return;
        if ((head == FormatWord::CREATE || head == FormatWord::ALTER) && hasBegin) {
            block = true;
        } else if (head == FormatWord::IF || head == FormatWord::WHILE || head == FormatWord::BEGIN) {
            block = hasBegin && !isTranBegin(r, e);
        } else if (head == FormatWord::CREATE && e - r > 3 && wordIs(r + 1, FormatWord::TABLE)) {
            createTableInto(out, r, e, indent);
            return;
        } else if ((head == FormatWord::CREATE || head == FormatWord::ALTER) &&
                   firstWord(r, e, FormatWord::AS) >= 0 && firstWord(r, e, FormatWord::SELECT) >= 0) {
            viewLikeInto(out, r, e, indent);
            return;
        }
        if (!block) {
            appendPad(out, indent);
            inlineInto(out, r, e, indent);
            return;
        }

        // The block layout.
        const qsizetype begin = firstBlockBegin(firstBegin, e);
        const qsizetype end = begin >= 0 ? matchingEnd(begin, e) : -1;
        if (end < 0) {
            appendPad(out, indent);
            inlineInto(out, r, e, indent);
            return;
        }
        if (begin > r) {
            appendPad(out, indent);
            inlineInto(out, r, begin, indent);
            appendChar(out, u'\n');
        }
        appendPad(out, indent);
        appendText(out, begin);
        qsizetype body = begin + 1;
        if (body < e && (wordIs(body, FormatWord::TRY) || wordIs(body, FormatWord::CATCH))) {
            appendChar(out, u' ');
            appendText(out, body);
            ++body;
        }
        // "BEGIN;" keeps its terminator on its line; alone on the body's first line it would read as
        // an empty statement of the body. A ";" on a later line leads the statement after it.
        if (body < end && charIs(body, u';') && !lineBreakBefore(body)) {
            appendText(out, body);
            ++body;
        }
        appendChar(out, u'\n');
        if (body < end) innerStatements(out, body, end, indent + 1);
        appendPad(out, indent);
        appendText(out, end);
        qsizetype rest = end + 1;
        if (rest < e && (wordIs(rest, FormatWord::TRY) || wordIs(rest, FormatWord::CATCH))) {
            appendChar(out, u' ');
            appendText(out, rest);
            ++rest;
        }
        // The block's own terminator stays on its END line.
        if (rest < e && charIs(rest, u';')) {
            appendText(out, rest);
            ++rest;
        }
        if (rest >= e) return;
        // Comments between END and ELSE stand on their own lines, at the block's level.
        qsizetype elseAt = rest;
        while (elseAt < e && isComment(elseAt))
            ++elseAt;
        if (elseAt < e && wordIs(elseAt, FormatWord::ELSE)) {
            for (qsizetype k = rest; k < elseAt; ++k) {
                appendChar(out, u'\n');
                appendPad(out, indent);
                appendView(out, view(k));
            }
            appendChar(out, u'\n');
            b = elseLineInto(out, elseAt, e, indent);
        } else {
            appendChar(out, u'\n');
            b = rest;
        }
    }
}

} // namespace orvek
