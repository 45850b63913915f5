// The plan diagram's texts: card lines, property lines, tooltips, copied text, links.
#include "OrvekUI/Plans/PlanDiagramText.h"

#include "SQLKit/Plans/PlanExplainer.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

// An operator with an estimate but no actual rows. Its cost share of 0.3 is picked up in two ways:
// the card rounds it to 0 % and the property line shows <1%.
PlanNode seek() {
    PlanNode n(3, u"Index Seek"_s, u"Index Seek"_s);
    n.estimatedRows = 10;
    n.operatorCostPercent = 0.3;
    n.estimatedCost = 0.0032831;
    n.object = u"[Shop].[dbo].[Orders].[IX_Orders_Customer] [o]"_s;
    // The predicate names the column in full and then by its alias after "as". The property line
    // has to keep the alias form and drop the full one before it.
    n.editExtras().seekPredicate =
        u"Seek Keys[1]: Prefix: [Shop].[dbo].[Orders].CustomerID = Scalar Operator((5)) "
        u"[Shop].[dbo].[Orders].[CustomerID] as [o].[CustomerID]=(5)"_s;
    n.editExtras().outputColumns = {u"[o].[OrderID]"_s, u"[o].[CustomerID]"_s};
    return n;
}

PlanStatement statementOf(const PlanNode& root) {
    PlanStatement statement(u"SELECT OrderID FROM dbo.Orders WHERE CustomerID = 5"_s, u"SELECT"_s, 0.0033);
    statement.nodes = root;
    return statement;
}

TEST(PlanDiagramText, BoxLines) {
    PlanNode n = seek();
    // The explanation is written by hand, so the summary on the card can be traced to its third
    // field without running the explainer.
    const NodeExplanation explanation{u"Index Seek"_s, u"Index Seek: reads"_s, u"finds rows"_s, {}, {}};
    PlanDiagramText::Box box = PlanDiagramText::box(n, explanation);
    EXPECT_EQ(box.name, u"Index Seek"_s);
    EXPECT_FALSE(box.logical); // same as the physical name
    // The card drops the database from the name, while the object's property line keeps all of it.
    EXPECT_EQ(box.object, u"[dbo].[Orders].[IX_Orders_Customer] [o]"_s);
    EXPECT_EQ(box.cost, u"Cost: 0 %"_s);
    // The rows line compares actual with estimated rows, so without an actual count there is none.
    EXPECT_FALSE(box.rows);
    EXPECT_FALSE(box.rowsAreOff);
    EXPECT_EQ(box.summary, u"finds rows"_s);

    n.logicalOp = u"Inner Join"_s;
    n.physicalOp = u"Nested Loops"_s;
    // Zero rows against an estimate of zero must read as 0% and not fail on the division.
    n.actualRows = 0;
    n.estimatedRows = 0;
    n.editExtras().actualElapsedMs = 4;
    box = PlanDiagramText::box(n, explanation);
    EXPECT_EQ(box.logical, u"(Inner Join)"_s);
    EXPECT_EQ(box.rows, u"0 of 0 (0%)"_s);
    EXPECT_EQ(box.elapsed, u"4 ms"_s);

    n.actualRows = 2000000; // over an estimate of 0: the share is held at 10^14
    EXPECT_EQ(PlanDiagramText::box(n, explanation).rows, u"2,000,000 of 0 (100,000,000,000,000%)"_s);
    EXPECT_TRUE(PlanDiagramText::box(n, explanation).rowsAreOff);
}

TEST(PlanDiagramText, PropertyLinesShortenPredicatesAndOutputLists) {
    PlanNode n = seek();
    QStringList lines = PlanDiagramText::properties(n);
    // value() gives an empty string past the end of the list, so a missing line fails its check
    // instead of stopping the run.
    EXPECT_EQ(lines.value(0), u"Physical Operation: Index Seek"_s);
    EXPECT_EQ(lines.value(2), u"Object: [Shop].[dbo].[Orders].[IX_Orders_Customer] [o]"_s);
    EXPECT_EQ(lines.value(3), u"Estimated Operator Cost: <1%"_s);
    EXPECT_EQ(lines.value(4), u"Estimated Subtree Cost: 0.0032831"_s);
    EXPECT_EQ(lines.value(5), u"Estimated Number of Rows: 10"_s);
    EXPECT_EQ(lines.value(6), u"Estimated Number of Executions: 1"_s);
    EXPECT_TRUE(lines.value(7).endsWith(u" [o].[CustomerID]=(5)"_s)) << lines.value(7).toStdString();
    EXPECT_FALSE(lines.value(7).contains(u"[Shop].[dbo].[Orders].[CustomerID] as"_s));
    EXPECT_EQ(lines.value(8), u"Output List: [o].[OrderID], [o].[CustomerID]"_s);

    // A share of exactly 0 reads 0%, unlike the 0.3 above, which reads <1%.
    n.operatorCostPercent = 0;
    n.editExtras().seekPredicate.reset();
    n.predicate = QString(200, u'x');
    // Six columns are one more than the list shows: five names, then the total count.
    n.editExtras().outputColumns = {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s};
    n.warnings = {u"No join predicate"_s};
    n.editExtras().isParallel = true;
    // From here lines are looked up by their text, because removing the seek predicate and adding
    // other lines changes the positions.
    lines = PlanDiagramText::properties(n);
    EXPECT_TRUE(lines.contains(u"Estimated Operator Cost: 0%"_s));
    EXPECT_TRUE(lines.contains(u"Parallel: Yes"_s));
    EXPECT_TRUE(lines.contains(u"Predicate: "_s + QString(200, u'x'))); // exactly 200 stays
    EXPECT_TRUE(lines.contains(u"Output List: a, b, c, d, e … (6 columns)"_s));
    EXPECT_EQ(lines.last(), u"Warning: No join predicate"_s);

    n.predicate = QString(201, u'x');
    lines = PlanDiagramText::properties(n);
    // The limit of 200 includes the ellipsis, so 201 characters are cut to 199 and the mark.
    EXPECT_TRUE(lines.contains(u"Predicate: "_s + QString(199, u'x') + QChar(0x2026)));
}

TEST(PlanDiagramText, TooltipAndCopyTextFollowTheExplanation) {
    const PlanNode root = seek();
    const PlanStatement statement = statementOf(root);
    const PlanSteps steps(root);
    const NodeExplanation explanation = PlanExplainer::explain(root, statement, steps);

    const QStringList tooltip = PlanDiagramText::nodeTooltip(root, statement, steps).split(u'\n');
    EXPECT_EQ(tooltip.value(0), explanation.what);
    // The step number is the operator's place among the statement's steps and has nothing to do
    // with its NodeId of 3.
    EXPECT_EQ(tooltip.value(1), u"Step 1 of 1 (NodeId 3)"_s);
    EXPECT_EQ(tooltip.value(2), QString());
    EXPECT_EQ(tooltip.mid(3), PlanDiagramText::properties(root));

    // The copied text starts with the step label and then says what the operator does, the reverse
    // of the tooltip.
    const QStringList copy = PlanDiagramText::copyText(root, statement, steps).split(u'\n');
    EXPECT_EQ(copy.value(0), u"Step 1 of 1 (NodeId 3)"_s);
    EXPECT_EQ(copy.value(1), explanation.what);
    // The blank line before the properties is at index 2 when there are no tips. Otherwise the
    // heading is at 3 and the tips start at 4, so two tips put the blank line at 4 + 2 = 6.
    qsizetype at = 2;
    if (!explanation.tips.isEmpty()) {
        EXPECT_EQ(copy.value(3), u"What to try:"_s);
        EXPECT_EQ(copy.value(4), u"\u2022 "_s + explanation.tips.first());
        at = 4 + explanation.tips.size();
    }
    EXPECT_EQ(copy.value(at), QString());
    EXPECT_EQ(copy.mid(at + 1), PlanDiagramText::properties(root));

    // An operator outside the statement's steps has no step label, only its id.
    const PlanNode stray(99, u"Sort"_s, u"Sort"_s);
    EXPECT_EQ(PlanDiagramText::nodeTooltip(stray, statement, steps).split(u'\n').value(1), u" (NodeId 99)"_s);
}

TEST(PlanDiagramText, ArrowTooltipAndSizes) {
    PlanNode child = seek();
    child.editExtras().avgRowSize = 100;
    child.estimatedRows = 20;
    child.actualRows = 18;
    PlanNode parent(1, u"Nested Loops"_s, u"Inner Join"_s);
    // The steps are empty, so neither end of the arrow has a step label. The first line is not
    // checked, only the figures after the blank one.
    const QStringList lines = PlanDiagramText::arrowTooltip(child, parent, PlanSteps()).split(u'\n');
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[1], QString());
    EXPECT_EQ(lines[2], u"Actual Number of Rows: 18"_s);
    EXPECT_EQ(lines[3], u"Estimated Number of Rows: 20"_s);
    EXPECT_EQ(lines[4], u"Estimated Row Size: 100 B"_s);
    // 20 rows of 100 B are 2,000 B, or 1.95 KB, which is shown without decimals. Sizes from 1 MB
    // get one decimal.
    EXPECT_EQ(lines[5], u"Estimated Data Size: 2 KB"_s);

    EXPECT_EQ(PlanDiagramText::bytes(1023), u"1,023 B"_s);
    EXPECT_EQ(PlanDiagramText::bytes(1024), u"1 KB"_s);
    EXPECT_EQ(PlanDiagramText::bytes(1048576), u"1.0 MB"_s);

    EXPECT_EQ(PlanDiagramText::arrowWidth(0), 1);
    EXPECT_EQ(PlanDiagramText::arrowWidth(1), 1);
    EXPECT_EQ(PlanDiagramText::arrowWidth(std::nan("")), 1);
    // The width grows with the logarithm of the rows, from 1 at one row to 12 at a million: ten
    // rows give 1 + 11 × 1/6 = 2.8333. Zero and NaN are held at 1, larger counts at 12.
    EXPECT_NEAR(PlanDiagramText::arrowWidth(10), 2.8333, 0.001);
    EXPECT_EQ(PlanDiagramText::arrowWidth(1e6), 12);
    EXPECT_EQ(PlanDiagramText::arrowWidth(1e9), 12);
}

TEST(PlanDiagramText, LinksRoundTripAndOnlyExactLinksSelect) {
    EXPECT_EQ(PlanDiagramText::link({3, 0, 12}), u"orvek-plan://select/3/0/12"_s);
    // Path parts that are not numbers are dropped, and exactly three numbers must remain. So
    // "3/x/0/12" selects, "1/2/3/4" does not, and "+-3/0/12/5" loses its first part and reads as
    // 0, 12, 5. Scheme and host have to match in case as well.
    const struct {
        QString link;
        std::optional<PlanSelection> expected;
    } cases[] = {
        {u"orvek-plan://select/3/0/12"_s, PlanSelection{3, 0, 12}},
        {u"orvek-plan://select/3/0/12/"_s, PlanSelection{3, 0, 12}},
        {u"orvek-plan://select/3/x/0/12"_s, PlanSelection{3, 0, 12}},
        {u"orvek-plan://select/+3/-1/12"_s, PlanSelection{3, -1, 12}},
        {u"orvek-plan://select/3/0"_s, std::nullopt},
        {u"orvek-plan://select/1/2/3/4"_s, std::nullopt},
        {u"orvek-plan://open/3/0/12"_s, std::nullopt},
        {u"Orvek-Plan://select/3/0/12"_s, std::nullopt},
        {u"orvek-plan://SELECT/3/0/12"_s, std::nullopt},
        {u"https://select/3/0/12"_s, std::nullopt},
        {u"orvek-plan://select/+-3/0/12/5"_s, PlanSelection{0, 12, 5}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlanDiagramText::selection(c.link), c.expected) << c.link.toStdString();
}

TEST(PlanDiagramText, SummaryRunsAreEscapedLinkedAndMarked) {
    EXPECT_EQ(PlanDiagramText::summary({}, 0, 0, Qt::red), QString());
    const std::vector<PlanSummaryPart> parts{
        {u"Most work is in "_s, std::nullopt, false},
        {u"step 2 <Sort>"_s, 7, true},
        {u"."_s, std::nullopt, false},
    };
    const QString html = PlanDiagramText::summary(parts, 1, 2, QColor(u"#ff8000"_s));
    // The first two numbers of the link come from the arguments and the last from the part's own
    // id.
    EXPECT_TRUE(html.contains(u"href=\"orvek-plan://select/1/2/7\""_s)) << html.toStdString();
    EXPECT_TRUE(html.contains(u"step 2 &lt;Sort&gt;"_s));
    EXPECT_TRUE(html.contains(u"color:#ff8000"_s));
    EXPECT_EQ(html.count(u"<a "_s), 1);
    // Each of the three runs needs pre-wrap, or the space at the end of "Most work is in " could
    // collapse.
    EXPECT_EQ(html.count(u"white-space:pre-wrap"_s), 3);
}

TEST(PlanDiagramText, MiddleTruncationCountsUserPerceivedCharacters) {
    // The ellipsis counts towards the limit: of 10, nine are left for text, five at the front and
    // four at the back.
    EXPECT_EQ(PlanDiagramText::middleTruncated(u"abcdefghijkl"_s, 10), u"abcde\u2026ijkl"_s);
    // A limit of 1 has no room for text around the mark, so the string is left whole.
    EXPECT_EQ(PlanDiagramText::middleTruncated(u"abcdefghijkl"_s, 1), u"abcdefghijkl"_s);
    EXPECT_EQ(PlanDiagramText::middleTruncated(u"abc"_s, 3), u"abc"_s);
    const QString flags = u"🇫🇷🇩🇪🇮🇹🇪🇸"_s; // four characters, eight code points
    EXPECT_EQ(PlanDiagramText::middleTruncated(flags, 4), flags);
    // Each flag is two code points, and cutting by those could split one in half. A limit of 3
    // keeps one whole flag on each side.
    EXPECT_EQ(PlanDiagramText::middleTruncated(flags, 3), u"🇫🇷\u2026🇪🇸"_s);
}

} // namespace
} // namespace orvek
