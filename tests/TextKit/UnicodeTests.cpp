#include "TextKit/Unicode.h"

#include <gtest/gtest.h>

namespace orvek {
namespace {

TEST(Unicode, WhitespaceSets) {
    for (char16_t c : {u'\t', u' ', u'\u00a0', u'\u2003', u'\u3000', u'\u202f'}) {
        EXPECT_TRUE(Unicode::isWhitespace(c)) << int(c);
        EXPECT_TRUE(Unicode::isWhitespaceOrLineBreak(c)) << int(c);
    }
    for (char16_t c : {u'\n', u'\r', u'\v', u'\f', u'\u0085', u'\u2028', u'\u2029'}) {
        EXPECT_FALSE(Unicode::isWhitespace(c)) << int(c);
        EXPECT_TRUE(Unicode::isWhitespaceOrLineBreak(c)) << int(c);
    }
    for (char16_t c : {u'a', u'\u200b', u'\ufeff', u'_'})
        EXPECT_FALSE(Unicode::isWhitespaceOrLineBreak(c)) << int(c);
}

TEST(Unicode, Trimming) {
    const QString text = QString::fromUtf16(u"\u00a0\t x y \n\r");
    EXPECT_EQ(Unicode::trimmedWhitespace(text), QString::fromUtf16(u"x y \n\r"));
    EXPECT_EQ(Unicode::trimmedWhitespaceAndLineBreaks(text), QStringLiteral("x y"));
    EXPECT_EQ(Unicode::trimmedSpacesAndTabs(QStringLiteral(" \tx\n ")), QStringLiteral("x\n"));
    EXPECT_TRUE(Unicode::isBlank(QStringLiteral(" \n\t")));
    EXPECT_TRUE(Unicode::isBlank(QString()));
    EXPECT_FALSE(Unicode::isBlank(QStringLiteral(" x ")));
}

TEST(Unicode, Graphemes) {
    // e + combining acute, a family emoji of four people joined by ZWJ, a flag, then "x".
    const QString text =
        QString::fromUtf16(u"e\u0301\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"
                           u"\U0001F1E9\U0001F1EAx");
    EXPECT_EQ(Unicode::graphemeCount(text), 4);
    EXPECT_EQ(Unicode::graphemeCount(QString()), 0);
    EXPECT_EQ(Unicode::graphemePrefix(text, 1), QString::fromUtf16(u"e\u0301"));
    EXPECT_EQ(Unicode::graphemePrefix(text, 2).size(), 2 + 11);
    EXPECT_EQ(Unicode::graphemePrefix(text, 99), text);
    EXPECT_EQ(Unicode::graphemePrefix(text, 0), QString());
    EXPECT_EQ(Unicode::graphemeSuffix(text, 2), QString::fromUtf16(u"\U0001F1E9\U0001F1EAx"));
    EXPECT_EQ(Unicode::graphemeBoundaryAtOrBefore(text, 1), 0);
    EXPECT_EQ(Unicode::graphemeBoundaryAtOrBefore(text, 2), 2);
    EXPECT_EQ(Unicode::graphemeBoundaryAtOrBefore(text, 5), 2);
    EXPECT_EQ(Unicode::graphemeBoundaryAtOrBefore(text, 999), text.size());
    // Asked between a pair's halves: the boundary before the character, never the middle of it.
    const QString lone = QString::fromUtf16(u"ab😀c");
    EXPECT_EQ(Unicode::graphemeBoundaryAtOrBefore(lone, 3), 2);
    EXPECT_EQ(Unicode::graphemeBoundaryAtOrBefore(lone, 4), 4);
    EXPECT_EQ(Unicode::graphemeBoundaryAtOrBefore(text, 17), 17);
    EXPECT_EQ(Unicode::graphemeBoundaryAtOrBefore(text, 16), 13) << "inside the flag's second letter";
    const std::vector<qsizetype> boundaries{0, 2, 13, 17, 18};
    EXPECT_EQ(Unicode::graphemeBoundaries(text), boundaries);
    EXPECT_EQ(Unicode::graphemeBoundaries(QString()), std::vector<qsizetype>{0});
}

TEST(Unicode, GraphemeCountsByKind) {
    // What a reader counts as one character, however many code points and UTF-16 units it takes.
    const struct {
        const char* what;
        const char16_t* text;
        qsizetype count;
    } cases[] = {
        {"empty", u"", 0},
        {"ASCII", u"abc", 3},
        {"one combining mark", u"e\u0301", 1},
        {"two combining marks on one base", u"a\u0323\u0302b", 2},
        {"combining mark after a space", u" \u0308", 1},
        {"Hangul jamo syllable", u"\u1100\u1161\u11A8", 1},
        {"emoji ZWJ family of four", u"\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466", 1},
        {"emoji ZWJ with skin tone", u"\U0001F469\U0001F3FD\u200D\U0001F4BB", 1},
        {"emoji with variation selector", u"\u2764\uFE0F", 1},
        {"keycap", u"1\uFE0F\u20E3", 1},
        {"one flag", u"\U0001F1E9\U0001F1EA", 1},
        {"two flags side by side", u"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", 2},
        {"three regional indicators", u"\U0001F1E9\U0001F1EA\U0001F1EB", 2},
        {"subdivision flag", u"\U0001F3F4\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F", 1},
        {"CR LF", u"\r\n", 1},
        {"LF CR", u"\n\r", 2},
        {"text over CR LF lines", u"a\r\nb\r\n", 4},
        {"CR LF then a combining mark", u"\r\n\u0301", 2},
        {"lone high surrogate", u"x\xD800y", 3},
        {"ASCII with a tab and controls", u"a\tb\x01\x7F", 5},
        {"lone CR and LF around a CR LF", u"\r\r\n\n", 3},
        {"two CR LFs", u"\r\n\r\n", 2},
        {"ASCII then a combining mark", u"abc\u0301", 3},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(Unicode::graphemeCount(text), c.count) << c.what;
        // The count and the boundaries agree, and a prefix of every character is the whole text.
        EXPECT_EQ(qsizetype(Unicode::graphemeBoundaries(text).size()) - 1, c.count) << c.what;
        EXPECT_EQ(Unicode::graphemePrefix(text, c.count), text) << c.what;
    }
}

TEST(Unicode, CanonicalEquality) {
    EXPECT_TRUE(
        Unicode::canonicallyEqual(QString::fromUtf16(u"caf\u00e9"), QString::fromUtf16(u"cafe\u0301")));
    EXPECT_FALSE(Unicode::canonicallyEqual(QStringLiteral("cafe"), QString::fromUtf16(u"caf\u00e9")));
    // Compatibility forms are not canonical: the "fi" ligature stays apart from "fi".
    EXPECT_FALSE(Unicode::canonicallyEqual(QString::fromUtf16(u"\ufb01"), QStringLiteral("fi")));
}

} // namespace
} // namespace orvek
