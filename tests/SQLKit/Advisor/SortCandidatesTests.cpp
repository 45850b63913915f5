/*
 * Covers index candidates that would make an expensive sort unnecessary. sortCandidates starts at
 * a sort operator, follows its input down to a scan of one table, and builds the keys from that
 * scan's equality columns followed by the sort columns. The tests check the cost and row limits,
 * the operators that may stand between sort and scan, the sorts that belong to a write, and where
 * the row count comes from.
 */
#include "AdvisorFixtures.h"
#include "SQLKit/Advisor/IndexAdvisor.h"
#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::AdvisorFixtures;
using namespace Qt::Literals::StringLiterals;
using IndexAdvisor::Context;

TEST(SortCandidates, FromThePlan) {
    CatalogTableMap tables;
    tables.insert(u"[dbo].[Orders]"_s, CatalogTable{std::nullopt,
                                                    {intColumn(u"OrderID"_s), intColumn(u"CustomerID"_s),
                                                     CatalogColumn{u"OrderDate"_s, u"datetime2"_s, 8, false},
                                                     textColumn(u"Notes"_s, -1)},
                                                    false});
    // The catalog columns matter here: they are what reveals that Notes is too wide to include,
    // which also adds the second reason.
    const auto candidates =
        IndexAdvisor::sortCandidates(Context(statement(u"sort.sqlplan"_s), std::nullopt, tables));
    ASSERT_EQ(candidates.size(), 1u);
    const auto& c = candidates[0];
    // CustomerID is fixed by an equality, so rows under one value of it are already in the order
    // of the remaining keys. The flag is true for a descending key.
    EXPECT_EQ(c.keys, (std::vector<IndexKey>{
                          {u"CustomerID"_s, false}, {u"OrderDate"_s, true}, {u"OrderID"_s, false}}));
    EXPECT_TRUE(c.includes.isEmpty()); // Notes is too wide
    ASSERT_EQ(c.reasons.size(), 2);
    EXPECT_EQ(c.reasons[0],
              u"Step 3 sorts about 250,000 rows by [OrderDate] DESC, [OrderID] (64% of the cost). An "
              "index on [CustomerID], [OrderDate] DESC, [OrderID] returns them already in order."_s);
    EXPECT_TRUE(c.reasons[1].startsWith(u"[Notes] is too wide"_s));
    // The scan comes first and the sort second. Steps are numbered differently: the sort, node 0,
    // is step 3.
    EXPECT_EQ(c.nodeIDs, (std::vector<qint64>{2, 0}));
    EXPECT_NEAR(c.costShare, 64, 1e-9);
    EXPECT_EQ(c.confidence, IndexSuggestion::Confidence::lower);
    EXPECT_EQ(c.sources, std::vector{IndexSuggestion::Source::sort});
}

// A sort qualifies from 20% of the cost and 10,000 input rows, with both limits included: 19.9% or
// 9,999 rows give nothing. Parallelism and Top between sort and scan are looked through, but a
// join or an aggregate ends the search. Sort columns from two tables can't be served by one index
// and give no candidate.
TEST(SortCandidates, Cases) {
    const QString t = u"[Orders]"_s;
    struct Case {
        const char* what;
        QString physical;
        double cost;
        double rows;
        QString between; // an operator between the sort and the scan, or empty
        std::vector<PlanOrderColumn> order;
        std::vector<PlanComparison> predicate;
        std::optional<std::vector<IndexKey>> keys; // none: no candidate
    };
    // The flags have opposite meanings: true is ascending in PlanOrderColumn but descending in
    // IndexKey. So byA becomes {a, false} and byBDesc becomes {b, true}.
    const PlanOrderColumn byA{column(t, u"a"_s), true};
    const PlanOrderColumn byBDesc{column(t, u"b"_s), false};
    const PlanComparison cEq = compare(t, u"c"_s, u"EQ"_s);
    // The equality column leads and the sort column follows. If the sort is only by the equality
    // column, as in the C case, no ordering is left to provide and there is no candidate.
    const std::vector<IndexKey> cThenA{{u"c"_s, false}, {u"a"_s, false}};
    const Case cases[] = {
        {"19.9% of the cost", u"Sort"_s, 19.9, 20000, {}, {byA}, {cEq}, std::nullopt},
        {"9,999 rows", u"Sort"_s, 50, 9999, {}, {byA}, {cEq}, std::nullopt},
        {"a Top N Sort at 20% over 10,000 rows", u"Top N Sort"_s, 20, 10000, {}, {byA}, {cEq}, cThenA},
        {"not a sort", u"Sort Merge"_s, 50, 20000, {}, {byA}, {cEq}, std::nullopt},
        {"through Parallelism", u"Sort"_s, 50, 20000, u"Parallelism"_s, {byA}, {cEq}, cThenA},
        {"through Top", u"Sort"_s, 50, 20000, u"Top"_s, {byA}, {cEq}, cThenA},
        {"over a join", u"Sort"_s, 50, 20000, u"Nested Loops"_s, {byA}, {cEq}, std::nullopt},
        {"over an aggregate", u"Sort"_s, 50, 20000, u"Stream Aggregate"_s, {byA}, {cEq}, std::nullopt},
        {"columns of two tables",
         u"Sort"_s,
         50,
         20000,
         {},
         {byA, {column(u"[Lines]"_s, u"x"_s), true}},
         {cEq},
         std::nullopt},
        {"only the equality column",
         u"Sort"_s,
         50,
         20000,
         {},
         {{column(t, u"C"_s), true}},
         {cEq},
         std::nullopt},
        {"ORDER BY b DESC, a with c = ...",
         u"Sort"_s,
         50,
         20000,
         {},
         {byBDesc, byA},
         {cEq},
         std::vector<IndexKey>{{u"c"_s, false}, {u"b"_s, true}, {u"a"_s, false}}},
        {"an ntext sort column is skipped",
         u"Sort"_s,
         50,
         20000,
         {},
         {{column(t, u"Memo"_s), true}, byA},
         {cEq},
         cThenA},
        {"inequalities are not keys",
         u"Sort"_s,
         50,
         20000,
         {},
         {byA},
         {compare(t, u"c"_s, u"GT"_s)},
         std::vector<IndexKey>{{u"a"_s, false}}},
    };
    // Memo is listed so that its ntext type can rule it out as a key. The columns a, b, c and z
    // are unknown to the catalog and are used all the same.
    CatalogTableMap tables;
    tables.insert(u"[dbo].[Orders]"_s,
                  CatalogTable{std::nullopt, {CatalogColumn{u"Memo"_s, u"ntext"_s, 16, false}}, false});
    for (const Case& c : cases) {
        PlanNode s = scan(3, t, c.rows, 1e6);
        // The predicate text stays unset: unlike scanCandidates, sortCandidates uses the
        // comparisons without it.
        s.editExtras().predicateComparisons = c.predicate;
        s.editExtras().outputColumnRefs = {column(t, u"a"_s), column(t, u"z"_s)};
        PlanNode input = s;
        if (!c.between.isEmpty()) {
            input = node(2, c.between);
            // The row limit is applied to the sort's direct input, so the operator in between
            // needs the row count too.
            input.estimatedRows = c.rows;
            input.children.push_back(s);
        }
        PlanNode sort = node(1, c.physical);
        sort.operatorCostPercent = c.cost;
        sort.editExtras().orderByRefs = c.order;
        sort.children.push_back(input);
        const auto candidates =
            IndexAdvisor::sortCandidates(Context(statementOf(sort), std::nullopt, tables));
        if (!c.keys) {
            EXPECT_TRUE(candidates.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(candidates.size(), 1u) << c.what;
        EXPECT_EQ(candidates[0].keys, *c.keys) << c.what;
        // The scan outputs a and z, but a is a key in every case that reaches this line, which
        // leaves z.
        EXPECT_EQ(candidates[0].includes, QStringList{u"z"_s}) << c.what;
        // Only scan and sort are listed. The operator between them, node 2, is left out even when
        // there is one.
        EXPECT_EQ(candidates[0].nodeIDs, (std::vector<qint64>{3, 1})) << c.what;
    }
}

// The sort that orders the rows an index build or an insert writes is there for the write.
TEST(SortCandidates, NoneForTheSortOfAWriteIntoTheTable) {
    struct Case {
        const char* what;
        // Position of the statement within the plan file, which holds all three cases.
        size_t statement;
        bool suggested;
    };
    const Case cases[] = {
        {"CREATE INDEX with SORT_IN_TEMPDB", 0, false},
        {"INSERT into the table it reads, in key order", 1, false},
        {"INSERT into another table, ordered by the query", 2, true},
    };
    for (const Case& c : cases) {
        const auto candidates = IndexAdvisor::sortCandidates(
            Context(statement(u"sorts_for_writes.sqlplan"_s, c.statement), std::nullopt, {}));
        EXPECT_EQ(!candidates.empty(), c.suggested) << c.what;
        // The loop has nothing to check for the two write cases. For the third it confirms the
        // reason still promises ordered rows.
        for (const auto& candidate : candidates)
            EXPECT_TRUE(candidate.reasons[0].endsWith(u"returns them already in order."_s)) << c.what;
    }
}

TEST(SortCandidates, RowsComeFromTheSortInput) {
    const QString t = u"[Orders]"_s;
    PlanNode s = scan(3, t, 5, 1e6); // the scan itself returns few rows
    PlanNode compute = node(2, u"Compute Scalar"_s);
    // An actual count wins over the estimate: 1 row is below the limit although 20,000 were
    // estimated, so the first call finds nothing.
    compute.actualRows = 1;
    compute.estimatedRows = 20000;
    compute.children.push_back(s);
    PlanNode sort = node(1, u"Sort"_s);
    sort.operatorCostPercent = 30;
    sort.editExtras().orderByRefs = {{column(t, u"a"_s), true}};
    sort.children.push_back(compute);
    EXPECT_TRUE(IndexAdvisor::sortCandidates(Context(statementOf(sort), std::nullopt, {})).empty());

    // The change has to go through sort.children, because push_back stored a copy of compute. With
    // 12,000 actual rows the sort qualifies, even though the scan below is still set to 5.
    sort.children[0].actualRows = 12000;
    const auto candidates = IndexAdvisor::sortCandidates(Context(statementOf(sort), std::nullopt, {}));
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_TRUE(candidates[0].reasons[0].startsWith(u"Step 3 sorts 12,000 rows by [a] (30% of the cost)."_s))
        << candidates[0].reasons[0].toStdString();
}
