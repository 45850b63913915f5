/*
 * Covers the text helpers behind the editor's commands: line lookup, block insertion, comment
 * toggling, indenting, bracket matching and the range a completion replaces. Offsets count UTF-16
 * units and ranges are half-open. The comment and indent commands return an edit that is applied
 * to the unchanged text and carries the new selection. Bracket matching works on lexer tokens,
 * either for a whole text or line by line through a callback.
 */
#include "SQLKit/Lexing/BracketMatcher.h"
#include "SQLKit/Lexing/CommentToggler.h"
#include "SQLKit/Lexing/CompletionSession.h"
#include "SQLKit/Lexing/EditorText.h"
#include "SQLKit/Lexing/Indenter.h"
#include "SQLKit/Lexing/Lexer.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace orvek {
namespace {

TEST(EditorText, LinesAndOffsets) {
    const QString text = QStringLiteral("a\nb\nc");
    EXPECT_EQ(EditorText::line(0, text), 0);
    EXPECT_EQ(EditorText::line(2, text), 1);
    EXPECT_EQ(EditorText::line(1, text), 0);
    EXPECT_EQ(EditorText::line(99, text), 2);
    EXPECT_EQ(EditorText::line(-3, text), 0);
    EXPECT_EQ(EditorText::offset(2, text), 4);
    EXPECT_EQ(EditorText::offset(0, text), 0);
    EXPECT_EQ(EditorText::offset(-1, text), 0);
    EXPECT_EQ(EditorText::offset(5, QStringLiteral("a\nb")), 3);
}

// The range grows to whole lines, terminator included. An empty range at a line start takes that
// line, {3, 3} giving {3, 6}, while a longer range ending there leaves it out. After a final line
// feed the last line is empty, hence {6, 6}.
TEST(EditorText, LineRangesKnowEveryTerminator) {
    struct Case {
        const char16_t* text;
        TextRange range;
        TextRange expected;
    };
    const Case cases[] = {
        {u"ab\ncd\nef", {4, 4}, {3, 6}},
        {u"ab\ncd\nef", {1, 4}, {0, 6}},
        {u"ab\ncd\nef", {3, 3}, {3, 6}},
        {u"ab\ncd\nef", {0, 3}, {0, 3}}, // ends at a line start: that line is not included
        {u"ab\ncd\nef", {7, 8}, {6, 8}},
        {u"ab\ncd\nef", {8, 8}, {6, 8}},
        {u"ab\ncd\n", {6, 6}, {6, 6}},
        {u"ab\r\ncd", {1, 1}, {0, 4}}, // CR LF is one terminator
        {u"ab\r\ncd", {3, 3}, {0, 4}}, // the LF of a CR LF belongs to the CR's line
        {u"ab\rcd", {4, 4}, {3, 5}},
        {u"ab\u2028cd\u0085ef\u2029gh", {4, 4}, {3, 6}},
        {u"ab\u2028cd\u0085ef\u2029gh", {7, 7}, {6, 9}},
        {u"abc", {-5, 99}, {0, 3}},
        {u"abc", {50, 60}, {0, 3}},
        {u"", {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(EditorText::lineRange(c.range, text), c.expected)
            << text.toStdString() << " " << c.range.start << ".." << c.range.end;
    }
}

// The block is set off by a blank line on each side, counting line feeds already there: in x\n\ny
// at 2 there is one before and one after, so one more is added to each. At the start or end of the
// text no padding goes on that side.
TEST(EditorText, BlockInsertion) {
    struct Case {
        const char* text;
        qsizetype location, length;
        const char* expected;
    };
    const Case cases[] = {
        {"abc", 1, 0, "\n\nB\n\n"}, {"abc\n", 4, 0, "\nB"},    {"abc", 0, 0, "B\n\n"},
        {"x\n\ny", 2, 0, "\nB\n"},  {"abc", 0, 3, "B"},        {"", 0, 0, "B"},
        {"a\n\n", 3, 0, "B"},       {"a\nb", 1, 0, "\n\nB\n"}, {"ab", 99, 0, "\n\nB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            EditorText::blockInsertion(QStringLiteral("B"), QString::fromUtf8(c.text), c.location, c.length),
            QString::fromUtf8(c.expected))
            << c.text << " at " << c.location;
}

// A single uncommented line makes the toggle comment them all, so the line already starting with
// -- gets a second marker. Markers line up at the smallest indentation of the lines taken: column
// 2 for a lone indented line, column 0 when another line starts there. Uncommenting removes the
// marker and at most one space after it.
TEST(CommentToggler, TogglesWholeLines) {
    struct Case {
        const char* text;
        TextRange selection;
        const char* expected;
        TextRange expectedSelection;
    };
    const Case cases[] = {
        {"  select 1", {4, 4}, "  -- select 1", {0, 13}},
        {"  -- select 1", {4, 4}, "  select 1", {0, 10}},
        {"  a\n-- b\n", {0, 9}, "--   a\n-- -- b\n", {0, 15}},
        {"--x", {0, 0}, "x", {0, 1}},
        {"--  x", {0, 0}, " x", {0, 2}},
        {"a\n\n  b\nc", {0, 5}, "-- a\n\n--   b\nc", {0, 12}}, // blank lines keep as they are
        {"   ", {0, 0}, "   ", {0, 3}},
        {"x\ny\n", {2, 4}, "x\n-- y\n", {2, 7}}, // ends at the text's end after a LF
        // Ends at a line start: that line stays out, and the selection still ends at its start, so
        // that the next command takes whole lines.
        {"a\nb", {0, 2}, "-- a\nb", {0, 5}},
        {"a\nb\n", {0, 3}, "-- a\n-- b\n", {0, 9}}, // ends in a line's text: without its break
        {"a\r\nb", {0, 3}, "-- a\r\nb", {0, 6}},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const TextEdit r = CommentToggler::toggle(text, c.selection);
        EXPECT_EQ(r.applied(text), QString::fromUtf8(c.expected)) << c.text;
        // Only the lines the selection touches are replaced.
        EXPECT_EQ(r.range, EditorText::lines(c.selection, text)) << c.text;
        EXPECT_EQ(r.selection, c.expectedSelection) << c.text;
    }
}

// Unlike toggling, the forced commands don't look at the current state: comment adds a marker to a
// line that has one, and uncomment passes over lines not starting with one. The trailing -- d
// stays in both.
TEST(CommentToggler, ForcedDirections) {
    const QString text = QStringLiteral("-- a\nb\nc -- d");
    EXPECT_EQ(CommentToggler::comment(text, {0, text.size()}).applied(text),
              QStringLiteral("-- -- a\n-- b\n-- c -- d"));
    EXPECT_EQ(CommentToggler::uncomment(text, {0, text.size()}).applied(text),
              QStringLiteral("a\nb\nc -- d"));
}

TEST(Indenter, IndentAndOutdent) {
    struct Case {
        const char* text;
        bool indent;
        const char* unit;
        const char* expected;
    };
    // Indenting skips empty lines but not lines of spaces. Outdenting removes leading spaces up to
    // the unit's width, or up to and including a tab met before that: two spaces and a tab go
    // together, while the spaces after a leading tab stay. With a tab as the unit the width is 1,
    // so two spaces lose one.
    const Case cases[] = {
        {"a\n\n  \nb", true, "    ", "    a\n\n      \n    b"},
        {"      x", false, "    ", "  x"},
        {"\tx", false, "    ", "x"},
        {"\t  x", false, "    ", "  x"},
        {"  \tx", false, "    ", "x"},
        {"", false, "    ", ""},
        {"  x\n\ty", false, "\t", " x\ny"},
        {"x", false, "    ", "x"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString unit = QString::fromUtf8(c.unit);
        const auto r = c.indent ? Indenter::indent(text, {0, text.size()}, unit)
                                : Indenter::outdent(text, {0, text.size()}, unit);
        const QString after = r.applied(text);
        EXPECT_EQ(after, QString::fromUtf8(c.expected)) << c.text;
        // The selection covers the changed lines in full, so the command can be repeated on them.
        EXPECT_EQ(r.selection, (TextRange{0, after.size()})) << c.text;
    }
}

TEST(BracketMatcher, MatchesParenthesesAcrossLines) {
    struct Case {
        const char* text;
        qsizetype offset;
        std::optional<qsizetype> expected;
    };
    // The offset must be on the bracket itself; 2 in f(a) is just past it and finds nothing.
    // Parentheses in strings, comments and bracketed names don't count: from 1 in the long row,
    // those at 6, 11 and 17 are passed over and 21 is the match. In the row with offset 6, the one
    // at 3 already closes the opening one, so nothing is left to pair.
    const Case cases[] = {
        {"f(a, (b))", 1, 8},
        {"f(a, (b))", 5, 7},
        {"f(a, (b))", 8, 1},
        {"f(a, (b))", 7, 5},
        {"f(a, (b)", 1, std::nullopt},
        {"f(a)", 2, std::nullopt},
        {"'(' (x)", 1, std::nullopt},
        {"'(' (x)", 4, 6},
        {"x(\n-- )\n/* ( */\n[)]\n\n)", 1, 21},
        {"x(\n-- )\n/* ( */\n[)]\n\n)", 21, 1},
        {"(\n\n\n\n\n)", 6, 0},
        {"(a\n)b\n)", 6, std::nullopt},
        {"abc", 99, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BracketMatcher::match(QString::fromUtf8(c.text), c.offset), c.expected)
            << c.text << " at " << c.offset;
}

TEST(BracketMatcher, LexesOnlyTheLinesItVisits) {
    const QString text = QStringLiteral("a\n(\nb\n)\nc\nd");
    std::vector<qsizetype> visited;
    const auto lines = text.split(u'\n');
    // Records each line asked for, so the test can prove which lines were lexed and in what order.
    const auto tokensOf = [&](qsizetype line) {
        visited.push_back(line);
        qsizetype start = 0;
        for (qsizetype i = 0; i < line; ++i)
            start += lines[i].size() + 1;
        std::vector<Token> tokens = Lexer::tokenize(QStringView(text).mid(start, lines[line].size()));
        // The lexer saw one line, so its ranges start at 0 and must be shifted to offsets in the
        // whole text, which the matcher compares and returns.
        for (Token& t : tokens)
            t.range = t.range.shifted(start);
        return tokens;
    };
    EXPECT_EQ(BracketMatcher::match(2, 1, lines.size(), tokensOf, text), 6);
    EXPECT_EQ(visited, (std::vector<qsizetype>{1, 2, 3}));
}

TEST(CompletionSession, ReplaceRange) {
    const QString typed = QStringLiteral("0123456789seXYab cd");
    const TextRange anchor{10, 12};
    struct Case {
        qsizetype location, length;
        std::optional<TextRange> expected;
    };
    // The range runs from the anchor's start to the caret, so letters typed since are replaced
    // too. A caret still at the anchor's end, 12, is accepted although X follows. A caret before
    // the anchor, a non-empty selection or a position past the text gives no range.
    const Case cases[] = {
        {12, 0, TextRange{10, 12}}, {14, 0, std::nullopt}, // the caret is followed directly by a letter
        {16, 0, TextRange{10, 16}}, {9, 0, std::nullopt},  {12, 2, std::nullopt}, {99, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CompletionSession::replaceRange(anchor, c.location, c.length, typed), c.expected)
            << c.location;
    // Two letters typed after the anchor, then the end of the text.
    EXPECT_EQ(CompletionSession::replaceRange(anchor, 14, 0, QStringLiteral("0123456789seXY")),
              (TextRange{10, 14}));
    // A letter and a space typed.
    EXPECT_EQ(CompletionSession::replaceRange(anchor, 14, 0, QStringLiteral("0123456789seX ")), std::nullopt);
    EXPECT_TRUE(CompletionSession::isWordChar(u'@'));
    EXPECT_TRUE(CompletionSession::isWordChar(u'\u00e9'));
    EXPECT_FALSE(CompletionSession::isWordChar(u'.'));
}

} // namespace
} // namespace orvek
