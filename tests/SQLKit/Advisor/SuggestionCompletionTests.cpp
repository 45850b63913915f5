/*
 * Tests the last stage of the advisor, which turns a bare candidate into a finished suggestion.
 * name picks an index name that is free in the catalog, in the plan and among names already
 * assigned. finish then adds the database, the steps, the benefit, the cost texts and the script,
 * using the same Context. The cost texts depend on the kind of suggestion and on how much the
 * catalog and the plan know about the table, so most cases vary one of these.
 */
#include "AdvisorFixtures.h"
#include "SQLKit/Advisor/IndexAdvisor.h"
#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::AdvisorFixtures;
using namespace Qt::Literals::StringLiterals;
using IndexAdvisor::Candidate;
using IndexAdvisor::Context;
using SuggestionKind = IndexSuggestion::Kind;
using Storage = ExistingIndex::Kind;

namespace {

// Leaves database, impact and target unset. Tests that need a target or an impact set it
// afterwards, and finish has to find the database itself.
Candidate suggestionCandidate(const QString& table, SuggestionKind kind, QStringList keys, QStringList includes = {}) {
    Candidate c;
    c.table = table;
    c.kind = kind;
    c.keys = IndexAdvisor::ascending(keys);
    c.includes = std::move(includes);
    c.sources = {IndexSuggestion::Source::selectiveScan};
    c.reasons = {u"Because."_s};
    return c;
}

// A plan with operators on [dbo].[Orders] (using index IX_Orders_A) and [sales].[Orders].
PlanStatement ordersPlan() {
    PlanNode root = node(1, u"Concatenation"_s);
    PlanNode a = scan(2, u"[Orders]"_s, 10, 10000, u"Index Scan"_s);
    a.objectRef->index = u"[IX_Orders_A]"_s;
    PlanNode b = scan(3, u"[Orders]"_s, 10, 500);
    // Moves the second scan to another schema, so two different tables share the name Orders and a
    // generated index name needs the schema to tell them apart.
    b.objectRef->schema = u"[sales]"_s;
    root.children = {a, b};
    return statementOf(root);
}

} // namespace

// Names are built from a prefix (IX, CIX for clustered, UX for unique), the table and the keys. A
// taken name gets a number at the end, so IX_Lines_A becomes IX_Lines_A_2 because ix_lines_a
// exists: the comparison ignores case.
TEST(SuggestionCompletion, Names) {
    const IndexNamingConfig config;
    ExistingIndexMap existing;
    existing.insert(u"[dbo].[Lines]"_s, {ExistingIndex(u"ix_lines_a"_s, Storage::nonclustered, false, false,
                                                       false, {}, {}, {}, false)});
    CatalogTableMap tables;
    // The true flag marks the table name as shared with another schema, which puts Sales into the
    // name. [dbo].[Lines] has no such entry, and its names stay without a schema.
    tables.insert(u"[Sales].[Lines]"_s, CatalogTable{std::nullopt, {}, true});
    const Context ctx(ordersPlan(), existing, tables);

    struct Case {
        const char* what;
        Candidate candidate;
        // Names already handed out to other suggestions, which must not be used again unless the
        // suggestion keeps its target's name.
        QSet<QString> assigned;
        QString name;
    };
    Candidate widen = suggestionCandidate(u"[dbo].[Lines]"_s, SuggestionKind::widenExisting, {u"a"_s});
    widen.target = ExistingIndex(u"IX_Old"_s, Storage::nonclustered, false, false, false, {}, {}, {}, false);
    Candidate rebuild = suggestionCandidate(u"[dbo].[Lines]"_s, SuggestionKind::createClustered, {u"a"_s});
    // This flag makes the primary key keep its name. A plain createClustered candidate would get a
    // new CIX name.
    rebuild.rebuildsPrimaryKey = true;
    rebuild.target =
        ExistingIndex(u"PK_Lines"_s, Storage::nonclustered, true, true, false, {}, {}, {}, false);
    Candidate uniqueOne = suggestionCandidate(u"[dbo].[T]"_s, SuggestionKind::createNonclustered, {u"a"_s});
    uniqueOne.isUnique = true;
    const Case cases[] = {
        {"a widening keeps its target's name, even when assigned", widen, {u"IX_Old"_s}, u"IX_Old"_s},
        {"so does a primary key rebuild", rebuild, {}, u"PK_Lines"_s},
        {"one part: schema dbo",
         suggestionCandidate(u"[Lines]"_s, SuggestionKind::createNonclustered, {u"b"_s}),
         {},
         u"IX_Lines_b"_s},
        {"a clustered index",
         suggestionCandidate(u"[dbo].[T]"_s, SuggestionKind::createClustered, {u"a"_s}),
         {},
         u"CIX_T_a"_s},
        {"a unique index", uniqueOne, {}, u"UX_T_a"_s},
        {"an existing name, ignoring case",
         suggestionCandidate(u"[dbo].[Lines]"_s, SuggestionKind::createNonclustered, {u"A"_s}),
         {},
         u"IX_Lines_A_2"_s},
        {"a name the plan uses; the schema of a shared name",
         suggestionCandidate(u"[dbo].[Orders]"_s, SuggestionKind::createNonclustered, {u"A"_s}),
         {},
         u"IX_dbo_Orders_A"_s},
        {"a name shared in the catalog",
         suggestionCandidate(u"[Sales].[Lines]"_s, SuggestionKind::createNonclustered, {u"a"_s}),
         {},
         u"IX_Sales_Lines_a"_s},
        {"a name just assigned",
         suggestionCandidate(u"[dbo].[T]"_s, SuggestionKind::createNonclustered, {u"a"_s}),
         {u"ix_t_a"_s},
         u"IX_T_a_2"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IndexAdvisor::name(c.candidate, ctx, config, c.assigned), c.name) << c.what;

    // The plan's own index name is taken too.
    PlanStatement plan = ordersPlan();
    plan.nodes.mutate().children.pop_back(); // [sales].[Orders] no longer shares the name
    // With no index catalog, the collision can come only from the index the plan's scan uses.
    // Dropping the second Orders table also drops the schema from the name, so IX_Orders_A is
    // tried first and found taken.
    const Context single(plan, std::nullopt, {});
    EXPECT_EQ(IndexAdvisor::name(suggestionCandidate(u"[dbo].[Orders]"_s, SuggestionKind::createNonclustered, {u"A"_s}),
                                 single, config, {}),
              u"IX_Orders_A_2"_s);
}

// Units step by 1,024 and GB is the largest. B and KB are whole numbers with thousands separators,
// MB and GB have one decimal and no separators. The unit is chosen before rounding, so 1,048,575
// bytes stay in KB and show as 1,024 KB instead of 1.0 MB.
TEST(SuggestionCompletion, Bytes) {
    struct Case {
        double size;
        QString text;
    };
    const Case cases[] = {
        {0, u"0 B"_s},
        {1023.4, u"1,023 B"_s},
        {1023.6, u"1,024 B"_s},
        {1024, u"1 KB"_s},
        {1048575, u"1,024 KB"_s},
        {1048576, u"1.0 MB"_s},
        {210000, u"205 KB"_s},
        {1073741823, u"1024.0 MB"_s},
        {1073741824, u"1.0 GB"_s},
        {5.5e12, u"5122.3 GB"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IndexAdvisor::bytes(c.size), c.text) << c.size;
}

// Sizes are rows times the width of one index row. The expected widths fit 9 bytes of overhead
// plus the columns plus a row locator: 9 + 4 + 8 = 21 for one int on a heap, and 10,000 x 21 =
// 210,000 bytes, or 205 KB. The nvarchar column of 100 bytes counts half: 9 + 16 + 50 + 8 = 83.
TEST(SuggestionCompletion, CostTexts) {
    const QString heapTable = u"[dbo].[Heap]"_s;
    CatalogTableMap tables;
    tables.insert(heapTable,
                  CatalogTable{10000,
                               {intColumn(u"a"_s), intColumn(u"b"_s), intColumn(u"c"_s), intColumn(u"d"_s),
                                intColumn(u"e"_s), CatalogColumn{u"n"_s, u"nvarchar"_s, 100, false}},
                               false});
    tables.insert(u"[dbo].[One]"_s, CatalogTable{1, {intColumn(u"a"_s)}, false});
    // The catalog gives no row count here, so the 3,000 rows have to come from the plan's scan
    // below.
    tables.insert(u"[dbo].[Clustered]"_s,
                  CatalogTable{std::nullopt, {intColumn(u"k"_s), intColumn(u"a"_s)}, false});
    ExistingIndexMap existing;
    // A heap is listed as an entry without a name. It shows that the table was checked, so the
    // text is "Duplicates nothing existing", and [dbo].[One] without an entry counts as not
    // checked.
    existing.insert(heapTable,
                    {ExistingIndex(QString(), Storage::heap, false, false, false, {}, {}, {}, false)});
    // The clustered key k replaces the 8-byte heap locator, so an index on a takes 9 + 4 + 4 = 17
    // bytes per row. With 3,000 rows that is 51,000 bytes, or about 50 KB.
    existing.insert(u"[dbo].[Clustered]"_s, {ExistingIndex(u"CIX"_s, Storage::clustered, false, false, false,
                                                           {{u"k"_s, false}}, {}, {}, false)});
    PlanNode clusteredScan = scan(1, u"[Clustered]"_s, 10, 3000);
    const Context ctx(statementOf(clusteredScan), existing, tables);

    struct Case {
        const char* what;
        Candidate candidate;
        QStringList costs;
    };
    Candidate widen = suggestionCandidate(heapTable, SuggestionKind::widenExisting, {u"a"_s}, {u"b"_s, u"c"_s});
    // The target already has A and B, compared ignoring case, so only c counts as new and the text
    // says it grows by 1 column.
    widen.target = ExistingIndex(u"IX_H"_s, Storage::nonclustered, false, false, false, {{u"A"_s, false}},
                                 {u"B"_s}, {}, false);
    // With the storage options known, the text about options the catalog didn't give is left out.
    widen.target->storage = IndexStorageOptions{
        100, false, false, false, true, true, u"NONE"_s, IndexPlacement{u"PRIMARY"_s, std::nullopt}};
    // Copied after the target is complete, then its storage is cleared. This brings in the warning
    // that the rebuild resets options, and d makes the growth 2 columns.
    Candidate widenUnknown = widen;
    widenUnknown.includes = {u"b"_s, u"c"_s, u"d"_s};
    widenUnknown.target->storage = {};
    widenUnknown.notes = {u"A note."_s};
    Candidate rebuild = suggestionCandidate(heapTable, SuggestionKind::createClustered, {u"a"_s});
    rebuild.rebuildsPrimaryKey = true;
    // The bracket in the name checks quoting: a closing bracket is doubled, giving [PK]]H].
    rebuild.target = ExistingIndex(u"PK]H"_s, Storage::nonclustered, true, true, false, {}, {}, {}, false);
    // The order of the texts is part of the expectation: the effect on writes or locking, unknown
    // storage, size, what is replaced or duplicated, then notes. Up to four columns are named,
    // five are only counted. The size is left out when a column's width is unknown, as for
    // Missing, and for clustered indexes and primary key rebuilds. Without a row count, the
    // clustered text names just the table.
    const Case cases[] = {
        {"a nonclustered index on a heap",
         suggestionCandidate(heapTable, SuggestionKind::createNonclustered, {u"a"_s}),
         {u"Every INSERT and DELETE on Heap also writes this index, and so does an UPDATE of [a]."_s,
          u"About 205 KB (10,000 rows \u00D7 about 21 bytes)."_s, u"Duplicates nothing existing"_s}},
        {"five columns",
         suggestionCandidate(heapTable, SuggestionKind::createNonclustered, {u"a"_s, u"b"_s}, {u"c"_s, u"d"_s, u"n"_s}),
         {u"Every INSERT and DELETE on Heap also writes this index, and so does an UPDATE of any of its 5 columns."_s,
          u"About 811 KB (10,000 rows \u00D7 about 83 bytes)."_s, u"Duplicates nothing existing"_s}},
        {"four columns",
         suggestionCandidate(heapTable, SuggestionKind::createNonclustered, {u"a"_s, u"b"_s}, {u"c"_s, u"Missing"_s}),
         {u"Every INSERT and DELETE on Heap also writes this index, and so does an UPDATE of [a], [b], [c], "
          "[Missing]."_s,
          u"Duplicates nothing existing"_s}},
        {"a widening by one column",
         widen,
         {u"[IX_H] grows by 1 column: an UPDATE of [c] also writes to it, and the rebuild locks Heap unless "
          u"ONLINE = "
          "ON."_s,
          u"About 283 KB (10,000 rows \u00D7 about 29 bytes)."_s, u"Replaces [IX_H]"_s}},
        {"a widening by two columns with unknown storage",
         widenUnknown,
         {u"[IX_H] grows by 2 columns: an UPDATE of [c], [d] also writes to it, and the rebuild locks Heap "
          u"unless "
          "ONLINE = ON."_s,
          u"The catalog didn't give FILLFACTOR, PAD_INDEX, IGNORE_DUP_KEY, STATISTICS_NORECOMPUTE, "
          u"ALLOW_ROW_LOCKS, "
          "ALLOW_PAGE_LOCKS, DATA_COMPRESSION, filegroup or partition scheme of [IX_H]: the rebuild resets "
          "them to "
          "the defaults unless the script restates them."_s,
          u"About 322 KB (10,000 rows \u00D7 about 33 bytes)."_s, u"Replaces [IX_H]"_s, u"A note."_s}},
        {"a primary key rebuild",
         rebuild,
         {u"Drops and re-adds the primary key [PK]]H] in one transaction: Heap is rewritten and locked while "
          u"it runs, "
          "and its nonclustered indexes are rebuilt."_s,
          u"Replaces [PK]]H]"_s}},
        {"a clustered index",
         suggestionCandidate(heapTable, SuggestionKind::createClustered, {u"a"_s}),
         {u"Builds by rewriting all 10,000 rows of Heap in [a] order, and rebuilds its nonclustered indexes "
          u"(they "
          "then point at the clustered key instead of row IDs)."_s,
          u"Duplicates nothing existing"_s}},
        {"one row, not in the index catalog",
         suggestionCandidate(u"[dbo].[One]"_s, SuggestionKind::createNonclustered, {u"a"_s}),
         {u"Every INSERT and DELETE on One also writes this index, and so does an UPDATE of [a]."_s,
          u"About 21 B (1 row \u00D7 about 21 bytes)."_s, u"Not checked against the database"_s}},
        {"rows from the plan, the clustered key as locator",
         suggestionCandidate(u"[dbo].[Clustered]"_s, SuggestionKind::createNonclustered, {u"a"_s}),
         {u"Every INSERT and DELETE on Clustered also writes this index, and so does an UPDATE of [a]."_s,
          u"About 50 KB (3,000 rows \u00D7 about 17 bytes)."_s, u"Duplicates nothing existing"_s}},
        {"an unknown table",
         suggestionCandidate(u"[dbo].[Nowhere]"_s, SuggestionKind::createClustered, {u"a"_s}),
         {u"Builds by rewriting Nowhere in [a] order, and rebuilds its nonclustered indexes (they then point "
          u"at the "
          "clustered key instead of row IDs)."_s,
          u"Not checked against the database"_s}},
    };
    for (const Case& c : cases) {
        // The name is chosen first and passed in, since finish takes it as given.
        const IndexSuggestion s =
            IndexAdvisor::finish(c.candidate, IndexAdvisor::name(c.candidate, ctx, {}, {}), ctx);
        EXPECT_EQ(s.costs, c.costs) << c.what;
    }
}

TEST(SuggestionCompletion, Finish) {
    PlanStatement plan = ordersPlan();
    plan.setText(u"SELECT * FROM dbo.Orders"_s);
    // No operator in the plan reads [dbo].[Lines], so this hint is the one place where its
    // database can be found.
    plan.missingIndexes = {MissingIndex{10, u"[Hinted]"_s, u"[dbo].[Lines]"_s, {}, {}, {}}};
    const Context ctx(plan, std::nullopt, {});
    Candidate c = suggestionCandidate(u"[dbo].[Orders]"_s, SuggestionKind::createNonclustered, {u"A"_s}, {u"B"_s});
    // The IDs are deliberately out of order, and 99 is not a node of the plan. nodeIDs keeps them
    // as given, while steps come out ascending.
    c.nodeIDs = {3, 99, 2};
    // Above 100 on purpose: the benefit is capped at 100 when it comes from the cost share.
    c.costShare = 130;
    c.confidence = IndexSuggestion::Confidence::high;
    c.notes = {u"Note."_s};
    const IndexSuggestion s = IndexAdvisor::finish(c, u"IX_Name"_s, ctx);
    EXPECT_EQ(s.database, u"[Shop]"_s); // from the plan's first operator on the table
    EXPECT_EQ(s.steps, (std::vector<qint64>{0, 1, 2}));
    EXPECT_EQ(s.nodeIDs, c.nodeIDs);
    EXPECT_EQ(s.benefit, 100);
    EXPECT_EQ(s.replaces, std::nullopt);
    EXPECT_EQ(s.costs.constLast(), u"Note."_s);
    // Building the script again from the finished suggestion must give the same text, so it
    // depends on nothing beyond the suggestion, the statement text and the last argument, which is
    // null here.
    EXPECT_EQ(s.script, IndexAdvisor::script(s, plan.text(), std::nullopt));
    EXPECT_TRUE(s.script.contains(u"USE [Shop];"_s));

    // A given impact takes precedence over the cost share, which is still 130, so the benefit is
    // 87.5 and not 100.
    c.impact = 87.5;
    c.table = u"[dbo].[Lines]"_s;
    const IndexSuggestion hinted = IndexAdvisor::finish(c, u"IX_Name"_s, ctx);
    EXPECT_EQ(hinted.benefit, 87.5);
    EXPECT_EQ(hinted.database, u"[Hinted]"_s);
}
