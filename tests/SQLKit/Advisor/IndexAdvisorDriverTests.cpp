/*
 * Checks the whole advisor through suggest, from a statement and an optional catalog to the
 * ranked, named and scripted suggestions. Candidates from hints, scans, lookups, sorts, joins and
 * heaps are merged when they want the same index, compared with the existing indexes, ordered by
 * benefit and cut to a limit. Recorded plans show the kinds of evidence and the exact script;
 * statements built in code pin ranking, ties and name clashes. Without a catalog, suggestions are
 * still made, but their costs say that they weren't checked.
 */
#include "AdvisorFixtures.h"
#include "SQLKit/Advisor/IndexAdvisor.h"
#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::AdvisorFixtures;
using namespace Qt::Literals::StringLiterals;
using Source = IndexSuggestion::Source;
using Storage = ExistingIndex::Kind;

namespace {

// Holds what the hint plan needs to change its outcome: a clustered key, which makes OrderID
// redundant as an include, and an index on CustomerID alone, which the hint can extend.
IndexCatalogSnapshot ordersCatalog() {
    IndexCatalogSnapshot catalog;
    catalog.indexes.insert(u"[dbo].[Orders]"_s,
                           {ExistingIndex(u"PK_Orders"_s, Storage::clustered, true, true, false,
                                          {{u"OrderID"_s, false}}, {}, {}, false),
                            ExistingIndex(u"IX_Orders_CustomerID"_s, Storage::nonclustered, false, false,
                                          false, {{u"CustomerID"_s, false}}, {}, {}, false)});
    catalog.tables.insert(u"[dbo].[Orders]"_s,
                          CatalogTable{2000000,
                                       {intColumn(u"OrderID"_s, true), intColumn(u"CustomerID"_s),
                                        CatalogColumn{u"OrderDate"_s, u"datetime2"_s, 8, false},
                                        CatalogColumn{u"Total"_s, u"money"_s, 8, false}},
                                       false});
    return catalog;
}

} // namespace

TEST(IndexAdvisorDriver, HintAbsorbsTheScan) {
    // The empty optional stands for no catalog, which differs from a catalog that lists no
    // indexes.
    const auto suggestions =
        IndexAdvisor::suggest(statement(u"hint_scan.sqlplan"_s), std::optional<IndexCatalogSnapshot>(), {});
    ASSERT_EQ(suggestions.size(), 1u);
    const IndexSuggestion& s = suggestions[0];
    EXPECT_EQ(s.name, u"IX_Orders_CustomerID_OrderDate"_s);
    EXPECT_EQ(s.id(), u"[dbo].[Orders]|IX_Orders_CustomerID_OrderDate"_s);
    // The hint comes first in the sources, and the reasons below follow the same order.
    EXPECT_EQ(s.sources, (std::vector{Source::hint, Source::selectiveScan}));
    // A hint brings no operators of its own, so this node comes from the absorbed scan. Node 0 is
    // step 1, as steps count from 1.
    EXPECT_EQ(s.nodeIDs, std::vector<qint64>{0});
    EXPECT_EQ(s.steps, std::vector<qint64>{1});
    ASSERT_EQ(s.reasons.size(), 2);
    EXPECT_TRUE(s.reasons[0].startsWith(u"SQL Server's optimizer suggested"_s));
    EXPECT_TRUE(s.reasons[1].startsWith(u"Step 1 reads all 2,000,000 rows of Orders"_s));
    EXPECT_EQ(s.includes, (QStringList{u"OrderID"_s, u"Total"_s})); // the hint's; the scan's own do not count
    // The hint's impact, taken over unrounded.
    EXPECT_EQ(s.benefit, 87.26);
    EXPECT_EQ(s.confidence, IndexSuggestion::Confidence::high);
    EXPECT_EQ(s.database, u"[Shop]"_s);
    // The last cost line tells how the suggestion relates to existing indexes; the tests with a
    // catalog expect other texts in the same place.
    EXPECT_EQ(s.costs.constLast(), u"Not checked against the database"_s);
    EXPECT_TRUE(s.script.contains(u"CREATE NONCLUSTERED INDEX [IX_Orders_CustomerID_OrderDate]"_s));
}

TEST(IndexAdvisorDriver, WithTheCatalogTheHintWidensTheExistingIndex) {
    const auto suggestions = IndexAdvisor::suggest(statement(u"hint_scan.sqlplan"_s), ordersCatalog(), {});
    ASSERT_EQ(suggestions.size(), 1u);
    const IndexSuggestion& s = suggestions[0];
    // The existing key, CustomerID, is a prefix of the wanted CustomerID, OrderDate, so the index
    // is extended instead of adding a second one with the same leading column.
    EXPECT_EQ(s.kind, IndexSuggestion::Kind::widenExisting);
    EXPECT_EQ(s.name, u"IX_Orders_CustomerID"_s);
    // Equal to the name, because DROP_EXISTING rebuilds an index under the name it already has.
    EXPECT_EQ(s.replaces, u"IX_Orders_CustomerID"_s);
    EXPECT_EQ(s.keys, (std::vector<IndexKey>{{u"CustomerID"_s, false}, {u"OrderDate"_s, false}}));
    // OrderID was an include in the test without a catalog; here it is known to be the clustered
    // key and drops out.
    EXPECT_EQ(s.includes, QStringList{u"Total"_s});
    // The 2 columns are the new key OrderDate and the new include Total; CustomerID was there
    // before and isn't counted.
    EXPECT_EQ(s.costs[0],
              u"[IX_Orders_CustomerID] grows by 2 columns: an UPDATE of [OrderDate], [Total] also "
              "writes to it, and the rebuild locks Orders unless ONLINE = ON."_s);
    EXPECT_TRUE(s.costs[1].startsWith(u"The catalog didn't give FILLFACTOR"_s));
    EXPECT_EQ(s.costs.constLast(), u"Replaces [IX_Orders_CustomerID]"_s);
    EXPECT_TRUE(s.script.contains(u"WITH (DROP_EXISTING = ON)"_s));
    // A rebuild by DROP_EXISTING takes its options from the new statement, so settings the catalog
    // didn't supply are pointed out in the script as well as in the costs.
    EXPECT_TRUE(s.script.contains(u"-- Not known from the catalog for [IX_Orders_CustomerID]"_s));
}

TEST(IndexAdvisorDriver, EvidenceOfEveryKind) {
    struct Case {
        QString fixture;
        // One list per expected suggestion, in ranked order; names runs in parallel with it.
        std::vector<std::vector<Source>> sources;
        QStringList names;
    };
    // The _2 ending appears although no catalog is given, and the lookup plan yields a single
    // suggestion, so the name it steps aside for is not that of another suggestion. A clustered
    // index gets the prefix CIX and the others IX.
    const Case cases[] = {
        {u"lookup.sqlplan"_s, {{Source::lookup}}, {u"IX_Orders_CustomerID_2"_s}},
        // The heap (90% of the cost), and the table scan folded together with the RID lookup, which
        // want the same index on Status (50%).
        {u"heap.sqlplan"_s,
         {{Source::heap}, {Source::selectiveScan, Source::lookup}},
         {u"CIX_Events_Status"_s, u"IX_Events_Status_2"_s}},
        {u"sort.sqlplan"_s, {{Source::sort}}, {u"IX_Orders_CustomerID_OrderDate_OrderID"_s}},
        {u"join.sqlplan"_s, {{Source::join}}, {u"IX_OrderLines_OrderID"_s}},
        {u"hostile.sqlplan"_s, {{Source::hint}}, {u"IX_Or_der_s_Cust_ID"_s}},
    };
    for (const Case& c : cases) {
        const auto suggestions = IndexAdvisor::suggest(statement(c.fixture), std::nullopt, {}, {});
        // Fatal, because the loop indexes both expected lists by suggestion.
        ASSERT_EQ(suggestions.size(), c.sources.size()) << c.fixture.toStdString();
        for (size_t i = 0; i < suggestions.size(); ++i) {
            EXPECT_EQ(suggestions[i].sources, c.sources[i]) << c.fixture.toStdString() << i;
            // The cast is there because QStringList takes a signed index, while the loop counts in
            // size_t.
            EXPECT_EQ(suggestions[i].name, c.names[qsizetype(i)]) << c.fixture.toStdString() << i;
        }
    }
}

TEST(IndexAdvisorDriver, HostilePlanGivesASafeScript) {
    // The table, schema and column names here contain ] and ', which need different quoting in
    // each place they appear.
    const auto suggestions = IndexAdvisor::suggest(statement(u"hostile.sqlplan"_s), std::nullopt, {}, {});
    ASSERT_EQ(suggestions.size(), 1u);
    // The whole script is compared, so a change of wording or line breaks shows up too. Inside
    // brackets ] is doubled; inside the N'...' literal ' is doubled as well, so [s'x] becomes
    // [s''x]. The index name avoids both by using underscores: Cust]ID gives Cust_ID. The
    // statement text sits in a -- comment, which ends at a line break, so it has to stay on one
    // line. The final semicolon has its own line because the WITH line above it is a comment.
    EXPECT_EQ(suggestions[0].script,
              u"-- Suggested by Orvek Riva Dovero from the execution plan of: SELECT [To'tal] FROM "
              u"[s'x].[Or]]der's] "
              "--\n"
              "-- Why: SQL Server's optimizer suggested this index: it estimates the statement would cost "
              "60.0% less.\n"
              "-- Review before running. Creating an index locks or slows writes on large tables.\n"
              "USE [Sh]]op];\n"
              "GO\n"
              "IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE object_id = OBJECT_ID(N'[s''x].[Or]]der''s]') "
              "AND name "
              "= N'IX_Or_der_s_Cust_ID')\n"
              "    CREATE NONCLUSTERED INDEX [IX_Or_der_s_Cust_ID]\n"
              "    ON [s'x].[Or]]der's] ([Cust]]ID])\n"
              "    INCLUDE ([To'tal])\n"
              "    -- WITH (ONLINE = ON) -- Enterprise / Azure SQL only; remove on Standard\n"
              ";\n"
              "GO\n"_s);
}

TEST(IndexAdvisorDriver, EmptyAndHintOnlyStatements) {
    // Neither a tree nor hints: the result is an empty list, not an error.
    EXPECT_TRUE(
        IndexAdvisor::suggest(PlanStatement(u"SET NOCOUNT ON"_s, u"SET"_s, 0), std::nullopt, {}, {}).empty());
    PlanStatement hintsOnly(u"SELECT 1"_s, u"SELECT"_s, 0);
    hintsOnly.missingIndexes = {MissingIndex{30, QString(), u"[dbo].[T]"_s, {u"[a]"_s}, {}, {}}};
    const auto suggestions = IndexAdvisor::suggest(hintsOnly, std::nullopt, {}, {});
    ASSERT_EQ(suggestions.size(), 1u);
    // The missing database is passed on as no value.
    EXPECT_EQ(suggestions[0].database, std::nullopt);
    // With no tree there are no step numbers to name, yet the suggestion is still made.
    EXPECT_EQ(suggestions[0].steps, std::vector<qint64>{});
}

TEST(IndexAdvisorDriver, RankingAndLimit) {
    // Seven hints on seven tables, a selective scan with cost share 35 and a heap scanned three
    // times (120%, capped to 100).
    PlanStatement s(u"SELECT 1"_s, u"SELECT"_s, 1);
    // The position is the table number, so 45 belongs to T5, 40 to T0 and 30 to T3.
    const double impacts[] = {40, 10, 20, 30, 5, 45, 15};
    for (int i = 0; i < 7; ++i)
        s.missingIndexes.push_back(MissingIndex{
            impacts[i], u"[Shop]"_s, u"[dbo].[T"_s + QString::number(i) + u"]"_s, {u"[a]"_s}, {}, {}});
    PlanNode root = node(100, u"Concatenation"_s);
    // An Index Scan, so it doesn't mark [S] as a heap; its evidence is the 10 rows wanted out of
    // 100,000.
    PlanNode selective = scan(1, u"[S]"_s, 10, 100000, u"Index Scan"_s);
    selective.predicate = u"..."_s;
    selective.editExtras().predicateComparisons = {compare(u"[S]"_s, u"k"_s, u"EQ"_s)};
    selective.operatorCostPercent = 35;
    root.children.push_back(selective);
    for (int i = 2; i <= 4; ++i) {
        // Both row figures are 100,000, so these scans filter nothing out and count as evidence
        // for a heap, not for a selective scan.
        PlanNode heap = scan(i, u"[H]"_s, 100000, 100000, u"Table Scan"_s);
        heap.editExtras().predicateComparisons = {compare(u"[H]"_s, u"k"_s, u"EQ"_s)};
        heap.operatorCostPercent = 40;
        root.children.push_back(heap);
    }
    s.nodes = root;
    const auto suggestions = IndexAdvisor::suggest(s, std::nullopt, {}, {});
    // Seven hints, one scan and one heap make nine suggestions, of which the best five are kept.
    ASSERT_EQ(suggestions.size(), 5u);
    QStringList tables;
    for (const IndexSuggestion& suggestion : suggestions)
        tables.append(suggestion.table);
    // The benefits run 100, 45, 40, 35, 30. T6 with 15, T2 with 20, T1 with 10 and T4 with 5 are
    // cut off.
    EXPECT_EQ(tables, (QStringList{u"[dbo].[H]"_s, u"[dbo].[T5]"_s, u"[dbo].[T0]"_s, u"[dbo].[S]"_s,
                                   u"[dbo].[T3]"_s}));
    EXPECT_EQ(suggestions[0].benefit, 100);
}

TEST(IndexAdvisorDriver, EqualScoresKeepTheirOrderAndNamesStayApart) {
    PlanStatement s(u"SELECT 1"_s, u"SELECT"_s, 1);
    // Both hints and the scan below carry 30, so nothing but the original order can separate the
    // results.
    s.missingIndexes = {MissingIndex{30, u"[Shop]"_s, u"[dbo].[T]"_s, {u"[a]"_s}, {}, {}},
                        MissingIndex{30, u"[Shop]"_s, u"[dbo].[T]"_s, {u"[b]"_s}, {}, {u"[x]"_s}}};
    PlanNode selective = scan(1, u"[T]"_s, 10, 100000, u"Index Scan"_s);
    selective.predicate = u"..."_s;
    // The equality on b leads and the range on c follows, which gives the key b, c.
    selective.editExtras().predicateComparisons = {compare(u"[T]"_s, u"b"_s, u"EQ"_s),
                                                   compare(u"[T]"_s, u"c"_s, u"GT"_s)};
    selective.operatorCostPercent = 30;
    s.nodes = selective;
    const auto suggestions = IndexAdvisor::suggest(s, std::nullopt, {}, {});
    // The scan (b, c) is not absorbed by the hint on b alone, but merged with it afterwards.
    ASSERT_EQ(suggestions.size(), 2u);
    EXPECT_EQ(IndexAdvisor::keyNames(suggestions[0].keys), QStringList{u"a"_s});
    EXPECT_EQ(IndexAdvisor::keyNames(suggestions[1].keys), (QStringList{u"b"_s, u"c"_s}));
    // The merged suggestion keeps its place after the one on a, and the hint stays the first
    // source.
    EXPECT_EQ(suggestions[1].sources, (std::vector{Source::hint, Source::selectiveScan}));
    EXPECT_EQ(suggestions[0].name, u"IX_T_a"_s);
    EXPECT_EQ(suggestions[1].name, u"IX_T_b_c"_s);

    // Two suggestions that would get the same name on one table.
    PlanStatement twins(u"SELECT 1"_s, u"SELECT"_s, 1);
    twins.missingIndexes = {MissingIndex{30, u"[Shop]"_s, u"[dbo].[T]"_s, {u"[a]"_s}, {}, {}}};
    // A sort on the same column as the hint, but with a higher figure, 50 against 30, so it ranks
    // first.
    PlanNode sort = node(1, u"Sort"_s);
    sort.operatorCostPercent = 50;
    sort.editExtras().orderByRefs = {{column(u"[T]"_s, u"a"_s), false}};
    PlanNode input = scan(2, u"[T]"_s, 50000, 50000);
    sort.children.push_back(input);
    twins.nodes = sort;
    const auto named = IndexAdvisor::suggest(twins, std::nullopt, {}, {});
    ASSERT_EQ(named.size(), 2u);
    // The plain name goes to the suggestion ranked higher, although the other one comes from a
    // hint; the next gets the suffix _2.
    EXPECT_EQ(named[0].name, u"IX_T_a"_s); // the sort, 50%
    EXPECT_EQ(named[1].name, u"IX_T_a_2"_s);
}

TEST(IndexAdvisorDriver, AnExistingIndexThatCoversTheSortLeavesNothing) {
    // Takes the keys by value so that each call can vary them; the rest of the index stays the
    // same.
    auto catalogWith = [](std::vector<IndexKey> keys) {
        IndexCatalogSnapshot catalog;
        catalog.indexes.insert(u"[dbo].[Orders]"_s,
                               {ExistingIndex(u"IX_Sorted"_s, Storage::nonclustered, false, false, false,
                                              std::move(keys), {u"notes"_s}, {}, false)});
        return catalog;
    };
    const PlanStatement sorted = statement(u"sort.sqlplan"_s);
    // The existing key has the same columns and directions as the sort wants, so nothing is left
    // to suggest. The lower-case customerid shows that column names are compared without regard to
    // case.
    EXPECT_TRUE(IndexAdvisor::suggest(
                    sorted,
                    catalogWith({{u"customerid"_s, false}, {u"OrderDate"_s, true}, {u"OrderID"_s, false}}),
                    {})
                    .empty());
    // The same columns in the other direction do not give the order: the index is widened by keys
    // only when it is a prefix with the same directions, so a new index is proposed.
    const auto other =
        IndexAdvisor::suggest(sorted, catalogWith({{u"CustomerID"_s, false}, {u"OrderDate"_s, false}}), {});
    // OrderDate is ascending here, and that one difference is enough to bring the suggestion back.
    ASSERT_EQ(other.size(), 1u);
    EXPECT_EQ(other[0].kind, IndexSuggestion::Kind::createNonclustered);
    // With a catalog at hand the last cost line reports the result of the comparison, where a run
    // without one says that nothing was checked.
    EXPECT_EQ(other[0].costs.constLast(), u"Duplicates nothing existing"_s);
}
