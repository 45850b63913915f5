/*
 * Checks the English text and severity PlanExplainer derives from execution plans, first on small
 * trees built by hand, then on plans parsed from fixture files. tipsFor() gets an operator, its
 * statement and optional step numbers and returns tips with a severity; explain() gets an operator
 * and its statement and returns title, sentence, summary, tips and severity together. Operators
 * own their children by value, so a statement holds its own copy of the tree. Several tests rely
 * on that: they edit a local operator and pass it beside a statement that still holds the earlier
 * copy.
 */
#include "PlanFixtures.h"
#include "SQLKit/Plans/PlanExplainer.h"
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;
using Severity = NodeExplanation::Severity;

namespace {

// Counts that aren't set keep their defaults, which the expected texts show as "about 0 rows" and
// "1 times". The children are taken by value, so operators passed in a braced list are copied.
PlanNode op(qint64 id, const QString& physical, const QString& logical = QString(),
            std::vector<PlanNode> children = {}) {
    PlanNode n(id, physical, logical);
    n.children = std::move(children);
    return n;
}

// Names are passed with their brackets, as the texts print them. A part left out stays nullopt and
// the wording has to do without it, for example "an index" for a missing index name.
PlanObjectRef ref(std::optional<QString> schema, std::optional<QString> table,
                  std::optional<QString> index = {}) {
    PlanObjectRef r;
    r.schema = std::move(schema);
    r.table = std::move(table);
    r.index = std::move(index);
    return r;
}

// The root is moved in from a by-value parameter, so editing the caller's operator afterwards
// doesn't change the statement. A test that needs the change there has to build the statement
// again.
PlanStatement statementWith(PlanNode root) {
    PlanStatement s(u"SELECT 1"_s, u"SELECT"_s, 1);
    s.nodes = std::move(root);
    return s;
}

} // namespace

TEST(PlanExplainerTexts, SharedPieces) {
    // The logical name is added in parentheses only when it is present and differs from the
    // physical one.
    EXPECT_EQ(PlanExplainer::title(op(1, u"Sort"_s, u"Sort"_s)), u"Sort"_s);
    EXPECT_EQ(PlanExplainer::title(op(1, u"Hash Match"_s, u"Inner Join"_s)), u"Hash Match (Inner Join)"_s);
    EXPECT_EQ(PlanExplainer::title(op(1, u"Hash Match"_s)), u"Hash Match"_s);

    EXPECT_EQ(PlanExplainer::joinedSteps({}), QString());
    EXPECT_EQ(PlanExplainer::joinedSteps({u"step 1"_s}), u"step 1"_s);
    EXPECT_EQ(PlanExplainer::joinedSteps({u"step 1"_s, u"step 2"_s}), u"step 1 and step 2"_s);
    EXPECT_EQ(PlanExplainer::joinedSteps({u"step 2"_s, u"step 3"_s, u"step 4"_s}),
              u"step 2, step 3 and step 4"_s);

    // The column is the last bracketed part of a dotted name. [Code] is converted twice but listed
    // once, in order of first appearance, and [Bare], which has no qualifier, is left out.
    EXPECT_EQ(PlanExplainer::convertedColumns(
                  u"CONVERT_IMPLICIT(int,[db].[dbo].[T].[Code],0)=(1) AND "
                  u"CONVERT_IMPLICIT(int,[db].[dbo].[T].[Code],0)<CONVERT_IMPLICIT("
                  u"nvarchar(10), [t].[Na]]me],0) OR CONVERT_IMPLICIT(int,[Bare],0)=1"_s),
              (QStringList{u"[Code]"_s, u"[Na]"_s})); // a name part ends at its first "]"
    EXPECT_TRUE(PlanExplainer::convertedColumns(u"[a].[b]=(1)"_s).isEmpty());

    // The last part of the name is kept, and brackets are added where they are missing.
    EXPECT_EQ(PlanExplainer::columnLabel(u"[o].Total"_s), u"[Total]"_s);
    EXPECT_EQ(PlanExplainer::columnLabel(u"[Total]"_s), u"[Total]"_s);
    EXPECT_EQ(PlanExplainer::columnLabel(u"Expr1004"_s), u"[Expr1004]"_s);

    // 200 characters are still shown in full. With 201, the first 199 and the ellipsis make 200
    // again.
    const QString exact(200, u'x');
    EXPECT_EQ(PlanExplainer::shownPredicate(exact), exact);
    EXPECT_EQ(PlanExplainer::shownPredicate(exact + u'y'), QString(199, u'x') + u'\u2026');
    // Characters are user-perceived: a letter with a combining mark counts once and is not split.
    QString marked;
    // 201 letters of two UTF-16 units each; the 199 that are kept are the 398 units below.
    for (int i = 0; i < 201; ++i)
        marked += u"e\u0301"_s;
    EXPECT_EQ(PlanExplainer::shownPredicate(marked), marked.left(398) + u'\u2026');
    // In "column as alias" the long form is dropped and the alias form shown.
    EXPECT_EQ(PlanExplainer::shownPredicate(u"[db].[dbo].[T].[c] as [t].[c]=(1)"_s), u"[t].[c]=(1)"_s);

    PlanNode scan = op(3, u"Table Scan"_s);
    scan.objectRef = ref(u"[dbo]"_s, u"[T]"_s);
    // The tree is 1 over 2 and 4, with the table scan 3 below 2. The table is therefore found two
    // levels under the root, while the Sort has none beneath it.
    const PlanNode root =
        op(1, u"Nested Loops"_s, u"Inner Join"_s, {op(2, u"Compute Scalar"_s, {}, {scan}), op(4, u"Sort"_s)});
    EXPECT_EQ(PlanExplainer::nearestTable(root), u"[dbo].[T]"_s);
    EXPECT_FALSE(PlanExplainer::nearestTable(root.children[1]));
    EXPECT_EQ(PlanExplainer::parent(3, root)->id, 2);
    EXPECT_EQ(PlanExplainer::parent(4, root)->id, 1);
    EXPECT_EQ(PlanExplainer::parent(1, root), nullptr);
    const PlanStatement s = statementWith(root);
    // The operator passed in belongs to root, but s holds a copy of that tree, so the match can't
    // depend on addresses.
    EXPECT_EQ(PlanExplainer::sibling(root.children[0], s)->id, 4);
    // The scan is an only child.
    EXPECT_EQ(PlanExplainer::sibling(root.children[0].children[0], s), nullptr);
}

TEST(PlanExplainerTips, ScanWithFilter) {
    PlanNode scan = op(1, u"Clustered Index Scan"_s, u"Clustered Index Scan"_s);
    scan.objectRef = ref(u"[dbo]"_s, u"[Orders]"_s, u"[PK_Orders]"_s);
    scan.predicate = u"[db].[dbo].[Orders].[Status] as [o].[Status]=(3)"_s;
    scan.editExtras().tableCardinality = 1000;
    PlanStatement s = statementWith(scan);
    // This suggestion is for another table, so despite its impact of 99 the tip falls back to the
    // general advice about the filter columns.
    MissingIndex other{99, u"[db]"_s, u"[dbo].[Customers]"_s, {u"[Id]"_s}, {}, {}};
    s.missingIndexes = {other};
    auto [tips, severity] = PlanExplainer::tipsFor(scan, s, std::nullopt);
    // The predicate is quoted in its short alias form, as shownPredicate() gives it.
    EXPECT_EQ(tips,
              QStringList{u"Consider an index on the columns in the filter ([o].[Status]=(3)) so SQL Server "
                          u"can seek instead of reading all 1,000 rows."_s});
    EXPECT_EQ(severity, Severity::notice);

    MissingIndex low{40, u"[db]"_s, u"[dbo].[Orders]"_s, {u"[A]"_s}, {}, {}};
    // [B] and [C] come from two separate lists but share the key parentheses of the tip; the last
    // list becomes INCLUDE. Of two suggestions for the same table, the one with the higher impact
    // is used.
    MissingIndex high{80, u"[db]"_s, u"[dbo].[Orders]"_s, {u"[B]"_s}, {u"[C]"_s}, {u"[D]"_s, u"[E]"_s}};
    s.missingIndexes = {low, high};
    EXPECT_EQ(PlanExplainer::tipsFor(scan, s, std::nullopt).first,
              QStringList{u"Consider an index on [dbo].[Orders] ([B], [C]) INCLUDE ([D], [E]); the optimizer "
                          u"estimates it would cut this query's cost by 80.0%."_s});
    // The tip writes the impact with printf's rounding of the binary value: 87.25 is exact and
    // rounds to even, unlike the summary's explicit rounding.
    high.impact = 87.25;
    s.missingIndexes = {low, high};
    EXPECT_TRUE(PlanExplainer::tipsFor(scan, s, std::nullopt).first.front().endsWith(u"by 87.2%."_s));
    // On equal impact the first suggestion wins, so the tip goes back to [A].
    high.impact = 40;
    s.missingIndexes = {low, high};
    EXPECT_EQ(
        PlanExplainer::tipsFor(scan, s, std::nullopt).first,
        QStringList{u"Consider an index on [dbo].[Orders] ([A]); the optimizer estimates it would cut this "
                    u"query's cost by 40.0%."_s});

    // The advice starts at 1,000 rows in the table; 999 is too small even with matching
    // suggestions.
    scan.editExtras().tableCardinality = 999;
    EXPECT_TRUE(PlanExplainer::tipsFor(scan, s, std::nullopt).first.isEmpty());
    scan.editExtras().tableCardinality = 5000;
    // Without a filter there is nothing to index for: 5,000 rows and two matching suggestions
    // still leave the scan neutral.
    scan.predicate.reset();
    EXPECT_EQ(PlanExplainer::tipsFor(scan, s, std::nullopt).second, Severity::neutral);
}

TEST(PlanExplainerTips, LookupsMisestimatesAndConversions) {
    PlanNode seek = op(2, u"Index Seek"_s, u"Index Seek"_s);
    seek.objectRef = ref(u"[dbo]"_s, u"[Orders]"_s, u"[IX_Customer]"_s);
    PlanNode lookup = op(3, u"Key Lookup"_s, u"Key Lookup"_s);
    lookup.editExtras().outputColumns = {u"[o].Total"_s, u"[o].Note"_s};
    // Rebinds come on top of the first execution, so 99 of them mean 100 lookups, the count from
    // which the tip is given.
    lookup.editExtras().estimatedRebinds = 99;
    PlanStatement s = statementWith(op(1, u"Nested Loops"_s, u"Inner Join"_s, {seek, lookup}));
    // Inputs are numbered before the join that reads them, so the seek is step 1 although its id
    // is 2.
    const PlanSteps steps(*s.nodes);
    auto [tips, severity] = PlanExplainer::tipsFor(lookup, s, steps);
    // replaceInStrings() swaps the tail of the literal, so the text compared ends in
    // "([IX_Customer]), so the lookup isn't needed."
    EXPECT_EQ(
        tips,
        QStringList{u"Add [Total], [Note] as INCLUDE columns to the index from step 1 (IX_Customer) "
                    u"instead"_s}
            .replaceInStrings(u"(IX_Customer) instead"_s, u"([IX_Customer]), so the lookup isn't needed."_s));
    EXPECT_EQ(severity, Severity::notice);

    // One fewer makes 99 executions and no tip. The count is read from the operator passed in; s
    // still holds the copy with 99 rebinds.
    lookup.editExtras().estimatedRebinds = 98;
    EXPECT_TRUE(PlanExplainer::tipsFor(lookup, s, steps).first.isEmpty());
    // An actual count takes precedence over the estimate, which is still 99 executions. With no
    // output columns to name, the tip uses general wording.
    lookup.actualExecutions = 100;
    lookup.editExtras().outputColumns.clear();
    EXPECT_EQ(
        PlanExplainer::tipsFor(lookup, s, steps).first,
        QStringList{
            u"Add the looked-up columns as INCLUDE columns to the index from step 1 ([IX_Customer]), so "
            u"the lookup isn't needed."_s});
    // Without a sibling there is no tip.
    PlanStatement alone = statementWith(op(1, u"Nested Loops"_s, u"Inner Join"_s, {lookup}));
    EXPECT_EQ(PlanExplainer::tipsFor(lookup, alone, std::nullopt).second, Severity::neutral);

    PlanNode scan = op(5, u"Table Scan"_s, u"Table Scan"_s);
    scan.estimatedRows = 10;
    EXPECT_TRUE(PlanExplainer::tipsFor(scan, s, std::nullopt).first.isEmpty()); // estimated only
    scan.actualRows = 101;
    // The scan has no object of its own, so the table for UPDATE STATISTICS comes from the child
    // below it.
    scan.children = {op(6, u"Index Scan"_s)};
    scan.children[0].objectRef = ref(u"[dbo]"_s, u"[Orders]"_s);
    // 101 rows are just over ten times the 10 expected. A misestimate ranks as a problem, where a
    // missing index is a notice.
    EXPECT_EQ(
        PlanExplainer::tipsFor(scan, s, std::nullopt),
        std::make_pair(QStringList{u"SQL Server expected 10 rows but got 101. Statistics may be out of date "
                                   u"(UPDATE STATISTICS [dbo].[Orders]) or the predicate may be hard to "
                                   u"estimate."_s},
                       Severity::problem));

    PlanNode filter = op(7, u"Filter"_s, u"Filter"_s);
    filter.predicate = u"CONVERT_IMPLICIT(nvarchar(10),[db].[dbo].[T].[Code],0)=[@p]"_s;
    // The predicate and this warning both name [Code], yet one tip comes out, not two.
    filter.warnings = {
        u"Type conversion in expression (CONVERT_IMPLICIT(nvarchar(10),[t].[Code],0)) may affect "
        u"\u201cSeek Plan\u201d in the plan choice"_s};
    EXPECT_EQ(PlanExplainer::tipsFor(filter, s, std::nullopt),
              std::make_pair(
                  QStringList{u"A data type mismatch forces a conversion on [Code], which can stop index "
                              u"use; compare the parameter or column types."_s},
                  Severity::problem));
}

TEST(PlanExplainerTips, Warnings) {
    PlanStatement s = statementWith(op(1, u"Sort"_s));
    PlanNode sort = op(1, u"Sort"_s, u"Sort"_s);
    // Two warnings about the same spill are merged into one tip.
    sort.warnings = {u"Spilled to tempdb (level 1)"_s, u"Sort spill: 10 writes to tempdb"_s};
    auto [spillTips, spill] = PlanExplainer::tipsFor(sort, s, std::nullopt);
    EXPECT_EQ(spillTips.size(), 1);
    EXPECT_EQ(spill, Severity::problem);

    // Everything after "Memory grant: " is quoted in the tip unchanged, with its own parentheses.
    sort.warnings = {u"Memory grant: Excessive Grant (requested 1024 KB, granted 1024 KB, used 16 KB)"_s};
    EXPECT_EQ(PlanExplainer::tipsFor(sort, s, std::nullopt),
              std::make_pair(
                  QStringList{u"The memory SQL Server reserved for this query didn't fit what it used "
                              u"(Excessive Grant (requested 1024 KB, granted 1024 KB, used 16 KB)). Better "
                              u"estimates usually fix the grant."_s},
                  Severity::notice));

    PlanNode loops = op(2, u"Nested Loops"_s, u"Inner Join"_s);
    // Different kinds of warning each get a tip, in this order. The column list is copied as it
    // stands after the colon.
    loops.warnings = {u"No join predicate"_s, u"Columns with no statistics: [T].a, b"_s};
    auto [joinTips, join] = PlanExplainer::tipsFor(loops, s, std::nullopt);
    // Has to stop the test on failure, since the lines below index both tips.
    ASSERT_EQ(joinTips.size(), 2);
    EXPECT_TRUE(joinTips[0].startsWith(u"There's no join condition here"_s));
    EXPECT_EQ(joinTips[1],
              u"SQL Server has no statistics on [T].a, b, so its row estimates are guesses. Create "
              u"statistics on them, or turn AUTO_CREATE_STATISTICS on."_s);
    EXPECT_EQ(join, Severity::problem);

    // Both spools have the logical name Lazy Spool, so the advice has to go by the physical name.
    EXPECT_TRUE(PlanExplainer::tipsFor(op(3, u"Row Count Spool"_s, u"Lazy Spool"_s), s, std::nullopt)
                    .first.isEmpty());
    EXPECT_EQ(PlanExplainer::tipsFor(op(3, u"Table Spool"_s, u"Lazy Spool"_s), s, std::nullopt).second,
              Severity::notice);
    auto [parallelTips, parallel] =
        PlanExplainer::tipsFor(op(4, u"Parallelism"_s, u"Gather Streams"_s), s, std::nullopt);
    // A tip doesn't raise the severity by itself: this one informs and the operator stays neutral.
    EXPECT_EQ(parallelTips.size(), 1);
    EXPECT_EQ(parallel, Severity::neutral);
}

TEST(PlanExplainerExplain, SentencesAndSummaries) {
    PlanNode scan = op(1, u"Clustered Index Scan"_s, u"Clustered Index Scan"_s);
    scan.objectRef = ref(u"[dbo]"_s, u"[Orders]"_s);
    scan.editExtras().tableCardinality = 1000;
    PlanStatement s = statementWith(scan);
    // A full scan of 1,000 rows gets a description but stays neutral, as there is no predicate to
    // build advice on.
    NodeExplanation e = PlanExplainer::explain(scan, s);
    EXPECT_EQ(e.title, u"Clustered Index Scan"_s);
    EXPECT_EQ(e.what, u"Clustered Index Scan: reads every row of [dbo].[Orders] (about 1,000 rows)."_s);
    // The plan reads every row; how many there are is the estimate.
    EXPECT_EQ(e.summary, u"Reads about 1,000 rows of Orders"_s);
    EXPECT_EQ(e.severity, Severity::neutral);

    struct Case {
        PlanNode node;
        QString what;
        QString summary;
    };
    // No object is set, so the sentence says "an index" and the summary ends without a table name.
    PlanNode seek = op(1, u"Index Seek"_s, u"Index Seek"_s);
    PlanNode clustered = op(1, u"Clustered Index Seek"_s, u"Clustered Index Seek"_s);
    // The table is known but the index isn't, so the text mixes a real name with the "an index"
    // placeholder.
    clustered.objectRef = ref(u"[dbo]"_s, u"[Orders]"_s);
    clustered.editExtras().seekPredicate = u"[o].Id = (1)"_s;
    PlanNode insert = op(1, u"Table Insert"_s, u"Insert"_s);
    insert.estimatedRows = 3;
    PlanNode sortActual = op(1, u"Sort"_s, u"Sort"_s);
    // An actual count is written without "about"; the estimated sort below keeps it.
    sortActual.actualRows = 50;
    sortActual.editExtras().orderBy = {u"[o].Total DESC"_s};
    // No sort columns are set here, so the sentence ends at "in order" and adds the remark that
    // belongs to Top N.
    PlanNode sortEstimated = op(1, u"Top N Sort"_s, u"TopN Sort"_s);
    sortEstimated.estimatedRows = 50;
    PlanNode aggregate = op(1, u"Stream Aggregate"_s, u"Aggregate"_s);
    // Of four values the first two are named and the rest counted: "a, b and 2 more".
    aggregate.editExtras().definedValues = {u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    aggregate.editExtras().groupBy = {u"[o].Region"_s};
    aggregate.estimatedRows = 4;
    PlanNode compute = op(1, u"Compute Scalar"_s, u"Compute Scalar"_s);
    compute.editExtras().definedValues = {u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    PlanNode rid = op(1, u"RID Lookup"_s, u"RID Lookup"_s);
    rid.editExtras().outputColumns = {u"[h].Total"_s};
    rid.objectRef = ref(u"[dbo]"_s, u"[Heap]"_s);
    // Two rebinds plus the first execution give the "3 times" in both texts.
    rid.editExtras().estimatedRebinds = 2;
    // The rows also cover incomplete operators. Nested Loops with a single input can't be told as
    // a join and gets the generic sentence, and a Concatenation without children speaks of "its
    // inputs" and counts 0.
    const Case cases[] = {
        {seek,
         u"Index Seek: jumps straight to the matching rows in index an index instead of reading the whole table."_s,
         u"Finds about 0 rows"_s},
        {clustered,
         u"Clustered Index Seek: jumps straight to the matching rows of [dbo].[Orders] using its clustered "
         u"index an "
         u"index. Seek predicate: [o].Id = (1)."_s,
         u"Finds about 0 rows in Orders"_s},
        {insert, u"Table Insert (Insert): writes about 3 rows into the table."_s, u"Inserts about 3 rows"_s},
        {op(1, u"Nested Loops"_s, u"Inner Join"_s, {op(2, u"Scan"_s)}),
         u"Nested Loops (Inner Join): a Nested Loops step on its input rows."_s, u"Nested Loops"_s},
        {sortActual, u"Sort: puts the 50 rows in order by [o].Total DESC."_s, u"Sorts 50 rows"_s},
        {sortEstimated,
         u"Top N Sort (TopN Sort): puts about 50 rows in order. Only the first rows are kept."_s,
         u"Sorts about 50 rows"_s},
        {aggregate, u"Stream Aggregate (Aggregate): groups rows by [o].Region to compute a, b and 2 more."_s,
         u"Groups into about 4 rows"_s},
        {compute, u"Compute Scalar: calculates new values for each row: a, b and 2 more."_s,
         u"Calculates values"_s},
        {op(1, u"Parallelism"_s), u"Parallelism: redistributes rows between the parallel threads."_s,
         u"Parallel threads"_s},
        {rid,
         u"RID Lookup: fetches the column [Total] that the index in the step before doesn't contain from the "
         u"heap "
         u"[dbo].[Heap] by row ID, once per row (3 times)."_s,
         u"Looks up 1 column about 3 times"_s},
        {op(1, u"Concatenation"_s), u"Concatenation: appends its inputs one after the other (UNION ALL)."_s,
         u"Appends 0 inputs"_s},
        {op(1, u"Index Spool"_s, u"Eager Spool"_s),
         u"Index Spool (Eager Spool): builds a temporary index in tempdb over the rows from its input, so "
         u"they can be "
         u"searched again."_s,
         u"Stores rows in tempdb"_s},
    };
    // The statement has no root, so there are no steps or neighbours to refer to. That is why the
    // RID Lookup speaks of "the step before" instead of a number.
    const PlanStatement empty(u"x"_s, QString(), 0);
    for (const auto& c : cases) {
        const NodeExplanation explanation = PlanExplainer::explain(c.node, empty);
        EXPECT_EQ(explanation.what, c.what);
        EXPECT_EQ(explanation.summary, c.summary);
    }
}

TEST(PlanExplainerExplain, JoinsUseStepNumbers) {
    // The ids 2, 3 and 5 differ on purpose from the steps 1, 2 and 3, so a text that printed ids
    // would fail.
    PlanNode outer = op(2, u"Index Seek"_s), inner = op(3, u"Key Lookup"_s), top = op(5, u"Top"_s);
    outer.estimatedRows = 4;
    PlanNode loops = op(1, u"Nested Loops"_s, u"Inner Join"_s, {outer, inner});
    PlanStatement s = statementWith(loops);
    EXPECT_EQ(
        PlanExplainer::explain(loops, s).what,
        u"Nested Loops (Inner Join): for each row from step 1 (about 4 rows), looks up matching rows with "
        u"step 2."_s);
    // Neither rebinds nor actual executions are set, which counts as one execution: "1 times".
    EXPECT_EQ(
        PlanExplainer::explain(s.nodes->children[1], s).what,
        u"Key Lookup: fetches the columns that the index in step 1 doesn't contain, once per row (1 times)."_s);
    // One actual row gives the singular and drops "about".
    loops.children[0].actualRows = 1;
    s = statementWith(loops);
    EXPECT_EQ(PlanExplainer::explain(loops, s).summary, u"Loops over 1 row"_s);
    // The order of the children carries meaning: the first input builds the hash table and the
    // second probes it.
    PlanNode hash = op(1, u"Hash Match"_s, u"Inner Join"_s, {outer, inner});
    EXPECT_EQ(PlanExplainer::explain(hash, statementWith(hash)).what,
              u"Hash Match (Inner Join): builds a hash table from the rows of step 1 (about 4 rows), then "
              u"probes it "
              u"with the rows of step 2 to find matches."_s);
    PlanNode concat = op(1, u"Concatenation"_s, {}, {outer, inner, top});
    EXPECT_EQ(
        PlanExplainer::explain(concat, statementWith(concat)).what,
        u"Concatenation: appends the rows of step 1, step 2 and step 3 one after the other (UNION ALL)."_s);
    // No steps and no root: every step reads 0.
    EXPECT_EQ(
        PlanExplainer::explain(concat, PlanStatement(u"x"_s, QString(), 0)).what,
        u"Concatenation: appends the rows of step 0, step 0 and step 0 one after the other (UNION ALL)."_s);
}

TEST(PlanExplainerExplain, ArrowTexts) {
    PlanNode child = op(3, u"Scan"_s), parentNode = op(5, u"Sort"_s);
    child.estimatedRows = 1200;
    // arrowText() needs just the map from id to step, so it is filled by hand without a tree.
    PlanSteps steps;
    steps.stepByID = {{3, 3}, {5, 5}};
    EXPECT_EQ(PlanExplainer::arrowText(child, parentNode, steps),
              u"Step 3 passes about 1,200 rows (estimated) to step 5"_s);
    // With an actual count the estimate moves into the parentheses, and "about" and "estimated" go
    // away.
    child.actualRows = 1;
    EXPECT_EQ(PlanExplainer::arrowText(child, parentNode, steps),
              u"Step 3 passes 1 row (est. 1,200) to step 5"_s);
    // Without steps both numbers read 0. This also shows that the ids 3 and 5 aren't used as a
    // fallback.
    EXPECT_EQ(PlanExplainer::arrowText(child, parentNode, std::nullopt),
              u"Step 0 passes 1 row (est. 1,200) to step 0"_s);
}

TEST(PlanExplainerExplain, EveryOperatorOfTheFixtures) {
    for (const char* name :
         {"estimated_scan.sqlplan", "actual_parallel.sqlplan", "batch_seek_lookup.sqlplan"}) {
        for (const PlanStatement& s : PlanFixtures::parse(name)) {
            // A statement may come without a plan, and dereferencing its root would then be
            // invalid.
            if (!s.nodes) continue;
            // Walks the tree with an explicit stack, starting at the root. The pointers stay valid
            // because s isn't changed during the walk.
            std::vector<const PlanNode*> pending{&*s.nodes};
            while (!pending.empty()) {
                const PlanNode* n = pending.back();
                pending.pop_back();
                const NodeExplanation e = PlanExplainer::explain(*n, s);
                // Holds for every operator in the three plans, including those that get the
                // generic sentence.
                EXPECT_TRUE(e.what.startsWith(e.title + u": "_s)) << name;
                EXPECT_FALSE(e.summary.isEmpty()) << name;
                for (const PlanNode& c : n->children)
                    pending.push_back(&c);
            }
        }
    }
    const auto statements = PlanFixtures::parse("batch_seek_lookup.sqlplan");
    // The reference points into statements, which has to outlive it.
    const PlanNode& lookup = statements[1].nodes->children[0].children[1];
    const NodeExplanation e = PlanExplainer::explain(lookup, statements[1]);
    // The operator is named Clustered Index Seek but is described as a lookup, so the name alone
    // doesn't decide the wording.
    EXPECT_EQ(e.what,
              u"Clustered Index Seek: fetches the columns [Total], [Note] that the index in step 1 doesn't "
              u"contain, once per row (100 times)."_s);
    EXPECT_EQ(e.tips.front(), u"Add [Total], [Note] as INCLUDE columns to the index from step 1 "
                              u"([IX_Orders_Customer]), so the lookup isn't needed."_s);
}

TEST(PlanExplainerShapes, LookupNamesTheSeekThatFeedsTheOuterSide) {
    // Nested Loops over (Nested Loops over (Compute Scalar over Index Seek) and a seek on another
    // table) and the Key Lookup: the lookup's neighbour is a join, the index is the seek below it.
    const auto statements = PlanFixtures::parse("nested_lookup.sqlplan");
    const PlanStatement& s = statements.at(0);
    const PlanNode& lookup = s.nodes->children.at(1);
    // The flag marks this seek as a lookup; the checks below make sense only if the fixture sets
    // it.
    ASSERT_TRUE(lookup.extras().isLookup);
    const PlanNode* source = PlanExplainer::lookupSource(lookup, *s.nodes);
    ASSERT_TRUE(source);
    // The id is 3 while the texts below say step 1: numbering begins with the deepest input.
    EXPECT_EQ(source->id, 3);
    const NodeExplanation e = PlanExplainer::explain(lookup, s);
    EXPECT_EQ(e.what, u"Clustered Index Seek: fetches the column [Total] that the index in step 1 doesn't "
                      u"contain, once per row (150 times)."_s);
    EXPECT_EQ(e.tips, QStringList{u"Add [Total] as INCLUDE columns to the index from step 1 "
                                  u"([IX_Orders_CustomerID]), so the lookup isn't needed."_s});
    // A lookup outside any join has no source.
    EXPECT_FALSE(PlanExplainer::lookupSource(*s.nodes, *s.nodes));
    // The first input of the inner Nested Loops has no source either, although it sits below two
    // joins.
    EXPECT_FALSE(PlanExplainer::lookupSource(s.nodes->children[0].children[0], *s.nodes));
}

TEST(PlanExplainerShapes, RowCountSpoolOnlyCountsRows) {
    const auto statements = PlanFixtures::parse("row_count_spool.sqlplan");
    const PlanStatement& s = statements.at(0);
    const NodeExplanation e = PlanExplainer::explain(s.nodes->children.at(1), s);
    // The spool's own input is step 2, and the sentence names it twice: once as the source of the
    // count and once as the step that isn't read again.
    EXPECT_EQ(e.what, u"Row Count Spool (Lazy Spool): counts the rows from step 2 without keeping them; when "
                      u"asked again it replays only that count instead of reading step 2 again."_s);
    EXPECT_EQ(e.summary, u"Counts rows"_s);
    // The Table Spool with the same logical name does get a notice, so the empty list is specific
    // to this operator.
    EXPECT_TRUE(e.tips.isEmpty());
}

TEST(PlanExplainerShapes, BitmapProbesAreNoFilter) {
    const auto statements = PlanFixtures::parse("bitmap_probe.sqlplan");
    const PlanStatement& s = statements.at(0);
    const PlanNode& probed = s.nodes->children.at(1);
    // Makes sure the scan does have a predicate. Otherwise the missing tip would follow from that
    // alone and prove nothing about bitmap probes.
    ASSERT_TRUE(probed.predicate);
    const NodeExplanation e = PlanExplainer::explain(probed, s);
    // 500,000 rows are far above the 1,000 from which a filtered scan gets index advice, so size
    // isn't the reason for the silence.
    EXPECT_EQ(e.what, u"Clustered Index Scan: reads every row of [dbo].[Orders] (about 500,000 rows)."_s);
    EXPECT_TRUE(e.tips.isEmpty());
    EXPECT_EQ(e.severity, Severity::neutral);
    // The scan with a real filter keeps its advice.
    const NodeExplanation filtered = PlanExplainer::explain(s.nodes->children[0].children.at(0), s);
    EXPECT_EQ(filtered.tips.size(), 1);

    struct Case {
        std::optional<QString> predicate;
        std::optional<QString> kept;
    };
    // The probe contains commas, brackets and a quoted string, and has to be removed as a whole up
    // to its closing parenthesis.
    const QString probe =
        u"PROBE([Opt_Bitmap1005],[Shop].[dbo].[Orders].[CustomerID] as [o].[CustomerID],N'[IN ROW]')"_s;
    // The AND that joined the probe goes with it, whether the probe stands first, last or in the
    // middle. A predicate of nothing but a probe becomes nullopt, not an empty string, and the
    // word PROBE inside a string literal is left alone.
    const Case cases[] = {
        {probe, std::nullopt},
        {u"[o].[Status]=(3) AND "_s + probe, u"[o].[Status]=(3)"_s},
        {probe + u" AND [o].[Status]=(3)"_s, u"[o].[Status]=(3)"_s},
        {u"[a]=(1) AND "_s + probe + u" AND [b]=(2)"_s, u"[a]=(1) AND [b]=(2)"_s},
        {u"[o].[Note]=N'PROBE(x)'"_s, u"[o].[Note]=N'PROBE(x)'"_s},
        {std::nullopt, std::nullopt},
    };
    // The "-" stands for an absent predicate in the failure message.
    for (const Case& c : cases)
        EXPECT_EQ(PlanExplainer::withoutBitmapProbes(c.predicate), c.kept)
            << c.predicate.value_or(u"-"_s).toStdString();
}

TEST(PlanExplainerShapes, IndexInsertThatBuildsAnIndex) {
    const auto statements = PlanFixtures::parse("create_index.sqlplan");
    const PlanStatement& s = statements.at(0);
    const NodeExplanation e = PlanExplainer::explain(*s.nodes, s);
    // A plain insert reads "writes about 3 rows into the table"; here the wording names the index,
    // the table and the step that supplies the rows.
    EXPECT_EQ(e.what,
              u"Index Insert (Insert): builds index [IX_Orders_Total] on [dbo].[Orders] from the rows of "
              u"step 2 (50,000 rows)."_s);
    EXPECT_EQ(e.summary, u"Builds an index on Orders"_s);
    EXPECT_TRUE(e.tips.isEmpty());
}

TEST(PlanExplainerShapes, OperatorThatNeverRanGetsNoStatisticsAdvice) {
    const auto statements = PlanFixtures::parse("never_ran.sqlplan");
    const PlanStatement& s = statements.at(0);
    const NodeExplanation e = PlanExplainer::explain(s.nodes->children.at(1), s);
    // Both checks are needed: a neutral severity doesn't rule out a tip, as the Parallelism case
    // shows.
    EXPECT_TRUE(e.tips.isEmpty());
    EXPECT_EQ(e.severity, Severity::neutral);
}
