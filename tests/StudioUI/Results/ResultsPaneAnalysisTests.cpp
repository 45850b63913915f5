// The results pane's analysis hooks over a real run: the summary bar follows the grid's selection and
// its Column menu, and the Analyze menu opens and closes derived results in the pane's tab row.

#include "../Support/PaneServer.h"

#include "ToolsUI/Results/ResultAnalysisMenu.h"
#include "ToolsUI/Results/SelectionSummaryBar.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

class ResultsPaneAnalyze : public PaneServerTest {
protected:
    ResultAnalysisMenu* analyze() { return qobject_cast<ResultAnalysisMenu*>(pane->analysisMenu()); }
};

TEST_F(ResultsPaneAnalyze, SummaryFollowsTheSelectionAndTheColumnMenu) {
    auto& p = makePane();
    runPeople();
    ASSERT_TRUE(p.summaryBar()->isVisible());
    EXPECT_EQ(
        p.summaryBar()->text(),
        u"id \u2014 All 4 rows: 4 values \u00B7 4 distinct \u00B7 Sum 10 \u00B7 Avg 2.5 \u00B7 Min 1 \u00B7 Max 4"_s);
    click(1, 2);
    EXPECT_EQ(p.summaryBar()->text(),
              u"score \u2014 1 selected row: 1 value \u00B7 1 NULL \u00B7 0 distinct"_s);
    click(2, 2, Qt::ControlModifier);
    EXPECT_EQ(p.summaryBar()->text(),
              u"score \u2014 2 selected rows: 2 values \u00B7 1 NULL \u00B7 1 distinct \u00B7 "
              u"Sum -5 \u00B7 Avg -5 \u00B7 Min -5 \u00B7 Max -5"_s);
    const QList<QAction*> columns = p.summaryBar()->columnButton()->menu()->actions();
    ASSERT_EQ(columns.size(), 4);
    columns[0]->trigger();
    EXPECT_EQ(p.gridSelection(), (GridSelection{{1, 2}, 0}));
    EXPECT_EQ(p.summaryBar()->text(),
              u"id \u2014 2 selected rows: 2 values \u00B7 2 distinct \u00B7 Sum 5 \u00B7 Avg 2.5 "
              u"\u00B7 Min 2 \u00B7 Max 3"_s);
}

TEST_F(ResultsPaneAnalyze, TransposeOpensItsTabAndCloseGoesBackToTheSource) {
    auto& p = makePane();
    runPeople();
    click(2, 1);
    ASSERT_NE(analyze(), nullptr);
    analyze()->refreshItems();
    EXPECT_EQ(analyze()->transposeAction()->text(), u"Transpose Selected Row"_s);
    analyze()->transposeAction()->trigger();
    QApplication::processEvents(); // the source's menu goes once its item has returned
    EXPECT_EQ(p.tab(), 1);
    EXPECT_EQ(p.gridSelection(), GridSelection{});
    ASSERT_EQ(model->results().size(), 2u);
    ASSERT_NE(analyze(), nullptr);
    EXPECT_TRUE(analyze()->closeAction()->isVisible());
    EXPECT_TRUE(p.summaryBar()->text().contains(u"All "_s)) << p.summaryBar()->text().toStdString();

    analyze()->closeAction()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(model->results().size(), 1u);
    EXPECT_EQ(p.tab(), 0);
    ASSERT_NE(analyze(), nullptr);
    EXPECT_FALSE(analyze()->closeAction()->isVisible());

    analyze()->groupByMenu()->actions()[1]->trigger(); // name
    QApplication::processEvents();
    EXPECT_EQ(p.tab(), 1);
}

} // namespace
} // namespace orvek::testing
