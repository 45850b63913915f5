/*
 * Checks the statistics line for a grid selection, first as plain text and then in the bar that
 * shows it. The text tests call SelectionSummaryText::text directly on small hand-made results;
 * the bar tests feed the same results to a shown widget and take that function's output as the
 * expected line. They also cover the shortened line in a narrow bar, the menu that asks for
 * another column, and drawing in both palettes.
 */
#include "../../StudioUI/GrabPalette.h"
#include "ToolsUI/Results/SelectionSummaryBar.h"
#include "ToolsUI/Results/SelectionSummaryText.h"

#include "OrvekUI/Style/SymbolLabel.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;

ResultSetModel summaryResult(std::vector<ResultColumn> columns, std::vector<std::vector<SQLValue>> rows) {
    ResultSetModel r;
    r.columns = std::move(columns);
    // Counted before the move below, since a moved-from vector no longer has a size to rely on.
    r.totalRows = std::int64_t(rows.size());
    r.rows = std::move(rows);
    return r;
}

SQLValue sInt(std::int64_t v) {
    return SQLValue::fromInt(v);
}
SQLValue sText(const QString& v) {
    return SQLValue::fromString(v);
}

// amount is numeric, label a word column, mixed numbers and one word.
ResultSetModel summaryOrders() {
    // The amounts come as an integer, a double and the text "800", so the numeric column has to
    // read numbers from text too. The last row is NULL in all three columns.
    return summaryResult(
        {{u"label"_s, u"nvarchar"_s}, {u"amount"_s, u"decimal"_s}, {u"mixed"_s, u"sql_variant"_s}},
        {{sText(u"b"_s), sInt(200), sInt(10)},
         {sText(u"a"_s), SQLValue::fromDouble(250.5), sInt(9)},
         {sText(u"c"_s), sText(u"800"_s), sText(u"word"_s)},
         {SQLValue::null(), SQLValue::null(), SQLValue::null()}});
}

TEST(SelectionSummaryLine, RowsPartColumnChoiceAndStatistics) {
    const ResultSetModel orders = summaryOrders();
    // Sum is 200 + 250.5 + 800 = 1,250.5 and Avg is 1,250.5 / 3 = 416.8333. With all four rows the
    // NULL adds to the value count but not to the distinct count or the divisor, so Avg stays the
    // same. Where no number can be read for Sum and Avg, the line leaves them out.
    const struct {
        GridSelection selection;
        QString line;
    } cases[] = {
        {{{0, 1, 2}, 1},
         u"amount \u2014 3 selected rows: 3 values \u00B7 3 distinct \u00B7 Sum 1,250.5 \u00B7 Avg 416.8333 "
         u"\u00B7 Min 200 "
         u"\u00B7 Max 800"_s},
        // Nothing picked: all rows, and the first numeric column when none is focused.
        {{{}, std::nullopt},
         u"amount \u2014 All 4 rows: 4 values \u00B7 1 NULL \u00B7 3 distinct \u00B7 Sum 1,250.5 \u00B7 Avg "
         u"416.8333 "
         u"\u00B7 Min 200 \u00B7 Max 800"_s},
        // Rows past the end are dropped; none left means all rows. A column past the last is no column.
        {{{7, 99}, 9},
         u"amount \u2014 All 4 rows: 4 values \u00B7 1 NULL \u00B7 3 distinct \u00B7 Sum 1,250.5 \u00B7 Avg "
         u"416.8333 "
         u"\u00B7 Min 200 \u00B7 Max 800"_s},
        {{{1, 42}, 0}, u"label \u2014 1 selected row: 1 value \u00B7 1 distinct \u00B7 Min a \u00B7 Max a"_s},
        // One word makes the column text: 10 sorts before 9.
        {{{0, 1, 2}, 2},
         u"mixed \u2014 3 selected rows: 3 values \u00B7 3 distinct \u00B7 Min 10 \u00B7 Max word"_s},
        {{{3}, 1}, u"amount \u2014 1 selected row: 1 value \u00B7 1 NULL \u00B7 0 distinct"_s},
    };
    // The expected line is streamed so that a failure shows which case it was.
    for (const auto& c : cases)
        EXPECT_EQ(SelectionSummaryText::text(orders, c.selection), c.line) << c.line.toStdString();
}

TEST(SelectionSummaryLine, OneRowReadsAllOneRowAndOneOneOneAreThreeValues) {
    const ResultSetModel one = summaryResult({{u"n"_s, u"int"_s}}, {{sInt(5)}});
    EXPECT_EQ(
        SelectionSummaryText::text(one, {}),
        u"n \u2014 All 1 row: 1 value \u00B7 1 distinct \u00B7 Sum 5 \u00B7 Avg 5 \u00B7 Min 5 \u00B7 Max 5"_s);
    // An integer, a double and a text stay three distinct values although each reads as 1, yet all
    // three count as numbers: Sum 3, Avg 1.
    const ResultSetModel ones = summaryResult({{u"v"_s, u"sql_variant"_s}},
                                              {{sInt(1)}, {SQLValue::fromDouble(1.0)}, {sText(u"1"_s)}});
    EXPECT_EQ(
        SelectionSummaryText::text(ones, {}),
        u"v \u2014 All 3 rows: 3 values \u00B7 3 distinct \u00B7 Sum 3 \u00B7 Avg 1 \u00B7 Min 1 \u00B7 Max 1"_s);
    // Without columns there is no line at all, so a caller must check the optional before using
    // it.
    EXPECT_EQ(SelectionSummaryText::text(summaryResult({}, {}), {}), std::nullopt);
}

// Gives each test a bar that is already on screen, 900 pixels wide, enough for the line to be
// shown whole.
class SelectionSummaryBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        bar.resize(900, 28);
        // Qualified because the bar's own show(result, selection) hides QWidget::show().
        bar.QWidget::show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    }
    SelectionSummaryBar bar;
};

TEST_F(SelectionSummaryBarTest, ShowsTheLineOrNoColumns) {
    bar.show(summaryOrders(), GridSelection{{0, 1, 2}, 1});
    EXPECT_EQ(bar.text(), *SelectionSummaryText::text(summaryOrders(), GridSelection{{0, 1, 2}, 1}));
    EXPECT_EQ(bar.line()->text(), bar.text());
    EXPECT_TRUE(bar.line()->textInteractionFlags() & Qt::TextSelectableByMouse);
    // The second call must replace what the first left behind: the text and the items of the
    // column menu.
    bar.show(summaryResult({}, {}), {});
    EXPECT_EQ(bar.text(), u"No columns"_s);
    EXPECT_TRUE(bar.columnButton()->menu()->actions().isEmpty());
}

TEST_F(SelectionSummaryBarTest, ANarrowBarCutsTheLineInTheMiddleAndKeepsTheWhole) {
    bar.show(summaryOrders(), GridSelection{{0, 1, 2}, 1});
    bar.resize(260, 28);
    // Lets pending layout and resize events land before the label is read.
    QApplication::processEvents();
    const QString shown = bar.line()->text();
    EXPECT_TRUE(shown.startsWith(u"amount"_s)) << shown.toStdString();
    // U+2026 is the ellipsis. The column name at the start and the Max value at the end survive
    // the cut, and the tooltip keeps the full line.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(u"800"_s)) << shown.toStdString();
    EXPECT_EQ(bar.line()->toolTip(), bar.text());
}

TEST_F(SelectionSummaryBarTest, ColumnMenuSummarisesAnotherColumnForTheSameRows) {
    ResultSetModel twins = summaryOrders();
    twins.columns[2].name = u"amount"_s; // equal names stay separate items
    std::vector<GridSelection> asked;
    QObject::connect(&bar, &SelectionSummaryBar::selectionRequested, &bar,
                     [&](const GridSelection& s) { asked.push_back(s); });
    bar.show(twins, GridSelection{{2, 0}, 1});
    QToolButton* button = bar.columnButton();
    EXPECT_EQ(button->text(), u"Column"_s);
    EXPECT_EQ(button->toolTip(), u"Summarise another column"_s);
    const QList<QAction*> items = button->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), u"label"_s);
    EXPECT_EQ(items[1]->text(), u"amount"_s);
    EXPECT_EQ(items[2]->text(), u"amount"_s);
    // Items 1 and 2 have the same text, so a lookup by name could give column 1; the request must
    // carry index 2 with the rows unchanged.
    items[2]->trigger();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (GridSelection{{2, 0}, 2}));
}

TEST_F(SelectionSummaryBarTest, GrabsLightAndDark) {
    bar.show(summaryOrders(), GridSelection{{0, 1, 2}, 1});
    for (const bool dark : {false, true}) {
        bar.setPalette(dark ? testing::grabDarkPalette() : QPalette());
        QApplication::processEvents();
        const QImage image = bar.grab().toImage();
        // The line is drawn: some pixel of the label differs from the bar's window colour.
        const QRect line = bar.line()->geometry();
        const QColor window = bar.palette().color(QPalette::Window);
        bool drawn = false;
        // Looks through the first 80 pixel columns of the label and stops at the first pixel that
        // is not the background.
        for (int x = line.left(); x < line.left() + 80 && !drawn; ++x)
            for (int y = line.top(); y <= line.bottom() && !drawn; ++y)
                drawn = image.pixelColor(x, y) != window;
        EXPECT_TRUE(drawn) << "dark " << dark;
        // The images are saved when this variable names a folder; the check above runs either way.
        const QString dir = qEnvironmentVariable("ORVEK_GRAB_DIR");
        if (!dir.isEmpty())
            image.save(QDir(dir).filePath(dark ? u"summary-dark.png"_s : u"summary-light.png"_s));
    }
}

} // namespace
} // namespace orvek
