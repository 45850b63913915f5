/*
 * Checks the data comparison from end to end: choosing the columns and key two tables share,
 * building the SELECT that reads them, matching rows by key, and writing the script that brings
 * the target in line. The layout made in the first step feeds all the later ones, and column
 * indices in a difference refer to the layout's columns, not to the table's. Some tests fill in a
 * layout or comparison by hand to reach a single step.
 */
#include "SQLKit/DataCompare/DataCompare.h"
#include "SQLKit/SQLKitTestValues.h"

#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;
using DataDiffKind = DataDifference::Kind;

namespace {

// Column order matters to the tests, which erase and rename by position. Total and rv are there to
// be skipped, as a computed column and a rowversion can't be written.
TableDetail comparedOrders() {
    TableDetail t;
    t.schema = u"dbo"_s;
    t.name = u"Orders"_s;
    ColumnDetail id = columnDetail(u"Id"_s, u"int"_s);
    id.isIdentity = true;
    ColumnDetail total = columnDetail(u"Total"_s, u"money"_s);
    total.computedDefinition = u"([Price]*(2))"_s;
    t.columns = {id,    columnDetail(u"Name"_s, u"nvarchar(50)"_s), columnDetail(u"Price"_s, u"money"_s),
                 total, columnDetail(u"rv"_s, u"rowversion"_s),     columnDetail(u"Only"_s, u"int"_s)};
    t.primaryKey = keyOver({u"Id"_s});
    return t;
}

} // namespace

TEST(DataCompare, Layout) {
    TableDetail target = comparedOrders();
    target.columns.erase(target.columns.begin() + 5); // no Only
    target.columns.push_back(columnDetail(u"Extra"_s, u"int"_s));
    target.columns[0].name = u"ID"_s; // the key found under other letter case
    const auto layout = DataCompare::layout(comparedOrders(), target);
    ASSERT_TRUE(layout) << layout.error().description().toStdString();
    QStringList names;
    for (const EditColumn& c : layout->columns)
        names.append(c.name);
    // The names keep the source's spelling, so the target's ID appears as Id. Skipped columns are
    // reported apart from those that one side lacks.
    EXPECT_EQ(names, (QStringList{u"Id"_s, u"Name"_s, u"Price"_s}));
    EXPECT_EQ(layout->skipped, (QStringList{u"Total"_s, u"rv"_s}));
    EXPECT_EQ(layout->onlyInSource, QStringList{u"Only"_s});
    EXPECT_EQ(layout->onlyInTarget, QStringList{u"Extra"_s});
    EXPECT_EQ(layout->keyIndices(), std::vector<int>{0});

    // A computed or row-version key column is compared.
    TableDetail versioned = comparedOrders();
    versioned.primaryKey = keyOver({u"rv"_s});
    // Being the key brings rv back into the layout while Total stays out: Id, Name, Price, rv,
    // Only, which puts the key at index 3.
    EXPECT_EQ(DataCompare::layout(versioned, versioned)->keyIndices(), std::vector<int>{3});

    TableDetail unique = comparedOrders();
    unique.primaryKey.reset();
    unique.uniques = {keyOver({u"Name"_s}), keyOver({u"Price"_s})};
    // Without a primary key the first unique key is used, so Name wins over Price.
    EXPECT_EQ(DataCompare::layout(unique, unique)->key, QStringList{u"Name"_s});

    TableDetail keyless = comparedOrders();
    // A primary key with no columns counts as no key at all.
    keyless.primaryKey = keyOver({});
    EXPECT_EQ(DataCompare::layout(keyless, keyless).error().description(),
              u"dbo.Orders has no primary or unique key, so its rows can't be matched."_s);
    TableDetail two = comparedOrders();
    two.columns.push_back(columnDetail(u"Region"_s, u"int"_s));
    two.columns.push_back(columnDetail(u"Code"_s, u"int"_s));
    // The message lists just the key columns the target lacks, in key order. Id sits between the
    // two but exists on both sides, so it isn't named.
    two.primaryKey = keyOver({u"Region"_s, u"Id"_s, u"Code"_s});
    EXPECT_EQ(DataCompare::layout(two, comparedOrders()).error().description(),
              u"The target table has no column Region, Code to match rows on."_s);
    // The primary key still names Id here, yet the error is about the columns, not about the key.
    TableDetail empty = comparedOrders();
    empty.columns.clear();
    EXPECT_EQ(DataCompare::layout(empty, comparedOrders()).error().description(),
              u"The two tables have no columns in common."_s);
}

TEST(DataCompare, SelectReadsExactNumbersAndFineTimesAsText) {
    DataCompareLayout layout;
    layout.columns = {{u"Id"_s, u"int"_s},           {u"P]"_s, u"money"_s},
                      {u"D"_s, u"decimal(38,10)"_s}, {u"T"_s, u"datetime2(7)"_s},
                      {u"O"_s, u"datetimeoffset"_s}, {u"F"_s, u"float"_s}};
    layout.key = {u"Id"_s};
    // The row count asked for is one above the limit, and a limit of 0 is treated as 1, hence TOP
    // (2). Types that could lose digits on the way are converted to text under their own name,
    // while int and float are read as they are. A closing bracket inside a name is doubled, so P]
    // becomes [P]]].
    EXPECT_EQ(
        DataCompare::selectSQL(u"dbo"_s, u"a]b"_s, layout, 0),
        u"SELECT TOP (2) [Id], CONVERT(varchar(40), [P]]], 2) AS [P]]], CONVERT(varchar(50), [D]) AS [D], "
        u"CONVERT(nvarchar(40), [T], 121) AS [T], CONVERT(nvarchar(40), [O], 121) AS [O], [F] FROM "
        u"[dbo].[a]]b] ORDER BY [Id]"_s);
    layout.columns.resize(1);
    layout.columns.push_back({u"Name"_s, u"nvarchar(50)"_s});
    EXPECT_EQ(DataCompare::selectSQL(u"dbo"_s, u"Orders"_s, layout, 1000000),
              u"SELECT TOP (1000001) [Id], [Name] FROM [dbo].[Orders] ORDER BY [Id]"_s);
}

TEST(DataCompare, MatchesRowsByKey) {
    DataCompareLayout layout;
    layout.columns = {{u"K"_s, u"int"_s}, {u"V"_s, u"float"_s}, {u"N"_s, u"nvarchar(9)"_s}};
    layout.key = {u"K"_s};
    // Cells are compared by type as well as value, and a missing trailing cell counts as NULL. The
    // two-cell row with a NULL key therefore matches the target's row of three NULLs.
    const std::vector<CellRow> source = {
        {intCell(1), CellValue::ofDouble(1.0), textCell(u"a"_s)},
        {intCell(2), intCell(1), textCell(u"b"_s)}, // int against double: different
        {intCell(3), CellValue::ofDouble(0.0), textCell(u"c"_s)},
        {intCell(1), CellValue::ofDouble(9.0), textCell(u"dup"_s)}, // later duplicate: ignored
        {CellValue::null(), CellValue::null()},                     // short row, NULL key
        {intCell(5), CellValue::null(), textCell(u"e"_s)},
    };
    // Key 6 comes first here and again last; the first row is the one reported. Letter case counts
    // in text, so B differs from b.
    const std::vector<CellRow> target = {
        {intCell(6), CellValue::null(), textCell(u"f"_s)},
        {intCell(1), CellValue::ofDouble(1.0), textCell(u"a"_s)},
        {intCell(2), CellValue::ofDouble(1.0), textCell(u"B"_s)},
        {intCell(3), CellValue::ofDouble(-0.0), textCell(u"c"_s)},
        {CellValue::null(), CellValue::null(), CellValue::null()},
        {intCell(6), CellValue::null(), textCell(u"second"_s)},
    };
    const DataComparison c = DataCompare::compare(layout, source, target);
    ASSERT_EQ(c.differences.size(), 3u);
    // The last list holds the layout indices of the changed cells: V at 1 (int against double) and
    // N at 2 (b against B). The first number is the difference's own position in the result.
    EXPECT_EQ(c.differences[0],
              (DataDifference{0, DataDiffKind::different, {intCell(2)}, source[1], target[2], {1, 2}}));
    EXPECT_EQ(c.differences[1],
              (DataDifference{1, DataDiffKind::onlyInSource, {intCell(5)}, source[5], std::nullopt, {}}));
    EXPECT_EQ(c.differences[2],
              (DataDifference{2, DataDiffKind::onlyInTarget, {intCell(6)}, std::nullopt, target[0], {}}));
    EXPECT_EQ(c.sameCount, 3); // 1, 3 (0.0 equals -0.0), and the NULL keys
    // Ignored duplicates still count as rows read: 3 identical, 1 different, 1 only in source and
    // 1 duplicate make 6.
    EXPECT_EQ(c.sourceCount, 6);
    EXPECT_EQ(c.count(DataDiffKind::different), 1);
    EXPECT_EQ(c.summary(),
              u"6 source rows \u00B7 6 target rows \u00B7 1 only in source \u00B7 1 only in target \u00B7 "
              u"1 different \u00B7 3 identical"_s);
    EXPECT_EQ(DataCompare::compare(layout, {}, {}).summary(),
              u"0 source rows \u00B7 0 target rows \u00B7 0 only in source \u00B7 0 only in target \u00B7 0 "
              u"different \u00B7 0 identical"_s);
    // The summary reads the stored counts, so no rows are needed to check the thousands
    // separators.
    DataComparison big;
    big.sourceCount = 1200;
    big.targetCount = 1198;
    big.sameCount = 1191;
    EXPECT_TRUE(big.summary().startsWith(u"1,200 source rows \u00B7 1,198 target rows"_s));
    EXPECT_EQ(DataDifference::title(DataDiffKind::onlyInTarget), u"Only in target"_s);
}

TEST(DataCompare, SyncScriptGolden) {
    const DataCompareLayout layout = *DataCompare::layout(comparedOrders(), comparedOrders());
    // Id, Name, Price, Only (Total and rv skipped).
    DataComparison c;
    c.layout = layout;
    // Prices are text, as the SELECT delivers money, so every digit can reach the script. The rows
    // also cover a quote in a name, a NULL key, and a target row shorter than the layout.
    c.differences = {
        {0,
         DataDiffKind::onlyInSource,
         {intCell(10)},
         CellRow{intCell(10), textCell(u"Zoë's"_s), textCell(u"922337203685477.5807"_s), intCell(1)},
         {},
         {}},
        {1,
         DataDiffKind::different,
         {intCell(11)},
         CellRow{intCell(11), textCell(u"new"_s), textCell(u"1.2500"_s), intCell(2)},
         CellRow{intCell(11), textCell(u"old"_s), textCell(u"1.2400"_s), intCell(2)},
         {0, 1, 2}},
        {2, DataDiffKind::onlyInTarget, {CellValue::null()}, {}, CellRow{CellValue::null()}, {}},
        {3,
         DataDiffKind::different,
         {intCell(12)},
         CellRow{intCell(12), textCell(u"x"_s), textCell(u"1"_s), intCell(3)},
         CellRow{intCell(99)},
         {0}},
    };
    // The date is fixed because the whole script is compared with a stored fixture; the current
    // time would make the text change from run to run.
    const QDateTime date(QDate(2026, 11, 7), QTime(14, 30), Qt::UTC);
    const auto all = DataCompare::syncScript(
        c, {DataDiffKind::onlyInSource, DataDiffKind::onlyInTarget, DataDiffKind::different}, u"dbo"_s,
        u"Ord]ers"_s, u"SRV"_s, u"Sales"_s, date);
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, dataEditFixture(u"data-sync.sql"_s));

    // The kinds passed in choose which differences are written. With only target rows chosen, one
    // of the four remains and no identity value has to be inserted, so IDENTITY_INSERT must not
    // appear.
    const auto one = DataCompare::syncScript(c, {DataDiffKind::onlyInTarget}, u"dbo"_s, u"Orders"_s, u"SRV"_s,
                                             u"Sales"_s, date);
    EXPECT_TRUE(one->contains(u"(1 change)\n"_s));
    EXPECT_FALSE(one->contains(u"IDENTITY_INSERT"_s));
    // Choosing no kinds is not an error: the script still has its heading and ends with a note.
    const auto none = DataCompare::syncScript(c, {}, u"dbo"_s, u"Orders"_s, u"SRV"_s, u"Sales"_s, date);
    EXPECT_TRUE(none->endsWith(u"GO\n-- Nothing to change.\n"_s)) << none->toStdString();
    EXPECT_TRUE(none->contains(u"(0 changes)"_s));
}

TEST(DataCompare, SyncNeverWritesARoundedExactNumber) {
    const DataCompareLayout layout = *DataCompare::layout(comparedOrders(), comparedOrders());
    // At this size neighbouring doubles are 0.125 apart, so 922337203685477.5807 is held as
    // 922337203685477.625. The script must be refused, since writing that value would change the
    // data without notice.
    DataComparison c;
    c.layout = layout;
    // A money value decoded as a double has lost its last digits.
    c.differences = {
        {0,
         DataDiffKind::onlyInSource,
         {intCell(1)},
         CellRow{intCell(1), textCell(u"a"_s), CellValue::ofDouble(922337203685477.5807), intCell(1)},
         {},
         {}}};
    const auto script = DataCompare::syncScript(c, {DataDiffKind::onlyInSource}, u"dbo"_s, u"Orders"_s,
                                                u"S"_s, u"D"_s, QDateTime::currentDateTimeUtc());
    ASSERT_FALSE(script);
    // The error is one of several types. A failing cell gives the one that carries its column
    // name, and std::get throws if another type is held.
    const auto& error = std::get<DataEditError>(script.error());
    EXPECT_EQ(error.column, u"Price"_s);
    EXPECT_TRUE(error.description().startsWith(u"column [Price]: "_s)) << error.description().toStdString();

    // A key that can't be compared fails with the value error unchanged.
    DataCompareLayout xmlKey;
    // SQL Server has no equality comparison for xml, so a row only in the target can't be found by
    // such a key. The failure concerns the key, not a cell to write, so it arrives as the plain
    // value error.
    xmlKey.columns = {{u"X"_s, u"xml"_s}};
    xmlKey.key = {u"X"_s};
    DataComparison x;
    x.layout = xmlKey;
    x.differences = {
        {0, DataDiffKind::onlyInTarget, {textCell(u"<a/>"_s)}, {}, CellRow{textCell(u"<a/>"_s)}, {}}};
    const auto bad = DataCompare::syncScript(x, {DataDiffKind::onlyInTarget}, u"dbo"_s, u"X"_s, u"S"_s,
                                             u"D"_s, QDateTime::currentDateTimeUtc());
    ASSERT_FALSE(bad);
    EXPECT_EQ(std::get<DataEditValueError>(bad.error()).message, u"xml values can't be compared"_s);
}
