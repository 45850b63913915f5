#pragma once
#include "SQLKit/Format/FormatBuffer.h"
#include "SQLKit/Format/FormatOptions.h"
#include "SQLKit/Format/FormatText.h"
#include "SQLKit/Format/FormatWord.h"
#include "SQLKit/Format/KeywordCase.h"
#include "SQLKit/Lexing/Token.h"
#include "SQLKit/Structure/StatementSplitter.h"
#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace orvek {

// Lays out the statements of one text. It works on the text's significant tokens (everything but
// whitespace and line breaks) and takes statements as index ranges into them. The parenthesis and
// BEGIN/CASE...END matches and the next-word lookups are computed once for the whole list, so the
// searches that every level of nesting repeats stay constant-time and the printer stays linear.
class Printer {
public:
    // `tokens`: the significant tokens of `source`; `reading`: what readTokens read of them (the
    // printer keeps a reference); `cased`: one flag per token, set on those to be written in keyword
    // case. `reading.words` cut every block's body again, and `jumps`, the tokens' blocks, are stepped
    // over while cutting.
    Printer(const FormatOptions& options, QStringView source, const std::vector<Token>& tokens,
            const TokenReading& reading, const std::vector<std::uint8_t>& cased,
            const StatementSplitter::BlockJumps& jumps);

    // The statements of the tokens [b, e), each as the tokens from its first to just past its last.
    std::vector<TokenSpan> cut(qsizetype b, qsizetype e) const {
        return StatementSplitter::statementSpans(m_tokens, m_source, TokenSpan{b, e}, m_words, m_jumps);
    }

    // The statement made of tokens [begin, end), without a trailing line break. `lead`, when not -1,
    // starts a run of comments and a ";" (`leads`) just before `begin`, written in front of it.
    QString statement(qsizetype begin, qsizetype end, int indent, qsizetype lead = -1) const;
    // The same, appended to `out`.
    void appendStatement(FormatBuffer& out, qsizetype begin, qsizetype end, int indent,
                         qsizetype lead = -1) const {
        ledStatementInto(out, lead, begin, end, indent);
    }
    // The tokens [begin, end) on one logical line.
    QString inlineText(qsizetype begin, qsizetype end, int indent) const;

    // The units of the indentation of level `indent`, written as repeated units: the pads of the
    // first levels, made up front as strings, were two dozen allocations a call, which a statement
    // formatted alone paid for in full.
    qsizetype padLength(int indent) const { return qsizetype(std::max(indent, 0)) * m_padWidth; }
    // Where the statement [begin, end) ends in comments and a ";" that has the next statement's first
    // token on its line, the first of those comments (or the ";" when the whole statement is that
    // ";" or the ";" starts a line of its own): that run is written in front of the next statement
    // (";WITH") rather than left where the ";" would follow a line comment or stand alone. -1 when
    // there is no such run.
    qsizetype leadingRun(qsizetype begin, qsizetype end) const;
    // Whether the statement [begin, end) is nothing but ";" written on the line of the statement before
    // it (SELECT 1;;;): those are written after that statement, not as a statement of their own.
    bool trailingSemicolons(qsizetype begin, qsizetype end) const {
        for (qsizetype k = begin; k < end; ++k)
            if (!charIs(k, u';')) return false;
        return begin < end && !lineBreakBefore(begin);
    }

private:
    // A run of token indices [b, e), optionally without the indices [hb, he): a list item that took
    // over the comments written after the comma that ends it.
    struct Seq {
        qsizetype b = 0;
        qsizetype e = 0;
        qsizetype hb = -1;
        qsizetype he = -1;
        bool isEmpty() const { return b >= e; }
    };
    struct Clause {
        qsizetype kb = 0, ke = 0; // keyword tokens
        qsizetype bb = 0, be = 0; // body tokens
        bool isJoin = false;
        bool bodyHasUpdate = false;
    };
    struct Condition {
        qsizetype op = -1; // the AND or OR before it
        Seq part;
    };
    qsizetype next(const Seq& s, qsizetype k) const {
        ++k;
        return k == s.hb ? s.he : k;
    }
    [[gnu::always_inline]] QStringView view(qsizetype k) const {
        return tokenText(m_tokens[size_t(k)], m_source);
    }
    bool is(qsizetype k, QStringView s) const { return view(k) == s; }
    // The token's one character, when its text is one character long (0 otherwise): the printer's
    // most frequent test, answered without reaching for the text.
    char16_t ch(qsizetype k) const { return m_shape[size_t(k)].ch; }
    bool charIs(qsizetype k, char16_t c) const { return m_shape[size_t(k)].ch == c; }
    std::uint8_t flags(qsizetype k) const { return m_shape[size_t(k)].flags; }
    bool isWord(qsizetype k) const { return flags(k) & wordFlag; }
    // The word of a word token; `other` for any other token.
    FormatWord word(qsizetype k) const { return m_shape[size_t(k)].word; }
    bool wordIs(qsizetype k, FormatWord w) const { return isWord(k) && word(k) == w; }
    bool isLineComment(qsizetype k) const { return flags(k) & lineCommentFlag; }
    bool isUnaryAfter(qsizetype k) const;
    // Whether token k is a "*" that stands for all columns (after `before`, or first), not a product.
    bool isStar(qsizetype k, qsizetype before) const;
    // Whether operator token k compares or assigns ("=", "<>", ">=", "+=" ...).
    bool comparesOrAssigns(qsizetype k) const;
    struct BreakPlaces;
    // Whether token k, a blank after token `prev` (shapes `ts` and `ps`; `prev2` the token before
    // `prev` or -1, `after` the token after k or -1), must stay on the line of `prev`: the words of one
    // keyword (INNER JOIN, LEFT OUTER JOIN, GROUP BY, UNION ALL, IS NOT NULL, BEGIN TRAN), EXEC and the
    // procedure it runs, SET or DECLARE and the name after it, and a variable, the "=" that gives it a
    // value and that value.
    bool keptWithPrevious(const TokenShape& ps, const TokenShape& ts, qsizetype prev, qsizetype prev2,
                          qsizetype k, qsizetype after) const;
    void breakToFit(FormatBuffer& out, BreakPlaces& places, qsizetype length, qsizetype width, int indent,
                    bool here, bool& blank, int rank) const;
    // Whether a line break stands between token k and the one before it.
    bool lineBreakBefore(qsizetype k) const;
    bool isComment(qsizetype k) const { return m_shape[size_t(k)].kind == TokenKind::comment; }

    // Token k as written: in keyword case when it is marked so. Inline: every token goes through it.
    [[gnu::always_inline]] void appendText(FormatBuffer& out, qsizetype k) const {
        const TokenShape& shape = m_shape[size_t(k)];
        if ((m_cased[size_t(k)] && !(m_upperCase && shape.upperSpelled)) ||
            (shape.flags & TokenShape::separatorFlag))
            appendKeywordCased(out, m_options.keywordCase, view(k));
        else
            appendView(out, view(k));
    }
    QString text(qsizetype k) const;

    // Searches, answering "none" (-1) outside [.., end).
    qsizetype matchingParen(qsizetype k, qsizetype end) const;
    qsizetype matchingEnd(qsizetype k, qsizetype end) const;
    // The first word token `w` in [b, e), or -1; the first BEGIN there that opens a block, or -1.
    qsizetype firstWord(qsizetype b, qsizetype e, FormatWord w) const;
    qsizetype firstBlockBegin(qsizetype b, qsizetype e) const;
    bool isTranBegin(qsizetype b, qsizetype e) const;
    bool hasLineComment(const Seq& s) const;

    QString inlineSeq(const Seq& s, int indent) const;
    // Everything below appends to `out`, the one output buffer, and reads back at most what it
    // appended itself: no clause, list item or condition is laid out in a string of its own.
    // inlineSeq and inlineText, appended to `out` (which they do not read).
    // `reserve`: units that will follow the last token on its line (a list's comma), kept within the
    // width too.
    void inlineSeqInto(FormatBuffer& out, const Seq& s, int indent, int reserve = 0) const;
    // inlineSeqInto for a run known to fit its line, which it writes in at most `most` units (but for
    // words in keyword case beyond ASCII): no break places are kept. False, with tokens written, where
    // a line must end (after a line comment, around a label). Inline in inlineSeqInto, its one
    // caller: most runs are a few tokens, and the call cost a fair share of writing them.
    [[gnu::always_inline]] inline bool inlineOnLine(FormatBuffer& out, const Seq& s, qsizetype most) const;
    // inlineSeqInto breaking the line where it outgrows the width.
    void inlineBreakingInto(FormatBuffer& out, const Seq& run, int indent, int reserve) const;
    enum class Gap : std::uint8_t { none, blank, line };
    [[gnu::always_inline]] inline Gap gapBefore(const TokenShape& ps, const TokenShape& ts, qsizetype prev2,
                                                qsizetype k) const;
    void inlineInto(FormatBuffer& out, qsizetype begin, qsizetype end, int indent) const;
    void appendPad(FormatBuffer& out, int indent) const;
    // The keyword tokens [kb, ke), a blank between each two.
    void appendWords(FormatBuffer& out, qsizetype kb, qsizetype ke) const;
    // Token k in keyword case.
    void appendCased(FormatBuffer& out, qsizetype k) const;
    void expressionInto(FormatBuffer& out, const Seq& s, int indent, int reserve = 0) const;
    // `start`: where the expression being written began in `out`.
    // Inline in expressionInto, its one caller: every expression goes through it.
    [[gnu::always_inline]] inline void joinSegment(FormatBuffer& out, qsizetype start, const Seq& s,
                                                   int indent, int reserve = 0) const;
    void dmlInto(FormatBuffer& out, qsizetype b, qsizetype e, int indent) const;
    // `bare`: the bodies without BEGIN of IF and WHILE the statement stands in.
    void statementInto(FormatBuffer& out, qsizetype b, qsizetype e, int indent, int bare = 0) const;
    // Where the body of the IF or WHILE at r begins: the first word at its level that starts a
    // statement; -1 when none does before e.
    qsizetype bodyStart(qsizetype r, qsizetype e) const;
    // The ELSE in [b, e) of the IF whose body starts at b, or -1.
    qsizetype elseOf(qsizetype b, qsizetype e) const;
    qsizetype elseLineInto(FormatBuffer& out, qsizetype elseAt, qsizetype e, int& indent) const;
    // statementInto, after the comments and ";" of [lead, b) when lead is not -1.
    void ledStatementInto(FormatBuffer& out, qsizetype lead, qsizetype b, qsizetype e, int indent) const;

    // A clause's keyword (with a list's modifiers): written by the clause, read for its first word's
    // length by the river layout.
    struct Keyword {
        qsizetype kb = 0, ke = 0;   // keyword tokens
        qsizetype mb = -1, me = -1; // DISTINCT, TOP ... after it, when not -1
    };
    void appendKeyword(FormatBuffer& out, const Keyword& keyword, int indent) const;

    // Lists and conditions.
    // Steps the counts of open parentheses and open CASE ... END past token k. Inline: the clause and
    // list scans call it for every token.
    void trackNesting(qsizetype k, qsizetype& parens, qsizetype& cases) const {
        const char16_t t = ch(k);
        if (t == u'(') {
            ++parens;
        } else if (t == u')') {
            --parens;
        } else if (isWord(k)) {
            if (word(k) == FormatWord::CASE)
                ++cases;
            else if (word(k) == FormatWord::END && cases > 0)
                --cases;
        }
    }
    // `emptyRun`, when given, is set where a run between two separators (or before the first or
    // after the last) is empty and left out.
    std::vector<Seq> splitTopLevel(qsizetype b, qsizetype e, char16_t separator,
                                   bool* emptyRun = nullptr) const;
    std::vector<Condition> splitConditions(const Seq& s) const;
    // The conditions of `s`, each laid out at `indent`, joined by their AND or OR: on a line of its
    // own each when `breakLines`.
    // `firstEnd`, when given, is set to where the first condition's text ends in `out`.
    void joinConditionsInto(FormatBuffer& out, const Seq& s, int indent, bool breakLines,
                            qsizetype* firstEnd = nullptr) const;
    // `rows`: the rows of VALUES, which take no modifiers and, not fitting on the keyword's line,
    // go one to a line in every style.
    void listClauseInto(FormatBuffer& out, Keyword keyword, std::vector<Seq> items, int indent,
                        bool rows = false) const;
    // VALUES and its rows: on the keyword's line (or the next, where clause bodies go there) when they
    // fit the width; otherwise one row to a line, laid out as the style lays out a select list.
    void valuesClauseInto(FormatBuffer& out, const Clause& c, int indent) const;
    // The steps of listClause, in order.
    // One list item; `comment`: its first trailing line comment, or -1; `commaWritten`: its comma
    // already stands before that comment; `commaNext`: it ends in a comment written before its comma
    // (a commented-out item), so the comma leads the next line instead of moving behind the comment.
    struct ListEntry {
        Seq item;
        qsizetype comment = -1;
        bool commaWritten = false;
        bool commaNext = false;
        std::vector<qsizetype> moreComments; // line comments after the first, a line each
        std::vector<qsizetype> leading;      // line comments that stood on their own lines before it
    };
    void keywordModifiers(Keyword& keyword, std::vector<Seq>& items) const;
    void moveCommentsAfterCommas(std::vector<Seq>& items) const;
    std::vector<ListEntry> listEntries(const std::vector<Seq>& items) const;
    // `comma`: the item's comma follows it on its line.
    void appendEntry(FormatBuffer& out, const ListEntry& entry, int indent, bool comma = false) const;
    void layOutListInto(FormatBuffer& out, const Keyword& keyword, const std::vector<ListEntry>& entries,
                        bool lineComments, int indent, bool rows = false) const;
    void conditionClauseInto(FormatBuffer& out, const Keyword& keyword, const Seq& s, int indent) const;
    // The river layout's keyword: right-aligned on its first word, six characters wide.
    template <typename WriteKeyword>
    void riverKeywordInto(FormatBuffer& out, int indent, WriteKeyword&& write) const;
    void riverConditionsInto(FormatBuffer& out, const Seq& s, int indent) const;

    // Clauses.
    std::vector<Clause> clauses(qsizetype b, qsizetype e) const;
    void renderInto(FormatBuffer& out, const Clause& c, int indent) const;
    void cteInto(FormatBuffer& out, const Seq& part, int indent) const;

    // Blocks, tables, views.
    // Appends the statements of [b, e), each printed at `indent` and followed by a line break.
    void innerStatements(FormatBuffer& out, qsizetype b, qsizetype e, int indent) const;
    // The same, with the statements of [b, e) already cut.
    void printStatements(FormatBuffer& out, const std::vector<TokenSpan>& statements, qsizetype b,
                         qsizetype e, int indent) const;
    bool routineBody(qsizetype r, qsizetype e, int indent, FormatBuffer& out) const;
    void createTableInto(FormatBuffer& out, qsizetype b, qsizetype e, int indent) const;
    // The comma between two parts laid out a line each (a table's definitions, common table
    // expressions) and the line break after it, at `indent`; after a part that ends in a line comment
    // (`afterLineComment`) the comma leads the next part's line. A line comment written right after
    // the comma, on its line, is written there and taken off the front of `next`.
    void listComma(FormatBuffer& out, Seq& next, bool afterLineComment, int indent) const;
    void viewLikeInto(FormatBuffer& out, qsizetype b, qsizetype e, int indent) const;

    FormatOptions m_options;
    // Keywords are written in upper case: a word spelled so already is copied as it stands.
    bool m_upperCase = false;
    FormatRules m_rules;
    QStringView m_source;
    const std::vector<Token>& m_tokens;
    // Per token, read once: its word, its one character and its marks.
    enum : std::uint8_t {
        wordFlag = TokenShape::wordFlag,
        lineCommentFlag = TokenShape::lineCommentFlag,
        labelNameFlag = TokenShape::labelNameFlag,
        labelColonFlag = TokenShape::labelColonFlag,
        doubleColonFlag = TokenShape::doubleColonFlag,
    };
    const TokenShapes& m_shape;
    const std::vector<std::uint8_t>& m_cased;
    // The ")" of each "(" and the END of each block BEGIN or CASE; -1 for every other token and
    // for openers left open.
    const std::vector<std::int32_t>& m_match;
    std::span<const SqlWord> m_words;
    const StatementSplitter::BlockJumps& m_jumps;
    char16_t m_padUnit = u' '; // a tab or a blank
    int m_padWidth = 0;        // units a level
};

template <typename WriteKeyword>
void Printer::riverKeywordInto(FormatBuffer& out, int indent, WriteKeyword&& write) const {
    appendPad(out, indent);
    const qsizetype at = out.size();
    write();
    const qsizetype space = out.view().sliced(at).indexOf(u' ');
    const qsizetype n = space < 0 ? out.size() - at : space;
    if (n < 6) out.insert(at, QStringView(u"      ").first(6 - n));
    appendChar(out, u' ');
}

} // namespace orvek
