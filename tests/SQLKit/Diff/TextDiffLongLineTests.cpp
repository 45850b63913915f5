#include "SQLKit/Diff/TextDiff.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QString repeatedUnits(const QString& piece, qsizetype times) {
    QString out;
    out.reserve(piece.size() * times);
    for (qsizetype i = 0; i < times; ++i)
        out += piece;
    return out;
}

std::vector<TextRange> shiftedRanges(std::vector<TextRange> ranges, qsizetype by) {
    for (TextRange& r : ranges)
        r = r.shifted(by);
    return ranges;
}

} // namespace

// Lines equal once normalised are the same line, whichever side holds which form, and however long:
// a line of combining accents is normalised once per distinct line, not per comparison.
TEST(TextDiffCanonicalLines, LinesEqualInNfcMatchAndOthersDiffer) {
    const QString composed = u"caf\u00e9"_s, decomposed = u"cafe\u0301"_s;
    const QString longDecomposed = repeatedUnits(u"e\u0301"_s, 200000);
    const QString longComposed = repeatedUnits(u"\u00e9"_s, 200000);
    struct Case {
        const char* name;
        QString left;
        QString right;
        std::vector<TextDiff::Kind> leftKinds;
        std::vector<TextDiff::Kind> rightKinds;
    };
    using K = TextDiff::Kind;
    const std::vector<Case> cases{
        {"each form on both sides, crossed",
         decomposed + u'\n' + composed,
         composed + u'\n' + decomposed,
         {K::same, K::same},
         {K::same, K::same}},
        {"a long decomposed line against its composed form",
         u"SELECT 1;\n"_s + longDecomposed,
         u"SELECT 1;\n"_s + longComposed,
         {K::same, K::same},
         {K::same, K::same}},
        {"a long line whose last accent changed",
         longDecomposed + u"\nGO"_s,
         longDecomposed.first(longDecomposed.size() - 1) + u"\u0300\nGO"_s,
         {K::changed, K::same},
         {K::changed, K::same}},
        {"a line beside one found only on its side, in the other form",
         u"x\n"_s + decomposed,
         composed,
         {K::removed, K::same},
         {K::same}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextDiff diff(c.left, c.right, TextDiff::Options{});
        EXPECT_EQ(diff.leftKinds(), c.leftKinds);
        EXPECT_EQ(diff.rightKinds(), c.rightKinds);
    }
    // White space or case ignored, the derived lines are normalised alike.
    EXPECT_EQ(TextDiff(longDecomposed + u" x"_s, longComposed + u"x"_s, {.ignoreWhitespace = true})
                  .differenceCount(),
              0);
}

// A long changed line is compared by character only between the ends both sides share: each pair of
// short lines, padded with a long shared start and end, gives the ranges the whole comparison gives
// the short pair, moved by the start. The cut never parts an accent, a pair or a flag from its
// character.
TEST(TextDiffLongLines, SharedEndsAreCutAtCharacterBoundariesAndTheRestComparedAsShortLines) {
    struct Case {
        const char* name;
        QString left;
        QString right;
        TextDiff::Options options;
    };
    const std::vector<Case> cases{
        {"one letter", u"abc"_s, u"abd"_s, {}},
        {"two letters inside", u"abcd"_s, u"aXYd"_s, {}},
        {"an accent changed on the same letter", u"ae\u0301b"_s, u"ae\u0300b"_s, {}},
        {"an accent added", u"aeb"_s, u"ae\u0301b"_s, {}},
        {"a pair against a letter", u"a\U0001F600"_s, u"ab"_s, {}},
        {"pairs sharing their high half", u"x\U0001F600y"_s, u"x\U0001F601y"_s, {}},
        {"a flag whose second half changed", u"\U0001F1E9\U0001F1EA"_s, u"\U0001F1E9\U0001F1F0"_s, {}},
        {"a joined emoji grown by one person",
         u"\U0001F468\u200D\U0001F469!"_s,
         u"\U0001F468\u200D\U0001F469\u200D\U0001F467!"_s,
         {}},
        {"letter case ignored", u"ABC"_s, u"abd"_s, {.ignoreCase = true}},
        {"white space ignored", u"x y"_s, u"a b"_s, {.ignoreWhitespace = true}},
    };
    const QString shared = repeatedUnits(u"se\u0301lect "_s, 4000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expected = TextDiff::characterChanges(c.left, c.right, c.options);
        for (const bool end : {false, true}) {
            SCOPED_TRACE(end ? "shared start and end" : "shared start");
            const QString after = end ? shared : QString();
            const auto changes =
                TextDiff::characterChanges(shared + c.left + after, shared + c.right + after, c.options);
            EXPECT_EQ(changes.left, shiftedRanges(expected.left, shared.size()));
            EXPECT_EQ(changes.right, shiftedRanges(expected.right, shared.size()));
        }
    }
    // A shared end preceded by flags pairs up differently on each side: it is compared with them.
    const QString flags = u"\U0001F1E9\U0001F1EA"_s;
    const auto paired = TextDiff::characterChanges(shared + u"x"_s + flags, shared + u"\U0001F1EB"_s + flags,
                                                   TextDiff::Options{});
    EXPECT_EQ(paired.left, (std::vector<TextRange>{{shared.size(), shared.size() + 5}}));
    EXPECT_EQ(paired.right, (std::vector<TextRange>{{shared.size(), shared.size() + 6}}));
}

// A differing middle too long to compare character by character is marked whole; with white space
// ignored, the white space in it stays unmarked as the whole comparison leaves it.
TEST(TextDiffLongLines, ALongDifferingMiddleIsMarkedWhole) {
    const QString start = u"INSERT INTO t VALUES ("_s, end = u");"_s;
    const QString left = start + repeatedUnits(u"ab "_s, 9000) + end;
    const QString right = start + repeatedUnits(u"cd\u00a0"_s, 9000) + u"e"_s + end;
    const auto plainChanges = TextDiff::characterChanges(left, right, TextDiff::Options{});
    EXPECT_EQ(plainChanges.left, (std::vector<TextRange>{{start.size(), left.size() - end.size()}}));
    EXPECT_EQ(plainChanges.right, (std::vector<TextRange>{{start.size(), right.size() - end.size()}}));

    const auto spaced = TextDiff::characterChanges(left, right, {.ignoreWhitespace = true});
    ASSERT_EQ(spaced.left.size(), 9000u);
    ASSERT_EQ(spaced.right.size(), 9001u);
    for (qsizetype i = 0; i < 9000; ++i) {
        const TextRange run{start.size() + 3 * i, start.size() + 3 * i + 2};
        EXPECT_EQ(spaced.left[size_t(i)], run);
        EXPECT_EQ(spaced.right[size_t(i)], run);
    }
    EXPECT_EQ(spaced.right.back(), (TextRange{start.size() + 27000, start.size() + 27001}));
}

} // namespace orvek
