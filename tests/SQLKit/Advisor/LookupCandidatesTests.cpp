/*
 * Checks the advice for key and RID lookups, where a nonclustered index finds the rows but lacks
 * columns, so each row is fetched again from the table. The advisor pairs the lookup with the seek
 * that feeds it, takes the keys from that seek and the includes from what the lookup needs. The
 * catalog then decides the outcome: nothing if the index covers the columns, widening if it can be
 * changed, or a new index otherwise. The tests use stored plans for wording and catalog cases, and
 * hand-built plans for the limits and shapes.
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

const QString ordersTable = u"[dbo].[Orders]"_s;

// The clustered key matters to lookups because nonclustered indexes carry its columns as row
// locators, so OrderID never has to be included.
ExistingIndex clusteredPK() {
    return ExistingIndex(u"PK_Orders"_s, IndexKind::clustered, true, true, false, {{u"OrderID"_s, false}}, {},
                         {}, false);
}

// Puts the index under test beside the clustered primary key. The map key is the schema-qualified,
// bracketed name; with another spelling the table would count as one without known indexes.
ExistingIndexMap catalogWith(ExistingIndex index) {
    ExistingIndexMap map;
    map.insert(ordersTable, {clusteredPK(), std::move(index)});
    return map;
}

} // namespace

TEST(LookupCandidates, FromThePlanWithoutCatalog) {
    const auto candidates =
        IndexAdvisor::lookupCandidates(Context(statement(u"lookup.sqlplan"_s), std::nullopt, {}));
    ASSERT_EQ(candidates.size(), 1u);
    const auto& c = candidates[0];
    EXPECT_EQ(c.kind, IndexSuggestion::Kind::createNonclustered);
    EXPECT_EQ(c.keys, (std::vector<IndexKey>{{u"CustomerID"_s, false}}));
    EXPECT_EQ(c.includes, (QStringList{u"OrderDate"_s, u"Total"_s}));
    // The seek comes first and the lookup second, the reverse of the order in which the text names
    // them.
    EXPECT_EQ(c.nodeIDs, (std::vector<qint64>{1, 2}));
    EXPECT_EQ(c.reasons,
              QStringList{u"Step 2 (Key Lookup) runs 12,400 times: index [IX_Orders_CustomerID] used in "
                          "step 1 doesn't have [OrderDate], [Total], so each row is fetched again from "
                          "Orders. Including them removes the lookup."_s});
    // Without a catalog the advisor can't tell whether the seek's index has the same keys, so it
    // proposes a new index and says so in a note.
    EXPECT_EQ(c.notes,
              QStringList{u"Couldn't read the definition of [IX_Orders_CustomerID] (not checked against "
                          "the database): if its keys are the same, widen it instead of adding this "
                          "index."_s});
    EXPECT_EQ(c.confidence, IndexSuggestion::Confidence::high);
    EXPECT_DOUBLE_EQ(c.costShare, 75);
    EXPECT_EQ(c.database, u"[Shop]"_s);
}

TEST(LookupCandidates, AgainstTheCatalog) {
    struct Case {
        const char* what;
        ExistingIndex index;
        std::optional<IndexSuggestion::Kind> kind; // none: no candidate
        QStringList includes;
        bool isUnique;
        std::optional<QString> filter;
    };
    const std::vector<IndexKey> key{{u"CustomerID"_s, false}};
    // Only the second case widens. Its index name and orderdate are in lower case, which shows
    // that names match without case and that existing includes keep their spelling and place, with
    // Total added behind. The constraint cases need a new index because SQL Server allows no
    // INCLUDE columns on an index behind a primary key or unique constraint. That new index lists
    // both columns, even where the old one has Total already.
    const Case cases[] = {
        {"covers everything already",
         ExistingIndex(u"IX_Orders_CustomerID"_s, IndexKind::nonclustered, false, false, false, key,
                       {u"OrderDate"_s, u"Total"_s}, {}, false),
         std::nullopt,
         {},
         false,
         std::nullopt},
        {"lacks Total: widened, keeping filter and uniqueness",
         ExistingIndex(u"ix_orders_customerid"_s, IndexKind::nonclustered, true, false, false, key,
                       {u"orderdate"_s}, u"([Total]>(0))"_s, false),
         IndexSuggestion::Kind::widenExisting, QStringList{u"orderdate"_s, u"Total"_s}, true,
         u"([Total]>(0))"_s},
        {"a nonclustered primary key gets a new index",
         ExistingIndex(u"IX_Orders_CustomerID"_s, IndexKind::nonclustered, true, true, false, key, {}, {},
                       false),
         IndexSuggestion::Kind::createNonclustered, QStringList{u"OrderDate"_s, u"Total"_s}, true,
         std::nullopt},
        {"a unique constraint gets a new index",
         ExistingIndex(u"IX_Orders_CustomerID"_s, IndexKind::nonclustered, false, false, true, key,
                       {u"Total"_s}, {}, false),
         IndexSuggestion::Kind::createNonclustered, QStringList{u"OrderDate"_s, u"Total"_s}, false,
         std::nullopt},
        {"a columnstore index gets a new index",
         ExistingIndex(u"IX_Orders_CustomerID"_s, IndexKind::nonclusteredColumnstore, false, false, false,
                       key, {}, {}, false),
         IndexSuggestion::Kind::createNonclustered, QStringList{u"OrderDate"_s, u"Total"_s}, false,
         std::nullopt},
    };
    for (const Case& c : cases) {
        const auto candidates =
            IndexAdvisor::lookupCandidates(Context(statement(u"lookup.sqlplan"_s), catalogWith(c.index), {}));
        // No kind means that no candidate may come out, and the checks below would have no element
        // to read.
        if (!c.kind) {
            EXPECT_TRUE(candidates.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(candidates.size(), 1u) << c.what;
        EXPECT_EQ(candidates[0].kind, *c.kind) << c.what;
        EXPECT_EQ(candidates[0].keys, key) << c.what;
        EXPECT_EQ(candidates[0].includes, c.includes) << c.what;
        EXPECT_EQ(candidates[0].isUnique, c.isUnique) << c.what;
        EXPECT_EQ(candidates[0].filter, c.filter) << c.what;
        // The target is the index to be replaced, so it is set for widening and absent for a new
        // index.
        EXPECT_EQ(candidates[0].target.has_value(), *c.kind == IndexSuggestion::Kind::widenExisting)
            << c.what;
        // The definition was found in the catalog, so the note about an unreadable index must not
        // appear.
        EXPECT_TRUE(candidates[0].notes.isEmpty()) << c.what;
    }
}

TEST(LookupCandidates, PlanShapes) {
    const QString t = u"[Orders]"_s;
    struct Case {
        const char* what;
        qint64 executions;
        QString physical, logical;
        bool flagged;
        bool siblingNamesIndex;
        bool siblingSeeksTable;
        std::optional<QString> name; // none: no candidate
    };
    // The limit is inclusive: 99 executions give nothing, 100 give a candidate. A lookup is
    // recognised by its operator name or by the flag alone, and in the flagged case the text says
    // Key Lookup although the operator is a Clustered Index Seek. The last two cases break the
    // link to the neighbour, which must name an index and have a seek key on the same table.
    const Case cases[] = {
        {"99 executions", 99, u"Key Lookup"_s, u"Key Lookup"_s, false, true, true, std::nullopt},
        {"100 executions", 100, u"Key Lookup"_s, u"Key Lookup"_s, false, true, true, u"Key Lookup"_s},
        {"a RID lookup names itself", 500, u"RID Lookup"_s, u"RID Lookup"_s, false, true, true,
         u"RID Lookup"_s},
        {"a flag alone is a Key Lookup", 500, u"Clustered Index Seek"_s, u"Clustered Index Seek"_s, true,
         true, true, u"Key Lookup"_s},
        {"no lookup at all", 500, u"Clustered Index Seek"_s, u"Clustered Index Seek"_s, false, true, true,
         std::nullopt},
        {"the neighbour names no index", 500, u"Key Lookup"_s, u"Key Lookup"_s, false, false, true,
         std::nullopt},
        {"the neighbour has no seek keys on the table", 500, u"Key Lookup"_s, u"Key Lookup"_s, false, true,
         false, std::nullopt},
    };
    for (const Case& c : cases) {
        PlanNode lookup = node(3, c.physical, c.logical);
        lookup.editExtras().isLookup = c.flagged;
        lookup.objectRef = object(t, u"[PK_Orders]"_s);
        lookup.actualExecutions = c.executions;
        // The column of [Other] must be left out of the includes, since an index on Orders can't
        // hold it.
        lookup.editExtras().outputColumnRefs = {column(t, u"Total"_s), column(u"[Other]"_s, u"X"_s)};
        // A column that the lookup only tests has to be included as well, or the row would still
        // be fetched to check it. That is why Status follows Total in the expected list.
        lookup.editExtras().predicateComparisons = {compare(t, u"Status"_s, u"NE"_s)};
        PlanNode seek = node(2, u"Index Seek"_s);
        // The nullopt branch needs the other one to be an optional too; a plain string would give
        // the conditional no common type.
        seek.objectRef = object(t, c.siblingNamesIndex ? std::optional(u"[IX_A]"_s) : std::nullopt);
        seek.editExtras().seekKeys = {compare(c.siblingSeeksTable ? t : u"[Other]"_s, u"A"_s, u"EQ"_s)};
        PlanNode loops = node(1, u"Nested Loops"_s, u"Inner Join"_s);
        loops.children = {seek, lookup};
        const auto candidates = IndexAdvisor::lookupCandidates(Context(statementOf(loops), std::nullopt, {}));
        if (!c.name) {
            EXPECT_TRUE(candidates.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(candidates.size(), 1u) << c.what;
        // The lookup has node ID 3 but is step 2, because steps count the inputs before their
        // parent: seek 1, lookup 2, loops 3.
        EXPECT_TRUE(candidates[0].reasons[0].startsWith(u"Step 2 ("_s + *c.name + u") runs "_s)) << c.what;
        EXPECT_EQ(candidates[0].includes, (QStringList{u"Total"_s, u"Status"_s})) << c.what;
        EXPECT_EQ(candidates[0].keys, (std::vector<IndexKey>{{u"A"_s, false}})) << c.what;
    }
}

TEST(LookupCandidates, ClusteredKeysAreNeverMissing) {
    // The lookup needs only OrderID, which every nonclustered index carries.
    PlanStatement s = statement(u"lookup.sqlplan"_s);
    // This is a reference into the statement, so the change has to be made before the Context is
    // built from it.
    PlanNode& lookup = s.nodes.mutate().children[1];
    lookup.editExtras().outputColumnRefs = {column(u"[Orders]"_s, u"OrderID"_s)};
    ExistingIndexMap map;
    // Only the primary key is listed, so the catalog supplies the clustered key but no definition
    // for the seek's index. The result is empty because no column is missing; the lookup's 12,400
    // executions would be enough for a candidate.
    map.insert(ordersTable, {clusteredPK()});
    EXPECT_TRUE(IndexAdvisor::lookupCandidates(Context(s, map, {})).empty());
}

TEST(LookupCandidates, SeekBelowAnotherJoinFeedsTheLookup) {
    // The lookup's neighbour under the Nested Loops is another Nested Loops; the index it completes is
    // the seek under the Compute Scalar on that join's outer side.
    const auto candidates =
        IndexAdvisor::lookupCandidates(Context(statement(u"nested_lookup.sqlplan"_s), std::nullopt, {}));
    ASSERT_EQ(candidates.size(), 1u);
    const auto& c = candidates[0];
    EXPECT_EQ(c.kind, IndexSuggestion::Kind::createNonclustered);
    EXPECT_EQ(c.keys, (std::vector<IndexKey>{{u"CustomerID"_s, false}}));
    // Only Total is asked for here, so the include list must not pick up columns from the join in
    // between.
    EXPECT_EQ(c.includes, (QStringList{u"Total"_s}));
    // Node 3 is the seek and node 5 the lookup. Were only the direct neighbour examined, there
    // would be no index name or seek key to work with and no candidate at all.
    EXPECT_EQ(c.nodeIDs, (std::vector<qint64>{3, 5}));
    EXPECT_EQ(c.reasons,
              QStringList{u"Step 5 (Key Lookup) runs 150 times: index [IX_Orders_CustomerID] used in step 1 "
                          "doesn't have [Total], so each row is fetched again from Orders. Including them "
                          "removes the lookup."_s});
}
