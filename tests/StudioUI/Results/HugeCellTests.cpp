// One value of megabytes in a result grid, streamed from the TDS test server: the cell, its column's
// width and the selection summary come from the value's start, while the copies and the value viewer
// hold the whole value.

#include "../Support/PaneServer.h"

#include "StudioUI/Results/CellEditorWindow.h"
#include "StudioUI/Results/GridCellText.h"
#include "StudioUI/Results/GridColumnWidth.h"
#include "ToolsUI/Results/SelectionSummaryBar.h"

#include <QLabel>

namespace orvek::testing {
namespace {

// Lines of 40 characters, an accented one among them, to `units` UTF-16 units.
QString hugeCellValue(qsizetype units) {
    const QString line = u"Caf\u00e9 line of a document held in a cell\n"_s;
    QString text;
    text.reserve(units);
    while (text.size() + line.size() <= units)
        text += line;
    text += QString(units - text.size(), u'z');
    return text;
}

class HugeCell : public PaneServerTest {
protected:
    void SetUp() override {
        PaneServerTest::SetUp();
        value = hugeCellValue(3 * 1024 * 1024);
        TdsResultSet set;
        set.columns = {{u"Body"_s, TdsType::NVarChar, -1}};
        set.rows = {{value}};
        addRule(u"SELECT Body FROM dbo.Documents"_s, {set});
        makePane();
        runScript(*model, u"SELECT Body FROM dbo.Documents"_s);
        QApplication::processEvents();
        ASSERT_EQ(model->results().size(), 1u);
        ASSERT_EQ(model->results().front().rows.size(), 1u);
        ASSERT_TRUE(model->results().front().rows.front().front().toString() == value)
            << "the value arrives whole";
    }
    QString value;
};

TEST_F(HugeCell, TheGridShowsTheStartWhileCopiesAndTheViewerHoldTheWholeValue) {
    // What the cell draws: its first 500 characters and "…", read from the value's start.
    const QString shown = grid().model()->data(grid().model()->index(0, 0)).toString();
    EXPECT_EQ(shown, value.first(500) + u"…"_s);
    EXPECT_EQ(table().horizontalHeader()->sectionSize(0), GridColumnWidth::maximum);
    // The summary under the grid names the value by its start too.
    auto* summary = pane->findChild<SelectionSummaryBar*>();
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(summary->isVisible());
    EXPECT_LT(summary->text().size(), 400) << "Min and Max show the value's start";
    EXPECT_TRUE(summary->text().contains(u"Min Caf\u00e9 line"_s)) << summary->text().toStdString();

    // Copy and Copy with Headers: the whole value on one line.
    QString oneLine = value;
    oneLine.replace(u'\n', u' ');
    click(0, 0);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard().size(), value.size());
    EXPECT_TRUE(clipboard() == oneLine);
    key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(clipboard() == u"Body\n"_s + oneLine);
    // Copy Cell: the value as it is.
    grid().setClicked(0, 0);
    grid().copyCell();
    EXPECT_TRUE(clipboard() == value);

    // The value viewer: the whole value.
    QTest::mouseDClick(table().viewport(), Qt::LeftButton, {}, cellPoint(0, 0));
    CellEditorWindow* viewer = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<CellEditorWindow*>(w); c && c->isVisible()) viewer = c;
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->text().size(), value.size());
    EXPECT_TRUE(viewer->text() == value);
    viewer->close();
    delete viewer;
}

// Column widths are measured from the start of what a cell shows, cut between characters.
TEST(HugeCellWidths, ColumnsAreSizedFromTheStartCutBetweenCharacters) {
    const QString e = u"e\u0301"_s;                 // one character, two units
    const QString flag = u"\U0001F1E9\U0001F1EA"_s; // one character, four units
    const QString smile = u"\U0001F600"_s;          // one character, a surrogate pair
    struct Case {
        const char* what;
        QString value;
        QString measured;
    };
    const Case cases[] = {
        {"a long single line: its first 160 units", QString(5'000'000, u'w'), QString(160, u'w')},
        {"many lines: their first 160 units", u"ab\n"_s.repeated(2'000'000), u"ab\n"_s.repeated(53) + u'a'},
        {"an accent at the cut goes with its letter", QString(159, u'a') + e.repeated(10),
         QString(159, u'a')},
        {"a surrogate pair at the cut stays whole", QString(159, u'a') + smile.repeated(10),
         QString(159, u'a')},
        {"a flag at the cut stays whole", QString(158, u'a') + flag.repeated(10), QString(158, u'a')},
        {"a short value whole", u"short"_s, u"short"_s},
    };
    QWidget host;
    const QFontMetrics metrics = host.fontMetrics();
    for (const Case& c : cases) {
        const QString text = GridCellText::text(SQLValue::fromString(c.value));
        EXPECT_LE(text.size(), 8 * GridCellText::maxCharacters + 1) << c.what;
        EXPECT_EQ(GridColumnWidth::measured(text).toString(), c.measured) << c.what;
        EXPECT_EQ(GridColumnWidth::cell(metrics, text), metrics.horizontalAdvance(c.measured) + 12) << c.what;
    }
}

} // namespace
} // namespace orvek::testing
