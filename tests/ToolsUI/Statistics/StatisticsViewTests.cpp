/*
 * Checks how a STATISTICS IO and TIME report is summed per table, copied as text and shown in a
 * view. The row tests call StatisticsTableRow directly, and the view tests build a StatisticsView
 * from the same reports and read its texts, cells and pixels. Most numbers come from one
 * three-statement report, so changing it shifts the expected totals in several tests. Two tests
 * switch the process-wide default locale to German and put it back, to show that the output does
 * not follow it.
 */
#include "../../StudioUI/GrabPalette.h"
#include "ToolsUI/Statistics/StatisticsTableRow.h"
#include "ToolsUI/Statistics/StatisticsView.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <limits>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;

// Writes all five counters under the names the rows are looked up by, zeros included; a test names
// just the ones it cares about.
StatisticsIO statsIO(const QString& table, std::int64_t scans, std::int64_t logical,
                     std::int64_t physical = 0, std::int64_t readAhead = 0, std::int64_t lob = 0) {
    StatisticsIO io;
    io.table = table;
    io.counters = {{u"scan count"_s, scans},
                   {u"logical reads"_s, logical},
                   {u"physical reads"_s, physical},
                   {u"read-ahead reads"_s, readAhead},
                   {u"lob logical reads"_s, lob}};
    return io;
}

// Three statements as a join, a lookup and a plain SELECT print them: Orders in two of them, a
// table name that sorts before its equal-read neighbour only case-sensitively, and a statement with
// I/O but no execution time.
StatisticsReport statsShopReport() {
    StatisticsStatement join;
    join.io = {statsIO(u"Orders"_s, 1, 1'200'000, 3, 16), statsIO(u"Customers"_s, 1, 40, 0, 0, 5)};
    // The one compile time in the report, so compile totals stay at 12 and 15 ms, while execution
    // adds up over two statements: 1,500 + 7 = 1,507 ms CPU and 2,250 + 9 = 2,259 ms elapsed.
    join.parseCompile = StatisticsTime{12, 15};
    join.execution = StatisticsTime{1'500, 2'250};
    StatisticsStatement lookup;
    lookup.io = {statsIO(u"Orders"_s, 2, 34'567), statsIO(u"products"_s, 1, 40)};
    lookup.execution = StatisticsTime{7, 9};
    StatisticsStatement noTime;
    noTime.io = {statsIO(u"Worktable"_s, 0, 0)};
    return StatisticsReport{{join, lookup, noTime}};
}

TEST(StatisticsRows, SummedSortedAndSharedByLogicalReads) {
    const auto rows = StatisticsTableRow::rows(statsShopReport());
    ASSERT_EQ(rows.size(), 4u);
    // Orders sums over both statements; Customers and products tie at 40 and go by exact text.
    EXPECT_EQ(rows[0], (StatisticsTableRow{u"Orders"_s, 3, 1'234'567, 3, 16, 0, 1'234'567.0 / 1'234'647.0}));
    EXPECT_EQ(rows[1].table, u"Customers"_s);
    // LOB reads stay in their own field and are not part of the 1,234,647.
    EXPECT_EQ(rows[1].lobLogical, 5);
    EXPECT_EQ(rows[2].table, u"products"_s);
    EXPECT_EQ(rows[3].table, u"Worktable"_s);
    EXPECT_EQ(rows[3].share, 0);
}

TEST(StatisticsRows, CopiedTextUsesPlainDigitsAndOneDecimalInAnyLocale) {
    // A default-constructed QLocale is the current default, so it has to be taken before
    // setDefault; restoring it keeps German out of the tests that follow.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const QString text = StatisticsTableRow::text(statsShopReport());
    QLocale::setDefault(before);
    // German would write 1.234.567 and 100,0. The share of Orders is 99.994 %, which rounds to
    // 100.0, and 40 reads are 0.003 %, which rounds to 0.0.
    EXPECT_EQ(text, u"Table\tScans\tLogical reads\tPhysical reads\tRead-ahead reads\tLOB logical reads\t"
                    u"% of logical reads\n"
                    u"Orders\t3\t1234567\t3\t16\t0\t100.0\n"
                    u"Customers\t1\t40\t0\t0\t5\t0.0\n"
                    u"products\t1\t40\t0\t0\t0\t0.0\n"
                    u"Worktable\t0\t0\t0\t0\t0\t0.0\n"
                    u"\n"
                    u"Compile\tCPU 12 ms\telapsed 15 ms\n"
                    u"Execution\tCPU 1507 ms\telapsed 2259 ms"_s);
}

TEST(StatisticsRows, EmptyAndZeroReadReportsCopyZeros) {
    // An empty report still copies the header, the blank line and both time lines, so the text
    // keeps its shape.
    EXPECT_EQ(StatisticsTableRow::text(StatisticsReport{}),
              u"Table\tScans\tLogical reads\tPhysical reads\tRead-ahead reads\tLOB logical reads\t"
              u"% of logical reads\n\nCompile\tCPU 0 ms\telapsed 0 ms\nExecution\tCPU 0 ms\telapsed 0 ms"_s);
    StatisticsStatement s;
    // A table with no logical reads makes the total 0; the share must come out as 0.0, not as the
    // result of 0 / 0.
    s.io = {statsIO(u"t"_s, 1, 0)};
    const QString text = StatisticsTableRow::text(StatisticsReport{{s}});
    EXPECT_TRUE(text.contains(u"\nt\t1\t0\t0\t0\t0\t0.0\n"_s)) << text.toStdString();
}

class StatisticsViewTest : public ::testing::Test {
protected:
    // Returns a view that is on screen, as the clicks and visibility checks need. The wait uses
    // EXPECT because gtest's ASSERT macros work just in functions that return void.
    std::unique_ptr<StatisticsView> show(const StatisticsReport& report, bool expanded = false) {
        auto view = std::make_unique<StatisticsView>(report, expanded);
        view->resize(720, 520);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }
    // Reads the display text, so digit grouping is part of what is compared.
    static QString cell(const StatisticsView& view, int row, int column) {
        return view.tables()->model()->index(row, column).data().toString();
    }
};

TEST_F(StatisticsViewTest, EmptyReportShowsSummaryCopyAndNoticeOnly) {
    auto view = show(StatisticsReport{});
    EXPECT_EQ(view->summary(), u"No statistics"_s);
    EXPECT_TRUE(view->copyButton()->isVisible());
    EXPECT_TRUE(view->copyButton()->isEnabled());
    // Fatal, since the notice is dereferenced next.
    ASSERT_NE(view->notice(), nullptr);
    EXPECT_EQ(
        view->notice()->text(),
        u"No STATISTICS IO or TIME messages. The run may have been cancelled before any statement finished."_s);
    // With nothing to show these accessors return null, not hidden widgets, so code that uses them
    // must check first.
    EXPECT_EQ(view->tables(), nullptr);
    EXPECT_EQ(view->times(), nullptr);
    EXPECT_EQ(view->statementsToggle(), nullptr);
    // Cleared so that text left by an earlier test cannot satisfy the check after the click.
    QApplication::clipboard()->clear();
    QTest::mouseClick(view->copyButton(), Qt::LeftButton);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(u"Table\tScans"_s));
}

TEST_F(StatisticsViewTest, TableGroupsDigitsByHandWhateverTheLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Built and shown while the German default is in force, then the default is restored before
    // the checks.
    auto view = show(statsShopReport());
    QLocale::setDefault(before);
    // CPU is 12 + 1,500 + 7 = 1,519 ms and elapsed 15 + 2,250 + 9 = 2,274 ms: compile and
    // execution together, over all statements.
    EXPECT_EQ(view->summary(),
              u"1,234,647 logical reads \u00B7 3 physical \u00B7 CPU 1,519 ms \u00B7 elapsed 2,274 ms"_s);
    ASSERT_NE(view->findChild<QLabel*>(u"statistics.summary"_s), nullptr);
    auto* model = view->tables()->model();
    ASSERT_EQ(model->rowCount(), 4);
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{u"Table"_s, u"Scans"_s, u"Logical reads"_s, u"Physical"_s,
                                    u"Read-ahead"_s, u"LOB logical"_s}));
    EXPECT_EQ(cell(*view, 0, 0), u"Orders"_s);
    EXPECT_EQ(cell(*view, 0, 2), u"1,234,567"_s);
    EXPECT_EQ(cell(*view, 0, 4), u"16"_s);
    // Row 1 is Customers, whose 5 LOB reads land in the last column.
    EXPECT_EQ(cell(*view, 1, 5), u"5"_s);
    EXPECT_EQ(view->tables()->selectionMode(), QAbstractItemView::NoSelection);
    EXPECT_FALSE(view->tables()->isSortingEnabled());
    EXPECT_GE(view->tables()->height(), 120);
    // Copy writes the plain-digit text, not what the table shows.
    QTest::mouseClick(view->copyButton(), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), StatisticsTableRow::text(statsShopReport()));
    EXPECT_EQ(view->copyButton()->toolTip(), u"Copy the table as tab-separated text"_s);
}

TEST_F(StatisticsViewTest, TimeGridTotalsClampInsteadOfWrapping) {
    StatisticsStatement huge;
    // The largest 64-bit value plus the 5 ms of execution would overflow, so the total has to stay
    // at the maximum. Elapsed is far from the limit and adds normally: 1 + 1,000 = 1,001.
    huge.parseCompile = StatisticsTime{std::numeric_limits<std::int64_t>::max(), 1};
    huge.execution = StatisticsTime{5, 1'000};
    huge.io = {statsIO(u"t"_s, 1, 1)};
    auto view = show(StatisticsReport{{huge}});
    const QList<QStringList> rows = view->timeTexts();
    ASSERT_EQ(rows.size(), 4);
    // The first row is the header, with an empty corner above the row names.
    EXPECT_EQ(rows[0], (QStringList{QString(), u"CPU"_s, u"Elapsed"_s}));
    EXPECT_EQ(rows[1], (QStringList{u"Parse and compile"_s, u"9,223,372,036,854,775,807 ms"_s, u"1 ms"_s}));
    EXPECT_EQ(rows[2], (QStringList{u"Execution"_s, u"5 ms"_s, u"1,000 ms"_s}));
    EXPECT_EQ(rows[3], (QStringList{u"Total"_s, u"9,223,372,036,854,775,807 ms"_s, u"1,001 ms"_s}));
}

TEST_F(StatisticsViewTest, EachStatementListsItsIOAndOnlyTheTimesItHas) {
    auto view = show(statsShopReport());
    EXPECT_EQ(view->statementsToggle()->text(), u"Each statement (3)"_s);
    EXPECT_FALSE(view->statements()->isVisible());
    QTest::mouseClick(view->statementsToggle(), Qt::LeftButton);
    EXPECT_TRUE(view->statements()->isVisible());
    const QList<QStringList> blocks = view->statementTexts();
    ASSERT_EQ(blocks.size(), 3);
    // The reads are grouped with commas here but the times are not: 1500 ms, where the time grid
    // would show 1,500 ms. The join's compile time of 12 and 15 ms is not listed; the line holds
    // its execution time.
    EXPECT_EQ(blocks[0], (QStringList{u"Statement 1"_s, u"Orders: 1,200,000 logical, 3 physical, 1 scans"_s,
                                      u"Customers: 40 logical, 0 physical, 1 scans"_s,
                                      u"CPU 1500 ms \u00B7 elapsed 2250 ms"_s}));
    // This statement has no execution time, so its block ends after the I/O line and shows no
    // zeros.
    EXPECT_EQ(blocks[2], (QStringList{u"Statement 3"_s, u"Worktable: 0 logical, 0 physical, 0 scans"_s}));
    QTest::mouseClick(view->statementsToggle(), Qt::LeftButton);
    EXPECT_FALSE(view->statements()->isVisible());

    StatisticsStatement one;
    one.io = {statsIO(u"t"_s, 1, 1)};
    // Passing true for `expanded` opens the list without a click.
    auto single = show(StatisticsReport{{one}}, true);
    EXPECT_EQ(single->statementsToggle()->text(), u"Each statement (1)"_s);
    EXPECT_TRUE(single->statements()->isVisible());
}

// The bar lies behind the logical reads, from the cell's left, as long as the table's share: the
// big table's bar reaches past the middle, a table with no reads has none. Light and dark.
TEST_F(StatisticsViewTest, LogicalReadsCarryTheirShareAsABar) {
    for (const bool dark : {false, true}) {
        auto view = show(statsShopReport());
        if (dark) view->setPalette(testing::grabDarkPalette());
        QApplication::processEvents();
        QTableView* table = view->tables();
        // Grabs the viewport, not the whole table, because visualRect gives viewport coordinates.
        const QImage image = table->viewport()->grab().toImage();
        const QColor base = table->palette().color(QPalette::Base);
        // Samples one pixel of the logical reads cell, `at` being the fraction of its width from
        // the left, halfway down. Anything that is not the base colour counts, so a digit drawn at
        // that point would count as well as the bar.
        auto tinted = [&](int row, double at) {
            const QRect r = table->visualRect(table->model()->index(row, 2));
            const QColor c = image.pixelColor(r.left() + int(r.width() * at), r.center().y());
            return c != base;
        };
        // Orders holds almost all the reads, so its bar covers both sample points, at 10 % and 55
        // % of the cell.
        EXPECT_TRUE(tinted(0, 0.1)) << "dark " << dark;
        EXPECT_TRUE(tinted(0, 0.55)) << "dark " << dark;
        // Worktable has a share of 0, so even a point near the left edge stays in the base colour.
        EXPECT_FALSE(tinted(3, 0.1)) << "dark " << dark;
        EXPECT_FALSE(tinted(1, 0.3)) << "dark " << dark; // 40 of 1.2 million: a sliver at most
        const QString dir = qEnvironmentVariable("ORVEK_GRAB_DIR");
        if (!dir.isEmpty())
            view->grab().save(
                QDir(dir).filePath(dark ? u"statistics-dark.png"_s : u"statistics-light.png"_s));
    }
}

} // namespace
} // namespace orvek
