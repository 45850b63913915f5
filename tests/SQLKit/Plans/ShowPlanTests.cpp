/*
 * Runs ShowPlan over inline XML and plan fixtures and checks the results with Google Test. A text
 * goes through ShowPlan::parse, which gives either an error or a list of statements; a statement
 * may own a tree of operators, whose less central details are reached through extras(). Costs read
 * from the XML then become percentages, of the batch for statements and of the statement for
 * operators. A parse result has to be tested before it is dereferenced or its error is read, so an
 * ASSERT usually stands between the two. The smaller helpers for recognising a plan, shortening
 * names and reading numbers are also called directly.
 */
#include "PlanFixtures.h"
#include "SQLKit/Plans/PlanDocument.h"
#include "SQLKit/Plans/ShowPlan.h"
#include <gtest/gtest.h>
#include <limits>
#include <thread>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

// isShowPlanXML looks only at the start of a text, so a yes doesn't mean that the text parses:
// `<ShowPlanXML>` is recognised here, yet parse reports it as malformed because the root is never
// closed.
TEST(ShowPlan, RecognisesShowplanText) {
    struct Case {
        QString text;
        bool isPlan;
    };
    // An unprefixed root is accepted by name alone, even cut off before its `>` or with another
    // default namespace. A prefixed root needs more: the tag must be complete, and its own prefix
    // must be bound to the plan namespace, so binding `q` doesn't help `p`. That takes real
    // attribute reading: a quoted `>` doesn't end the tag, either quote style works, and `&#x73;`
    // counts as the letter s. A byte order mark is accepted before the XML declaration but not
    // after it, and a comment or document type before the root is refused.
    const Case cases[] = {
        {u"<ShowPlanXML/>"_s, true},
        {u"<ShowPlanXML>"_s, true},
        {u"<ShowPlanXML"_s, true},
        {u"\uFEFF\n\n  <?xml version=\"1.0\" encoding=\"utf-16\"?>\r\n<ShowPlanXML xmlns=\"x\"/>"_s, true},
        {u"<ShowPlanXMLFoo/>"_s, false},
        {u"<!-- c --><ShowPlanXML/>"_s, false},
        {u"<?xml version=\"1.0\"<ShowPlanXML/>"_s, false},
        {u"<?xml version=\"1.0\"?>\uFEFF<ShowPlanXML/>"_s, false},
        {u"<p:ShowPlanXML xmlns:p=\"x\"/>"_s, false},
        {u"<p:ShowPlanXML xmlns:p=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\"/>"_s, true},
        {u"<?xml version=\"1.0\"?>\n<ns0:ShowPlanXML Version='1.5' "
         u"xmlns:ns0='http://schemas.microsoft.com/sqlserver/2004/07/&#x73;howplan'>"_s,
         true},
        {u"<p:ShowPlanXML a=\">\" xmlns:p=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\">"_s,
         true},
        {u"<p:ShowPlanXML xmlns:q=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\"/>"_s, false},
        {u"<p:ShowPlanXML xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\"/>"_s, false},
        {u"<p:ShowPlanXMLFoo xmlns:p=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\"/>"_s, false},
        {u"<p:q:ShowPlanXML xmlns:p=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\"/>"_s, false},
        {u"<:ShowPlanXML/>"_s, false},
        {u"<p:ShowPlanXML xmlns:p=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\""_s, false},
        {u"<!DOCTYPE x><ShowPlanXML/>"_s, false},
        {u""_s, false},
    };
    // The text is streamed into the failure message because the cases share one EXPECT line, which
    // alone wouldn't tell which of them failed.
    for (const auto& c : cases)
        EXPECT_EQ(ShowPlan::isShowPlanXML(c.text), c.isPlan) << c.text.toStdString();
}

namespace {

// `plan` with every element written with the prefix `prefix`, bound where the default namespace was.
QString planWithPrefix(const QString& plan, const QString& prefix) {
    // Turns `<RelOp>` into `<ns0:RelOp>` and `</RelOp>` into `</ns0:RelOp>` for the prefix ns0.
    // Attributes stay unprefixed, since a default namespace never applied to them.
    QString out;
    out.reserve(plan.size() * 2);
    for (qsizetype i = 0; i < plan.size(); ++i) {
        out += plan[i];
        if (plan[i] != u'<' || i + 1 >= plan.size()) continue;
        // The slash is copied and stepped over first, so that the prefix lands between it and the
        // name in a closing tag.
        if (plan[i + 1] == u'/') out += plan[++i];
        // Only a letter starts an element name here; `<?xml` and `<!--` must stay as they are or
        // the document would no longer be well formed.
        if (plan[i + 1].isLetter()) out += prefix + u':';
    }
    // Rebinds the same URI from the default namespace to the prefix. Without this step the new
    // prefix would be undeclared.
    return out.replace(u"xmlns=\""_s, u"xmlns:"_s + prefix + u"=\""_s);
}

} // namespace

TEST(ShowPlan, APrefixedPlanReadsAsTheSamePlanInTheDefaultNamespace) {
    for (const char* name :
         {"batch_seek_lookup.sqlplan", "actual_parallel.sqlplan", "two_statements.sqlplan"}) {
        const QString plain = PlanFixtures::load(name);
        // Guards the helper's input: if the fixture declared its namespace in another form, the
        // replacement would find nothing and the prefixed text would have an unbound prefix.
        ASSERT_TRUE(plain.contains(u"xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\""_s))
            << name;
        const QString prefixed = planWithPrefix(plain, u"ns0"_s);
        ASSERT_TRUE(prefixed.contains(u"<ns0:ShowPlanXML xmlns:ns0="_s)) << name;
        const auto expected = ShowPlan::parse(plain);
        const auto parsed = ShowPlan::parse(prefixed);
        ASSERT_TRUE(expected) << name;
        ASSERT_TRUE(parsed) << name << ": " << parsed.error().description().toStdString();
        EXPECT_FALSE(parsed->empty()) << name;
        // Compares the whole statement lists, operators included, so that any element missed
        // because of its prefix shows up as a difference. The check before it keeps two empty
        // lists from passing as equal.
        EXPECT_TRUE(*parsed == *expected) << name;
    }
    // The prefix must stand for the plan namespace: another one is no plan.
    const QString foreign = planWithPrefix(PlanFixtures::load("batch_seek_lookup.sqlplan"), u"ns0"_s)
                                .replace(u"2004/07/showplan"_s, u"2004/07/other"_s);
    const auto refused = ShowPlan::parse(foreign);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), ShowPlanError::notAPlan());
}

TEST(ShowPlan, FailuresAreErrorsWithTheirTexts) {
    // A well-formed document with another root has its own error kind, apart from XML that can't
    // be read, so a caller can tell the two by the error as well as by its text.
    const auto notAPlan = ShowPlan::parse(PlanFixtures::load("wrong_root.xml"));
    ASSERT_FALSE(notAPlan);
    EXPECT_EQ(notAPlan.error(), ShowPlanError::notAPlan());
    EXPECT_EQ(notAPlan.error().description(),
              u"This isn't a SQL Server execution plan (no ShowPlanXML root)."_s);

    // Each text begins as a plan and breaks later: an unclosed root, a cut-off file, mismatched
    // tags, an undeclared entity, a second root and an unclosed operator. Operators read before
    // the break must not come back as a partial result.
    const QString broken[] = {
        u"<ShowPlanXML>"_s,
        PlanFixtures::load("truncated.sqlplan"),
        u"<ShowPlanXML><A></B></ShowPlanXML>"_s,
        u"<ShowPlanXML a=\"&undefined;\"/>"_s,
        u"<ShowPlanXML/><Extra/>"_s,
        u"<ShowPlanXML><RelOp NodeId=\"1\"></ShowPlanXML>"_s,
    };
    // The detail differs from one breakage to the next, so only its presence and the fixed
    // beginning of the description are checked.
    for (const QString& text : broken) {
        const auto result = ShowPlan::parse(text);
        ASSERT_FALSE(result) << text.toStdString();
        EXPECT_EQ(result.error().kind, ShowPlanError::Kind::malformed);
        EXPECT_FALSE(result.error().detail.isEmpty());
        EXPECT_TRUE(result.error().description().startsWith(u"The plan XML couldn't be read: "_s));
    }

    // A document type declaration is refused as such, read from text or from bytes, whatever its
    // entities would have expanded to.
    const QString withDTD = u"<?xml version=\"1.0\"?>\n<!DOCTYPE ShowPlanXML [<!ENTITY x \"y\">]>\n"_s +
                            PlanFixtures::load("batch_seek_lookup.sqlplan");
    // Both entry points must give the same message, which names the declaration itself rather than
    // some later syntax error or a missing root.
    for (const auto& refused : {ShowPlan::parse(withDTD), ShowPlan::parseUtf8(withDTD.toUtf8())}) {
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().description(),
                  u"The plan XML couldn't be read: document type declarations are not allowed"_s);
    }
}

// A root without statements is a success with an empty list, not an error. Callers therefore have
// to check for emptiness before they use front().
TEST(ShowPlan, EmptyRootGivesNoStatements) {
    const auto result =
        ShowPlan::parse(u"\uFEFF<?xml version=\"1.0\" encoding=\"utf-16\"?>\n<ShowPlanXML/>"_s);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->empty());
}

// The limit is inclusive: 1000 nested operators parse and 1001 are refused. The chain is numbered
// from 0, so the operator at depth 1000 has id 999.
TEST(ShowPlan, NestingLimit) {
    const auto deepest = ShowPlan::parse(PlanFixtures::nested(1000));
    ASSERT_TRUE(deepest) << deepest.error().description().toStdString();
    // The pointer leads into the tree owned by `deepest`, so it is valid only while that result
    // lives. Walking down with it needs no recursion in the test either.
    const PlanNode* node = &*deepest->front().nodes;
    int depth = 1;
    while (!node->children.empty()) {
        node = &node->children.front();
        ++depth;
    }
    EXPECT_EQ(depth, 1000);
    EXPECT_EQ(node->id, 999);

    // One level too many fails the whole parse as malformed; the tree isn't cut off at the limit.
    const auto tooDeep = ShowPlan::parse(PlanFixtures::nested(1001));
    ASSERT_FALSE(tooDeep);
    EXPECT_EQ(tooDeep.error(), ShowPlanError::malformed(u"its operators nest more than 1000 deep"_s));
}

TEST(ShowPlan, DeepPlanCopiesComparesAndCostsWithoutRecursion) {
    const auto parsed = ShowPlan::parse(PlanFixtures::nested(120));
    ASSERT_TRUE(parsed);
    const PlanNode root = *parsed->front().nodes;
    // The copy must own its whole tree. Changing only its deepest operator then has to leave
    // `root` as it was, and the comparison has to go all the way down to notice the difference.
    PlanNode copy = root;
    EXPECT_EQ(copy, root);
    PlanNode* leaf = &copy;
    while (!leaf->children.empty())
        leaf = &leaf->children.front();
    leaf->physicalOp = u"Sort"_s;
    EXPECT_NE(copy, root);
    // Every level owns exactly one unit of cost.
    const PlanNode* node = &root;
    // The operator at the top has a subtree cost of 120 units and its child one of 119, which
    // leaves 1 of 120, about 0.83 percent, and so on at each level down to the leaf.
    while (node) {
        EXPECT_DOUBLE_EQ(node->operatorCostPercent, 100.0 / 120) << node->id;
        node = node->children.empty() ? nullptr : &node->children.front();
    }
}

TEST(ShowPlan, EstimatedScanPlan) {
    const auto statements = PlanFixtures::parse("estimated_scan.sqlplan");
    ASSERT_EQ(statements.size(), 1u);
    const PlanStatement& s = statements[0];
    EXPECT_EQ(s.text(), u"SELECT o.OrderID, o.Total FROM dbo.Orders AS o WHERE o.Status = 3"_s);
    EXPECT_EQ(s.statementType, u"SELECT"_s);
    EXPECT_DOUBLE_EQ(s.cost, 0.75);
    EXPECT_DOUBLE_EQ(s.costPercent, 100);
    EXPECT_EQ(s.degreeOfParallelism, 1);
    ASSERT_EQ(s.missingIndexes.size(), 1u);
    const MissingIndex& hint = s.missingIndexes[0];
    EXPECT_DOUBLE_EQ(hint.impact, 87.26);
    EXPECT_EQ(hint.database, u"[Shop]"_s);
    EXPECT_EQ(hint.table, u"[dbo].[Orders]"_s);
    // Index hint names keep their square brackets, and the columns are sorted by use: compared for
    // equality, compared by range, or merely included.
    EXPECT_EQ(hint.equality, QStringList{u"[Status]"_s});
    EXPECT_TRUE(hint.inequality.isEmpty());
    EXPECT_EQ(hint.include, (QStringList{u"[OrderID]"_s, u"[Total]"_s}));

    ASSERT_TRUE(s.nodes);
    const PlanNode& scan = *s.nodes;
    EXPECT_EQ(scan.id, 0);
    EXPECT_EQ(scan.physicalOp, u"Clustered Index Scan"_s);
    EXPECT_DOUBLE_EQ(scan.estimatedRows, 42);
    EXPECT_DOUBLE_EQ(scan.extras().estimateIO, 0.7);
    EXPECT_DOUBLE_EQ(scan.extras().avgRowSize, 19);
    EXPECT_EQ(scan.extras().tableCardinality, 45000.0);
    EXPECT_EQ(scan.extras().estimatedRowsRead, 45000.0);
    EXPECT_FALSE(scan.extras().isParallel);
    // An estimated plan has no run-time counts. The actual row count must then stay unset, because
    // a 0 would read as an operator that ran and returned nothing.
    EXPECT_FALSE(scan.actualRows);
    EXPECT_DOUBLE_EQ(scan.operatorCostPercent, 100);
    EXPECT_EQ(scan.object, u"[Shop].[dbo].[Orders].[PK_Orders] [o]"_s);
    ASSERT_TRUE(scan.objectRef);
    EXPECT_EQ(scan.objectRef->index, u"[PK_Orders]"_s);
    EXPECT_EQ(scan.extras().objectIndexKind, u"Clustered"_s);
    // The predicate is stored with its full names, as the plan gives them; shortening it to
    // `[o].[Status]=(3)` is a separate call to shortenNames.
    EXPECT_EQ(scan.predicate, u"[Shop].[dbo].[Orders].[Status] as [o].[Status]=(3)"_s);
    EXPECT_EQ(scan.extras().outputColumns, (QStringList{u"[o].OrderID"_s, u"[o].Total"_s}));
    ASSERT_EQ(scan.extras().outputColumnRefs.size(), 2u);
    EXPECT_EQ(scan.extras().outputColumnRefs[0].alias, u"[o]"_s);
    EXPECT_EQ(scan.extras().outputColumnRefs[0].qualifiedTable(), u"[dbo].[Orders]"_s);
    // Besides the text, a comparison of a column with a constant is kept in parts, with the
    // operator as the plan's code EQ and not as a sign.
    ASSERT_EQ(scan.extras().predicateComparisons.size(), 1u);
    EXPECT_EQ(scan.extras().predicateComparisons[0].column.name, u"Status"_s);
    EXPECT_EQ(scan.extras().predicateComparisons[0].op, u"EQ"_s);
    EXPECT_TRUE(scan.extras().predicateComparisons[0].isEquality());
    // A DefinedValue holding only a column reference gives no defined value.
    EXPECT_TRUE(scan.extras().definedValues.isEmpty());
}

TEST(ShowPlan, ActualParallelPlanSumsThreads) {
    const auto statements = PlanFixtures::parse("actual_parallel.sqlplan");
    ASSERT_EQ(statements.size(), 1u);
    const PlanStatement& s = statements[0];
    EXPECT_EQ(s.degreeOfParallelism, 4);
    // The warning is built from the grant's kind and its three sizes. The values equal to each
    // other here, 10240 requested and granted, still both appear.
    EXPECT_EQ(
        s.warnings,
        QStringList{u"Memory grant: Excessive Grant (requested 10240 KB, granted 10240 KB, used 512 KB)"_s});
    const PlanNode& gather = *s.nodes;
    EXPECT_TRUE(gather.extras().isParallel);
    EXPECT_EQ(gather.actualRows, 12);
    EXPECT_EQ(gather.extras().actualElapsedMs, 35);
    EXPECT_EQ(gather.extras().outputColumns, (QStringList{u"[c].Region"_s, u"Expr1002"_s}));
    ASSERT_EQ(gather.children.size(), 1u);
    const PlanNode& hash = gather.children[0];
    EXPECT_EQ(hash.actualRows, 12);
    EXPECT_EQ(hash.actualExecutions, 4);
    EXPECT_EQ(hash.extras().actualElapsedMs, 33);
    // A counter that the plan doesn't give stays unset for that operator, even where its other
    // counters are known.
    EXPECT_FALSE(hash.extras().actualRowsRead);
    EXPECT_EQ(hash.warnings, (QStringList{u"Spilled to tempdb (level 2, 3 threads)"_s,
                                          u"Hash spill: 640 writes to tempdb"_s}));
    ASSERT_EQ(hash.extras().joinKeysOuter.size(), 1u);
    EXPECT_EQ(hash.extras().joinKeysOuter[0].alias, u"[c]"_s);
    ASSERT_EQ(hash.extras().joinKeysInner.size(), 1u);
    EXPECT_EQ(hash.extras().joinKeysInner[0].alias, u"[o]"_s);
    EXPECT_TRUE(hash.extras().groupBy.isEmpty()); // a join's build keys are not grouping columns
    ASSERT_EQ(hash.children.size(), 2u);
    EXPECT_EQ(hash.children[0].id, 2);
    EXPECT_EQ(hash.children[0].extras().actualRowsRead, 1000);
    EXPECT_EQ(hash.children[1].actualRows, 50000);
    EXPECT_EQ(hash.children[1].extras().actualElapsedMs, 22);
    // Own costs: 12.5 - 12.47, 12.47 - 0.5 - 9.47, 0.5, 9.47 of 12.5.
    EXPECT_NEAR(gather.operatorCostPercent, 0.24, 1e-9);
    EXPECT_NEAR(hash.operatorCostPercent, 20, 1e-9);
    EXPECT_NEAR(hash.children[0].operatorCostPercent, 4, 1e-9);
    EXPECT_NEAR(hash.children[1].operatorCostPercent, 75.76, 1e-9);

    const auto document = PlanDocument::parse(7, PlanFixtures::load("actual_parallel.sqlplan"));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->id, 7);
    // The document counts as actual for the plan with run-time counts and as estimated for the one
    // without; the id is simply the one passed in.
    EXPECT_TRUE(document->isActual);
    EXPECT_FALSE(PlanDocument::parse(1, PlanFixtures::load("estimated_scan.sqlplan"))->isActual);
}

TEST(ShowPlan, BatchWithSeeksLookupsAndWarnings) {
    const auto statements = PlanFixtures::parse("batch_seek_lookup.sqlplan");
    ASSERT_EQ(statements.size(), 3u);
    EXPECT_DOUBLE_EQ(statements[0].costPercent, 25);
    EXPECT_DOUBLE_EQ(statements[1].costPercent, 25);
    EXPECT_DOUBLE_EQ(statements[2].costPercent, 50);
    EXPECT_EQ(statements[0].text(), u"DECLARE @id int = 42"_s);
    // A statement without operators still stays in the list and takes its 25 percent of the batch,
    // so code that walks the statements must check `nodes` before using it.
    EXPECT_FALSE(statements[0].nodes);

    const PlanStatement& s = statements[1];
    EXPECT_TRUE(s.text().startsWith(u"SELECT o.Total"_s));
    EXPECT_TRUE(s.text().endsWith(u"DESC"_s));
    EXPECT_EQ(s.degreeOfParallelism, 0);
    EXPECT_EQ(
        s.warnings,
        (QStringList{u"Unmatched indexes (a filtered index wasn't used because of parameterization)"_s,
                     u"Type conversion in expression (CONVERT_IMPLICIT(nvarchar(20),[o].[Region],0)=[@p1]) "
                     u"may affect \u201cSeek Plan\u201d in the plan choice"_s}));
    ASSERT_EQ(s.missingIndexes.size(), 1u);
    EXPECT_DOUBLE_EQ(s.missingIndexes[0].impact, 70);
    EXPECT_EQ(s.missingIndexes[0].inequality, QStringList{u"[OrderDate]"_s});

    const PlanNode& sort = *s.nodes;
    // The sort direction is kept twice: as DESC in the text for display and as a flag on the
    // column reference.
    EXPECT_EQ(sort.extras().orderBy, QStringList{u"[o].Total DESC"_s});
    ASSERT_EQ(sort.extras().orderByRefs.size(), 1u);
    EXPECT_FALSE(sort.extras().orderByRefs[0].ascending);
    const PlanNode& loops = sort.children[0];
    EXPECT_EQ(loops.warnings,
              (QStringList{u"No join predicate"_s, u"Columns with no statistics: [Orders].Note, Flag"_s}));
    EXPECT_EQ(loops.extras().outerReferences, QStringList{u"[o].OrderID"_s});
    const PlanNode& seek = loops.children[0];
    // The seek keys are joined with AND into one text that uses signs, while the same three keys
    // are also kept one by one with their codes, such as GT for `>`.
    EXPECT_EQ(seek.extras().seekPredicate,
              u"[o].CustomerID = (42) AND [o].Region = N'X' AND [o].OrderDate > '2024-01-01'"_s);
    ASSERT_EQ(seek.extras().seekKeys.size(), 3u);
    EXPECT_EQ(seek.extras().seekKeys[0].op, u"EQ"_s);
    EXPECT_EQ(seek.extras().seekKeys[2].op, u"GT"_s);
    EXPECT_TRUE(seek.extras().seekKeys[2].isRange());
    EXPECT_FALSE(seek.extras().isLookup);
    const PlanNode& lookup = loops.children[1];
    EXPECT_TRUE(lookup.extras().isLookup);
    EXPECT_DOUBLE_EQ(lookup.estimatedExecutions(), 100);
    EXPECT_EQ(lookup.extras().seekPredicate,
              u"[o].OrderID = [Shop].[dbo].[Orders].[OrderID] as [o].[OrderID]"_s);
    ASSERT_EQ(lookup.extras().predicateComparisons.size(), 1u); // the column-to-column comparison is left out
    EXPECT_EQ(lookup.extras().predicateComparisons[0].op, u"LT"_s);
    EXPECT_EQ(lookup.extras().predicateComparisons[0].column.name, u"Total"_s);

    const PlanNode& compute = *statements[2].nodes;
    // A defined value is listed by its expression alone, without the name of the column it is
    // assigned to.
    EXPECT_EQ(compute.extras().definedValues, QStringList{u"CONVERT_IMPLICIT(int,[Expr1002],0)"_s});
    const PlanNode& aggregate = compute.children[0];
    EXPECT_EQ(aggregate.extras().groupBy, QStringList{u"[o].Region"_s});
    EXPECT_EQ(aggregate.extras().definedValues, QStringList{u"Count(*)"_s});
    EXPECT_EQ(aggregate.children[0].object, u"[Shop].[dbo].[Orders]"_s);
}

// A number that can't be read must not fail the parse. It falls back by itself: rebinds become 0
// while rewinds next to them keep their 2, and an unreadable id becomes -1, which can't be
// confused with the valid id 0.
TEST(ShowPlan, UnreadableNumbersTakeTheirDefaults) {
    const auto statements = PlanFixtures::parse("bad_numbers.sqlplan");
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_DOUBLE_EQ(statements[0].cost, 0);
    // The cost is 0, yet the share is 100, because a statement that is alone in its batch is the
    // whole batch.
    EXPECT_DOUBLE_EQ(statements[0].costPercent, 100);
    EXPECT_FALSE(statements[0].degreeOfParallelism);
    const PlanNode& n = *statements[0].nodes;
    EXPECT_EQ(n.id, -1);
    EXPECT_DOUBLE_EQ(n.estimatedRows, 0);
    EXPECT_DOUBLE_EQ(n.extras().estimatedRebinds, 0);
    EXPECT_DOUBLE_EQ(n.extras().estimatedRewinds, 2);
    EXPECT_DOUBLE_EQ(n.estimatedCost, 0);
    EXPECT_DOUBLE_EQ(n.extras().avgRowSize, 0);
    EXPECT_DOUBLE_EQ(n.extras().estimateCPU, 0);
    // A negative value is finite and readable, so it is kept as it is rather than replaced by the
    // default.
    EXPECT_DOUBLE_EQ(n.extras().estimateIO, -0.5);
    EXPECT_FALSE(n.extras().tableCardinality);
    EXPECT_EQ(n.extras().estimatedRowsRead, 125.0);
    // The row count is expected to stand at the largest qint64, not to wrap round to a negative
    // number.
    EXPECT_EQ(n.actualRows, std::numeric_limits<qint64>::max());
    EXPECT_EQ(n.actualExecutions, 2);
    EXPECT_EQ(n.extras().actualElapsedMs, 3);
    EXPECT_FALSE(n.extras().actualRowsRead);
    EXPECT_EQ(n.object, u"[dbo].[t]"_s);
}

TEST(ShowPlan, CountersAndSpillTexts) {
    QString threads;
    // Five threads return 10 rows each and run 1 to 5 times; thread 3 takes 200 ms and the others
    // 100 ms.
    for (int i = 0; i < 5; ++i)
        threads += u"<RunTimeCountersPerThread Thread=\"%1\" ActualRows=\"10\" ActualExecutions=\"%2\" "
                   u"ActualElapsedms=\"%3\"/>"_s.arg(i)
                       .arg(i + 1)
                       .arg(i == 3 ? 200 : 100);
    const QString xml = PlanFixtures::statement(
        u"<RelOp NodeId=\"1\" PhysicalOp=\"Sort\" LogicalOp=\"Sort\"><RunTimeInformation>"_s + threads +
        u"</RunTimeInformation><Warnings><SpillToTempDb SpillLevel=\"2\" SpilledThreadCount=\"1\"/>"
        u"<SpillToTempDb SpillLevel=\"2\"/><SortSpillDetails/><MemoryGrantWarning/></Warnings></RelOp>"_s);
    const auto parsed = ShowPlan::parse(xml);
    ASSERT_TRUE(parsed);
    const PlanNode& n = *parsed->front().nodes;
    // Rows and executions are summed over the threads: 5 times 10 is 50, and 1+2+3+4+5 is 15.
    // Elapsed time is the maximum, 200, since the threads run side by side; a sum would give 600.
    EXPECT_EQ(n.actualRows, 50);
    EXPECT_EQ(n.actualExecutions, 15);
    EXPECT_EQ(n.extras().actualElapsedMs, 200);
    // Missing attributes shape the text: without a thread count that part is dropped, a missing
    // size shows as `?`, and a missing grant kind reads `warning`. One thread takes the singular.
    EXPECT_EQ(n.warnings,
              (QStringList{u"Spilled to tempdb (level 2, 1 thread)"_s, u"Spilled to tempdb (level 2)"_s,
                           u"Sort spill: ? writes to tempdb"_s,
                           u"Memory grant: warning (requested ? KB, granted ? KB, used ? KB)"_s}));
}

TEST(ShowPlan, StatementAndOperatorCostPercents) {
    struct Case {
        QStringList costs;
        std::vector<double> percents;
    };
    // With a batch total of 0 there is nothing to divide by: a lone statement gets 100, while
    // several get 0 each. Otherwise it is a plain share, such as 1 of 4 for 25 percent.
    const Case cases[] = {
        {{u"0"_s}, {100}},
        {{u"0"_s, u"0"_s}, {0, 0}},
        {{u"1"_s, u"3"_s}, {25, 75}},
    };
    for (const auto& c : cases) {
        QString statements;
        for (const QString& cost : c.costs)
            statements += u"<StmtSimple StatementText=\"x\" StatementSubTreeCost=\"%1\"/>"_s.arg(cost);
        const auto parsed =
            ShowPlan::parse(u"<ShowPlanXML><Statements>"_s + statements + u"</Statements></ShowPlanXML>"_s);
        ASSERT_TRUE(parsed);
        ASSERT_EQ(parsed->size(), c.percents.size());
        for (size_t i = 0; i < c.percents.size(); ++i)
            EXPECT_DOUBLE_EQ((*parsed)[i].costPercent, c.percents[i]);
    }

    PlanNode root(1, u"Hash Match"_s, u"Inner Join"_s);
    root.estimatedCost = 3;
    PlanNode a(2, u"Scan"_s, u"Scan"_s), b(3, u"Scan"_s, u"Scan"_s);
    a.estimatedCost = 1;
    b.estimatedCost = 1.5;
    root.children = {a, b};
    // The root's own cost is 3 - 1 - 1.5 = 0.5, which is 10 percent of 5; the first child has no
    // children, so its full cost of 1 counts, 20 percent.
    const PlanNode costed = ShowPlan::withCostPercents(root, 5);
    EXPECT_DOUBLE_EQ(costed.operatorCostPercent, 10);
    EXPECT_DOUBLE_EQ(costed.children[0].operatorCostPercent, 20);
    EXPECT_EQ(costed.children[1].id, 3);
    // Now the children cost 1 + 4 = 5, more than the root's 3. The own cost would be -2 and is
    // held at 0, so no negative share appears. A total of 0 gives 0 as well, without a division.
    root.children[1].estimatedCost = 4;
    EXPECT_DOUBLE_EQ(ShowPlan::withCostPercents(root, 5).operatorCostPercent, 0);
    EXPECT_DOUBLE_EQ(ShowPlan::withCostPercents(root, 0).children[0].operatorCostPercent, 0);
}

TEST(ShowPlan, StatementTextTrimming) {
    // Whitespace and semicolons go from both ends, but a text made of nothing else stays as it is,
    // so `;` doesn't turn into an empty statement text.
    const QString texts[][2] = {{u";"_s, u";"_s}, {u" ;\tSELECT 1;\r\n"_s, u"SELECT 1"_s}, {u""_s, u""_s}};
    for (const auto& t : texts) {
        // Tabs and line ends are written as character references because an XML parser turns
        // literal ones in an attribute into spaces. The inner QString is a copy, since replace
        // changes its string in place.
        const auto parsed =
            ShowPlan::parse(u"<ShowPlanXML><StmtSimple StatementText=\"%1\"/></ShowPlanXML>"_s.arg(
                QString(t[0])
                    .replace(u"\t"_s, u"&#9;"_s)
                    .replace(u"\r"_s, u"&#13;"_s)
                    .replace(u"\n"_s, u"&#10;"_s)));
        ASSERT_TRUE(parsed);
        ASSERT_EQ(parsed->size(), 1u);
        EXPECT_EQ(parsed->front().text(), t[1]);
    }
}

TEST(ShowPlan, ShortenNames) {
    // A dotted name followed by `as` and an alias with a column is replaced by the latter. In the
    // next case `[c] as [y]` stays, because a single bracketed name follows the `as`.
    EXPECT_EQ(ShowPlan::shortenNames(u"[db].[dbo].[Orders].[Total] as [o].[Total]*(2)"_s),
              u"[o].[Total]*(2)"_s);
    EXPECT_EQ(ShowPlan::shortenNames(u"SUM([a].[b] as [x].[b])+[c] as [y]"_s), u"SUM([x].[b])+[c] as [y]"_s);
    EXPECT_EQ(ShowPlan::shortenNames(u"Count(*)"_s), u"Count(*)"_s);
}

TEST(ShowPlan, FiniteNumber) {
    struct Case {
        const char16_t* text;
        std::optional<double> value;
    };
    // Only a whole text in plain ASCII decimal form counts: no surrounding spaces, hexadecimal,
    // decimal comma or other scripts' digits. `1e400` is well formed but too large for a double,
    // so it gives no value instead of infinity.
    const Case cases[] = {{u"1.5", 1.5}, {u"-2", -2},  {u"+3", 3},   {u"1e3", 1000}, {u"1e400", {}},
                          {u"nan", {}},  {u"inf", {}}, {u" 1", {}},  {u"1 ", {}},    {u"", {}},
                          {u"0x1A", {}}, {u"1,5", {}}, {u"+-1", {}}, {u"\u0661", {}}};
    for (const auto& c : cases)
        EXPECT_EQ(ShowPlan::finiteNumber(QString::fromUtf16(c.text)), c.value)
            << QString::fromUtf16(c.text).toStdString();
    // An absent value can be passed straight in and gives no value, so callers needn't test for it
    // first.
    EXPECT_FALSE(ShowPlan::finiteNumber(std::nullopt));
}

TEST(ShowPlan, LargePlan) {
    const QString xml = PlanFixtures::wide(5000);
    ASSERT_GT(xml.toUtf8().size(), 5'000'000);
    const auto parsed = ShowPlan::parse(xml);
    ASSERT_TRUE(parsed) << parsed.error().description().toStdString();
    const PlanNode& root = *parsed->front().nodes;
    // The 5000 operators are one root and 4999 direct children. The last has id 4999 and an
    // elapsed time of 4 + 4999 % 7 = 5 ms.
    ASSERT_EQ(root.children.size(), 4999u);
    EXPECT_EQ(root.children.back().id, 4999);
    EXPECT_EQ(root.children.back().actualRows, 100);
    EXPECT_EQ(root.children.back().extras().actualElapsedMs, 4 + 4999 % 7);
    EXPECT_EQ(root.children[10].predicate, u"[Shop].[dbo].[Orders].[Status] as [o].[Status]=(3)"_s);
    EXPECT_DOUBLE_EQ(root.children[10].operatorCostPercent, 100.0 / 5000);
    // The root's subtree cost covers all the children, but its own share is the same 0.02 percent
    // as a child's once theirs are subtracted.
    EXPECT_DOUBLE_EQ(root.operatorCostPercent, 100.0 / 5000);
}

TEST(ShowPlan, ParsesOnSeveralThreadsAtOnce) {
    const QString xml = PlanFixtures::load("batch_seek_lookup.sqlplan");
    const auto expected = ShowPlan::parse(xml);
    ASSERT_TRUE(expected);
    std::vector<std::optional<std::vector<PlanStatement>>> results(4);
    std::vector<std::thread> threads;
    // Each thread writes only to its own slot, and `results` has its final size before the first
    // thread starts, so no lock is needed. `i` is captured by value because the loop goes on
    // changing it; `xml` is shared but only read.
    for (size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&, i] {
            for (int run = 0; run < 20; ++run) {
                auto parsed = ShowPlan::parse(xml);
                if (!parsed) return;
                results[i] = std::move(*parsed);
            }
        });
    // All threads must be joined before the slots are read. A slot left empty compares unequal to
    // the expected list and so fails the test.
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, *expected);
}

// A statement with operators is worth keeping even when its text is missing: the text is then
// empty, while type, costs and tree are read as usual.
TEST(ShowPlan, StatementWithAPlanButNoTextIsKept) {
    const auto statements = PlanFixtures::parse("no_text.sqlplan");
    ASSERT_EQ(statements.size(), 1u);
    EXPECT_EQ(statements[0].text(), QString());
    EXPECT_EQ(statements[0].statementType, u"SELECT"_s);
    EXPECT_DOUBLE_EQ(statements[0].cost, 0.0032831);
    EXPECT_DOUBLE_EQ(statements[0].costPercent, 100);
    ASSERT_TRUE(statements[0].nodes);
    EXPECT_EQ(statements[0].nodes->physicalOp, u"Clustered Index Scan"_s);
    EXPECT_DOUBLE_EQ(statements[0].nodes->operatorCostPercent, 100);
}

TEST(ShowPlan, CursorKeepsItsFetchAndPopulateTreesWithTheirOwnCosts) {
    // No StatementSubTreeCost on a cursor statement: each tree's root cost stands in.
    const auto statements = PlanFixtures::parse("cursor.sqlplan");
    ASSERT_EQ(statements.size(), 2u);
    // One cursor declaration yields two list entries, one for each tree, and both repeat its text
    // and type.
    for (const PlanStatement& s : statements) {
        EXPECT_EQ(s.text(), u"DECLARE c CURSOR FOR SELECT Name FROM dbo.Customers"_s);
        EXPECT_EQ(s.statementType, u"DECLARE CURSOR"_s);
        ASSERT_TRUE(s.nodes);
    }
    EXPECT_EQ(statements[0].nodes->physicalOp, u"Compute Scalar"_s);
    EXPECT_EQ(statements[1].nodes->physicalOp, u"Clustered Index Scan"_s);
    EXPECT_DOUBLE_EQ(statements[0].cost, 0.004);
    EXPECT_DOUBLE_EQ(statements[1].cost, 0.008);
    // The two trees share a total of 0.012, so 0.004 is a third of it and 0.008 two thirds. Within
    // the first, the root keeps 0.001 of 0.004 and its child 0.003.
    EXPECT_NEAR(statements[0].costPercent, 100.0 / 3, 1e-9);
    EXPECT_NEAR(statements[1].costPercent, 200.0 / 3, 1e-9);
    EXPECT_NEAR(statements[0].nodes->operatorCostPercent, 25, 1e-9);
    EXPECT_NEAR(statements[0].nodes->children[0].operatorCostPercent, 75, 1e-9);
    EXPECT_NEAR(statements[1].nodes->operatorCostPercent, 100, 1e-9);
}

TEST(ShowPlan, OperatorPercentagesAreSharesOfTheirOwnStatement) {
    // Statements of cost 1 and 3: against the batch's total of 4 every share would be off.
    const auto statements = PlanFixtures::parse("two_statements.sqlplan");
    ASSERT_EQ(statements.size(), 2u);
    EXPECT_DOUBLE_EQ(statements[0].costPercent, 25);
    EXPECT_DOUBLE_EQ(statements[1].costPercent, 75);
    EXPECT_DOUBLE_EQ(statements[0].nodes->operatorCostPercent, 50);
    EXPECT_DOUBLE_EQ(statements[0].nodes->children[0].operatorCostPercent, 50);
    // The second statement's root owns 0.75 of its 3; measured against the batch's 4 it would show
    // 18.75 percent instead of 25.
    EXPECT_DOUBLE_EQ(statements[1].nodes->operatorCostPercent, 25);
    EXPECT_DOUBLE_EQ(statements[1].nodes->children[0].operatorCostPercent, 75);
}

TEST(ShowPlan, IndexInsertThatBuildsAnIndex) {
    const auto statements = PlanFixtures::parse("create_index.sqlplan");
    ASSERT_EQ(statements.size(), 1u);
    const PlanNode& insert = *statements[0].nodes;
    // Only the insert itself is marked as building the index, not the operator that feeds it, and
    // its object names the index being written.
    EXPECT_TRUE(insert.extras().buildsIndex);
    EXPECT_EQ(insert.object, u"[Shop].[dbo].[Orders].[IX_Orders_Total]"_s);
    EXPECT_EQ(insert.actualRows, 0);
    // It passes no rows on: 0 rows against 50,000 written is no misestimate.
    EXPECT_FALSE(insert.rowEstimateIsOff());
    EXPECT_FALSE(insert.children[0].extras().buildsIndex);
}

TEST(ShowPlan, OperatorThatNeverRanIsNoMisestimate) {
    const auto statements = PlanFixtures::parse("never_ran.sqlplan");
    // at() throws on a missing statement or child, which fails the test instead of reading past
    // the end.
    const PlanNode& seek = statements.at(0).nodes->children.at(1);
    EXPECT_EQ(seek.actualExecutions, 0);
    EXPECT_EQ(seek.actualRows, 0);
    EXPECT_FALSE(seek.rowEstimateIsOff());
    // The same counts after one execution are 200 times off.
    PlanNode ran = seek;
    // Only the number of executions changes on this copy, which shows that it alone decides
    // whether 0 actual rows count against the estimate.
    ran.actualExecutions = 1;
    EXPECT_TRUE(ran.rowEstimateIsOff());
}

TEST(ShowPlan, TableVariableNamesShortenToTheirAlias) {
    struct Case {
        QString text;
        QString shortened;
    };
    // A table variable may start the dotted name, so `@T.` is dropped along with the rest. `@p1=`
    // stays, because the equals sign separates the parameter from the name that is replaced.
    const Case cases[] = {
        {u"@T.[MixId] as [tpm].[MixId]=(1)"_s, u"[tpm].[MixId]=(1)"_s},
        {u"[x].[a]+@Lines.[Qty] as [l].[Qty]"_s, u"[x].[a]+[l].[Qty]"_s},
        {u"[Shop].[dbo].[Orders].[Total] as [o].[Total]>(0)"_s, u"[o].[Total]>(0)"_s},
        {u"@p1=[Shop].[dbo].[T].[a] as [t].[a]"_s, u"@p1=[t].[a]"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShowPlan::shortenNames(c.text), c.shortened) << c.text.toStdString();
}
