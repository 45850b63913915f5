#include "PlanFixtures.h"
#include "PlanTestNodes.h"
#include "SQLKit/Plans/PlanDiff.h"
#include "SQLKit/Plans/PlanOperators.h"
#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

PlanNode planNode(qint64 id, const QString& physical, std::vector<PlanNode> children = {}) {
    PlanNode n(id, physical, physical);
    n.children = std::move(children);
    return n;
}

PlanNode onTable(PlanNode n, std::optional<QString> schema, QString table,
                 std::optional<QString> index = {}) {
    n.objectRef =
        PlanObjectRef{std::nullopt, std::move(schema), std::move(table), std::move(index), std::nullopt};
    return n;
}

std::vector<qint64> ids(const std::vector<PlanOperatorRow>& rows) {
    std::vector<qint64> result;
    for (const auto& r : rows)
        result.push_back(r.nodeID);
    return result;
}

} // namespace

TEST(PlanOperators, RowsSortedByCostThenStep) {
    EXPECT_TRUE(PlanOperators::rows(planStatement(std::nullopt)).empty());
    PlanNode a = planNode(2, u"Scan"_s), b = planNode(3, u"Scan"_s), c = planNode(4, u"Scan"_s);
    a.operatorCostPercent = 10;
    b.operatorCostPercent = 30;
    c.operatorCostPercent = 10;
    PlanNode root = planNode(1, u"Concatenation"_s, {a, b, c});
    root.operatorCostPercent = 50;
    const auto rows = PlanOperators::rows(planStatement(root));
    EXPECT_EQ(ids(rows), (std::vector<qint64>{1, 3, 2, 4}));
    EXPECT_EQ(rows[0].step, 4);
    EXPECT_EQ(rows[2].step, 1);
}

TEST(PlanOperators, VisitOrderDecidesFullTies) {
    // A malformed plan repeating an id gives both rows the same step; with equal cost shares the walk
    // order decides, and the walk takes a later input's subtree first.
    PlanNode a = planNode(5, u"A"_s), b = planNode(5, u"B"_s);
    a.operatorCostPercent = b.operatorCostPercent = 10;
    const auto rows = PlanOperators::rows(planStatement(planNode(1, u"Merge Join"_s, {a, b})));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].operatorName, u"B"_s);
    EXPECT_EQ(rows[1].operatorName, u"A"_s);
    EXPECT_EQ(rows[0].step, rows[1].step);
}

TEST(PlanOperators, RowFieldsAndEstimateFactor) {
    struct Case {
        std::optional<qint64> actual;
        double rows, rebinds;
        double estimate;
        std::optional<double> factor;
        bool off;
    };
    const Case cases[] = {
        {11, 1, 0, 1, 11, true},
        {10, 1, 0, 1, 10, false},
        {0, 0.5, 0, 0.5, 1, false},
        {20, 100, 1, 200, 10, false},
        {std::nullopt, 5, 0, 5, std::nullopt, false},
    };
    for (const auto& c : cases) {
        PlanNode n = planNode(7, u"Clustered Index Seek"_s);
        n.actualRows = c.actual;
        n.estimatedRows = c.rows;
        n.editExtras().estimatedRebinds = c.rebinds;
        const auto rows = PlanOperators::rows(planStatement(n));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_DOUBLE_EQ(rows[0].estimatedRows, c.estimate);
        EXPECT_EQ(rows[0].estimateFactor, c.factor);
        EXPECT_EQ(rows[0].estimateIsOff, c.off);
        EXPECT_EQ(rows[0].estimateIsOff, n.rowEstimateIsOff());
    }

    const auto statements = PlanFixtures::parse("batch_seek_lookup.sqlplan");
    const auto rows = PlanOperators::rows(statements[1]);
    ASSERT_EQ(rows.size(), 4u);
    const auto lookup = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.nodeID == 4; });
    EXPECT_EQ(lookup->operatorName, u"Key Lookup"_s);
    EXPECT_EQ(lookup->object, u"[Shop].[dbo].[Orders].[PK_Orders] [o]"_s);
    EXPECT_EQ(lookup->shortObject, u"dbo.Orders \u00b7 PK_Orders"_s);
    EXPECT_EQ(lookup->step, 2);
}

TEST(PlanOperators, ShortObject) {
    EXPECT_EQ(PlanOperators::shortObject(
                  onTable(planNode(1, u"Seek"_s), u"[dbo]"_s, u"[Orders]"_s, u"[IX_Orders_Date]"_s)),
              u"dbo.Orders \u00b7 IX_Orders_Date"_s);
    EXPECT_EQ(PlanOperators::shortObject(onTable(planNode(1, u"Seek"_s), u"[dbo]"_s, u"[Orders]"_s)),
              u"dbo.Orders"_s);
    EXPECT_EQ(
        PlanOperators::shortObject(onTable(planNode(1, u"Seek"_s), std::nullopt, u"[Orders]"_s, u"[IX]"_s)),
        u"Orders \u00b7 IX"_s);
    EXPECT_EQ(PlanOperators::shortObject(onTable(planNode(1, u"Seek"_s), u"\"s\""_s, u"[a]]b]"_s)),
              u"s.a]b"_s);
    PlanNode textOnly = planNode(1, u"Table Valued Function"_s);
    textOnly.object = u"[fn]"_s;
    EXPECT_EQ(PlanOperators::shortObject(textOnly), u"[fn]"_s);
    EXPECT_FALSE(PlanOperators::shortObject(planNode(1, u"Sort"_s)));
}

TEST(PlanDiff, MetricsAndTables) {
    PlanDiff::Metric m{2, 3};
    EXPECT_DOUBLE_EQ(*m.change(), 0.5);
    EXPECT_FALSE((PlanDiff::Metric{0, 3}).change());
    EXPECT_FALSE((PlanDiff::Metric{std::nullopt, 3}).change());
    EXPECT_DOUBLE_EQ(*(PlanDiff::Metric{4, 3}).change(), -0.25);

    EXPECT_EQ(PlanDiff::table(onTable(planNode(1, u"Scan"_s), std::nullopt, u"Orders"_s)),
              u"[dbo].[Orders]"_s);
    EXPECT_EQ(PlanDiff::table(onTable(planNode(1, u"Scan"_s), u"[sales]"_s, u"[Orders]"_s)),
              u"[sales].[Orders]"_s);
    struct Case {
        QString physical;
        bool lookup;
        QString object;
        std::optional<QString> table;
    };
    const Case cases[] = {
        {u"Index Seek"_s, false, u"[db].[dbo].[T].[IX] [t]"_s, u"[dbo].[T]"_s},
        {u"Table Scan"_s, false, u"[db].[dbo].[T]"_s, u"[dbo].[T]"_s},
        {u"Sort"_s, true, u"[dbo].[T].[IX]"_s, u"[dbo].[T]"_s},
        {u"Index Seek"_s, false, u"[T].[IX]"_s, u"[T].[IX]"_s},
        {u"Remote Query"_s, false, u"[a.b]"_s, u"[a.b]"_s},
    };
    for (const auto& c : cases) {
        PlanNode n = planNode(1, c.physical);
        n.editExtras().isLookup = c.lookup;
        n.object = c.object;
        EXPECT_EQ(PlanDiff::table(n), c.table) << c.object.toStdString();
    }
    EXPECT_FALSE(PlanDiff::table(planNode(1, u"Sort"_s)));
}

TEST(PlanDiff, OperatorMatching) {
    const auto seekT = onTable(planNode(2, u"Index Seek"_s), u"[dbo]"_s, u"[T]"_s);
    const auto scanT = onTable(planNode(2, u"Index Scan"_s), u"[dbo]"_s, u"[T]"_s);
    // Identical operators in other places of the tree: no changes.
    const PlanDiff same(planStatement(planNode(1, u"Hash Match"_s, {seekT, planNode(3, u"Sort"_s)})),
                        planStatement(planNode(1, u"Hash Match"_s, {planNode(3, u"Sort"_s, {seekT})})));
    EXPECT_TRUE(same.changes.empty());

    const PlanDiff twoSeeks(planStatement(planNode(1, u"Nested Loops"_s, {seekT, seekT})),
                            planStatement(planNode(1, u"Nested Loops"_s, {seekT})));
    EXPECT_EQ(twoSeeks.changes, std::vector{PlanDiff::Change::removed(u"Index Seek"_s, u"[dbo].[T]"_s)});
    EXPECT_EQ(twoSeeks.changes[0].description(), u"Gone: Index Seek on [dbo].[T]"_s);

    const PlanDiff scanToSeek(planStatement(planNode(1, u"Top"_s, {scanT})),
                              planStatement(planNode(1, u"Top"_s, {seekT})));
    EXPECT_EQ(scanToSeek.changes,
              std::vector{PlanDiff::Change::changed(u"Index Scan"_s, u"Index Seek"_s, u"[dbo].[T]"_s)});
    EXPECT_EQ(scanToSeek.changes[0].description(), u"Index Scan \u2192 Index Seek on [dbo].[T]"_s);

    // Operators without a table share nothing: a sort never turns into a join.
    const PlanDiff noTable(
        planStatement(planNode(1, u"Top"_s, {planNode(2, u"Sort"_s)})),
        planStatement(planNode(1, u"Top"_s, {planNode(2, u"Hash Match"_s), planNode(3, u"Filter"_s)})));
    ASSERT_EQ(noTable.changes.size(), 3u);
    EXPECT_EQ(noTable.changes[0].description(), u"Gone: Sort"_s);
    EXPECT_EQ(noTable.changes[1].description(), u"New: Hash Match"_s);
    EXPECT_EQ(noTable.changes[2].description(), u"New: Filter"_s);

    // They pair with an operator of their own family, in the order they come.
    const PlanDiff joins(
        planStatement(planNode(1, u"Compute Scalar"_s,
                               {planNode(2, u"Hash Match"_s, {seekT, planNode(4, u"Nested Loops"_s)})})),
        planStatement(
            planNode(1, u"Merge Join"_s,
                     {planNode(2, u"Compute Scalar"_s, {seekT}), planNode(3, u"Adaptive Join"_s)})));
    ASSERT_EQ(joins.changes.size(), 2u);
    EXPECT_EQ(joins.changes[0].description(), u"Hash Match \u2192 Merge Join"_s);
    EXPECT_EQ(joins.changes[1].description(), u"Nested Loops \u2192 Adaptive Join"_s);

    PlanNode lookup = planNode(5, u"Clustered Index Seek"_s);
    lookup.editExtras().isLookup = true;
    EXPECT_EQ(PlanDiff::operators(planStatement(
                  planNode(1, u"Nested Loops"_s, {planNode(2, u"A"_s, {planNode(3, u"B"_s)}), lookup}))),
              (std::vector<PlanDiff::Op>{{u"Nested Loops"_s, std::nullopt},
                                         {u"A"_s, std::nullopt},
                                         {u"B"_s, std::nullopt},
                                         {u"Key Lookup"_s, std::nullopt}}));
}

TEST(PlanDiff, WholeStatements) {
    PlanNode root = planNode(1, u"Sort"_s, {onTable(planNode(2, u"Table Scan"_s), u"[dbo]"_s, u"[T]"_s)});
    root.editExtras().actualElapsedMs = 40;
    root.actualRows = 12;
    root.warnings = {u"Spilled to tempdb (level 1)"_s};
    PlanStatement after = planStatement(root, 3);
    after.warnings = {u"Memory grant: x"_s};
    const PlanDiff diff(planStatement(std::nullopt, 2), after);
    EXPECT_EQ(diff.cost, (PlanDiff::Metric{2, 3}));
    EXPECT_EQ(diff.elapsedMs, (PlanDiff::Metric{std::nullopt, 40}));
    EXPECT_EQ(diff.rows, (PlanDiff::Metric{std::nullopt, 12}));
    EXPECT_EQ(diff.operatorCount, (PlanDiff::Metric{0, 2}));
    EXPECT_EQ(diff.warningCount, (PlanDiff::Metric{0, 2}));
    EXPECT_EQ(diff.changes, (std::vector{PlanDiff::Change::added(u"Sort"_s, std::nullopt),
                                         PlanDiff::Change::added(u"Table Scan"_s, u"[dbo].[T]"_s)}));
    PlanNode estimated = root;
    estimated.actualRows.reset();
    estimated.estimatedRows = 7;
    estimated.editExtras().estimatedRebinds = 3;
    EXPECT_EQ(PlanDiff(planStatement(estimated), planStatement(std::nullopt)).rows,
              (PlanDiff::Metric{7, std::nullopt}));
}
