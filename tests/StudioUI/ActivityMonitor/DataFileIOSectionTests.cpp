/*
 * Drives the table of database files with its read and write rates and latencies through real key
 * presses and header clicks. The tests show the section, refresh the model from the fixture's
 * server and compare the visible cell texts with exact values. Rates are worked out between two
 * samples, so a test that needs them refreshes twice before it looks. The filter text and the sort
 * order are checked in the shared view state as well as in the table, since they have to outlast
 * the rows.
 */
#include "StudioUI/ActivityMonitor/DataFileIOSection.h"

#include "QuerySectionsServer.h"

#include <QLineEdit>

using namespace orvek;
using namespace orvek::testing;

namespace {

class DataFileIOSectionTest : public QuerySectionsServerTest {
protected:
    void typeFilter(DataFileIOSection& section, const QString& text) {
        // keyClicks adds to what the field already holds, so without this the second case of a
        // loop would be typed behind the first.
        section.filterField()->clear();
        QTest::keyClicks(section.filterField(), text);
    }
};

const QString fileEnDash = QString(QChar(0x2013));

} // namespace

TEST_F(DataFileIOSectionTest, RatesAppearFromTheSecondRefreshWithAnEnDashWhenUnknown) {
    auto& section = showSection<DataFileIOSection>();
    MonitorRowTable& table = *section.table();
    EXPECT_EQ(section.filterField()->placeholderText(), u"Filter files"_s);
    EXPECT_LE(section.filterField()->maximumWidth(), 260);
    refresh();
    // One sample: no rates yet; latencies are the files' lifetime averages; a log without reads has none.
    ASSERT_EQ(table.rows().rowCount(), 5);
    EXPECT_EQ(rowTexts(table, 1), (QStringList{u"Sales"_s, u"/var/opt/mssql/data/Sales_log.ldf"_s, u"Log"_s,
                                               fileEnDash, fileEnDash, fileEnDash, u"0.2"_s}));

    refresh();
    // First in plain code-point order of the database: capitals before lower case, so Zeta before alpha.
    EXPECT_EQ(column(table, 0),
              (QStringList{u"Archive"_s, u"Sales"_s, u"Sales"_s, u"Zeta"_s, u"alpha"_s, u"tempdb"_s}));
    // Archive came only with this refresh, which is why there were five rows before and six now.
    // With no earlier sample to subtract, both rates are dashes, while the latencies don't need
    // one and already read 3.0.
    EXPECT_EQ(rowTexts(table, 0), (QStringList{u"Archive"_s, u"/srv/archive/Archive.mdf"_s, u"Data"_s,
                                               fileEnDash, fileEnDash, u"3.0"_s, u"3.0"_s}))
        << "a file new since the last refresh has no rates yet";
    EXPECT_EQ(rowTexts(table, 1), (QStringList{u"Sales"_s, u"/var/opt/mssql/data/Sales.mdf"_s, u"Data"_s,
                                               u"0.00"_s, u"1.00"_s, u"3.0"_s, u"3.5"_s}))
        << "0.004 MB/s is measured: 0.00, not a dash";
    // No reads between two samples is a measured rate of 0.00, but an average time over no reads
    // has no value, so the latency stays a dash.
    EXPECT_EQ(rowTexts(table, 2), (QStringList{u"Sales"_s, u"/var/opt/mssql/data/Sales_log.ldf"_s, u"Log"_s,
                                               u"0.00"_s, u"5.00"_s, fileEnDash, u"0.2"_s}));
    EXPECT_EQ(rowTexts(table, 4), (QStringList{u"alpha"_s, u"/var/opt/mssql/data/alpha.mdf"_s, u"Data"_s,
                                               u"1.00"_s, u"0.00"_s, u"5.0"_s, fileEnDash}))
        << "no writes: the write latency is unknown, never 0.0";
    EXPECT_FALSE(table.emptyTextShown());

    // A click on "Database" sorts the names as people read them, ascending.
    clickHeader(table, 0);
    EXPECT_EQ(column(table, 0),
              (QStringList{u"alpha"_s, u"Archive"_s, u"Sales"_s, u"Sales"_s, u"tempdb"_s, u"Zeta"_s}));
    EXPECT_EQ(table.horizontalHeader()->sortIndicatorOrder(), Qt::AscendingOrder);
    clickHeader(table, 0);
    // The second click on the same header flips the direction and reverses the list.
    EXPECT_EQ(column(table, 0),
              (QStringList{u"Zeta"_s, u"tempdb"_s, u"Sales"_s, u"Sales"_s, u"Archive"_s, u"alpha"_s}));
}

TEST_F(DataFileIOSectionTest, UnknownRatesSortBelowEveryMeasuredOne) {
    auto& section = showSection<DataFileIOSection>();
    MonitorRowTable& table = *section.table();
    refresh();
    refresh();
    clickHeader(table, 3); // Read MB/s, ascending
    EXPECT_EQ(column(table, 3),
              (QStringList{fileEnDash, u"0.00"_s, u"0.00"_s, u"0.50"_s, u"1.00"_s, u"1.50"_s}));
    // 0 before 0.004, though both read 0.00.
    EXPECT_EQ(column(table, 1)[1], u"/var/opt/mssql/data/Sales_log.ldf"_s);
    clickHeader(table, 3);
    // The dash moves to the end here: an unknown value counts as the smallest one and isn't pinned
    // to one side.
    EXPECT_EQ(column(table, 3),
              (QStringList{u"1.50"_s, u"1.00"_s, u"0.50"_s, u"0.00"_s, u"0.00"_s, fileEnDash}));
    clickHeader(table, 6); // Write Latency (ms), ascending: the two unknown first
    EXPECT_EQ(column(table, 6),
              (QStringList{fileEnDash, fileEnDash, u"0.2"_s, u"2.2"_s, u"3.0"_s, u"3.5"_s}));
    // The state names the sort by field, not by column number, and true means ascending. The
    // header clicked last is in front.
    EXPECT_EQ(state->fileSort.front(), (MonitorSortKey{u"writeLatencySort"_s, true}));
}

TEST_F(DataFileIOSectionTest, TheFilterSearchesDatabaseAndPathAsTyped) {
    auto& section = showSection<DataFileIOSection>();
    MonitorRowTable& table = *section.table();
    refresh();
    refresh();
    struct Case {
        const char16_t* filter;
        QStringList paths;
    };
    // The filter is looked for in the database, one blank and the path taken as one text, ignoring
    // case. A lone blank therefore finds all six rows, while " sales" finds none because nothing
    // precedes the database name.
    const Case cases[] = {
        {u"SALES", {u"/var/opt/mssql/data/Sales.mdf"_s, u"/var/opt/mssql/data/Sales_log.ldf"_s}},
        {u"tempdev", {}}, // the logical name isn't searched
        {u" ",
         {u"/srv/archive/Archive.mdf"_s, u"/var/opt/mssql/data/Sales.mdf"_s,
          u"/var/opt/mssql/data/Sales_log.ldf"_s, u"/srv/zeta/Zeta.mdf"_s, u"/var/opt/mssql/data/alpha.mdf"_s,
          u"/var/opt/mssql/data/tempdb.mdf"_s}},
        {u"zeta /srv", {u"/srv/zeta/Zeta.mdf"_s}}, // database, one blank, path
        {u"LDF", {u"/var/opt/mssql/data/Sales_log.ldf"_s}},
        {u" sales", {}}, // not trimmed
    };
    for (const Case& c : cases) {
        typeFilter(section, QString::fromUtf16(c.filter));
        EXPECT_EQ(state->fileFilter, QString::fromUtf16(c.filter));
        EXPECT_EQ(column(table, 1), c.paths) << QString::fromUtf16(c.filter).toStdString();
        EXPECT_EQ(model->files().size(), 6u); // the frame counts the model's rows
    }
}

TEST_F(DataFileIOSectionTest, SortAndFilterOutliveRefreshes) {
    auto& section = showSection<DataFileIOSection>();
    MonitorRowTable& table = *section.table();
    refresh();
    typeFilter(section, u"/var"_s);
    clickHeader(table, 5); // Read Latency (ms), ascending
    clickHeader(table, 5); // descending
    // A copy, so that the comparison after the refresh is with the order as it was before.
    const MonitorSortOrder chosen = state->fileSort;
    EXPECT_EQ(column(table, 5), (QStringList{u"5.0"_s, u"4.0"_s, u"4.0"_s, fileEnDash}));
    refresh();
    EXPECT_EQ(state->fileSort, chosen);
    EXPECT_EQ(section.filterField()->text(), u"/var"_s);
    EXPECT_EQ(column(table, 1),
              (QStringList{u"/var/opt/mssql/data/alpha.mdf"_s, u"/var/opt/mssql/data/Sales.mdf"_s,
                           u"/var/opt/mssql/data/tempdb.mdf"_s, u"/var/opt/mssql/data/Sales_log.ldf"_s}));
    // The column read 5.0, 4.0, 4.0 before the refresh: the figures are new, and the chosen order
    // and filter were applied to them.
    EXPECT_EQ(column(table, 5), (QStringList{u"5.0"_s, u"3.0"_s, u"2.0"_s, fileEnDash}));
}
