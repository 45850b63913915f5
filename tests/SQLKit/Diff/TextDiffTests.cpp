#include "SQLKit/Diff/Myers.h"
#include "SQLKit/Diff/TextDiff.h"

#include <gtest/gtest.h>

using namespace orvek;
using LineKind = TextDiff::Kind;
using Row = TextDiff::Row;

namespace {

const TextDiff::Options plain{};

QString text(const char* s) {
    return QString::fromUtf8(s);
}

// Every line in exactly one row, both sides rising.
void expectConsistent(const TextDiff& d) {
    qsizetype nextLeft = 0, nextRight = 0;
    for (const Row& r : d.rows()) {
        if (r.left) {
            EXPECT_EQ(*r.left, nextLeft++);
        }
        if (r.right) {
            EXPECT_EQ(*r.right, nextRight++);
        }
    }
    EXPECT_EQ(nextLeft, d.leftLineCount());
    EXPECT_EQ(nextRight, d.rightLineCount());
}

} // namespace

TEST(TextDiff, Lines) {
    EXPECT_TRUE(TextDiff::lines(u"").empty());
    const auto l = TextDiff::lines(u"a\r\nb\rc\n");
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0], u"a");
    EXPECT_EQ(l[1], u"b\rc");
    EXPECT_EQ(l[2], u"");
    // Only LF and CR LF cut: the other line breaks stay inside a line.
    EXPECT_EQ(TextDiff::lines(text("a\u2028b\u0085c\x0b")).size(), 1u);
}

TEST(TextDiff, EmptyTexts) {
    const TextDiff d(u"", u"", plain);
    EXPECT_TRUE(d.rows().empty());
    EXPECT_EQ(d.differenceCount(), 0);
    EXPECT_EQ(d.rightLine(5), 0);

    const TextDiff e(u"", u"x\ny", plain);
    EXPECT_EQ(e.rows(), (std::vector<Row>{{LineKind::added, {}, 0}, {LineKind::added, {}, 1}}));
    ASSERT_EQ(e.hunks().size(), 1u);
    EXPECT_EQ(e.hunks()[0], (TextDiff::Hunk{{0, 2}, {0, 0}, {0, 2}}));
    EXPECT_EQ(e.rightToLeft(), (std::vector<qsizetype>{0, 0}));
}

TEST(TextDiff, RowsAndMaps) {
    struct Case {
        const char* left;
        const char* right;
        std::vector<Row> rows;
        std::vector<qsizetype> leftToRight;
        std::vector<qsizetype> rightToLeft;
    };
    const Case cases[] = {
        {"a\nb", "a\nb", {{LineKind::same, 0, 0}, {LineKind::same, 1, 1}}, {0, 1}, {0, 1}},
        {"a\n", "a", {{LineKind::same, 0, 0}, {LineKind::removed, 1, {}}}, {0, 0}, {0}},
        {"a\nx\nb",
         "a\nb",
         {{LineKind::same, 0, 0}, {LineKind::removed, 1, {}}, {LineKind::same, 2, 1}},
         {0, 1, 1},
         {0, 2}},
        {"a\nb", "a", {{LineKind::same, 0, 0}, {LineKind::removed, 1, {}}}, {0, 0}, {0}},
        {"a\r\nb\r\n",
         "a\nb\n",
         {{LineKind::same, 0, 0}, {LineKind::same, 1, 1}, {LineKind::same, 2, 2}},
         {0, 1, 2},
         {0, 1, 2}},
        {"s\n1\n2\n3\ne",
         "s\nX\ne",
         {{LineKind::same, 0, 0},
          {LineKind::changed, 1, 1},
          {LineKind::removed, 2, {}},
          {LineKind::removed, 3, {}},
          {LineKind::same, 4, 2}},
         {0, 1, 2, 2, 2},
         {0, 1, 4}},
        {"s\nX\ne",
         "s\n1\n2\n3\ne",
         {{LineKind::same, 0, 0},
          {LineKind::changed, 1, 1},
          {LineKind::added, {}, 2},
          {LineKind::added, {}, 3},
          {LineKind::same, 2, 4}},
         {0, 1, 4},
         {0, 1, 2, 2, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " | " + c.right);
        const TextDiff d(text(c.left), text(c.right), plain);
        EXPECT_EQ(d.rows(), c.rows);
        EXPECT_EQ(d.leftToRight(), c.leftToRight);
        EXPECT_EQ(d.rightToLeft(), c.rightToLeft);
        expectConsistent(d);
    }
}

TEST(TextDiff, HunksAndKinds) {
    const TextDiff d(u"a\nb\nc\nd\ne", u"a\nB\nc\nd\nE\nf", plain);
    ASSERT_EQ(d.differenceCount(), 2);
    EXPECT_EQ(d.hunks()[0], (TextDiff::Hunk{{1, 2}, {1, 2}, {1, 2}}));
    EXPECT_EQ(d.hunks()[1], (TextDiff::Hunk{{4, 6}, {4, 5}, {4, 6}}));
    EXPECT_EQ(d.leftKinds(), (std::vector<LineKind>{LineKind::same, LineKind::changed, LineKind::same,
                                                    LineKind::same, LineKind::changed}));
    EXPECT_EQ(d.rightKinds(), (std::vector<LineKind>{LineKind::same, LineKind::changed, LineKind::same,
                                                     LineKind::same, LineKind::changed, LineKind::added}));
}

TEST(TextDiff, Options) {
    const TextDiff::Options ws{.ignoreWhitespace = true};
    const TextDiff::Options ci{.ignoreCase = true};
    EXPECT_EQ(TextDiff(u"a b\nab", u"ab\n\tab", ws).differenceCount(), 0);
    EXPECT_EQ(TextDiff(u"a b", u"ab", plain).differenceCount(), 1);
    EXPECT_EQ(TextDiff(u"SELECT", u"select", ci).differenceCount(), 0);
    // A lone CR is no white space to the line comparison.
    EXPECT_EQ(TextDiff(u"a\r\nb", u"a\rb", ws).differenceCount(), 1);
    // Canonically equivalent lines match.
    EXPECT_EQ(TextDiff(text("caf\u00e9"), text("cafe\u0301"), plain).differenceCount(), 0);
}

TEST(TextDiff, CharacterChanges) {
    using R = std::vector<TextRange>;
    struct Case {
        const char* left;
        const char* right;
        TextDiff::Options options;
        R l;
        R r;
    };
    const Case cases[] = {
        {"abc", "abd", {}, {{2, 3}}, {{2, 3}}},
        {"abc", "abc", {}, {}, {}},
        {"a b", "ab", {.ignoreWhitespace = true}, {}, {}},
        {"abcd", "aXYd", {}, {{1, 3}}, {{1, 3}}},
        {"a\U0001F600", "ab", {}, {{1, 3}}, {{1, 2}}},
        {"\U0001F1E9\U0001F1EA", "\U0001F1E9\U0001F1F0", {}, {{0, 4}}, {{0, 4}}}, // flags change whole
        {"ABC", "abc", {.ignoreCase = true}, {}, {}},
        {"x y", "a b", {.ignoreWhitespace = true}, {{0, 1}, {2, 3}}, {{0, 1}, {2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " | " + c.right);
        const auto changes = TextDiff::characterChanges(text(c.left), text(c.right), c.options);
        EXPECT_EQ(changes.left, c.l);
        EXPECT_EQ(changes.right, c.r);
    }
}

TEST(Myers, MatchesAreCommonSubsequence) {
    const std::vector<int> a{1, 2, 3, 4, 5, 6, 7}, b{1, 3, 4, 9, 6, 7, 8};
    const auto m = Myers::matches(a, b);
    EXPECT_EQ(m, (std::vector<Myers::Pair>{{0, 0}, {2, 1}, {3, 2}, {5, 4}, {6, 5}}));
}

TEST(Myers, PassedDeadlineStillMatchesEnds) {
    // With the deadline already passed only the common start and end are matched.
    const std::vector<int> a{1, 2, 3, 4, 9}, b{1, 4, 3, 2, 9};
    const auto m = Myers::matches(a, b, Myers::Clock::now() - std::chrono::seconds(1));
    EXPECT_EQ(m, (std::vector<Myers::Pair>{{0, 0}, {4, 4}}));
}

TEST(TextDiff, LargeDifferentTextsStayConsistent) {
    QString left, right;
    for (int i = 0; i < 3000; ++i) {
        left += QString::number(i * 7 % 1000) + u'\n';
        right += QString::number(i * 13 % 1000) + u'\n';
    }
    const TextDiff d(left, right, plain);
    expectConsistent(d);
    for (const auto& h : d.hunks())
        EXPECT_LT(h.rows.start, h.rows.end);
}
