/*
 * Pins down when a scan that reads many rows and returns few becomes an index candidate. Each test
 * wraps a plan statement in a Context, with optional existing indexes and a map of catalog tables,
 * and passes it to scanCandidates. The filter's comparisons supply the keys, the output columns
 * supply the includes, and the row counts decide whether the scan qualifies and how the reason is
 * worded. Hand-built operators isolate one condition at a time, while the first test uses a saved
 * plan.
 */
#include "AdvisorFixtures.h"
#include "SQLKit/Advisor/IndexAdvisor.h"
#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::AdvisorFixtures;
using namespace Qt::Literals::StringLiterals;
using IndexAdvisor::Context;

TEST(ScanCandidates, FromThePlan) {
    // Neither existing indexes nor catalog columns are given, so everything expected below has to
    // come from the plan itself.
    const Context ctx(statement(u"hint_scan.sqlplan"_s), std::nullopt, {});
    const auto candidates = IndexAdvisor::scanCandidates(ctx);
    ASSERT_EQ(candidates.size(), 1u);
    const auto& c = candidates[0];
    EXPECT_EQ(c.table, u"[dbo].[Orders]"_s);
    // Here the database keeps its brackets, unlike the keys of PlanIndexAdvice::tables.
    EXPECT_EQ(c.database, u"[Shop]"_s);
    EXPECT_EQ(c.keys, (std::vector<IndexKey>{{u"CustomerID"_s, false}, {u"OrderDate"_s, false}}));
    EXPECT_EQ(c.includes, (QStringList{u"OrderID"_s, u"Total"_s}));
    // 1,500 of 2,000,000 rows is 0.075%, which is shown as <1% and not rounded down to 0%.
    EXPECT_EQ(c.reasons,
              QStringList{u"Step 1 reads all 2,000,000 rows of Orders to return about 1,500 (<1%). An "
                          "index on [CustomerID], [OrderDate] lets SQL Server seek straight to them."_s});
    // The reason's step number and the node ID are different things: step 1 is the node with ID 0.
    EXPECT_EQ(c.nodeIDs, std::vector<qint64>{0});
    EXPECT_DOUBLE_EQ(c.costShare, 100);
    EXPECT_EQ(c.confidence, IndexSuggestion::Confidence::medium);
    EXPECT_EQ(c.impact, std::nullopt);
    EXPECT_EQ(c.sources, std::vector{IndexSuggestion::Source::selectiveScan});
}

// A scan qualifies from 1,000 rows read and with at most 10% of them returned: 100 of 1,000
// passes, 101 does not. Percentages are rounded, so 60 of 10,000 (0.6%) reads 1%, while 10 of
// 10,000 (0.1%) reads <1% and zero rows read 0%. Actual counts drop the word "about".
TEST(ScanCandidates, Cases) {
    const QString t = u"[Orders]"_s;
    struct Case {
        const char* what;
        QString physical;
        double read;
        double returned;
        bool actual;
        // EQ and IS give equality keys. Without an equality, the first inequality column becomes
        // the key and the other one is included. NE gives no key. Names match ignoring case, so A
        // GT and a EQ merge into one key.
        std::vector<PlanComparison> comparisons;
        std::optional<QStringList> keys; // none: no candidate
        QStringList includes;
        QString reasonStart;
    };
    const PlanComparison eqA = compare(t, u"A"_s, u"EQ"_s);
    const Case cases[] = {
        {"a seek is no scan", u"Clustered Index Seek"_s, 5000, 10, false, {eqA}, std::nullopt, {}, {}},
        {"999 rows read are too few", u"Table Scan"_s, 999, 1, false, {eqA}, std::nullopt, {}, {}},
        {"1000 rows read, 10% returned",
         u"Index Scan"_s,
         1000,
         100,
         false,
         {eqA},
         QStringList{u"A"_s},
         {},
         u"Step 1 reads all 1,000 rows of Orders to return about 100 (10%)."_s},
        {"101 of 1000 returned is too many", u"Table Scan"_s, 1000, 101, false, {eqA}, std::nullopt, {}, {}},
        {"actual counts",
         u"Clustered Index Scan"_s,
         2000,
         0,
         true,
         {eqA},
         QStringList{u"A"_s},
         {},
         u"Step 1 reads all 2,000 rows of Orders to return 0 (0%)."_s},
        {"actual counts, a small share",
         u"Clustered Index Scan"_s,
         2000,
         3,
         true,
         {eqA},
         QStringList{u"A"_s},
         {},
         u"Step 1 reads all 2,000 rows of Orders to return 3 (<1%)."_s},
        {"only inequalities: the first is the key, the rest included",
         u"Table Scan"_s,
         10000,
         60,
         false,
         {compare(t, u"A"_s, u"GT"_s), compare(t, u"B"_s, u"LE"_s)},
         QStringList{u"A"_s},
         QStringList{u"B"_s},
         u"Step 1 reads all 10,000 rows of Orders to return about 60 (1%)."_s},
        {"equality and inequality on one column make one equality key",
         u"Table Scan"_s,
         10000,
         10,
         false,
         {compare(t, u"A"_s, u"GT"_s), compare(t, u"a"_s, u"EQ"_s), compare(t, u"B"_s, u"IS"_s)},
         QStringList{u"a"_s, u"B"_s},
         {},
         u"Step 1 reads all 10,000 rows of Orders to return about 10 (<1%)."_s},
        {"comparisons on other tables are ignored",
         u"Table Scan"_s,
         10000,
         10,
         false,
         {compare(u"[Lines]"_s, u"OrderID"_s, u"EQ"_s), compare(t, u"A"_s, u"NE"_s)},
         std::nullopt,
         {},
         {}},
        {"LOB columns the catalog knows are never keys",
         u"Table Scan"_s,
         10000,
         10,
         false,
         {compare(t, u"Notes"_s, u"EQ"_s)},
         std::nullopt,
         {},
         {}},
    };
    // The catalog only rules columns out: Notes is refused as a key, but B, which has no entry
    // here, is still accepted.
    CatalogTableMap tables;
    tables.insert(u"[dbo].[Orders]"_s,
                  CatalogTable{std::nullopt, {textColumn(u"Notes"_s, -1), intColumn(u"A"_s)}, false});
    for (const Case& c : cases) {
        // scan takes the returned rows before the read rows, the reverse of the order in Case.
        PlanNode n = scan(7, t, c.returned, c.read, c.physical);
        // The text only has to be present. The columns are taken from the comparisons set on the
        // next line.
        n.predicate = u"..."_s;
        n.editExtras().predicateComparisons = c.comparisons;
        // A is the sole output column, so it drops out of the includes whenever it is already a
        // key. The included B of the inequality case therefore comes from the filter.
        n.editExtras().outputColumnRefs = {column(t, u"A"_s)};
        n.operatorCostPercent = 42;
        // Runtime counts raise the confidence from medium to high. The estimates set by scan stay
        // in place beside them.
        if (c.actual) {
            n.actualRows = qint64(c.returned);
            n.editExtras().actualRowsRead = qint64(c.read);
            n.actualExecutions = 1;
        }
        const auto candidates = IndexAdvisor::scanCandidates(Context(statementOf(n), std::nullopt, tables));
        if (!c.keys) {
            EXPECT_TRUE(candidates.empty()) << c.what;
            continue;
        }
        // A failed ASSERT leaves the whole test, so the indexing below can't run on an empty list.
        // The cases after it are then not run either.
        ASSERT_EQ(candidates.size(), 1u) << c.what;
        EXPECT_EQ(IndexAdvisor::keyNames(candidates[0].keys), *c.keys) << c.what;
        EXPECT_EQ(candidates[0].includes, c.includes) << c.what;
        EXPECT_TRUE(candidates[0].reasons[0].startsWith(c.reasonStart))
            << candidates[0].reasons[0].toStdString();
        EXPECT_EQ(candidates[0].confidence,
                  c.actual ? IndexSuggestion::Confidence::high : IndexSuggestion::Confidence::medium)
            << c.what;
        EXPECT_EQ(candidates[0].costShare, 42);
    }
}

// One row of 100,000 is selective enough, and a comparison is present, so the missing predicate
// text is what prevents the first candidate. The other two parts add the text and change the table
// instead.
TEST(ScanCandidates, NoPredicateOrTemporaryTables) {
    PlanNode noPredicate = scan(1, u"[Orders]"_s, 1, 100000, u"Table Scan"_s);
    noPredicate.editExtras().predicateComparisons = {compare(u"[Orders]"_s, u"A"_s, u"EQ"_s)};
    EXPECT_TRUE(IndexAdvisor::scanCandidates(Context(statementOf(noPredicate), std::nullopt, {})).empty());

    PlanNode temp = noPredicate;
    temp.predicate = u"..."_s;
    temp.objectRef = object(u"[#Orders]"_s);
    // The comparison has to name the temporary table as well. Comparisons on other tables are
    // ignored, so the old one would leave the result empty for the wrong reason.
    temp.editExtras().predicateComparisons = {compare(u"[#Orders]"_s, u"A"_s, u"EQ"_s)};
    EXPECT_TRUE(IndexAdvisor::scanCandidates(Context(statementOf(temp), std::nullopt, {})).empty());

    PlanNode inTempdb = noPredicate;
    inTempdb.predicate = u"..."_s;
    // The name looks like an ordinary table here. The database alone marks it as temporary.
    inTempdb.objectRef->database = u"[tempdb]"_s;
    EXPECT_TRUE(IndexAdvisor::scanCandidates(Context(statementOf(inTempdb), std::nullopt, {})).empty());
}

TEST(ScanCandidates, EstimatedRowsReadUseExecutions) {
    // Read 500 rows three times (1500 >= 1000) and return 30 each time.
    PlanNode n = node(1, u"Index Scan"_s);
    n.objectRef = object(u"[Orders]"_s, u"[IX]"_s);
    n.editExtras().estimatedRowsRead = 500;
    n.estimatedRows = 30;
    // Executions are rebinds plus rewinds plus one, so three here. Both estimates are per
    // execution: 500 x 3 = 1,500 read and 30 x 3 = 90 returned, which is 6%. Without the
    // multiplication, 500 would miss the 1,000-row minimum.
    n.editExtras().estimatedRebinds = 1;
    n.editExtras().estimatedRewinds = 1;
    n.predicate = u"..."_s;
    n.editExtras().predicateComparisons = {compare(u"[Orders]"_s, u"A"_s, u"EQ"_s)};
    const auto candidates = IndexAdvisor::scanCandidates(Context(statementOf(n), std::nullopt, {}));
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_TRUE(
        candidates[0].reasons[0].startsWith(u"Step 1 reads 1,500 rows of Orders to return about 90 (6%)."_s))
        << candidates[0].reasons[0].toStdString();
}

// A scan that never ran (no execution on any thread) read nothing: its estimate is no reason for
// an index, however selective its filter looked.
TEST(ScanCandidates, NoneForAScanThatNeverRan) {
    const QString t = u"[Orders]"_s;
    struct Case {
        const char* what;
        // No value means the plan has no runtime data, so the estimates count. Zero means it was
        // measured and the scan did not run.
        std::optional<qint64> executions;
        bool suggested;
    };
    const Case cases[] = {
        {"estimated plan", std::nullopt, true},
        {"ran once", 1, true},
        {"never ran", 0, false},
    };
    for (const Case& c : cases) {
        PlanNode n = scan(7, t, 10, 5000, u"Table Scan"_s);
        n.predicate = u"..."_s;
        n.editExtras().predicateComparisons = {compare(t, u"A"_s, u"EQ"_s)};
        n.operatorCostPercent = 42;
        // Both measured cases report zero rows returned, so the execution count is the one
        // difference between them.
        if (c.executions) {
            n.actualRows = 0;
            n.actualExecutions = c.executions;
        }
        const auto candidates = IndexAdvisor::scanCandidates(Context(statementOf(n), std::nullopt, {}));
        EXPECT_EQ(!candidates.empty(), c.suggested) << c.what;
    }
}
