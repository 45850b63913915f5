/*
 * Checks how the advisor proposes a clustered index for a table that the plan reads as a heap. The
 * first test runs one recorded plan against several catalogs and shows the order in which a key is
 * chosen: nonclustered primary key, then identity column, then the column the plan uses most. The
 * other two build small operator trees by hand, without a catalog, to pin how column uses are
 * counted and how scans are grouped by table. In each test a statement goes into a Context, and
 * heapCandidates works from that.
 */
#include "AdvisorFixtures.h"
#include "SQLKit/Advisor/IndexAdvisor.h"
#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::AdvisorFixtures;
using namespace Qt::Literals::StringLiterals;
using IndexAdvisor::Context;
using IndexKind = ExistingIndex::Kind;

namespace {
const QString events = u"[dbo].[Events]"_s;
}

TEST(HeapCandidates, FromThePlan) {
    struct Case {
        const char* what;
        std::optional<ExistingIndexMap> existing;
        CatalogTableMap tables;
        std::optional<QStringList> keys; // none: no candidate
        QString keySentence;
        // Drives three expectations at once: a rebuilt primary key also means a unique index and a
        // filled-in target.
        bool rebuild;
    };
    // A heap is an entry of its own in the catalog, with no name and no keys.
    const ExistingIndex heap(QString(), IndexKind::heap, false, false, false, {}, {}, {}, false);
    // The true beside EventID is the descending flag, which the expected sentence shows as
    // [EventID] DESC.
    const ExistingIndex pk(u"PK_Events"_s, IndexKind::nonclustered, true, true, false, {{u"EventID"_s, true}},
                           {}, {}, false);
    ExistingIndexMap withPK, heapOnly, clustered, columnstore;
    withPK.insert(events, {heap, pk});
    heapOnly.insert(events, {heap});
    clustered.insert(events, {ExistingIndex(u"CIX"_s, IndexKind::clustered, false, false, false,
                                            {{u"At"_s, false}}, {}, {}, true)});
    columnstore.insert(events, {ExistingIndex(u"CCI"_s, IndexKind::clusteredColumnstore, false, false, false,
                                              {}, {}, {}, false)});
    CatalogTableMap withIdentity;
    // EventID is both the primary key above and the identity column here, so those two cases
    // expect the same key. The reason sentence and the rebuild flag tell which rule chose it.
    withIdentity.insert(events,
                        CatalogTable{100000, {intColumn(u"EventID"_s, true), intColumn(u"Status"_s)}, false});
    // Status wins on use count in the first case, but SQL Server doesn't allow ntext as an index
    // key, so here no column is left to propose.
    CatalogTableMap statusIsLOB;
    statusIsLOB.insert(events,
                       CatalogTable{100000, {CatalogColumn{u"Status"_s, u"ntext"_s, 16, false}}, false});

    const Case cases[] = {
        {"no catalog: the most used column",
         std::nullopt,
         {},
         QStringList{u"Status"_s},
         u"[Status] is the column the plan seeks or filters Events on most (2 times)."_s,
         false},
        {"a nonclustered primary key wins over the identity column", withPK, withIdentity,
         QStringList{u"EventID"_s},
         u"Its primary key [PK_Events] is nonclustered; rebuilding it as clustered keeps the same key and "
         "uniqueness and stores the rows in [EventID] DESC order."_s,
         true},
        {"the identity column", heapOnly, withIdentity, QStringList{u"EventID"_s},
         u"[EventID] is the identity column: narrow, ever-increasing and unique in practice, which makes a "
         u"good "
         "clustered key."_s,
         false},
        {"a disabled clustered index still rules the table out", clustered, {}, std::nullopt, {}, false},
        {"a clustered columnstore index rules the table out", columnstore, {}, std::nullopt, {}, false},
        {"a LOB column is never counted", heapOnly, statusIsLOB, std::nullopt, {}, false},
    };
    for (const Case& c : cases) {
        const auto candidates =
            IndexAdvisor::heapCandidates(Context(statement(u"heap.sqlplan"_s), c.existing, c.tables));
        if (!c.keys) {
            EXPECT_TRUE(candidates.empty()) << c.what;
            continue;
        }
        // Fatal, because the checks below index into the list.
        ASSERT_EQ(candidates.size(), 1u) << c.what;
        const auto& h = candidates[0];
        EXPECT_EQ(h.kind, IndexSuggestion::Kind::createClustered) << c.what;
        EXPECT_EQ(IndexAdvisor::keyNames(h.keys), *c.keys) << c.what;
        ASSERT_EQ(h.reasons.size(), 3) << c.what;
        EXPECT_EQ(h.reasons[0],
                  u"Events is a heap (no clustered index): step 1 reads it with a Table Scan."_s);
        EXPECT_EQ(h.reasons[1], u"Step 3 also fetches rows from it by row ID (RID Lookup) 3,100 times."_s);
        // The first two reasons describe the plan and are the same for each catalog; this one
        // depends on the rule that chose the key.
        EXPECT_EQ(h.reasons[2], c.keySentence) << c.what;
        EXPECT_EQ(h.rebuildsPrimaryKey, c.rebuild) << c.what;
        EXPECT_EQ(h.isUnique, c.rebuild) << c.what;
        EXPECT_EQ(h.target.has_value(), c.rebuild) << c.what;
        // These are node IDs from the plan, while the reasons name steps 1 and 3. The two
        // numberings are separate.
        EXPECT_EQ(h.nodeIDs, (std::vector<qint64>{1, 4})) << c.what;
        // The table scan and the RID lookup both read the heap, so their costs add up to 90%.
        EXPECT_DOUBLE_EQ(h.costShare, 40 + 50) << c.what;
        EXPECT_EQ(h.confidence, IndexSuggestion::Confidence::medium);
        EXPECT_EQ(h.database, u"[Shop]"_s);
    }
}

TEST(HeapCandidates, CountingColumns) {
    struct Case {
        const char* what;
        std::vector<std::vector<PlanComparison>> predicates; // one Table Scan each
        std::vector<PlanComparison> seekKeys;                // on an Index Seek of the table
        std::optional<QString> key;
        QString ending;
    };
    const QString t = u"[Events]"_s;
    // In the second case B, a and C are met once each, and B wins because its scan comes first. In
    // the third, A and a are the same column: two seek keys outnumber the single use of B, and the
    // first spelling is kept. An inequality in a predicate can't bring up a column by itself,
    // while a seek key counts with any operator.
    const Case cases[] = {
        {"one occurrence", {{compare(t, u"Status"_s, u"EQ"_s)}}, {}, u"Status"_s, u"on most (1 time)."_s},
        {"ties go to the column met first in step order",
         {{compare(t, u"B"_s, u"EQ"_s)}, {compare(t, u"a"_s, u"IS"_s), compare(t, u"C"_s, u"GT"_s)}},
         {},
         u"B"_s,
         u"on most (1 time)."_s},
        {"seek keys count, any operator",
         {{compare(t, u"B"_s, u"EQ"_s)}},
         {compare(t, u"A"_s, u"GT"_s), compare(t, u"a"_s, u"EQ"_s)},
         u"A"_s,
         u"on most (2 times)."_s},
        {"inequalities alone give nothing", {{compare(t, u"B"_s, u"GT"_s)}}, {}, std::nullopt, {}},
        {"other tables do not count", {{compare(u"[Other]"_s, u"B"_s, u"EQ"_s)}}, {}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        PlanNode root = node(100, u"Concatenation"_s);
        qint64 id = 1;
        for (const auto& predicate : c.predicates) {
            PlanNode s = scan(id++, t, 10, 1000, u"Table Scan"_s);
            s.editExtras().predicateComparisons = predicate;
            root.children.push_back(s);
        }
        // Added in each case, even without seek keys; it then brings no column uses.
        PlanNode seek = node(50, u"Index Seek"_s);
        seek.objectRef = object(t, u"[IX]"_s);
        seek.editExtras().seekKeys = c.seekKeys;
        root.children.push_back(seek);
        // With no catalog, the Table Scan operators are what marks the table as a heap.
        const auto candidates = IndexAdvisor::heapCandidates(Context(statementOf(root), std::nullopt, {}));
        if (!c.key) {
            EXPECT_TRUE(candidates.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(candidates.size(), 1u) << c.what;
        EXPECT_EQ(candidates[0].keys, (std::vector<IndexKey>{{*c.key, false}})) << c.what;
        // The sentence about the key is the last reason, so it is found however many reasons come
        // before it.
        EXPECT_TRUE(candidates[0].reasons.constLast().endsWith(c.ending))
            << candidates[0].reasons.constLast().toStdString();
    }
}

TEST(HeapCandidates, TwoHeapsInStepOrder) {
    PlanNode root = node(100, u"Concatenation"_s);
    // [B] is met before [A] and again at step 3, so sorting the result by name or making one
    // candidate per scan would fail the checks below.
    for (const auto& [id, table] : {std::pair{1, u"[B]"_s}, std::pair{2, u"[A]"_s}, std::pair{3, u"[B]"_s}}) {
        PlanNode s = scan(id, table, 10, 1000, u"Table Scan"_s);
        s.editExtras().predicateComparisons = {compare(table, u"K"_s, u"EQ"_s)};
        s.operatorCostPercent = 60;
        root.children.push_back(s);
    }
    const auto candidates = IndexAdvisor::heapCandidates(Context(statementOf(root), std::nullopt, {}));
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].table, u"[dbo].[B]"_s);
    // Both scans of [B] fold into one candidate that keeps their IDs, and 60 + 60 gives its cost
    // share.
    EXPECT_EQ(candidates[0].nodeIDs, (std::vector<qint64>{1, 3}));
    EXPECT_DOUBLE_EQ(candidates[0].costShare, 120); // may exceed 100
    EXPECT_EQ(candidates[1].table, u"[dbo].[A]"_s);
}
