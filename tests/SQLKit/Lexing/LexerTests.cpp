/*
 * Tests the SQL lexer from the outside: small texts are tokenized and compared as rendered
 * strings, and the token ranges are checked to tile the text without gaps. A LexState carries an
 * open string, comment or quoted name from one piece of text to the next, so other tests start
 * from such states and compare the state that comes out. The faster paths, endState and the
 * lexer's own keyword test, are held against the full tokenizer and the Keywords sets. Tokens hold
 * only a kind and a range, so their helpers need the same text that was lexed.
 */
#include "SQLKit/Lexing/Lexer.h"

#include "SQLKit/Lexing/Keywords.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

// "kind:text" for every token, joined with " | ", newlines shown as \n and \r.
QString render(const std::vector<Token>& tokens, QStringView text) {
    QStringList parts;
    for (const Token& t : tokens) {
        QString shown = t.text(text).toString();
        // Line breaks are escaped so that an expectation stays on one line and \r, \n and \r\n
        // remain distinguishable. Other blanks appear raw, which is why a single space reads as
        // "whitespace:" followed by two spaces before the bar.
        shown.replace(u'\n', QStringLiteral("\\n")).replace(u'\r', QStringLiteral("\\r"));
        parts << tokenKindName(t.kind) + u':' + shown;
    }
    return parts.join(QStringLiteral(" | "));
}

// Checks that the tokens tile the text: the first starts at 0, each next one starts where the last
// ended, none is empty, and the last ends at the length. For "a--b\r\nc" the ranges are 0-1, 1-4,
// 4-6 and 6-7. A failed ASSERT leaves only this helper, so the calling test goes on.
void expectCover(const std::vector<Token>& tokens, qsizetype length) {
    qsizetype at = 0;
    for (const Token& t : tokens) {
        ASSERT_EQ(t.range.start, at);
        ASSERT_GT(t.range.end, t.range.start);
        at = t.range.end;
    }
    // This also covers an empty list, which is right only for a text of length 0.
    EXPECT_EQ(at, length);
}

TEST(Lexer, TokensOfSmallTexts) {
    struct Case {
        const char16_t* text;
        const char* expected;
    };
    // Where a longer token fails, the lexer falls back to a shorter one. An exponent needs a
    // digit, so "1e+" is the number 1, the word e and an operator, while "1e-7x" keeps the
    // exponent and leaves x. Only listed pairs join, so "=<" is two operators. Functions and data
    // types such as getdate and date come out as identifiers, because only reserved and contextual
    // words count as keywords.
    const Case cases[] = {
        {u"'It''s'", "string:'It''s'"},
        {u"N'x' n'y'", "string:N'x' | whitespace:  | string:n'y'"},
        {u"Nx", "identifier:Nx"},
        {u"N", "identifier:N"},
        {u"[a]]b]", "quotedIdentifier:[a]]b]"},
        {u"\"a\"\"b\" x", "quotedIdentifier:\"a\"\"b\" | whitespace:  | identifier:x"},
        {u"-- note", "comment:-- note"},
        {u"a--b\r\nc", "identifier:a | comment:--b | newline:\\r\\n | identifier:c"},
        {u"/* a /* b */ c */x", "comment:/* a /* b */ c */ | identifier:x"},
        {u"a\rb", "identifier:a | newline:\\r | identifier:b"},
        {u"\r\n\n", "newline:\\r\\n | newline:\\n"},
        {u"\t \v\f x", "whitespace:\t \v\f  | identifier:x"},
        {u"1.e5", "number:1.e5"},
        {u"1e", "number:1 | identifier:e"},
        {u"1e+", "number:1 | identifier:e | operator:+"},
        {u"1e-7x", "number:1e-7 | identifier:x"},
        {u"1.2.3", "number:1.2.3"},
        {u"0xFFg", "number:0xFF | identifier:g"},
        {u"0x", "number:0x"},
        {u".5", "number:.5"},
        {u"a.b", "identifier:a | punctuation:. | identifier:b"},
        // Money literals are one number each, the currency sign included; "$" before a word or
        // alone stays an operator.
        {u"$12.50", "number:$12.50"},
        {u"-$1 $.5 $5e", "operator:- | number:$1 | whitespace:  | number:$.5 | whitespace:  | number:$5 | "
                         "identifier:e"},
        {u"$action $IDENTITY $ $.x", "operator:$ | identifier:action | whitespace:  | operator:$ | "
                                     "keyword:IDENTITY | whitespace:  | operator:$ | whitespace:  | "
                                     "operator:$ | punctuation:. | identifier:x"},
        {u"a$5 @x$5", "identifier:a$5 | whitespace:  | variable:@x$5"},
        // String concatenation and its assignment are one operator each.
        {u"a||b ||= | |= |||", "identifier:a | operator:|| | identifier:b | whitespace:  | operator:||= | "
                               "whitespace:  | operator:| | whitespace:  | operator:|= | whitespace:  | "
                               "operator:|| | operator:|"},
        {u"@ @@ @@ROWCOUNT @x$1",
         "variable:@ | whitespace:  | variable:@@ | whitespace:  | variable:@@ROWCOUNT | "
         "whitespace:  | variable:@x$1"},
        {u"!< :: %= =< == -> || */",
         "operator:!< | whitespace:  | operator::: | whitespace:  | operator:%= | whitespace:  | operator:= "
         "| "
         "operator:< | whitespace:  | operator:= | operator:= | whitespace:  | operator:- | operator:> | "
         "whitespace:  | operator:|| | whitespace:  | operator:* | operator:/"},
        {u"<= >= <> != !> += -= *= /= &= ^= |=", "operator:<= | whitespace:  | operator:>= | whitespace:  | "
                                                 "operator:<> | whitespace:  | operator:!= | "
                                                 "whitespace:  | operator:!> | whitespace:  | operator:+= | "
                                                 "whitespace:  | operator:-= | whitespace:  | "
                                                 "operator:*= | whitespace:  | operator:/= | whitespace:  | "
                                                 "operator:&= | whitespace:  | operator:^= | "
                                                 "whitespace:  | operator:|="},
        {u"(a,b);",
         "punctuation:( | identifier:a | punctuation:, | identifier:b | punctuation:) | punctuation:;"},
        {u"select SELECT getdate",
         "keyword:select | whitespace:  | keyword:SELECT | whitespace:  | identifier:getdate"},
        {u"#temp ##global time date",
         "identifier:#temp | whitespace:  | identifier:##global | whitespace:  | "
         "keyword:time | whitespace:  | identifier:date"},
        {u"caf\u00e9\u00a0x \U0001F600y", "identifier:café\u00a0x | whitespace:  | identifier:\U0001F600y"},
        {u"\u017Felect", "keyword:\u017Felect"},
        {u"a\x01{", "identifier:a | operator:\x01 | operator:{"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const auto tokens = Lexer::tokenize(text);
        EXPECT_EQ(render(tokens, text), QString::fromUtf8(c.expected)) << text.toStdString();
        // The rendered form shows no positions, so a token with the right text at a wrong place
        // would pass without this check.
        expectCover(tokens, text.size());
    }
}

TEST(Lexer, BatchSeparators) {
    struct Case {
        const char16_t* text;
        const char* expected;
    };
    // GO counts only with nothing but blanks before it on its line, and with nothing after it but
    // blanks, one optional number, and then a line break, a "--" comment or the end. The number
    // belongs to the token and the blanks after it do not: "GO 5  " gives "GO 5" and a whitespace
    // token. When the rest of the line does not fit, as in "GO 5 6", GO is an ordinary identifier
    // and the numbers are lexed separately.
    const Case cases[] = {
        {u"GO", "batchSeparator:GO"},
        {u"go", "batchSeparator:go"},
        {u"  go 3", "whitespace:   | batchSeparator:go 3"},
        {u"GO 5  \nx", "batchSeparator:GO 5 | whitespace:   | newline:\\n | identifier:x"},
        {u"GO  \n", "batchSeparator:GO | whitespace:   | newline:\\n"},
        {u"GO--x", "batchSeparator:GO | comment:--x"},
        {u"GO -- next", "batchSeparator:GO | whitespace:  | comment:-- next"},
        {u"GO\r\n", "batchSeparator:GO | newline:\\r\\n"},
        {u"a\nGO", "identifier:a | newline:\\n | batchSeparator:GO"},
        {u"a\rGO", "identifier:a | newline:\\r | batchSeparator:GO"},
        {u"x GO", "identifier:x | whitespace:  | identifier:GO"},
        {u"/* */ GO", "comment:/* */ | whitespace:  | identifier:GO"},
        {u"GO;", "identifier:GO | punctuation:;"},
        {u"GO 5 6", "identifier:GO | whitespace:  | number:5 | whitespace:  | number:6"},
        {u"GO5", "identifier:GO5"},
        {u"GO_", "identifier:GO_"},
        {u"GO$", "identifier:GO$"},
        {u"GOTO", "keyword:GOTO"},
        {u"GO x", "identifier:GO | whitespace:  | identifier:x"},
        {u"GO -", "identifier:GO | whitespace:  | operator:-"},
        {u"GO\u00e9", "identifier:GO\u00e9"},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(render(Lexer::tokenize(text), text), QString::fromUtf8(c.expected)) << text.toStdString();
    }
}

TEST(Lexer, EndStatesOfOpenConstructs) {
    struct Case {
        const char16_t* text;
        LexState end;
    };
    const Case cases[] = {
        {u"select 1", LexState::normal()},
        {u"'abc", LexState::string()},
        {u"N'abc''", LexState::string()},
        {u"'abc'", LexState::normal()},
        {u"[abc", LexState::quotedIdentifier(u']')},
        {u"\"abc", LexState::quotedIdentifier(u'"')},
        {u"/* a /* b */", LexState::blockComment(1)},
        {u"/* a /* b", LexState::blockComment(2)},
        {u"/*", LexState::blockComment(1)},
        {u"/*/", LexState::blockComment(1)},
        {u"-- note", LexState::normal()},
        {u"x -- '", LexState::normal()},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const LexResult r = Lexer::tokenize(text, LexState::normal());
        EXPECT_EQ(r.end, c.end) << text.toStdString();
        // endState gives its answer without a token list, so it is checked separately from the
        // state that tokenize returns.
        EXPECT_EQ(Lexer::endState(text, LexState::normal()), c.end) << text.toStdString();
        expectCover(r.tokens, text.size());
    }
}

TEST(Lexer, ResumesOpenConstructs) {
    struct Case {
        LexState from;
        const char16_t* text;
        const char* expected;
        LexState end;
    };
    const Case cases[] = {
        {LexState::blockComment(1), u"c */ x", "comment:c */ | whitespace:  | identifier:x",
         LexState::normal()},
        {LexState::blockComment(2), u"c */ x", "comment:c */ x", LexState::blockComment(1)},
        {LexState::blockComment(1), u"/* */", "comment:/* */", LexState::blockComment(1)},
        {LexState::blockComment(1), u"*/", "comment:*/", LexState::normal()},
        {LexState::string(), u"it''s' + 'x",
         "string:it''s' | whitespace:  | operator:+ | whitespace:  | string:'x", LexState::string()},
        {LexState::string(), u"'", "string:'", LexState::normal()},
        {LexState::quotedIdentifier(u']'), u"a]]b] x", "quotedIdentifier:a]]b] | whitespace:  | identifier:x",
         LexState::normal()},
        {LexState::quotedIdentifier(u'"'), u"abc", "quotedIdentifier:abc", LexState::quotedIdentifier(u'"')},
        // A resumed construct clears the line start, so GO after it on the same line is a word.
        {LexState::blockComment(1), u"*/ GO", "comment:*/ | whitespace:  | identifier:GO",
         LexState::normal()},
        {LexState::blockComment(1), u"*/\nGO", "comment:*/ | newline:\\n | batchSeparator:GO",
         LexState::normal()},
        {LexState::normal(), u"GO", "batchSeparator:GO", LexState::normal()},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const LexResult r = Lexer::tokenize(text, c.from);
        EXPECT_EQ(render(r.tokens, text), QString::fromUtf8(c.expected)) << text.toStdString();
        EXPECT_EQ(r.end, c.end) << text.toStdString();
        EXPECT_EQ(Lexer::endState(text, c.from), c.end) << text.toStdString();
    }
}

// An empty piece, such as a blank line inside a comment, must hand its start state on unchanged,
// depth included. Returning normal here would end the comment for whatever follows.
TEST(Lexer, EmptyTextKeepsTheStartState) {
    for (const LexState s : {LexState::normal(), LexState::blockComment(3), LexState::string(),
                             LexState::quotedIdentifier(u']')}) {
        const LexResult r = Lexer::tokenize(QString(), s);
        EXPECT_TRUE(r.tokens.empty());
        EXPECT_EQ(r.end, s);
    }
}

TEST(Lexer, StatesCompareByCaseAndPayload) {
    EXPECT_EQ(LexState::blockComment(2), LexState::blockComment(2));
    EXPECT_NE(LexState::blockComment(1), LexState::blockComment(2));
    EXPECT_NE(LexState::quotedIdentifier(u']'), LexState::quotedIdentifier(u'"'));
    // An open string is the same state as a quoted name closed by an apostrophe, so the two must
    // also hash alike, as the last check of this test demands.
    EXPECT_EQ(LexState::quotedIdentifier(u'\''), LexState::string());
    EXPECT_NE(LexState::string(), LexState::normal());
    EXPECT_NE(qHash(LexState::blockComment(1)), qHash(LexState::blockComment(2)));
    EXPECT_EQ(qHash(LexState::string()), qHash(LexState::quotedIdentifier(u'\'')));
}

TEST(Lexer, TokenHelpers) {
    const QString text = QStringLiteral("SeLeCt /*c*/ x\n");
    const auto tokens = Lexer::tokenize(text);
    // The six tokens are the word, a blank, the comment, a blank, x and the line break. The
    // indexes below rely on that order; blanks, comments and line breaks are all trivia.
    ASSERT_EQ(tokens.size(), 6u);
    EXPECT_EQ(tokens[0].upper(text), QStringLiteral("SELECT"));
    EXPECT_TRUE(tokens[0].is(text, u"select"));
    // A prefix is no match: is() compares the whole word, ignoring case.
    EXPECT_FALSE(tokens[0].is(text, u"selec"));
    EXPECT_FALSE(tokens[0].isTrivia());
    EXPECT_TRUE(tokens[1].isTrivia());
    EXPECT_TRUE(tokens[2].isTrivia());
    EXPECT_TRUE(tokens[5].isTrivia());
    // Full upper-casing can lengthen a word: the six units of the German word become the seven of
    // STRASSE. The comparison in is() therefore cannot reject a word because its length differs.
    EXPECT_EQ(QString::fromUtf16(u"stra\u00dfe").toUpper(), QStringLiteral("STRASSE"));
    const QString german = QString::fromUtf16(u"stra\u00dfe");
    EXPECT_TRUE(Lexer::tokenize(german)[0].is(german, u"STRASSE"));
}

TEST(Lexer, TwoCharOperatorsAreExactlyTheListedOnes) {
    const QString listed = QStringLiteral("<= >= <> != !< !> += -= *= /= %= &= ^= |= :: ||");
    int count = 0;
    // All 128 x 128 ASCII pairs are tried. Accepted pairs are looked up in the list, and the count
    // catches one that has gone missing.
    for (char16_t a = 0; a < 128; ++a)
        for (char16_t b = 0; b < 128; ++b)
            if (Lexer::isTwoCharOperator(a, b)) {
                ++count;
                {
                    // The two units have no terminating zero, so the view is given its length
                    // explicitly.
                    const QChar pair[] = {QChar(a), QChar(b)};
                    EXPECT_TRUE(listed.contains(QStringView(pair, 2))) << char(a) << char(b);
                }
            }
    // The list above holds 16 pairs; a new operator has to be added there and counted here.
    EXPECT_EQ(count, 16);
}

TEST(Lexer, UnpairedSurrogatesAndControlsStillTileTheText) {
    const QString text =
        QString::fromUtf16(u"a\xD800 'x\xDC00' [\xDBFF") + QChar(0) + QStringLiteral("\x7f\x1b");
    // The zero unit is appended as a QChar because fromUtf16 without a length stops at the first
    // zero. The open bracket takes in everything after it, the zero and the control characters
    // included, hence the end state of a name waiting for its closing bracket.
    const LexResult r = Lexer::tokenize(text, LexState::normal());
    expectCover(r.tokens, text.size());
    EXPECT_EQ(r.end, LexState::quotedIdentifier(u']'));
}

// The lexer's own keyword test must agree with the word sets for every word it can meet: each
// listed word in three casings, near misses, digits and name characters, long words and words
// whose full upper-casing differs from the ASCII one.
TEST(Lexer, WordsAreKeywordsExactlyWhenTheWordSetsSaySo) {
    QStringList words;
    for (const QSet<QString>* set :
         {&Keywords::reserved(), &Keywords::contextual(), &Keywords::functions(), &Keywords::dataTypes()}) {
        for (const QString& w : *set) {
            QString mixed = w.toLower();
            mixed[0] = mixed[0].toUpper();
            // The altered words are not assumed to be non-keywords, since adding or cutting a
            // letter may produce another listed word. The expected answer comes from
            // Keywords::isKeyword in the loop below.
            words << w << w.toLower() << mixed << w + u'S' << w.chopped(1) << w + u'1' << u'#' + w << w + u'$'
                  << w + u'_' << u'_' + w;
        }
    }
    // Among these are words whose Unicode upper-casing lands on ASCII: the long s turns into S and
    // the dotless i into I. A test that folds only ASCII letters would miss them.
    words << u"x"_s << u"a"_s << u"IDENTITY_INSERTX"_s << u"IDENTITY_INSERT"_s << u"identity_insert"_s
          << u"selectselectselect"_s << u"abcdefghijklmnopq"_s << u"\u017Felect"_s << u"s\u00e9lect"_s
          << u"SELEC\u0054"_s << u"\u0131f"_s << u"caf\u00e9"_s << u"x\U0001F600"_s << u"##tmp"_s;
    for (const QString& w : std::as_const(words)) {
        const auto tokens = Lexer::tokenize(w);
        // Each entry has to be lexed as one whole word; otherwise the kind of token 0 would say
        // nothing about the entry.
        ASSERT_EQ(tokens.size(), 1u) << w.toStdString();
        EXPECT_EQ(tokens[0].kind == TokenKind::keyword, Keywords::isKeyword(w)) << w.toStdString();
        if (tokens[0].kind != TokenKind::keyword) {
            EXPECT_EQ(tokens[0].kind, TokenKind::identifier) << w.toStdString();
        }
    }
}

// Tokens gather in blocks before they reach the list: lists longer than a block, appended to a
// list that already holds tokens and shifted by a base, come out as one token at a time would.
TEST(Lexer, LongTextsAppendTheSameTokensInOrder) {
    // Each line is 27 units and 14 tokens, so the 700 lines make 18900 units and 9800 tokens.
    QString text;
    for (int i = 0; i < 700; ++i)
        text += u"SELECT a,(b) FROM [t] -- c\n"_s;
    const auto whole = Lexer::tokenize(text);
    expectCover(whole, text.size());
    // The token already in the list covers units 0 to 5, which is why the appended text is shifted
    // by 5. It must survive both calls, so the tokens of the text start at index 1.
    std::vector<Token> appended{Token{TokenKind::comment, {0, 5}}};
    // The cut falls just after a line break, so no token is split and both halves together give
    // the same tokens as the whole. Searching from unit 9450 finds the break at 9476, so half is
    // 9477.
    const qsizetype half = text.indexOf(u'\n', text.size() / 2) + 1;
    LexState s = Lexer::tokenizeInto(QStringView(text).first(half), LexState::normal(), appended, 5);
    // The second call takes the state the first one returned, and its base adds the length of the
    // first half, because ranges count from the start of the view passed in.
    s = Lexer::tokenizeInto(QStringView(text).sliced(half), s, appended, 5 + half);
    ASSERT_EQ(appended.size(), whole.size() + 1);
    for (size_t i = 0; i < whole.size(); ++i) {
        EXPECT_EQ(appended[i + 1].kind, whole[i].kind) << i;
        EXPECT_EQ(appended[i + 1].range, whole[i].range.shifted(5)) << i;
    }
}

// The end state is found by a scan that skips to the units that can open a construct; from every
// start state it must agree with the full lexer, on tricky texts and on random mixes of fragments.
TEST(Lexer, EndStatesAgreeWithTheFullLexer) {
    const LexState starts[] = {
        LexState::normal(), LexState::blockComment(1),        LexState::blockComment(3),
        LexState::string(), LexState::quotedIdentifier(u']'), LexState::quotedIdentifier(u'"')};
    // These texts put an opener right beside something that may hide it. In "0x--'" the quote lies
    // inside a comment and the end is normal, while in ".--\r'" the carriage return ends the
    // comment and the quote opens a string.
    QStringList texts = {u"1e--x"_s,       u"1e-7--x"_s,   u"0x--'"_s,        u"a-=-'b"_s, u"*/*x"_s,
                         u"/*/"_s,         u"-/*--*/'"_s,  u"N'x"_s,          u"xN'y"_s,   u"GO --'"_s,
                         u"GO 2 '"_s,      u"@'a"_s,       u".--\r'"_s,       u"[a]]"_s,   u"\"a\"\"\""_s,
                         u"'it''s"_s,      u"*/ '"_s,      u"]] x ["_s,       u"-"_s,      u"/"_s,
                         u"caf\u00e9'x"_s, u"--a\r\n'b"_s, u"/* /* */ */'"_s, u"''"_s,     u"x]"_s};
    const QString pieces[] = {u"'"_s,  u"''"_s, u"\""_s, u"["_s,      u"]"_s,  u"]]"_s, u"-"_s,
                              u"--"_s, u"/"_s,  u"/*"_s, u"*/"_s,     u"*"_s,  u"\n"_s, u"\r"_s,
                              u"N"_s,  u"e"_s,  u"1"_s,  u"1e"_s,     u"0x"_s, u"."_s,  u"@"_s,
                              u"GO"_s, u" "_s,  u"="_s,  u"\u00e9"_s, u"x"_s};
    // The seed is fixed and the unsigned arithmetic wraps around, so each run builds the same
    // texts and a failure can be repeated.
    std::uint32_t seed = 12345;
    for (int t = 0; t < 3000; ++t) {
        QString text;
        // The length is 1 to 12 fragments, taken from the seed left by the previous text. The
        // first is 12345 % 12 = 9, plus 1, so 10 fragments.
        const int length = 1 + int(seed % 12);
        for (int i = 0; i < length; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The fragment is picked from the upper bits, since the low bits of such a generator
            // repeat after short periods.
            text += pieces[(seed >> 16) % std::size(pieces)];
        }
        texts << text;
    }
    // Every text runs from every start state, because the same quote or bracket can open a
    // construct in one state, close it in another and mean nothing in a third.
    for (const QString& text : std::as_const(texts))
        for (const LexState from : starts)
            ASSERT_EQ(Lexer::endState(text, from), Lexer::tokenize(text, from).end)
                << text.toStdString() << " from kind " << int(from.kind());
}

} // namespace
} // namespace orvek
