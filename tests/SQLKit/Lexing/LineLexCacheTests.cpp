#include "SQLKit/Lexing/LineLexCache.h"

#include "SQLKit/Lexing/Lexer.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace orvek {
namespace {

struct Editor {
    QString text;
    LineLexCache cache;

    explicit Editor(QString t)
        : text(std::move(t))
        , cache(text) {}

    // Replaces [from, to) with `with`, reports it, and checks the cache against a fresh build.
    TextRange replace(qsizetype from, qsizetype to, const QString& with) {
        text.replace(from, to - from, with);
        const TextRange changed = cache.update(text, {from, from + with.size()}, with.size() - (to - from));
        EXPECT_EQ(cache, LineLexCache(text)) << text.toStdString();
        return changed;
    }
};

QString plainScript(int lines) {
    QString s;
    for (int i = 0; i < lines; ++i)
        s += QStringLiteral("select a, b from t where c = %1;\n").arg(i);
    return s;
}

TEST(LineLexCache, BuildsLinesAndStates) {
    const LineLexCache empty{QString()};
    EXPECT_EQ(empty.lineCount(), 1);
    EXPECT_EQ(empty.lineStarts(), std::vector<qsizetype>{0});
    EXPECT_EQ(empty.endStates(), std::vector<LexState>{LexState::normal()});

    const LineLexCache two{QStringLiteral("a\n")};
    EXPECT_EQ(two.lineStarts(), (std::vector<qsizetype>{0, 2}));
    EXPECT_EQ(two.endStates(), (std::vector<LexState>{LexState::normal(), LexState::normal()}));

    const QString text = QStringLiteral("/* a\nb\n*/ x");
    const LineLexCache c(text);
    EXPECT_EQ(c.endStates(), (std::vector<LexState>{LexState::blockComment(1), LexState::blockComment(1),
                                                    LexState::normal()}));
    const auto middle = c.tokens(1, text);
    ASSERT_EQ(middle.size(), 1u);
    EXPECT_EQ(middle[0].kind, TokenKind::comment);
    EXPECT_EQ(middle[0].range, (TextRange{5, 7}));
    EXPECT_EQ(middle[0].text(text), QStringLiteral("b\n"));

    // A lone CR ends a line, as in the editor and the lexer; CR LF is one break.
    const LineLexCache cr{QStringLiteral("a\rb\r\nc")};
    EXPECT_EQ(cr.lineStarts(), (std::vector<qsizetype>{0, 2, 5}));
}

TEST(LineLexCache, LineLookupAndRanges) {
    const QString text = QStringLiteral("ab\ncd\n\nef");
    const LineLexCache c(text);
    ASSERT_EQ(c.lineCount(), 4);
    struct Case {
        qsizetype offset, line;
    };
    for (const Case k :
         {Case{-5, 0}, Case{0, 0}, Case{2, 0}, Case{3, 1}, Case{6, 2}, Case{7, 3}, Case{9, 3}, Case{100, 3}})
        EXPECT_EQ(c.lineContaining(k.offset), k.line) << k.offset;
    EXPECT_EQ(c.lineRange(0, text.size()), (TextRange{0, 3}));
    EXPECT_EQ(c.lineRange(2, text.size()), (TextRange{6, 7}));
    EXPECT_EQ(c.lineRange(3, text.size()), (TextRange{7, 9}));
}

TEST(LineLexCache, TokensOfARangeAreWholeLinesMatchingAFullLex) {
    const QString text = QStringLiteral("select 'a\nb' x\n/* c\nd */ [e\nf]\nGO 2\n");
    const LineLexCache c(text);
    // Full-lex tokens cut at the line starts equal the lines' tokens.
    std::vector<Token> cut;
    for (const Token& t : Lexer::tokenize(text)) {
        qsizetype start = t.range.start;
        for (qsizetype s : c.lineStarts())
            if (s > start && s < t.range.end) {
                cut.push_back({t.kind, {start, s}});
                start = s;
            }
        cut.push_back({t.kind, {start, t.range.end}});
    }
    EXPECT_EQ(c.tokens(TextRange{0, text.size()}, text), cut);
    // A range inside line 1 gives all of line 1; an empty range gives the line it touches.
    const auto line1 = c.tokens(TextRange{12, 13}, text);
    ASSERT_FALSE(line1.empty());
    EXPECT_EQ(line1.front().range.start, 10);
    EXPECT_EQ(line1.back().range.end, 15);
    EXPECT_EQ(c.tokens(TextRange{12, 12}, text), line1);
}

TEST(LineLexCache, TypingInsideALineRelexesThatLineOnly) {
    Editor e(plainScript(1000));
    const qsizetype lineStart = e.cache.lineStarts()[500];
    const qsizetype lineEnd = e.cache.lineStarts()[501];
    const TextRange changed = e.replace(lineStart + 3, lineStart + 3, QStringLiteral("x"));
    EXPECT_EQ(changed, (TextRange{lineStart, lineEnd + 1}));
}

TEST(LineLexCache, OpeningAndClosingACommentRelexesToTheEnd) {
    Editor e(plainScript(1000));
    TextRange changed = e.replace(0, 0, QStringLiteral("/*"));
    EXPECT_EQ(changed, (TextRange{0, e.text.size()}));
    EXPECT_EQ(e.cache.endStates()[999], LexState::blockComment(1));
    changed = e.replace(2, 2, QStringLiteral("*/"));
    EXPECT_EQ(changed, (TextRange{0, e.text.size()}));
    EXPECT_EQ(e.cache.endStates()[999], LexState::normal());
    // Typing inside a commented line changes no state: that line only.
    e.replace(0, 4, QStringLiteral("/*"));
    const qsizetype line5 = e.cache.lineStarts()[5];
    changed = e.replace(line5, line5, QStringLiteral("x"));
    EXPECT_EQ(changed, (TextRange{line5, e.cache.lineStarts()[6]}));
}

TEST(LineLexCache, SplittingAndJoiningLines) {
    Editor e(QStringLiteral("select 1\nselect 2\nselect 3"));
    e.replace(4, 4, QStringLiteral("\n"));
    EXPECT_EQ(e.cache.lineCount(), 4);
    EXPECT_EQ(e.cache.lineStarts(), (std::vector<qsizetype>{0, 5, 10, 19}));
    e.replace(4, 5, QString()); // delete that LF again
    EXPECT_EQ(e.cache.lineCount(), 3);
    e.replace(8, 9, QString()); // join lines 0 and 1
    EXPECT_EQ(e.cache.lineCount(), 2);
    // An edit on the last line of a text without a final LF ends at the text's length.
    const TextRange changed = e.replace(e.text.size() - 1, e.text.size(), QStringLiteral("42"));
    EXPECT_EQ(changed.end, e.text.size());
}

TEST(LineLexCache, EditsThatChangeStatesAcrossLines) {
    struct Case {
        const char* text;
        qsizetype from, to;
        const char* with;
    };
    const Case cases[] = {
        {"a\n'b\nc'\nd\n", 2, 3, ""},         // remove the opening quote
        {"a\nb\nc\n", 2, 2, "'"},             // open a string
        {"a\n[b\nc\n", 5, 5, "]"},            // close a name
        {"/* /* a\nb */\nc */\nd", 3, 5, ""}, // drop a nested opener
        {"x\r\ny\rz\n", 2, 3, "\n"},          // CR to LF
        {"a\r\nb", 2, 3, ""},                 // split a CR LF: the CR ends its line alone
        {"a\rX\nb", 2, 3, ""},                // make a CR LF of a CR and an LF
        {"a\rb\nc", 2, 2, "\n"},              // an LF after a lone CR
        {"a\nb", 1, 1, "\r"},                 // a CR before an LF
        {"a\r\r\nb\r", 1, 2, "x\r"},          // lone CRs around a CR LF
        {"a\n\n\n", 1, 3, ""},                // remove empty lines at the end
        {"abc", 0, 3, "/*\n\n*/\n"},          // replace everything
        {"", 0, 0, "'\n'\n"},
        {"a\nb\nc", 0, 5, ""}, // delete all
    };
    for (const Case& c : cases) {
        Editor e(QString::fromUtf8(c.text));
        e.replace(c.from, c.to, QString::fromUtf8(c.with));
    }
}

TEST(LineLexCache, RandomEditsMatchAFreshBuild) {
    QRandomGenerator rng(1234);
    const char16_t alphabet[] = u"ab GO\n\r'[]\"/*-@N.";
    Editor e(QStringLiteral("select 1\n/* x */\nGO\n'a'\n"));
    for (int i = 0; i < 2000; ++i) {
        const qsizetype len = e.text.size();
        const qsizetype from = rng.bounded(int(len + 1));
        const qsizetype to = std::min<qsizetype>(len, from + rng.bounded(4));
        QString with;
        for (int k = rng.bounded(4); k > 0; --k)
            with += QChar(alphabet[rng.bounded(int(std::size(alphabet) - 1))]);
        e.replace(from, to, with);
        if (HasFailure()) break;
    }
}

TEST(LineLexCache, EditsThatCannotBelongToTheTextRebuild) {
    const QString text = QStringLiteral("a\n/*\nb");
    LineLexCache c(text);
    EXPECT_EQ(c.update(text, {5, 99}, 0), (TextRange{0, text.size()}));
    EXPECT_EQ(c, LineLexCache(text));
    EXPECT_EQ(c.update(text, {-1, 2}, 0), (TextRange{0, text.size()}));
    EXPECT_EQ(c.update(text, {0, 0}, 50), (TextRange{0, text.size()}));
    EXPECT_EQ(c, LineLexCache(text));
}

} // namespace
} // namespace orvek
