// The initial values of the toolkit's records: a record made without naming a field starts from
// these, whether it is built in one go or field by field while parsing.
#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/Completion/CompletionItem.h"
#include "SQLKit/DataEdit/EditTarget.h"
#include "SQLKit/Diagnostics/SQLDiagnostic.h"
#include "SQLKit/Diff/TextDiff.h"
#include "SQLKit/Editing/ObjectNameAtCaret.h"
#include "SQLKit/Editing/QuickFix.h"
#include "SQLKit/Plans/IndexNamingConfig.h"
#include "SQLKit/Plans/PlanLayout.h"
#include "SQLKit/Plans/PlanNode.h"
#include "SQLKit/Plans/PlanStatement.h"
#include "SQLKit/Plans/PlanSummary.h"
#include "SQLKit/Results/ValueSummary.h"
#include "SQLKit/Statistics/StatisticsReport.h"
#include "SQLKit/Tools/QueryStoreQueries.h"

#include <gtest/gtest.h>

using namespace orvek;

// Optional members are tested through their conversion to bool and joined with ||, so one filled
// member fails the whole expectation. The failure prints the expression, not which member was
// filled.
TEST(InitialValues, LanguageServiceRecords) {
    const SQLDiagnostic d;
    EXPECT_FALSE(d.suggestion || d.suggestionParts || d.ruleID || d.fix);
    const QuickFix f;
    EXPECT_FALSE(f.disabledReason || f.caret);
    const ObjectReference r;
    EXPECT_FALSE(r.database || r.column);
    EXPECT_FALSE(CompletionItem().isSnippet);
}

// The node is const and nothing has been set on it, so extras() has to answer with the same
// initial values as if it had been filled with defaults. A caller may read it without first asking
// whether a plan supplied any extras.
TEST(InitialValues, PlanRecords) {
    const PlanNode n;
    // Estimates and costs start at a plain zero. They are compared exactly, since nothing has been
    // calculated that could round.
    for (double v :
         {n.estimatedRows, n.extras().estimatedRebinds, n.extras().estimatedRewinds, n.estimatedCost,
          n.operatorCostPercent, n.extras().avgRowSize, n.extras().estimateCPU, n.extras().estimateIO})
        EXPECT_EQ(v, 0.0);
    // Run-time figures start empty rather than at zero, so a plan without them can be told from
    // one that ran and counted 0 rows.
    EXPECT_FALSE(n.actualRows || n.actualExecutions || n.extras().actualElapsedMs ||
                 n.extras().actualRowsRead);
    EXPECT_FALSE(n.extras().tableCardinality || n.extras().estimatedRowsRead);
    EXPECT_FALSE(n.object || n.predicate || n.extras().seekPredicate || n.extras().objectIndexKind ||
                 n.objectRef);
    // Emptiness is joined with && here, where the optional members above use || under
    // EXPECT_FALSE. Swapping either operator would let a single filled member pass.
    EXPECT_TRUE(n.extras().outputColumns.isEmpty() && n.warnings.isEmpty() && n.extras().groupBy.isEmpty() &&
                n.extras().definedValues.isEmpty() && n.extras().orderBy.isEmpty() &&
                n.extras().outerReferences.isEmpty());
    EXPECT_TRUE(n.extras().outputColumnRefs.empty() && n.extras().joinKeysOuter.empty() &&
                n.extras().joinKeysInner.empty() && n.extras().predicateComparisons.empty() &&
                n.extras().seekKeys.empty() && n.extras().orderByRefs.empty() && n.children.empty());
    EXPECT_FALSE(n.extras().isParallel || n.extras().isLookup);

    const PlanColumn c;
    EXPECT_FALSE(c.database || c.schema || c.table || c.alias);
    const PlanObjectRef o;
    EXPECT_FALSE(o.database || o.schema || o.table || o.index || o.alias);
    const PlanStatement s;
    EXPECT_EQ(s.costPercent, 0.0);
    EXPECT_FALSE(s.nodes || s.degreeOfParallelism);
    EXPECT_TRUE(s.missingIndexes.empty() && s.warnings.isEmpty());
    const PlanSummaryPart p;
    EXPECT_FALSE(p.nodeID || p.isProblem);

    // These sizes are pinned as exact numbers, so changing a default in the metrics means changing
    // it here too.
    const PlanLayout::Metrics m;
    EXPECT_EQ(m.nodeSize.width(), 168.0);
    EXPECT_EQ(m.nodeSize.height(), 132.0);
    EXPECT_EQ(m.columnGap, 56.0);
    EXPECT_EQ(m.rowGap, 24.0);
    EXPECT_EQ(m.margin, 16.0);

    // Each kind of index has a prefix of its own, and the four differ, so a name built from the
    // defaults tells the kinds apart.
    const IndexNamingConfig naming;
    EXPECT_EQ(naming.nonclustered, QStringLiteral("IX"));
    EXPECT_EQ(naming.unique, QStringLiteral("UX"));
    EXPECT_EQ(naming.clustered, QStringLiteral("CIX"));
    EXPECT_EQ(naming.primaryKey, QStringLiteral("PK"));
}

TEST(InitialValues, ResultCatalogAndToolRecords) {
    const StatisticsStatement st;
    EXPECT_TRUE(st.io.empty());
    EXPECT_FALSE(st.parseCompile || st.execution);
    EXPECT_TRUE(StatisticsReport().statements.empty());
    const TextDiff::Row row;
    EXPECT_FALSE(row.left || row.right);
    const QueryStoreQuery q;
    EXPECT_FALSE(q.module || q.lastRun);
    const QueryStorePlan plan;
    EXPECT_FALSE(plan.lastRun || plan.planXML);
    const ValueSummary v;
    // Counts start at zero but the aggregates start empty: a summary of no values has no sum or
    // smallest value, which is not the same as a sum of 0.
    EXPECT_EQ(v.count, 0);
    EXPECT_EQ(v.nulls, 0);
    EXPECT_EQ(v.distinct, 0);
    EXPECT_FALSE(v.sum || v.average || v.min || v.max);

    const ColumnDetail col;
    EXPECT_FALSE(col.identitySeed || col.identityIncrement || col.defaultName || col.defaultDefinition ||
                 col.computedDefinition || col.baseType || col.collation);
    EXPECT_FALSE(IndexDetail().filter);
    EXPECT_FALSE(TableDetail().primaryKey);
    // A target counts as having a key until something sets the flag, so code that builds one for a
    // table without a key must set it.
    EXPECT_FALSE(EditTarget().isKeyless);
}
