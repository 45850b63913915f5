/*
 * Checks when a scan under a hash or merge join is worth an index on the join column. The first
 * test reads a stored plan and pins the whole candidate, including its wording. The second builds
 * small plans from a table of cases and varies one condition at a time: operator, number of
 * inputs, row counts, operators in between and existing indexes. A candidate needs a scan that
 * reads at least 10,000 rows, while the other input returns at most 5,000. The last test shows
 * that a temporary table gets no candidate even when the numbers fit.
 */
#include "AdvisorFixtures.h"
#include "SQLKit/Advisor/IndexAdvisor.h"
#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::AdvisorFixtures;
using namespace Qt::Literals::StringLiterals;
using IndexAdvisor::Context;
using IndexKind = ExistingIndex::Kind;

TEST(JoinCandidates, FromThePlan) {
    const auto candidates =
        IndexAdvisor::joinCandidates(Context(statement(u"join.sqlplan"_s), std::nullopt, {}));
    ASSERT_EQ(candidates.size(), 1u);
    const auto& c = candidates[0];
    EXPECT_EQ(c.table, u"[dbo].[OrderLines]"_s);
    EXPECT_EQ(c.keys, (std::vector<IndexKey>{{u"OrderID"_s, false}}));
    // The join column is the key already, so it is not repeated among the includes.
    EXPECT_EQ(c.includes, (QStringList{u"LineID"_s, u"Qty"_s}));
    EXPECT_EQ(c.reasons,
              QStringList{u"Step 2 reads all 1,500,000 rows of OrderLines for a Hash Match join on "
                          "[OrderID] (step 3). With an index starting with [OrderID], SQL Server can seek "
                          "the matching rows instead, since few rows come from the other input."_s});
    // The scan comes first, then the join. These are node IDs, not the step numbers of the text:
    // the join has ID 0 but is called step 3.
    EXPECT_EQ(c.nodeIDs, (std::vector<qint64>{2, 0}));
    EXPECT_NEAR(c.costShare, 78, 1e-9);
    // The benefit depends on SQL Server choosing another join strategy, so the confidence is the
    // lowest level.
    EXPECT_EQ(c.confidence, IndexSuggestion::Confidence::lower);
    EXPECT_EQ(c.sources, std::vector{IndexSuggestion::Source::join});
}

TEST(JoinCandidates, Cases) {
    const QString a = u"[A]"_s, b = u"[B]"_s;
    struct Case {
        const char* what;
        QString physical, logical;
        double firstRows, secondRows; // rows each input's scan reads
        bool thirdInput;
        QString secondKind; // the physical operator of the second input
        bool through;       // the second input is reached through Parallelism and Filter
        std::optional<ExistingIndex> index;
        std::vector<QString> tables; // tables of the candidates, in order
    };
    // This index starts with the join column and is the only one of the four variants that makes a
    // new index needless. The other three are copies that each spoil one property.
    const ExistingIndex onK(u"IX_B_K"_s, IndexKind::nonclustered, false, false, false, {{u"k"_s, false}}, {},
                            {}, false);
    ExistingIndex disabled = onK;
    disabled.isDisabled = true;
    // A filtered index holds only some of the rows, so it can't stand in for a full index on k.
    ExistingIndex filtered = onK;
    filtered.filter = u"([k]>(0))"_s;
    ExistingIndex second = onK;
    // A seek on k alone is not possible when x leads the key, so the suggestion must remain.
    second.keys = {{u"x"_s, false}, {u"K"_s, false}};
    // Each side is judged by its own rows read and the other side's rows returned. In the case
    // with 20,000 and 50,000 rows read, the inputs return 20 and 50, so both tables qualify. With
    // 5,000 against 50,000 only B does: A returns 5,000, just within the limit, but reads too
    // little to be worth an index itself.
    const Case cases[] = {
        {"hash aggregate",
         u"Hash Match"_s,
         u"Aggregate"_s,
         100,
         50000,
         false,
         u"Clustered Index Scan"_s,
         false,
         {},
         {}},
        {"nested loops",
         u"Nested Loops"_s,
         u"Inner Join"_s,
         100,
         50000,
         false,
         u"Clustered Index Scan"_s,
         false,
         {},
         {}},
        {"three inputs",
         u"Hash Match"_s,
         u"Inner Join"_s,
         100,
         50000,
         true,
         u"Clustered Index Scan"_s,
         false,
         {},
         {}},
        {"merge join",
         u"Merge Join"_s,
         u"Inner Join"_s,
         100,
         50000,
         false,
         u"Clustered Index Scan"_s,
         false,
         {},
         {b}},
        {"a seek is no scan",
         u"Hash Match"_s,
         u"Inner Join"_s,
         100,
         50000,
         false,
         u"Index Seek"_s,
         false,
         {},
         {}},
        {"through parallelism and a filter",
         u"Hash Match"_s,
         u"Inner Join"_s,
         100,
         50000,
         false,
         u"Table Scan"_s,
         true,
         {},
         {b}},
        {"5,001 rows on the other side",
         u"Hash Match"_s,
         u"Inner Join"_s,
         5001,
         50000,
         false,
         u"Index Scan"_s,
         false,
         {},
         {}},
        {"5,000 rows on the other side",
         u"Hash Match"_s,
         u"Inner Join"_s,
         5000,
         50000,
         false,
         u"Index Scan"_s,
         false,
         {},
         {b}},
        {"9,999 rows read",
         u"Hash Match"_s,
         u"Inner Join"_s,
         10,
         9999,
         false,
         u"Index Scan"_s,
         false,
         {},
         {}},
        {"both sides large and selective",
         u"Hash Match"_s,
         u"Right Outer Join"_s,
         20000,
         50000,
         false,
         u"Index Scan"_s,
         false,
         {},
         {a, b}},
        {"an enabled unfiltered index on the join column",
         u"Hash Match"_s,
         u"Inner Join"_s,
         100,
         50000,
         false,
         u"Index Scan"_s,
         false,
         onK,
         {}},
        {"a disabled index",
         u"Hash Match"_s,
         u"Inner Join"_s,
         100,
         50000,
         false,
         u"Index Scan"_s,
         false,
         disabled,
         {b}},
        {"a filtered index",
         u"Hash Match"_s,
         u"Inner Join"_s,
         100,
         50000,
         false,
         u"Index Scan"_s,
         false,
         filtered,
         {b}},
        {"the join column in second place",
         u"Hash Match"_s,
         u"Inner Join"_s,
         100,
         50000,
         false,
         u"Index Scan"_s,
         false,
         second,
         {b}},
    };
    for (const Case& c : cases) {
        // The first input returns all it reads, except above 10,000 rows (a thousandth then); the second
        // input returns a thousandth of what it reads.
        PlanNode first =
            scan(2, a, c.firstRows > 10000 ? c.firstRows / 1000 : c.firstRows, c.firstRows, u"Index Scan"_s);
        // The two sides spell the join column differently, K and k, so that the key check below
        // can tell which side a name was taken from.
        first.editExtras().outputColumnRefs = {column(a, u"K"_s)};
        PlanNode secondInput = scan(3, b, c.secondRows / 1000, c.secondRows, c.secondKind);
        secondInput.editExtras().outputColumnRefs = {column(b, u"k"_s), column(b, u"v"_s)};
        if (c.through) {
            // Both wrappers repeat the scan's output, 50 rows for 50,000 read, so this case
            // changes the shape of the plan and not its numbers.
            PlanNode filter = node(4, u"Filter"_s);
            filter.estimatedRows = c.secondRows / 1000;
            filter.children.push_back(secondInput);
            PlanNode parallel = node(5, u"Parallelism"_s, u"Repartition Streams"_s);
            parallel.estimatedRows = c.secondRows / 1000;
            parallel.children.push_back(filter);
            // The scan has already been copied into the filter at this point, so the variable can
            // be reused for the top of the chain. Changes to the scan must come before the
            // wrapping.
            secondInput = parallel;
        }
        PlanNode join = node(1, c.physical, c.logical);
        join.editExtras().joinKeysOuter = {column(a, u"K"_s)};
        join.editExtras().joinKeysInner = {column(b, u"k"_s)};
        join.children = {first, secondInput};
        // A third input rules the join out, whatever the other two look like.
        if (c.thirdInput) join.children.push_back(scan(6, u"[C]"_s, 1, 1));
        std::optional<ExistingIndexMap> existing;
        // Without an index the catalog stays nullopt, meaning not checked, which differs from a
        // checked table that has no indexes.
        if (c.index) existing = ExistingIndexMap{{u"[dbo].[B]"_s, {*c.index}}};
        const auto candidates = IndexAdvisor::joinCandidates(Context(statementOf(join), existing, {}));
        // ASSERT protects the indexing into c.tables below. A failure ends the whole test, so
        // later cases are not run.
        ASSERT_EQ(candidates.size(), c.tables.size()) << c.what;
        for (size_t i = 0; i < candidates.size(); ++i) {
            EXPECT_EQ(candidates[i].table, u"[dbo]."_s + c.tables[i]) << c.what;
            EXPECT_EQ(candidates[i].keys[0].name, c.tables[i] == a ? u"K"_s : u"k"_s) << c.what;
        }
    }
}

TEST(JoinCandidates, TemporaryTablesGiveNothing) {
    // The row counts alone would qualify: 100,000 rows read here against 10 returned by the other
    // side. S reads only 10 rows and is out anyway, so an empty result depends on the # in the
    // name.
    PlanNode big = scan(2, u"[#big]"_s, 10, 100000, u"Table Scan"_s);
    PlanNode small = scan(3, u"[S]"_s, 10, 10, u"Table Scan"_s);
    PlanNode join = node(1, u"Hash Match"_s, u"Inner Join"_s);
    join.editExtras().joinKeysOuter = {column(u"[#big]"_s, u"k"_s)};
    join.editExtras().joinKeysInner = {column(u"[S]"_s, u"k"_s)};
    join.children = {big, small};
    EXPECT_TRUE(IndexAdvisor::joinCandidates(Context(statementOf(join), std::nullopt, {})).empty());
}
