// Explanation texts on plans shaped as SQL Server writes them: each row is a case where a plain
// reading of the operator's fields would say something false.
#include "PlanFixtures.h"
#include "SQLKit/Plans/PlanExplainer.h"
#include "SQLKit/Plans/PlanOperatorFamily.h"
#include "SQLKit/Plans/PlanSummary.h"
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

const PlanNode* findExplainedNode(const PlanNode& root, qint64 id) {
    std::vector<const PlanNode*> pending{&root};
    while (!pending.empty()) {
        const PlanNode* node = pending.back();
        pending.pop_back();
        if (node->id == id) return node;
        for (const PlanNode& child : node->children)
            pending.push_back(&child);
    }
    return nullptr;
}

struct ExplainedOperator {
    std::vector<PlanStatement> statements;
    const PlanStatement* statement = nullptr;
    const PlanNode* node = nullptr;
};

// The statements are kept alive with the operator that points into them.
ExplainedOperator explainedOperator(const char* fixture, size_t statementIndex, qint64 id) {
    ExplainedOperator found;
    found.statements = PlanFixtures::parse(fixture);
    if (statementIndex >= found.statements.size() || !found.statements[statementIndex].nodes) {
        ADD_FAILURE() << fixture << ": no statement " << statementIndex;
        return found;
    }
    found.statement = &found.statements[statementIndex];
    found.node = findExplainedNode(*found.statement->nodes, id);
    if (!found.node) ADD_FAILURE() << fixture << ": no operator " << id;
    return found;
}

} // namespace

TEST(PlanExplanationTexts, SayWhatTheOperatorDid) {
    struct Case {
        const char* fixture;
        size_t statement;
        qint64 node;
        QString what;
        QString summary;
    };
    const Case cases[] = {
        // A TOP (1) on the inner side of a loop keeps one row per execution.
        {"top_per_execution.sqlplan", 0, 2,
         u"Top: passes on only the first 1 row each time it runs, then stops asking step 2 for more. It ran "
         u"44 "
         u"times and passed on 44 rows in all."_s,
         u"Keeps the first 1 row, 44 times"_s},
        // A TOP (1) that found nothing still keeps at most one row.
        {"top_per_execution.sqlplan", 1, 0,
         u"Top: passes on only the first 1 row, then stops asking step 1 for more. It passed on 0 rows."_s,
         u"Keeps the first 1 row"_s},
        // OFFSET ... FETCH: the limit counts after the skipped rows; the scan stops early.
        {"top_per_execution.sqlplan", 2, 0,
         u"Top: skips the first 20 rows and passes on only the next 10 rows, then stops asking step 1 for "
         u"more. "
         u"It passed on 10 rows."_s,
         u"Skips 20 rows, keeps 10 rows"_s},
        {"top_per_execution.sqlplan", 2, 1,
         u"Index Scan: reads 30 rows of index [IX_Orders_OrderDate] on [dbo].[Orders]."_s,
         u"Reads 30 rows of Orders"_s},
        // A trigger's pseudo-tables are read, not written.
        {"trigger_pseudo_tables.sqlplan", 0, 2,
         u"Inserted Scan: reads the new rows of the statement that fired the trigger, from the inserted "
         u"pseudo-table (about 1 row)."_s,
         u"Reads about 1 row from inserted"_s},
        {"trigger_pseudo_tables.sqlplan", 0, 3,
         u"Deleted Scan: reads the removed or old rows of the statement that fired the trigger, from the "
         u"deleted pseudo-table (about 1 row)."_s,
         u"Reads about 1 row from deleted"_s},
        // A table variable's cardinality is 0 however many rows it holds.
        {"scan_reads_actual.sqlplan", 0, 0, u"Table Scan: reads 600 rows of @T."_s,
         u"Reads 600 rows of @T"_s},
        // The rows actually read, not the stale cardinality.
        {"scan_reads_actual.sqlplan", 1, 0,
         u"Table Scan: reads 1,000,000 rows of [dbo].[#Work] because no index matches the filter. Predicate: "
         u"[w].[Status]=(2)."_s,
         u"Reads 1,000,000 rows of #Work"_s},
        // A columnstore scan reads the rows it expects to read, not the whole table.
        {"scan_reads_estimated.sqlplan", 0, 0,
         u"Columnstore Index Scan (Index Scan): reads about 31 rows of index [CCI_Sales] on [dbo].[Sales] "
         u"because no index matches the filter. Predicate: [s].[SaleDate]='2024-01-01'."_s,
         u"Reads about 31 rows of Sales"_s},
        // Every row, ten times over: the table's rows per run, the total apart.
        {"scan_reads_estimated.sqlplan", 1, 2,
         u"Clustered Index Scan: reads every row of [dbo].[Cities] (about 3,624,430 rows) on each of its 10 "
         u"runs (about 36,244,300 rows in all) because no index matches the filter. Predicate: "
         u"[c].[RegionCode]=[r].[Code]."_s,
         u"Reads about 3,624,430 rows of Cities, about 10 times"_s},
        // A linked server does the reading.
        {"linked_server.sqlplan", 0, 1,
         u"Remote Query: sends a query to the linked server SALESSRV and passes on the rows it returns "
         u"(about "
         u"100 rows); the work of that query is done there."_s,
         u"Remote query on SALESSRV"_s},
        {"linked_server.sqlplan", 0, 2,
         u"Remote Scan: asks the linked server SALESSRV for the rows of \"Sales\".\"dbo\".\"Orders\" (about "
         u"1,000,000 rows); the reading is done there."_s,
         u"Remote rows from SALESSRV"_s},
        // The lookup's index is the seek below the exchange, not the exchange.
        {"parallel_lookup.sqlplan", 0, 5,
         u"Clustered Index Seek: fetches the column [Total] that the index in step 1 doesn't contain, once "
         u"per "
         u"row (5,000 times)."_s,
         u"Looks up 1 column about 5,000 times"_s},
        // Operators that used to get only "a X step on its input rows".
        {"helper_operators.sqlplan", 0, 2,
         u"Assert: checks every row from step 3 against a rule the statement must keep (a CHECK or FOREIGN "
         u"KEY "
         u"constraint, or a subquery that may return only one value) and stops the statement with an error "
         u"when a row breaks it. Predicate: CASE WHEN [Expr1005]>(1) THEN (0) ELSE NULL END."_s,
         u"Checks rows"_s},
        {"helper_operators.sqlplan", 1, 0,
         u"Sequence Project (Compute Scalar): numbers the rows from step 2 for a ranking or window function: "
         u"row_number."_s,
         u"Numbers rows"_s},
        {"helper_operators.sqlplan", 1, 1,
         u"Segment: marks where each group of rows from step 1 begins (by [o].CustomerCode), so the step "
         u"above "
         u"can number or pick rows per group."_s,
         u"Marks groups"_s},
        {"helper_operators.sqlplan", 2, 0,
         u"Hash Match (Flow Distinct): removes duplicate rows from step 1 as they arrive, keeping about 120 "
         u"rows."_s,
         u"Keeps about 120 distinct rows"_s},
        // No execution on any thread: it read nothing, and never "all" of the index.
        {"never_ran_scan.sqlplan", 0, 3,
         u"Index Scan: never ran, so it read nothing from index [IX_B] on [dbo].[B]."_s, u"Never ran"_s},
        // An operator but a scan that never ran says so in its summary too.
        {"never_ran.sqlplan", 0, 2,
         u"Clustered Index Seek: jumps straight to the matching rows of [dbo].[Lines] using its clustered "
         u"index [PK_Lines]. It never ran."_s,
         u"Never ran"_s},
        // Its filter doesn't bring the estimate back as a count.
        {"never_ran_scan.sqlplan", 1, 2,
         u"Table Scan: never ran, so it read nothing from [dbo].[B]. Predicate: [b].[AID]=[a].[AID] AND "
         u"[b].[Note] like N'%x%'."_s,
         u"Never ran"_s},
        // One execution on each thread is one run split over the threads; the idle thread 0 is none.
        {"never_ran_scan.sqlplan", 0, 2,
         u"Clustered Index Scan: reads every row of [dbo].[A] (900 rows), split over 2 threads because no "
         u"index matches the filter. Predicate: [a].[Kind]=(7)."_s,
         u"Reads all 900 rows of A"_s},
        {"parallel_scan.sqlplan", 0, 1,
         u"Clustered Index Scan: reads every row of [dbo].[F] (4,000 rows), split over 4 threads."_s,
         u"Reads all 4,000 rows of F"_s},
        // Rows read that the server did not count are estimated, on the card too.
        {"parallel_scan.sqlplan", 1, 1,
         u"Clustered Index Scan: reads every row of [dbo].[F] (about 4,000 rows), split over 4 threads "
         u"because no index matches the filter. Predicate: [f].[Amount]>(100)."_s,
         u"Reads about 4,000 rows of F"_s},
        // Extended operators named by what they build.
        {"for_xml_json.sqlplan", 0, 0, u"UDX: turns the rows of step 1 into one XML value (FOR XML)."_s,
         u"Builds XML (FOR XML)"_s},
        {"for_xml_json.sqlplan", 1, 0, u"UDX: turns the rows of step 1 into one JSON text (FOR JSON)."_s,
         u"Builds JSON (FOR JSON)"_s},
        // An inner side that found nothing on any of its runs.
        {"estimates_per_run.sqlplan", 0, 2,
         u"Index Seek: jumps straight to the matching rows in index [IX_Flags_PostID] on [dbo].[Flags] "
         u"instead of reading the whole table."_s,
         u"Finds 0 rows in Flags"_s},
    };
    for (const Case& c : cases) {
        const ExplainedOperator found = explainedOperator(c.fixture, c.statement, c.node);
        if (!found.node) continue;
        const NodeExplanation e = PlanExplainer::explain(*found.node, *found.statement);
        EXPECT_EQ(e.what.toStdString(), c.what.toStdString()) << c.fixture << " #" << c.node;
        EXPECT_EQ(e.summary.toStdString(), c.summary.toStdString()) << c.fixture << " #" << c.node;
    }
}

TEST(PlanExplanationTexts, AdviceOnlyWhereItHolds) {
    using Severity = NodeExplanation::Severity;
    struct Case {
        const char* fixture;
        size_t statement;
        qint64 node;
        QStringList tips;
        Severity severity;
    };
    const Case cases[] = {
        // A leading wildcard can't seek: no index advice.
        {"like_filters.sqlplan", 0, 0, {}, Severity::neutral},
        // A prefix LIKE can, and a filter with one seekable part still gets the advice.
        {"like_filters.sqlplan",
         1,
         0,
         {u"Consider an index on the columns in the filter ([c].[Name] like N'smith%' AND [c].[Note] like "
          u"N'_x%') so SQL Server can seek instead of reading all 250,000 rows."_s},
         Severity::notice},
        // The advice counts the rows actually read.
        {"scan_reads_actual.sqlplan",
         1,
         0,
         {u"Consider an index on the columns in the filter ([w].[Status]=(2)) so SQL Server can seek instead "
          u"of reading 1,000,000 rows."_s},
         Severity::notice},
        // The INCLUDE advice names the seek below the exchange.
        {"parallel_lookup.sqlplan",
         0,
         5,
         {u"Add [Total] as INCLUDE columns to the index from step 1 ([IX_Orders_OrderDate]), so the lookup "
          u"isn't needed."_s},
         Severity::notice},
        // Gathering the threads of an index build passes no rows by nature: no misestimate.
        {"parallel_index_build.sqlplan",
         0,
         0,
         {u"This part of the plan runs on several threads at once. That's normal for big queries; on small "
          u"ones the overhead can cost more than it saves."_s},
         Severity::neutral},
        // A table variable and a table-valued parameter have no statistics to update.
        {"statistics_advice.sqlplan",
         0,
         0,
         {u"SQL Server expected 1 row but got 50,000. [@t] is a table variable or table-valued parameter: it "
          u"has no statistics, so SQL Server's estimate for it is fixed. A temporary table (#table) has "
          u"statistics, and OPTION (RECOMPILE) lets SQL Server see how many rows it holds."_s},
         Severity::problem},
        {"statistics_advice.sqlplan",
         1,
         0,
         {u"SQL Server expected 1 row but got 20,000. [@PrimaryKeyChangesTvp] is a table variable or "
          u"table-valued parameter: it has no statistics, so SQL Server's estimate for it is fixed. A "
          u"temporary table (#table) has statistics, and OPTION (RECOMPILE) lets SQL Server see how many "
          u"rows it holds."_s},
         Severity::problem},
        // A system table's statistics are not the user's to update.
        {"statistics_advice.sqlplan",
         2,
         0,
         {u"SQL Server expected 50 rows but got 12,000. [sys].[sysschobjs] is a system table whose "
          u"statistics SQL Server keeps itself; the predicate may be hard to estimate."_s},
         Severity::problem},
        {"statistics_advice.sqlplan",
         3,
         0,
         {u"SQL Server expected 100 rows but got 40,000. Statistics may be out of date (UPDATE STATISTICS "
          u"[dbo].[Votes]) or the predicate may be hard to estimate."_s},
         Severity::problem},
        // A temporary table is updated by the name the statement gives it, not its padded one.
        {"statistics_advice.sqlplan",
         4,
         0,
         {u"Consider an index on the columns in the filter ([w].[Status]=(2)) so SQL Server can seek instead "
          u"of reading all 12,000 rows."_s,
          u"SQL Server expected 10 rows but got 5,000. Statistics may be out of date (UPDATE STATISTICS "
          u"#Work) "
          u"or the predicate may be hard to estimate."_s},
         Severity::problem},
        // One row per execution is SQL Server's floor: 0 rows on each of 427,576 runs is no misestimate.
        {"estimates_per_run.sqlplan", 0, 2, {}, Severity::neutral},
        // Rows dropped by a bitmap filter are not a statistics problem.
        {"estimates_per_run.sqlplan", 1, 3, {}, Severity::neutral},
        // 50 rows per run against 1 expected is one, compared per run.
        {"estimates_per_run.sqlplan",
         2,
         2,
         {u"SQL Server expected 1 row per execution but got 50 on average over 1,000 executions. Statistics "
          u"may be out of date (UPDATE STATISTICS [dbo].[Labels]) or the predicate may be hard to "
          u"estimate."_s},
         Severity::problem},
        // A scan that never ran read nothing: no index advice and no misestimate.
        {"never_ran_scan.sqlplan", 1, 2, {}, Severity::neutral},
    };
    for (const Case& c : cases) {
        const ExplainedOperator found = explainedOperator(c.fixture, c.statement, c.node);
        if (!found.node) continue;
        const NodeExplanation e = PlanExplainer::explain(*found.node, *found.statement);
        EXPECT_EQ(e.tips, c.tips) << c.fixture << " #" << c.node;
        EXPECT_EQ(e.severity, c.severity) << c.fixture << " #" << c.node;
    }
}

TEST(PlanExplanationTexts, SummaryNamesWorkThatHappened) {
    struct Case {
        const char* fixture;
        size_t statement;
        QString text;
    };
    const Case cases[] = {
        // The costliest operator never ran: the costliest one that did is named.
        {"costliest_never_ran.sqlplan", 0,
         u"Most of the work (20%) is in step 1, Clustered Index Scan of Orders. 1 problem: a 40\u00d7 row "
         u"misestimate at step 3. Actual: 0 rows."_s},
        // A branch that was not taken: nothing ran at all.
        {"costliest_never_ran.sqlplan", 2,
         u"The optimizer expected most of the work (100%) in step 1, Clustered Index Seek of Lines, which "
         u"never "
         u"ran. No problems found. Actual: 0 rows."_s},
        // An index build passes no rows up through its exchange: no misestimate.
        {"parallel_index_build.sqlplan", 0,
         u"Most of the work (47%) is in step 2, Sort. No problems found. Actual: 0 rows."_s},
        // The one-row floor on an inner side that found nothing is no problem.
        {"estimates_per_run.sqlplan", 0,
         u"Most of the work (97%) is in step 2, Index Seek of Flags. No problems found. Actual: 427,576 "
         u"rows."_s},
        // Nor are rows a bitmap dropped.
        {"estimates_per_run.sqlplan", 1,
         u"Most of the work (84%) is in step 3, Clustered Index Scan of Orders. No problems found. Actual: "
         u"2,100 rows."_s},
        // 50 rows per run where 1 was expected, carried up into the loop.
        {"estimates_per_run.sqlplan", 2,
         u"Most of the work (97%) is in step 2, Index Seek of Labels. 1 problem: a 50\u00d7 row misestimate "
         u"at step 3 (and 1 more below it). Actual: 50,000 rows."_s},
        // The scan that never ran did none of the work.
        {"never_ran_scan.sqlplan", 1,
         u"Most of the work (19%) is in step 1, Clustered Index Scan of A. No problems found. Actual: 0 "
         u"rows."_s},
    };
    for (const Case& c : cases) {
        const auto statements = PlanFixtures::parse(c.fixture);
        ASSERT_GT(statements.size(), c.statement) << c.fixture;
        EXPECT_EQ(PlanSummary::text(PlanSummary::parts(statements[c.statement], std::nullopt)).toStdString(),
                  c.text.toStdString())
            << c.fixture << " " << c.statement;
    }
    const auto build = PlanFixtures::parse("parallel_index_build.sqlplan");
    ASSERT_FALSE(build.empty());
    EXPECT_TRUE(build[0].nodes->passesNoRowsByNature());
    EXPECT_FALSE(build[0].nodes->rowEstimateIsOff());
    EXPECT_FALSE(build[0].nodes->children[0].children[0].passesNoRowsByNature()); // the sort
}

TEST(PlanExplanationTexts, ArticlesAndFamilies) {
    EXPECT_EQ(PlanExplainer::article(u"Assert"_s), u"an"_s);
    EXPECT_EQ(PlanExplainer::article(u"Update"_s), u"an"_s);
    EXPECT_EQ(PlanExplainer::article(u"UDX"_s), u"a"_s);
    EXPECT_EQ(PlanExplainer::article(u"Put"_s), u"a"_s);
    PlanNode unknown(1, u"Extended Operator"_s, u"Extended Operator"_s);
    const PlanStatement empty(u"x"_s, QString(), 0);
    EXPECT_EQ(PlanExplainer::explain(unknown, empty).what,
              u"Extended Operator: an Extended Operator step on its input rows."_s);

    struct Case {
        QString physical;
        PlanOperatorFamily family;
    };
    const Case cases[] = {
        {u"Inserted Scan"_s, PlanOperatorFamily::scan},
        {u"Deleted Scan"_s, PlanOperatorFamily::scan},
        {u"Clustered Index Merge"_s, PlanOperatorFamily::modify},
        {u"Merge Interval"_s, PlanOperatorFamily::other},
        {u"Clustered Index Insert"_s, PlanOperatorFamily::modify},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlanOperatorFamilies::of(PlanNode(1, c.physical, c.physical)), c.family)
            << c.physical.toStdString();
}

TEST(PlanExplanationTexts, TopLimitsHoldPerExecution) {
    const auto top = [](std::optional<QString> limit, double rows, double rebinds) {
        PlanNode node(1, u"Top"_s, u"Top"_s);
        node.editExtras().topExpression = std::move(limit);
        node.estimatedRows = rows;
        node.editExtras().estimatedRebinds = rebinds;
        return node;
    };
    struct Case {
        PlanNode node;
        QString what;
        QString summary;
    };
    PlanNode percent = top(u"(1.000000000000000e+001)"_s, 30, 0);
    percent.editExtras().topIsPercent = true;
    PlanNode ties = top(u"([@n])"_s, 5, 0);
    ties.editExtras().topWithTies = true;
    ties.actualRows = 7;
    ties.actualExecutions = 1;
    PlanNode unwritten = top(std::nullopt, 1, 0);
    unwritten.actualRows = 44;
    unwritten.actualExecutions = 44;
    const Case cases[] = {
        {top(u"(5)"_s, 5, 9),
         u"Top: passes on only the first 5 rows each time it runs. SQL Server expects it to run 10 times, "
         u"about "
         u"50 rows in all."_s,
         u"Keeps the first 5 rows, about 10 times"_s},
        {percent, u"Top: passes on only the first 10 percent of the rows."_s,
         u"Keeps the first 10 percent of the rows"_s},
        {ties, u"Top: passes on only the first [@n] rows (with ties). It passed on 7 rows."_s,
         u"Keeps the first [@n] rows"_s},
        {unwritten,
         u"Top: passes on only the first rows each time it runs. It ran 44 times and passed on 44 rows in all."_s,
         u"Keeps 44 rows over 44 runs"_s},
        {top(std::nullopt, 3, 0), u"Top: passes on only the first rows (about 3 rows)."_s,
         u"Keeps about 3 rows"_s},
    };
    const PlanStatement empty(u"x"_s, QString(), 0);
    for (const Case& c : cases) {
        const NodeExplanation e = PlanExplainer::explain(c.node, empty);
        EXPECT_EQ(e.what.toStdString(), c.what.toStdString());
        EXPECT_EQ(e.summary.toStdString(), c.summary.toStdString());
    }
}

TEST(PlanExplanationTexts, CommonOperatorsHaveTheirOwnWords) {
    const auto node = [](qint64 id, const QString& physical, const QString& logical,
                         std::vector<PlanNode> children = {}) {
        PlanNode n(id, physical, logical);
        n.estimatedRows = 12;
        n.children = std::move(children);
        return n;
    };
    const auto leaf = [&](qint64 id) { return node(id, u"Constant Scan"_s, u"Constant Scan"_s); };
    PlanNode function = node(9, u"Table-valued function"_s, u"Table-valued function"_s);
    function.objectRef =
        PlanObjectRef{std::nullopt, u"[dbo]"_s, u"[SplitList]"_s, std::nullopt, std::nullopt};
    PlanNode merge = node(9, u"Clustered Index Merge"_s, u"Merge"_s, {leaf(1)});
    merge.objectRef = PlanObjectRef{std::nullopt, u"[dbo]"_s, u"[Stock]"_s, u"[PK_Stock]"_s, std::nullopt};
    PlanNode remoteInsert = node(9, u"Remote Insert"_s, u"Remote Insert"_s, {leaf(1)});
    remoteInsert.editExtras().remoteSource = u"SALESSRV"_s;
    remoteInsert.editExtras().remoteObject = u"\"Sales\".\"dbo\".\"Orders\""_s;
    PlanNode remoteSeek = node(9, u"Remote Index Seek"_s, u"Remote Index Seek"_s);
    PlanNode window = node(9, u"Window Aggregate"_s, u"Window Aggregate"_s, {leaf(1)});
    window.editExtras().definedValues = {u"[Expr1003]=SUM([o].[Total])"_s};
    struct Case {
        PlanNode node;
        QString what;
        QString summary;
    };
    const Case cases[] = {
        {node(9, u"Bitmap"_s, u"Bitmap Create"_s, {leaf(1)}),
         u"Bitmap (Bitmap Create): builds a bitmap of the join keys of the rows from step 1, so the join's "
         u"other input can drop rows that cannot match early."_s,
         u"Builds a bitmap"_s},
        {node(9, u"Sequence"_s, u"Sequence"_s, {leaf(1), leaf(2)}),
         u"Sequence: runs step 1 and step 2 one after the other and passes on the rows of the last."_s,
         u"Runs 2 inputs in turn"_s},
        {node(9, u"Collapse"_s, u"Collapse"_s, {leaf(1)}),
         u"Collapse: turns a delete and an insert of the same key from step 1 into one update."_s,
         u"Collapses changes"_s},
        {node(9, u"Split"_s, u"Split"_s, {leaf(1)}),
         u"Split: turns each update from step 1 into a delete and an insert, so that index keys can change "
         u"in "
         u"order."_s,
         u"Splits updates"_s},
        {node(9, u"Merge Interval"_s, u"Merge Interval"_s, {leaf(1)}),
         u"Merge Interval: merges overlapping ranges from step 1, so that no row is sought twice."_s,
         u"Merges ranges"_s},
        {node(9, u"Switch"_s, u"Switch"_s, {leaf(1), leaf(2)}),
         u"Switch: runs one of step 1 and step 2, chosen at run time by a condition of the plan."_s,
         u"Picks an input"_s},
        {function,
         u"Table-valued function: reads the rows that the table-valued function [dbo].[SplitList] returns "
         u"(about 12 rows)."_s,
         u"Reads about 12 rows of SplitList"_s},
        {node(9, u"Foreign Key References Check"_s, u"Foreign Key References Check"_s, {leaf(1)}),
         u"Foreign Key References Check: checks that no rows of other tables still refer to the rows this "
         u"statement removes or changes (FOREIGN KEY)."_s,
         u"Checks references"_s},
        {node(9, u"Batch Hash Table Build"_s, u"Batch Hash Table Build"_s, {leaf(1)}),
         u"Batch Hash Table Build: builds the hash table of a batch-mode hash join from the rows of step 1."_s,
         u"Builds a hash table"_s},
        {window,
         u"Window Aggregate: computes window functions (OVER) for every row from step 1: "
         u"[Expr1003]=SUM([o].[Total]); the rows stay as they are."_s,
         u"Computes window values"_s},
        {node(9, u"Window Spool"_s, u"Window Spool"_s, {leaf(1)}),
         u"Window Spool: holds the rows of each window frame from step 1 in a worktable, so the window "
         u"function above can read them again."_s,
         u"Holds window rows"_s},
        {node(9, u"Hash Match"_s, u"Union"_s, {leaf(1), leaf(2)}),
         u"Hash Match (Union): combines the rows of step 1 and step 2 and drops the duplicates (UNION)."_s,
         u"Unions into about 12 rows"_s},
        {node(9, u"Merge Join"_s, u"Concatenation"_s, {leaf(1), leaf(2)}),
         u"Merge Join (Concatenation): appends the rows of step 1 and step 2, keeping them in sorted order "
         u"(UNION ALL)."_s,
         u"Appends 2 inputs"_s},
        {merge, u"Clustered Index Merge (Merge): applies the MERGE changes to [dbo].[Stock]."_s,
         u"Merges rows"_s},
        {remoteInsert,
         u"Remote Insert: sends about 12 rows to the linked server SALESSRV to be inserted into "
         u"\"Sales\".\"dbo\".\"Orders\"."_s,
         u"Remote change on SALESSRV"_s},
        {remoteSeek,
         u"Remote Index Seek: asks a linked server for the matching rows of the remote table (about 12 "
         u"rows); "
         u"the reading is done there."_s,
         u"Remote rows from a linked server"_s},
    };
    for (const Case& c : cases) {
        const PlanStatement s = [&] {
            PlanStatement statement(u"x"_s, QString(), 1);
            statement.nodes = c.node;
            return statement;
        }();
        const NodeExplanation e = PlanExplainer::explain(*s.nodes, s);
        EXPECT_EQ(e.what.toStdString(), c.what.toStdString());
        EXPECT_EQ(e.summary.toStdString(), c.summary.toStdString());
    }
}
