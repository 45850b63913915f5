/*
 * Checks the Context that the advisor's rules share: a view of one statement and its catalog,
 * prepared once and then queried by table key. Building it walks the operator tree into a list in
 * step order, records parents, and puts the catalog under normalised table names. The lookups for
 * indexes, clustered keys and databases then take the same bracketed keys. Most tests use
 * sampleTree, which reads two tables called Orders in different schemas. The last test covers the
 * free functions that turn plan figures into executions and row counts.
 */
#include "AdvisorFixtures.h"
#include "SQLKit/Advisor/IndexAdvisorContext.h"
#include "SQLKit/Advisor/IndexAdvisorLists.h"
#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::AdvisorFixtures;
using namespace Qt::Literals::StringLiterals;
using IndexAdvisor::Context;

namespace {

// Nested Loops (1) over a Parallelism (2) > Filter (3) > Clustered Index Scan (4) and a
// Key Lookup (5): steps 4, 3, 2, 5, 1.
PlanNode sampleTree() {
    // scan() fills in the schema [dbo], the database [Shop] and the index [PK_T], which tests
    // below expect back.
    PlanNode scanNode = scan(4, u"[Orders]"_s, 10, 1000);
    PlanNode filter = node(3, u"Filter"_s);
    filter.children.push_back(scanNode);
    PlanNode parallel = node(2, u"Parallelism"_s, u"Gather Streams"_s);
    parallel.children.push_back(filter);
    PlanNode lookup = node(5, u"Clustered Index Seek"_s);
    // The flag, not the operator name, makes this a lookup; Feed relies on the difference.
    lookup.editExtras().isLookup = true;
    // The other schema gives a second table named Orders, and leaving out the database lets
    // DatabaseOfATable test the fallback.
    lookup.objectRef = object(u"[Orders]"_s, u"[PK_Orders]"_s, u"[sales]"_s, std::nullopt);
    PlanNode loops = node(1, u"Nested Loops"_s, u"Inner Join"_s);
    loops.children = {parallel, lookup};
    return loops;
}

} // namespace

TEST(AdvisorContext, WalksTheTree) {
    // The statement passed in is a temporary that is gone after this line, so the pointers in
    // nodes must lead into the statement that the context itself holds.
    const Context ctx(statementOf(sampleTree()), std::nullopt, {});
    std::vector<qint64> ids;
    for (const PlanNode* n : ctx.nodes)
        ids.push_back(n->id);
    // Children come before their parent and the first child before the second, so the root is
    // last.
    EXPECT_EQ(ids, (std::vector<qint64>{4, 3, 2, 5, 1}));
    ASSERT_TRUE(ctx.steps.has_value());
    // Steps count from 1, which leaves 0 free to mean an operator that is not in the plan.
    EXPECT_EQ(ctx.step(5), 4);
    EXPECT_EQ(ctx.step(99), 0);
    EXPECT_EQ(ctx.parents.value(4)->id, 3);
    EXPECT_EQ(ctx.parents.value(5)->id, 1);
    EXPECT_FALSE(ctx.parents.contains(1));
    EXPECT_TRUE(ctx.sharedNames.contains(u"orders"_s)); // [dbo].[Orders] and [sales].[Orders]

    // Copies share the statement, so their operator pointers stay valid.
    const Context copy = ctx;
    // Compares addresses, not contents: the path leads from the root through Parallelism and
    // Filter to the scan.
    EXPECT_EQ(copy.nodes.front(), &copy.statement().nodes->children[0].children[0].children[0]);
}

TEST(AdvisorContext, WithoutATree) {
    PlanStatement s(u"SELECT 1"_s, u"SELECT"_s, 1);
    // A and a sit in different schemas, so the bare name is shared, ignoring case. B is listed
    // twice in one schema and is still one table, so it must not be reported.
    s.missingIndexes = {MissingIndex{10, u"[Shop]"_s, u"[dbo].[A]"_s, {}, {}, {}},
                        MissingIndex{10, u"[Shop]"_s, u"[x].[a]"_s, {}, {}, {}},
                        MissingIndex{10, u"[Shop]"_s, u"[dbo].[B]"_s, {}, {}, {}},
                        MissingIndex{10, u"[Shop]"_s, u"[dbo].[B]"_s, {}, {}, {}}};
    const Context ctx(s, std::nullopt, {});
    EXPECT_TRUE(ctx.nodes.empty());
    EXPECT_TRUE(ctx.parents.isEmpty());
    // No tree means no step numbers at all, which is kept distinct from an empty set of steps.
    EXPECT_FALSE(ctx.steps.has_value());
    EXPECT_EQ(ctx.sharedNames, QSet<QString>{u"a"_s});
}

TEST(AdvisorContext, RekeysTheCatalog) {
    ExistingIndexMap existing;
    const ExistingIndex first(u"IX_1"_s, ExistingIndex::Kind::nonclustered, false, false, false, {}, {}, {},
                              false);
    const ExistingIndex second(u"IX_2"_s, ExistingIndex::Kind::nonclustered, false, false, false, {}, {}, {},
                               false);
    // "[dbo].[Orders]" sorts before "[dbo].[Orders]]" ... both normalise differently; an unbracketed
    // key is read as one part.
    existing.insert(u"[dbo.Orders]"_s, {first});
    // Normalises to the same key as the entry above. The two lists are not merged: the first one
    // met stays and IX_2 is dropped.
    existing.insert(u"dbo.Orders"_s, {second});
    const Context ctx(statementOf(sampleTree()), existing, {});
    // Fatal, because the pointer is dereferenced below.
    ASSERT_NE(ctx.indexes(u"[dbo.Orders]"_s), nullptr);
    EXPECT_EQ(ctx.existing->size(), 1);
    EXPECT_EQ(ctx.indexes(u"[dbo.Orders]"_s)->front().name, u"IX_1"_s); // met first in the map
    // The dot inside one pair of brackets belongs to the name, so this two-part key is a different
    // table.
    EXPECT_EQ(ctx.indexes(u"[dbo].[Orders]"_s), nullptr);
}

TEST(AdvisorContext, TableKeys) {
    struct Case {
        std::optional<QString> name;
        std::optional<QString> key;
    };
    // A name starting with # or @ gives no key, whether or not it has a schema or brackets. A
    // doubled ]] stays doubled in the key, and a name that is already bracketed comes back
    // unchanged, so keys can be normalised again without harm.
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {u"[dbo].[#temp]"_s, std::nullopt},
        {u"[@t]"_s, std::nullopt},
        {u"[dbo].[Order]]s]"_s, u"[dbo].[Order]]s]"_s},
        {u"dbo.Orders"_s, u"[dbo.Orders]"_s},
        {u"#t"_s, std::nullopt},
        {u"[Shop].[dbo].[Orders]"_s, u"[Shop].[dbo].[Orders]"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Context::key(c.name), c.key) << c.name.value_or(u"(none)"_s).toStdString();
    // The bracket is doubled on the way into a key, and tablePlain undoes that for the last part
    // of a name.
    EXPECT_EQ(Context::normalize(u"a]b"_s), u"[a]]b]"_s);
    EXPECT_EQ(Context::tablePlain(u"[dbo].[Order]]s]"_s), u"Order]s"_s);

    PlanNode inTempdb = scan(1, u"[Orders]"_s, 1, 1);
    // The table name looks ordinary here; the database alone rules it out, and its case doesn't
    // matter.
    inTempdb.objectRef->database = u"[TempDB]"_s;
    const Context ctx(statementOf(inTempdb), std::nullopt, {});
    EXPECT_EQ(ctx.keyOf(inTempdb), std::nullopt);
    EXPECT_EQ(ctx.keyOf(node(2, u"Sort"_s)), std::nullopt);
    EXPECT_EQ(ctx.keyOf(scan(3, u"[Orders]"_s, 1, 1)), u"[dbo].[Orders]"_s);
}

TEST(AdvisorContext, ClusteredKeysAndIndexNames) {
    using Kind = ExistingIndex::Kind;
    ExistingIndexMap existing;
    existing.insert(u"[dbo].[Orders]"_s, {ExistingIndex(u"CCI"_s, Kind::clusteredColumnstore, false, false,
                                                        false, {}, {}, {}, false)});
    // The clustered index comes second and is marked disabled by the last argument, yet its key
    // columns are still found. The result lists names in key order and drops the descending flag
    // of Line.
    existing.insert(
        u"[dbo].[Lines]"_s,
        {ExistingIndex(u"IX"_s, Kind::nonclustered, false, false, false, {{u"a"_s, false}}, {}, {}, false),
         ExistingIndex(u"CIX"_s, Kind::clustered, false, false, false,
                       {{u"OrderID"_s, false}, {u"Line"_s, true}}, {}, {}, true)});
    const Context ctx(statementOf(sampleTree()), existing, {});
    EXPECT_TRUE(ctx.clusteredKeys(u"[dbo].[Orders]"_s).isEmpty());
    EXPECT_EQ(ctx.clusteredKeys(u"[dbo].[Lines]"_s), (QStringList{u"OrderID"_s, u"Line"_s}));
    EXPECT_TRUE(ctx.clusteredKeys(u"[dbo].[Nothing]"_s).isEmpty());
    // Index names come from the plan's operators, so this gives PK_T although the catalog lists
    // CCI for the table.
    EXPECT_EQ(ctx.planIndexNames(u"[dbo].[Orders]"_s), QStringList{u"PK_T"_s});
    EXPECT_EQ(ctx.planIndexNames(u"[sales].[Orders]"_s), QStringList{u"PK_Orders"_s});
}

TEST(AdvisorContext, DatabaseOfATable) {
    // The first operator on [sales].[Orders] names no database: the hints decide.
    std::vector<MissingIndex> hints{MissingIndex{10, u"[Hints]"_s, u"[sales].[Orders]"_s, {}, {}, {}},
                                    MissingIndex{10, QString(), u"[dbo].[Empty]"_s, {}, {}, {}}};
    PlanNode root = sampleTree();
    PlanNode later = scan(6, u"[Orders]"_s, 1, 1);
    // This operator does name a database, but it comes after the lookup on the same table. The
    // first operator decides whether the hints are asked, so [Later] must not win.
    later.objectRef = object(u"[Orders]"_s, std::nullopt, u"[sales]"_s, u"[Later]"_s);
    root.children.push_back(later);
    const Context ctx(statementOf(root, hints), std::nullopt, {});
    EXPECT_EQ(ctx.database(u"[dbo].[Orders]"_s), u"[Shop]"_s);
    EXPECT_EQ(ctx.database(u"[sales].[Orders]"_s), u"[Hints]"_s);
    EXPECT_EQ(ctx.database(u"[dbo].[Empty]"_s), std::nullopt);
    EXPECT_EQ(ctx.database(u"[dbo].[None]"_s), std::nullopt);
}

TEST(AdvisorContext, Feed) {
    const PlanNode tree = sampleTree();
    const PlanNode& parallel = tree.children[0];
    // Feed passes through the Filter as well and returns the scan that supplies the rows, as a
    // pointer into the tree.
    EXPECT_EQ(Context::feed(parallel), &parallel.children[0].children[0]);
    EXPECT_EQ(Context::feed(tree), nullptr); // a join
    PlanNode twoInputs = node(7, u"Filter"_s);
    twoInputs.children = {scan(8, u"[A]"_s, 1, 1), scan(9, u"[B]"_s, 1, 1)};
    // Two inputs leave no single source, even under an operator that is not a join.
    EXPECT_EQ(Context::feed(twoInputs), nullptr);
    EXPECT_EQ(Context::feed(node(10, u"Top"_s)), nullptr);
    EXPECT_EQ(Context::feed(tree.children[1]), nullptr); // a lookup, although its name says seek
}

TEST(AdvisorContext, PlanQuantities) {
    // The steps below build on one another: each new field takes precedence over the figures used
    // before it, so their order matters.
    PlanNode n = node(1, u"Index Scan"_s);
    n.estimatedRows = 10;
    n.editExtras().estimatedRebinds = 2;
    n.editExtras().estimatedRewinds = 1;
    // 2 rebinds + 1 rewind + the first run make 4 executions. Estimated rows are per execution, so
    // 10 of them become 40.
    EXPECT_DOUBLE_EQ(IndexAdvisor::executions(n), 4);
    EXPECT_DOUBLE_EQ(IndexAdvisor::rowsReturned(n), 40);
    EXPECT_DOUBLE_EQ(IndexAdvisor::rowsRead(n), 40);
    n.editExtras().tableCardinality = 500;
    // With no estimate of rows read, the table size stands for each run: 500 * 4 = 2000. The
    // estimate set next replaces it, giving 100 * 4 = 400.
    EXPECT_DOUBLE_EQ(IndexAdvisor::rowsRead(n), 2000);
    n.editExtras().estimatedRowsRead = 100;
    EXPECT_DOUBLE_EQ(IndexAdvisor::rowsRead(n), 400);
    // Actual figures are totals over all runs already, so 7 and 70 are not multiplied by the 3
    // executions.
    n.actualRows = 7;
    n.actualExecutions = 3;
    n.editExtras().actualRowsRead = 70;
    EXPECT_DOUBLE_EQ(IndexAdvisor::executions(n), 3);
    EXPECT_DOUBLE_EQ(IndexAdvisor::rowsReturned(n), 7);
    EXPECT_DOUBLE_EQ(IndexAdvisor::rowsRead(n), 70);
}
