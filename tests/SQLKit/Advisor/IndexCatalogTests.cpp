/*
 * Pins down the value types that describe existing indexes, catalog tables and suggestions: how
 * they turn into T-SQL text, how they are read back from JSON or raw values, and how column widths
 * are judged. Most tests build a value by hand and compare exact strings, because that text ends
 * up in scripts and in the interface. Two rules recur: a closing bracket inside a name is doubled
 * when quoted, and input that can't be understood gives an empty optional instead of a default.
 * The snapshot test covers merging, where what is already there takes precedence.
 */
#include "../Format/FormatTestText.h"
#include "SQLKit/Advisor/CatalogTable.h"
#include "SQLKit/Advisor/IndexCatalogSnapshot.h"
#include "SQLKit/Advisor/IndexSuggestion.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;
using IndexKind = ExistingIndex::Kind;

TEST(IndexCatalog, KeyScriptedAndJson) {
    EXPECT_EQ((IndexKey{u"Order]Date"_s, true}.scripted()), u"[Order]]Date] DESC"_s);
    EXPECT_EQ((IndexKey{u"a"_s, false}.scripted()), u"[a]"_s);

    const IndexKey key{u"Total"_s, true};
    EXPECT_EQ(IndexKey::fromJson(key.toJson()), key);
    // Both fields are required and must have the right JSON type; a missing direction is not read
    // as ascending.
    const char* bad[] = {R"({"name":"a"})", R"({"descending":true})", R"({"name":1,"descending":false})",
                         R"({"name":"a","descending":"yes"})", R"([1])"};
    for (const char* text : bad) {
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(text));
        // The array has to be passed on as an array. Calling object() on such a document gives an
        // empty object, and the case would then test a missing name instead of a value that is no
        // object.
        const QJsonValue value = doc.isObject() ? QJsonValue(doc.object()) : QJsonValue(doc.array());
        EXPECT_FALSE(IndexKey::fromJson(value).has_value()) << text;
    }
}

TEST(IndexCatalog, Definitions) {
    struct Case {
        ExistingIndex index;
        QString definition;
    };
    // The kind decides which parts are written. A heap gives its fixed text even though this one
    // has a key, and a columnstore index has no key list, so its text starts at INCLUDE. The
    // filter is copied as it stands, without added brackets.
    const Case cases[] = {
        {{u"IX"_s,
          IndexKind::nonclustered,
          true,
          false,
          false,
          {{u"OrderDate"_s, true}, {u"CustomerID"_s, false}},
          {u"Total"_s},
          u"Status = 1"_s,
          false},
         u"([OrderDate] DESC, [CustomerID]) INCLUDE ([Total]) WHERE Status = 1"_s},
        {{QString(), IndexKind::heap, false, false, false, {{u"a"_s, false}}, {}, std::nullopt, false},
         u"(no clustered index)"_s},
        {{u"NCCI"_s,
          IndexKind::nonclusteredColumnstore,
          false,
          false,
          false,
          {},
          {u"a"_s, u"b]"_s},
          std::nullopt,
          false},
         u"INCLUDE ([a], [b]]])"_s},
        {{u"IX"_s,
          IndexKind::nonclustered,
          false,
          false,
          false,
          {{u"x]y"_s, false}},
          {},
          std::nullopt,
          false},
         u"([x]]y])"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.index.definition(), c.definition);
}

TEST(IndexCatalog, KindsAndLabels) {
    EXPECT_EQ(ExistingIndex::rawValue(IndexKind::clusteredColumnstore), u"clusteredColumnstore"_s);
    EXPECT_EQ(ExistingIndex::kindFromRawValue(u"nonclusteredColumnstore"_s),
              IndexKind::nonclusteredColumnstore);
    // Raw values are matched with case, unlike column names: Heap is not the stored spelling.
    EXPECT_EQ(ExistingIndex::kindFromRawValue(u"Heap"_s), std::nullopt);
    EXPECT_EQ(ExistingIndex::label(IndexKind::clusteredColumnstore), u"Clustered columnstore"_s);
    EXPECT_EQ(IndexSuggestion::label(IndexSuggestion::Kind::widenExisting), u"Widen existing index"_s);
    EXPECT_EQ(IndexSuggestion::label(IndexSuggestion::Confidence::lower), u"Lower confidence"_s);
    EXPECT_EQ(IndexSuggestion::confidenceFromRawValue(2), IndexSuggestion::Confidence::high);
    EXPECT_EQ(IndexSuggestion::confidenceFromRawValue(3), std::nullopt);
    // The enumerators must stay in rising order, since confidences are compared with the less-than
    // operator.
    EXPECT_LT(IndexSuggestion::Confidence::lower, IndexSuggestion::Confidence::medium);
    EXPECT_EQ(IndexSuggestion::sourceFromRawValue(u"selectiveScan"_s),
              IndexSuggestion::Source::selectiveScan);
    EXPECT_EQ(IndexSuggestion::sourceFromRawValue(u"scan"_s), std::nullopt);
    EXPECT_EQ(IndexSuggestion::rawValue(IndexSuggestion::Source::join), u"join"_s);

    // The primary key flag alone makes it a constraint, even with the unique flag off. Columnstore
    // counts as clustered storage just like a rowstore clustered index.
    ExistingIndex index{u"PK"_s, IndexKind::clusteredColumnstore, false, true, false, {}, {}, std::nullopt,
                        false};
    EXPECT_TRUE(index.isConstraint());
    EXPECT_TRUE(index.isClusteredStorage());
}

TEST(IndexCatalog, ColumnWidths) {
    struct Case {
        CatalogColumn column;
        bool lob, wide;
        double average;
    };
    // A length of -1 or a type such as text or image makes a LOB, whatever the case of the type
    // name. Wide means a LOB or more than 900 bytes: 900 is not wide, 902 is. The average is half
    // the maximum for variable-length types (900 gives 450) and the full length for fixed ones
    // (int gives 4). Lengths below one count as one byte first, so binary 0 gives 1 and varchar -1
    // gives 0.5.
    const Case cases[] = {
        {{u"a"_s, u"varchar"_s, -1, false}, true, true, 0.5},
        {{u"a"_s, u"nvarchar"_s, -1, false}, true, true, 0.5},
        {{u"a"_s, u"varbinary"_s, 1000, false}, false, true, 500},
        {{u"a"_s, u"TEXT"_s, 16, false}, true, true, 16},
        {{u"a"_s, u"image"_s, 16, false}, true, true, 16},
        {{u"a"_s, u"nvarchar"_s, 900, false}, false, false, 450},
        {{u"a"_s, u"nvarchar"_s, 902, false}, false, true, 451},
        {{u"a"_s, u"nvarchar"_s, 200, false}, false, false, 100},
        {{u"a"_s, u"int"_s, 4, false}, false, false, 4},
        {{u"a"_s, u"binary"_s, 0, false}, false, false, 1},
        {{u"a"_s, u"varchar"_s, 1, false}, false, false, 0.5},
        {{u"a"_s, u"sql_variant"_s, 8016, false}, false, true, 4008},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.column.isLOB(), c.lob) << c.column.type.toStdString() << c.column.maxLength;
        EXPECT_EQ(c.column.isWide(), c.wide) << c.column.type.toStdString() << c.column.maxLength;
        EXPECT_DOUBLE_EQ(c.column.averageBytes(), c.average) << c.column.type.toStdString();
    }
}

TEST(IndexCatalog, TableLookup) {
    // Two names differ only in case here, to show that lookup takes the first match. The identity
    // flag is searched separately: orderid is returned because it is the first flagged column,
    // ahead of Total.
    const CatalogTable table{std::nullopt,
                             {{u"OrderID"_s, u"int"_s, 4, false},
                              {u"orderid"_s, u"bigint"_s, 8, true},
                              {u"Total"_s, u"money"_s, 8, true}},
                             false};
    // ASSERT rather than EXPECT, because the next line dereferences the pointer.
    ASSERT_NE(table.column(u"ORDERID"_s), nullptr);
    EXPECT_EQ(table.column(u"ORDERID"_s)->type, u"int"_s);
    EXPECT_EQ(table.column(u"Missing"_s), nullptr);
    EXPECT_EQ(table.identityColumn(), u"orderid"_s);
    EXPECT_EQ(CatalogTable{}.identityColumn(), std::nullopt);
}

TEST(IndexCatalog, SnapshotMergeKeepsEntriesAlreadyThere) {
    const ExistingIndex a{u"IX_A"_s, IndexKind::nonclustered, false, false, false, {{u"a"_s, false}}, {}, {},
                          false};
    const ExistingIndex b{u"IX_B"_s, IndexKind::nonclustered, false, false, false, {{u"b"_s, false}}, {}, {},
                          false};
    IndexCatalogSnapshot snapshot;
    snapshot.indexes.insert(u"[dbo].[Orders]"_s, {a});
    IndexCatalogSnapshot other;
    other.indexes.insert(u"[dbo].[Orders]"_s, {b});
    other.indexes.insert(u"[dbo].[Lines]"_s, {b});
    other.tables.insert(u"[dbo].[Orders]"_s, CatalogTable{qint64(5), {}, false});

    // Merging into an empty snapshot must give an equal one, which shows that both the indexes and
    // the tables are carried over.
    IndexCatalogSnapshot empty;
    empty.merge(other);
    EXPECT_EQ(empty, other);

    snapshot.merge(other);
    // The list for a table is kept or taken as a whole: IX_B is not appended to the Orders list
    // that holds IX_A.
    EXPECT_EQ(snapshot.indexes.value(u"[dbo].[Orders]"_s), std::vector<ExistingIndex>{a});
    EXPECT_EQ(snapshot.indexes.value(u"[dbo].[Lines]"_s), std::vector<ExistingIndex>{b});
    // Indexes and tables are merged separately, so Orders gets its row count although its index
    // list was left alone.
    EXPECT_EQ(snapshot.tables.value(u"[dbo].[Orders]"_s).rowCount, 5);
}

TEST(IndexCatalog, SuggestionIdentity) {
    IndexSuggestion s;
    s.table = u"[dbo].[Orders]"_s;
    s.name = u"IX_Orders_Date"_s;
    EXPECT_EQ(s.id(), u"[dbo].[Orders]|IX_Orders_Date"_s);
    EXPECT_EQ(s.plainTable(), u"Orders"_s);
    // The doubled bracket belongs to the name, so it must be neither taken for the end of the part
    // nor left doubled in the result.
    s.table = u"[dbo].[Order]]s]"_s;
    EXPECT_EQ(s.plainTable(), u"Order]s"_s);
    // Without brackets the text is returned whole; it is not split at the dot.
    s.table = u"dbo.Orders"_s;
    EXPECT_EQ(s.plainTable(), u"dbo.Orders"_s);
}

TEST(IndexCatalog, StorageOptions) {
    // An option that was never set is reported by name and left out of the script, so that a
    // missing value isn't mistaken for OFF.
    IndexStorageOptions none;
    EXPECT_TRUE(none.withItems().isEmpty());
    EXPECT_EQ(none.unknown(),
              (QStringList{u"FILLFACTOR"_s, u"PAD_INDEX"_s, u"IGNORE_DUP_KEY"_s, u"STATISTICS_NORECOMPUTE"_s,
                           u"ALLOW_ROW_LOCKS"_s, u"ALLOW_PAGE_LOCKS"_s, u"DATA_COMPRESSION"_s,
                           u"filegroup or partition scheme"_s}));
    EXPECT_EQ(none.onClause(), std::nullopt);

    IndexStorageOptions all;
    all.fillFactor = 80;
    all.padIndex = true;
    // An explicit false is a known value: it is written as OFF and does not show up in unknown().
    all.ignoreDupKey = false;
    all.statisticsNoRecompute = false;
    all.allowRowLocks = true;
    all.allowPageLocks = true;
    all.dataCompression = u"page"_s;
    all.placement = IndexPlacement{u"ps]Date"_s, u"Order]Date"_s};
    EXPECT_EQ(all.withItems(),
              (QStringList{u"FILLFACTOR = 80"_s, u"PAD_INDEX = ON"_s, u"IGNORE_DUP_KEY = OFF"_s,
                           u"STATISTICS_NORECOMPUTE = OFF"_s, u"ALLOW_ROW_LOCKS = ON"_s,
                           u"ALLOW_PAGE_LOCKS = ON"_s, u"DATA_COMPRESSION = PAGE"_s}));
    EXPECT_TRUE(all.unknown().isEmpty());
    // A placement with a column is written as a partition scheme with its column, each quoted on
    // its own.
    EXPECT_EQ(all.onClause(), u"[ps]]Date]([Order]]Date])"_s);

    // Values that cannot be written safely count as unknown rather than reaching the script.
    IndexStorageOptions odd = all;
    // Zero is the exception: it is left out of the WITH list but not reported as unknown. Of the 7
    // items, it and the compression drop out, which leaves 5.
    odd.fillFactor = 0;
    odd.dataCompression = u"PAGE; DROP TABLE x"_s;
    odd.placement = IndexPlacement{QString(), std::nullopt};
    EXPECT_EQ(odd.withItems().size(), 5);
    EXPECT_EQ(odd.unknown(), (QStringList{u"DATA_COMPRESSION"_s, u"filegroup or partition scheme"_s}));
    // 101 is past the highest percentage, so here the fill factor does count as unknown.
    odd.fillFactor = 101;
    EXPECT_EQ(odd.unknown().first(), u"FILLFACTOR"_s);
}
