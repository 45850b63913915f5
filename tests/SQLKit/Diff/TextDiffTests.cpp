/*
 * Holds TextDiff and Myers to results written out by hand and, where the input is too large for
 * that, to rules any correct result keeps. Small texts are checked row by row, with their maps,
 * hunks and character ranges. Larger ones must use each line exactly once and in order, and the
 * matcher's output must be a real common subsequence, compared in length with a quadratic table.
 * Deadlines and cost limits are passed in where a search cut short is the point. Random input
 * comes from fixed seeds, and the tests share only the constant default options.
 */
#include "SQLKit/Diff/Myers.h"
#include "SQLKit/Diff/TextDiff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;
using LineKind = TextDiff::Kind;
using Row = TextDiff::Row;

namespace {

const TextDiff::Options plain{};

QString text(const char* s) {
    return QString::fromUtf8(s);
}

// Every line in exactly one row, both sides rising.
void expectConsistent(const TextDiff& d) {
    // The counters hold the line each side must show next, so a skipped, repeated or backward line
    // fails at its row. The totals at the end catch lines missing after the last row.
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
    // An empty text has no line at all, while a text ending in a line end has an empty last one,
    // as below.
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
    // A line number out of range on an empty diff gives 0.
    EXPECT_EQ(d.rightLine(5), 0);

    const TextDiff e(u"", u"x\ny", plain);
    EXPECT_EQ(e.rows(), (std::vector<Row>{{LineKind::added, {}, 0}, {LineKind::added, {}, 1}}));
    ASSERT_EQ(e.hunks().size(), 1u);
    // The ranges are rows, left lines and right lines, each with its end not included; a side
    // without lines has an empty range.
    EXPECT_EQ(e.hunks()[0], (TextDiff::Hunk{{0, 2}, {0, 0}, {0, 2}}));
    // With no left line to point at, both right lines map to 0.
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
    // Stops here on a wrong count, since the lines below index both hunks.
    ASSERT_EQ(d.differenceCount(), 2);
    EXPECT_EQ(d.hunks()[0], (TextDiff::Hunk{{1, 2}, {1, 2}, {1, 2}}));
    // The changed e and the added f have no equal row between them, so they form one hunk: two
    // rows, one left line and two right lines.
    EXPECT_EQ(d.hunks()[1], (TextDiff::Hunk{{4, 6}, {4, 5}, {4, 6}}));
    EXPECT_EQ(d.leftKinds(), (std::vector<LineKind>{LineKind::same, LineKind::changed, LineKind::same,
                                                    LineKind::same, LineKind::changed}));
    // There is one kind per line of the side, so the added f shows up here and not among the left
    // kinds.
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
    // Ranges count UTF-16 units, end not included: the emoji after "a" takes two, giving {1, 3}
    // against {1, 2} for the letter. A flag is two code points of two units each, so it is marked
    // as {0, 4} although its first half is shared. Ignored white space is never marked, which is
    // why "x y" against "a b" gives two ranges and not one.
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
    // The common elements are 1, 3, 4, 6 and 7; the 2 and 5 of a and the 9 and 8 of b stay without
    // a partner.
    EXPECT_EQ(m, (std::vector<Myers::Pair>{{0, 0}, {2, 1}, {3, 2}, {5, 4}, {6, 5}}));
}

TEST(Myers, PassedDeadlineStillMatchesEnds) {
    // With the deadline already passed only the common start and end are matched.
    const std::vector<int> a{1, 2, 3, 4, 9}, b{1, 4, 3, 2, 9};
    const auto m = Myers::matches(a, b, Myers::Clock::now() - std::chrono::seconds(1));
    // A full search would find a third pair, since 2, 3, 4 and 4, 3, 2 have a common element. Its
    // absence shows that the middle was not searched.
    EXPECT_EQ(m, (std::vector<Myers::Pair>{{0, 0}, {4, 4}}));
}

TEST(TextDiff, LargeDifferentTextsStayConsistent) {
    QString left, right;
    for (int i = 0; i < 3000; ++i) {
        // 7 and 13 share no factor with 1000, so each side runs through the same 1000 values,
        // three times over, in a different order. That gives the matcher many competing pairs.
        left += QString::number(i * 7 % 1000) + u'\n';
        right += QString::number(i * 13 % 1000) + u'\n';
    }
    const TextDiff d(left, right, plain);
    expectConsistent(d);
    for (const auto& h : d.hunks())
        EXPECT_LT(h.rows.start, h.rows.end);
}

namespace {

// The length of the longest common subsequence, by the quadratic table: the reference a minimal
// diff must reach.
std::int64_t referenceCommonLength(const std::vector<int>& a, const std::vector<int>& b) {
    // While element i is handled, row holds the common lengths for the part of a after i and next
    // those for the part from i on, each by the start of the rest of b. The extra last column
    // stands for an empty rest of b and stays 0.
    std::vector<std::int64_t> row(b.size() + 1, 0), next(b.size() + 1, 0);
    for (size_t i = a.size(); i-- > 0;) {
        // Runs backwards because each cell needs the one to its right. For {1, 2} against {2, 1}
        // the rows become {1, 0, 0} and then {1, 1, 0}, so the length is 1.
        for (size_t j = b.size(); j-- > 0;)
            next[j] = a[i] == b[j] ? row[j + 1] + 1 : std::max(row[j], next[j + 1]);
        std::swap(row, next);
    }
    return row[0];
}

// Rising in both, equal elements at every pair.
void expectCommonSubsequence(const std::vector<int>& a, const std::vector<int>& b,
                             const std::vector<Myers::Pair>& m) {
    // Starting below 0 lets a first pair at index 0 pass and makes a negative index fail.
    std::int64_t lastI = -1, lastJ = -1;
    for (const auto& [i, j] : m) {
        // These four checks are fatal because the elements are read by these indexes just after.
        // They leave only this helper, and the caller goes on.
        ASSERT_GT(i, lastI);
        ASSERT_GT(j, lastJ);
        ASSERT_LT(i, std::int64_t(a.size()));
        ASSERT_LT(j, std::int64_t(b.size()));
        EXPECT_EQ(a[size_t(i)], b[size_t(j)]);
        lastI = i;
        lastJ = j;
    }
}

// A script-like sequence: mostly distinct lines with the blank, "END" and "GO" lines repeating.
std::vector<int> scriptLikeLines(int count, std::uint32_t seed) {
    std::vector<int> out;
    std::uint32_t state = seed;
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        const std::uint32_t pick = (state >> 16) % 10;
        // About three lines in ten repeat as 0, 1 or 2, and the rest are 100 + i, each occurring
        // once. The values the edits below put in for new lines start at 9000, above anything in
        // the 400 base lines.
        out.push_back(pick == 0 ? 0 : pick == 1 ? 1 : pick == 2 ? 2 : 100 + i);
    }
    return out;
}

} // namespace

TEST(Myers, OrdinaryEditsStayMinimal) {
    const std::vector<int> base = scriptLikeLines(400, 7);
    struct Edit {
        const char* name;
        std::vector<int> (*apply)(std::vector<int>);
    };
    const Edit edits[] = {
        {"nothing", [](std::vector<int> v) { return v; }},
        {"one line changed",
         [](std::vector<int> v) {
             v[200] = 9000;
             return v;
         }},
        {"a block inserted",
         [](std::vector<int> v) {
             // The 0 and 1 inside the block also occur elsewhere, so they tempt the matcher into
             // false partners.
             v.insert(v.begin() + 150, {9001, 0, 9002, 1, 9003});
             return v;
         }},
        {"a block removed",
         [](std::vector<int> v) {
             v.erase(v.begin() + 50, v.begin() + 90);
             return v;
         }},
        {"every tenth line changed",
         [](std::vector<int> v) {
             for (size_t i = 3; i < v.size(); i += 10)
                 v[i] = 10000 + int(i);
             return v;
         }},
        {"a block moved",
         [](std::vector<int> v) {
             // Elements 20 to 59 end up at 260 to 299, and those from 60 to 299 move down by 40.
             std::rotate(v.begin() + 20, v.begin() + 60, v.begin() + 300);
             return v;
         }},
        {"lines duplicated and repeated lines dropped",
         [](std::vector<int> v) {
             std::vector<int> out;
             for (size_t i = 0; i < v.size(); ++i) {
                 if (v[i] == 0 && i % 3 == 0) continue;
                 out.push_back(v[i]);
                 if (i % 37 == 0) out.push_back(v[i]);
             }
             return out;
         }},
        {"start and end rewritten",
         [](std::vector<int> v) {
             // Leaves no common start or end to strip, so the matches must come from the search
             // itself.
             for (int i = 0; i < 30; ++i) {
                 v[size_t(i)] = 20000 + i;
                 v[v.size() - 1 - size_t(i)] = 21000 + i;
             }
             return v;
         }},
        {"everything replaced",
         [](std::vector<int> v) {
             // Only the repeated lines survive, so the common subsequence consists of 0, 1 and 2
             // alone.
             for (int& x : v)
                 x = x < 100 ? x : x + 50000;
             return v;
         }},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        const std::vector<int> edited = e.apply(base);
        // Pointers spare copying the sequences into the list; both directions are tried.
        for (const auto& [a, b] : {std::pair{&base, &edited}, std::pair{&edited, &base}}) {
            const auto m = Myers::matches(*a, *b);
            expectCommonSubsequence(*a, *b, m);
            // Several subsequences may be equally long, so the length is compared and not the
            // pairs. The check before it is needed too, as a right length alone would not show
            // that the pairs are valid.
            EXPECT_EQ(std::int64_t(m.size()), referenceCommonLength(*a, *b));
        }
    }
}

TEST(Myers, CostLimitStillGivesACommonSubsequence) {
    // Two unrelated sequences over a small alphabet: the search runs long, and a low limit cuts it
    // short. The result is then coarser but still a common subsequence, and the ends still match.
    std::vector<int> a = scriptLikeLines(300, 1), b = scriptLikeLines(280, 2);
    // 100 is a multiple of 5, so 100 + i becomes i % 5 and only the values 0 to 4 remain.
    for (int& x : a)
        x %= 5;
    for (int& x : b)
        x %= 5;
    const std::int64_t best = referenceCommonLength(a, b);
    for (const std::int64_t limit :
         {std::int64_t(1), std::int64_t(2), std::int64_t(8), std::int64_t(64), Myers::defaultCostLimit}) {
        SCOPED_TRACE(limit);
        // The deadline is far enough away that the cost limit is what cuts the search.
        const auto m = Myers::matches(a, b, Myers::Clock::now() + std::chrono::seconds(10), limit);
        expectCommonSubsequence(a, b, m);
        EXPECT_LE(std::int64_t(m.size()), best);
        // The default limit must be high enough for sequences of this size to reach the best
        // length.
        if (limit == Myers::defaultCostLimit) {
            EXPECT_EQ(std::int64_t(m.size()), best);
        }
    }
}

TEST(TextDiff, ChangedLinesFoundOnOneSideOnly) {
    // Every changed line is new, as when values are edited: the diff pairs each with its old line.
    QString left, right;
    for (int i = 0; i < 2000; ++i) {
        left += QStringLiteral("SELECT %1;\n").arg(i);
        right += (i % 97 == 5 ? QStringLiteral("SELECT %1 + 1;\n") : QStringLiteral("SELECT %1;\n")).arg(i);
    }
    const TextDiff d(left, right, plain);
    expectConsistent(d);
    // The changed lines are 5, 102 and so on up to 1945, which is 5 + 20 * 97, so 21 in all. Each
    // stands alone between equal lines and makes its own hunk.
    EXPECT_EQ(d.differenceCount(), 21);
    for (const auto& h : d.hunks()) {
        EXPECT_EQ(h.left.end - h.left.start, 1);
        EXPECT_EQ(h.right.end - h.right.start, 1);
        EXPECT_EQ(d.rows()[size_t(h.rows.start)].kind, LineKind::changed);
    }
}

// The count the local history keeps for each version: the rows of the full diff that are not the
// same, by the same matching whether it has time to refine or not.
TEST(TextDiff, ChangedLineCountIsTheRowsThatAreNotTheSame) {
    QString numbered, shuffled, script;
    for (int i = 0; i < 3000; ++i) {
        numbered += QString::number(i * 7 % 1000) + u'\n';
        shuffled += QString::number(i * 13 % 1000) + u'\n';
    }
    for (int i = 0; i < 400; ++i)
        script += i % 9 == 0 ? u"GO\r\n"_s : u"SELECT "_s + QString::number(i) + u" AS n;\r\n"_s;
    QString edited = script;
    std::uint32_t state = 7;
    for (int edit = 0; edit < 40; ++edit) {
        state = state * 1664525u + 1013904223u;
        // The position is a character, not a line, so an edit can fall between CR and LF, join two
        // lines or overwrite a line end.
        const qsizetype at = qsizetype(state >> 8) % edited.size();
        if (edit % 3 == 0)
            edited.insert(at, u"\r\nPRINT 'x';"_s);
        else if (edit % 3 == 1)
            edited.remove(at, 9);
        else
            edited[at] = u'\u0416';
    }
    const std::vector<std::pair<QString, QString>> cases{
        {{}, {}},
        {{}, u"a"_s},
        {u"a\nb\n"_s, {}},
        {u"a\nb\nc"_s, u"a\nx\nc"_s},
        {u"a\r\nb"_s, u"a\nb"_s},
        {u"a\nb"_s, u"a\nb\n"_s},
        {u"one\ntwo"_s, u"one\nthree\nfour\ntwo"_s},
        {numbered, shuffled},
        {script, edited},
    };
    for (const auto& [left, right] : cases)
        for (const auto deadline : {std::chrono::steady_clock::now() + std::chrono::hours(1),
                                    std::chrono::steady_clock::time_point{}}) {
            // The diff and the count get the same deadline, since a search without time may match
            // fewer lines and give another number. The second deadline is the clock's zero point,
            // long past.
            const TextDiff diff(left, right, plain, deadline);
            // A changed pair is one row and counts once, while added and removed lines count one
            // each: "one\ntwo" against "one\nthree\nfour\ntwo" gives 2.
            const auto rows = std::count_if(diff.rows().begin(), diff.rows().end(),
                                            [](const Row& row) { return row.kind != LineKind::same; });
            EXPECT_EQ(TextDiff::changedLineCount(left, right, deadline), rows)
                << left.left(20).toStdString() << " | " << right.left(20).toStdString();
        }
}
