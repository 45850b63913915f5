#include "PlanFixtures.h"
#include "PlanTestNodes.h"
#include "SQLKit/Plans/PlanSummary.h"
#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

PlanNode costedNode(qint64 id, const QString& physical, double costPercent,
                    std::vector<PlanNode> children = {}) {
    PlanNode n(id, physical, physical);
    n.operatorCostPercent = costPercent;
    n.children = std::move(children);
    return n;
}

} // namespace

TEST(PlanSummary, NoPlan) {
    const auto parts = PlanSummary::parts(PlanStatement(u"DECLARE @a int"_s, QString(), 0));
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0], (PlanSummaryPart{u"No plan for this statement."_s, std::nullopt, false}));
}

TEST(PlanSummary, LeadPart) {
    struct Case {
        double percent;
        const char16_t* text;
    };
    const Case cases[] = {{0, u"0%"},     {0.3, u"<1%"}, {62.4, u"62%"},
                          {62.5, u"62%"}, {0.5, u"0%"},  {99.6, u"100%"}};
    for (const auto& c : cases) {
        PlanNode scan = costedNode(2, u"Clustered Index Scan"_s, c.percent);
        scan.objectRef = PlanObjectRef{std::nullopt, u"[dbo]"_s, u"[Orders]"_s, std::nullopt, std::nullopt};
        const auto parts = PlanSummary::parts(planStatement(costedNode(1, u"Sort"_s, 0, {scan})));
        ASSERT_GE(parts.size(), 2u);
        EXPECT_EQ(parts[0], (PlanSummaryPart{u"Most of the work ("_s + QString::fromUtf16(c.text) +
                                                 u") is in step 1, Clustered Index Scan of Orders."_s,
                                             2, false}));
    }
    // Equal shares: the earlier step is named.
    const auto tie =
        PlanSummary::parts(planStatement(costedNode(1, u"Sort"_s, 40, {costedNode(2, u"Scan"_s, 40)})));
    EXPECT_EQ(tie[0].text, u"Most of the work (40%) is in step 1, Scan."_s);
    EXPECT_EQ(PlanSummary::text(tie), u"Most of the work (40%) is in step 1, Scan. No problems found."_s);
}

TEST(PlanSummary, ProblemsAndActualFigures) {
    PlanNode scan = costedNode(3, u"Table Scan"_s, 10);
    scan.actualRows = 5000;
    scan.estimatedRows = 20;
    scan.warnings = {
        u"Type conversion in expression (CONVERT_IMPLICIT(int,[t].[Code],0)) may affect \u201cSeek "
        u"Plan\u201d in the plan choice"_s};
    PlanNode sort = costedNode(2, u"Sort"_s, 62.4, {scan});
    sort.actualRows = 1204;
    sort.estimatedRows = 1000;
    sort.warnings = {u"Spilled to tempdb (level 1)"_s, u"No join predicate"_s, u"Unmatched indexes"_s};
    sort.editExtras().actualElapsedMs = 35;
    PlanNode root = costedNode(1, u"Select"_s, 0, {sort});
    PlanStatement s = planStatement(root);
    s.warnings = {u"Memory grant: warning (requested 1 KB, granted 1 KB, used 1 KB)"_s,
                  u"Type conversion in expression (CONVERT_IMPLICIT(int,[a].[b].[Code],0)) may affect x"_s,
                  u"Type conversion in expression (CONVERT_IMPLICIT(int,[a].[b].[Other],0)) may affect x"_s,
                  u"Spilled to tempdb (level 2)"_s};
    s.nodes.mutate().children[0].predicate = u"CONVERT_IMPLICIT(int,[db].[t].[Code],0)=(1)"_s;
    MissingIndex a{87.25, QString(), u"[dbo].[T]"_s, {}, {}, {}};
    MissingIndex b{90, QString(), u"[dbo].[T]"_s, {}, {}, {}};
    s.missingIndexes = {a, b};
    const auto parts = PlanSummary::parts(s);
    EXPECT_EQ(
        PlanSummary::text(parts),
        u"Most of the work (62%) is in step 2, Sort. 10 problems: a 250\u00d7 row misestimate at step 1, an "
        u"implicit conversion on [Code] at step 1, a spill to tempdb at step 2, a missing join predicate at "
        u"step "
        u"2, a memory grant warning, a spill to tempdb, an implicit conversion on [Code] at step 2, an "
        u"implicit "
        u"conversion on [Other], a missing index (impact 87.3%), and a missing index (impact 90%). Actual: "
        u"1,204 rows in 35 ms."_s);
    // Links: problems that name a step point at their operator.
    EXPECT_EQ(parts[2], (PlanSummaryPart{u"a 250\u00d7 row misestimate at step 1"_s, 3, true}));
    EXPECT_EQ(parts[1], (PlanSummaryPart{u" 10 problems: "_s, std::nullopt, false}));
    EXPECT_EQ(parts[3], (PlanSummaryPart{u", "_s, std::nullopt, false}));
    EXPECT_EQ(parts.back(), (PlanSummaryPart{u" Actual: 1,204 rows in 35 ms."_s, std::nullopt, false}));
}

TEST(PlanSummary, CountsAndSeparators) {
    PlanNode scan = costedNode(2, u"Scan"_s, 100);
    scan.actualRows = 1;
    scan.estimatedRows = 0.2; // both count as one row: no misestimate
    PlanStatement one = planStatement(costedNode(1, u"Top"_s, 0, {scan}));
    one.missingIndexes = {MissingIndex{50, QString(), u"[T]"_s, {}, {}, {}}};
    const auto parts = PlanSummary::parts(one);
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[1].text, u" 1 problem: "_s);
    EXPECT_EQ(parts[2].text, u"a missing index (impact 50%)"_s);
    EXPECT_EQ(parts[3].text, u"."_s);
    // The root has no actual rows; its first input does.
    EXPECT_EQ(parts[4].text, u" Actual: 1 row."_s);

    PlanStatement two = one;
    two.missingIndexes.push_back(MissingIndex{12.34, QString(), u"[T]"_s, {}, {}, {}});
    EXPECT_EQ(PlanSummary::text(PlanSummary::parts(two)),
              u"Most of the work (100%) is in step 1, Scan. 2 problems: a missing index (impact 50%), and a "
              u"missing "
              u"index (impact 12.3%). Actual: 1 row."_s);
    PlanStatement three = two;
    three.missingIndexes.push_back(MissingIndex{1, QString(), u"[T]"_s, {}, {}, {}});
    std::vector<QString> separators;
    for (const auto& p : PlanSummary::parts(three))
        if (p.text == u", "_s || p.text == u", and "_s) separators.push_back(p.text);
    EXPECT_EQ(separators, (std::vector<QString>{u", "_s, u", and "_s}));
}

TEST(PlanSummary, FixturePlans) {
    const auto estimated = PlanFixtures::parse("estimated_scan.sqlplan");
    EXPECT_EQ(
        PlanSummary::text(PlanSummary::parts(estimated[0])),
        u"Most of the work (100%) is in step 1, Clustered Index Scan of Orders. 1 problem: a missing index "
        u"(impact 87.3%)."_s);
    const auto actual = PlanFixtures::parse("actual_parallel.sqlplan");
    EXPECT_EQ(
        PlanSummary::text(PlanSummary::parts(actual[0])),
        // The sort's two spill warnings (the spill and its details) are one problem.
        u"Most of the work (76%) is in step 2, Clustered Index Scan of Orders. 2 problems: a spill to tempdb "
        u"at step 3, and a memory grant warning. Actual: 12 rows in 35 ms."_s);
}

TEST(PlanSummary, RepeatedIdsTakeTheOperatorVisitedFirst) {
    // The index walk visits the last input first, so of two inputs with one id the last is named.
    PlanNode a = costedNode(5, u"First Scan"_s, 70), b = costedNode(5, u"Second Scan"_s, 70);
    const auto parts = PlanSummary::parts(planStatement(costedNode(1, u"Concatenation"_s, 0, {a, b})));
    EXPECT_EQ(parts[0].text, u"Most of the work (70%) is in step 1, Second Scan."_s);
}

TEST(PlanSummary, RealShapes) {
    struct Case {
        const char* fixture;
        QString text;
    };
    const Case cases[] = {
        // Two spill warnings on one sort, and a wrong estimate carried up through two operators.
        {"spill_cascade.sqlplan", u"Most of the work (75%) is in step 4, Sort. 2 problems: a 500\u00d7 row "
                                  u"misestimate at step 4 (and 2 "
                                  u"more below it), and a spill to tempdb at step 4. Actual: 5,000 rows."_s},
        // The inner side never ran: no misestimate.
        {"never_ran.sqlplan",
         u"Most of the work (56%) is in step 1, Clustered Index Scan of Orders. No problems found. Actual: 0 "
         u"rows."_s},
        // Building an index passes no rows on.
        {"create_index.sqlplan",
         u"Most of the work (48%) is in step 2, Sort. No problems found. Actual: 0 rows."_s},
    };
    for (const Case& c : cases) {
        const auto statements = PlanFixtures::parse(c.fixture);
        ASSERT_EQ(statements.size(), 1u) << c.fixture;
        EXPECT_EQ(PlanSummary::text(PlanSummary::parts(statements[0])), c.text) << c.fixture;
    }
}

TEST(PlanSummary, CursorStatementWithoutItsOwnCost) {
    const auto statements = PlanFixtures::parse("cursor.sqlplan");
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_EQ(
        PlanSummary::text(PlanSummary::parts(statements[0])),
        u"Most of the work (75%) is in step 1, Clustered Index Seek of Customers. No problems found."_s);
}

// A statement whose plan carries its own warnings never reads as free of problems.
TEST(PlanSummaryText, WarningsLeaveNoRoomForNoProblems) {
    PlanStatement quiet = planStatement(costedNode(1, u"Sort"_s, 40, {costedNode(2, u"Scan"_s, 40)}));
    EXPECT_TRUE(PlanSummary::text(PlanSummary::parts(quiet)).endsWith(u"No problems found."_s));
    PlanStatement warned = quiet;
    warned.warnings = {u"Columns With No Statistics: [Orders].[Region]"_s};
    EXPECT_FALSE(PlanSummary::text(PlanSummary::parts(warned)).contains(u"No problems found."_s));
}
