/*
 * Drives the Analyze menu of one result against a QueryRunModel fed by the TDS test server, and
 * checks its titles, item order, enabled state and the results it opens. The fixture starts with
 * one result at index 0; the menu reads the selection through a callback and reports opened
 * indexes into a vector, so a test can change the selection after building the menu. Derived
 * results are appended to the model, so the indexes a test expects depend on the triggers that ran
 * before.
 */
#include "AppLogic/Query/RunServer.h"
#include "ToolsUI/Results/ResultAnalysisMenu.h"

#include <QAction>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace orvek::testing {
namespace {

using namespace Qt::Literals::StringLiterals;

// A run of one result over the TDS test server: region, amount.
class AnalyzeMenuTest : public RunServerTest {
protected:
    void SetUp() override {
        RunServerTest::SetUp();
        TdsResultSet sales;
        sales.columns = {{u"region"_s, TdsType::NVarChar, 20}, {u"amount"_s, TdsType::Int}};
        // North comes twice, so grouping these three rows by region gives two.
        sales.rows = {{u"North"_s, qlonglong(10)}, {u"South"_s, qlonglong(20)}, {u"North"_s, qlonglong(5)}};
        // Added before the run and with the same text as the script, so the answer is in place
        // when the query arrives.
        addRule(u"SELECT region, amount FROM sales"_s, {sales});
        model = makeModel();
        runScript(*model, u"SELECT region, amount FROM sales"_s);
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests may rely
        // on result 0.
        ASSERT_EQ(model->results().size(), 1u);
    }

    std::unique_ptr<ResultAnalysisMenu> makeMenu(std::int64_t index) {
        // The menu holds a raw model pointer and callbacks into the fixture, so it must be
        // destroyed before the fixture. The parameter `opened` hides the member of that name,
        // hence `this->opened`.
        auto menu = std::make_unique<ResultAnalysisMenu>(
            model.get(), index, &dataBars, [this] { return selection; },
            [this](std::int64_t opened) { this->opened.push_back(opened); });
        menu->show();
        return menu;
    }

    // Hidden actions are left out and separators read "-", so sizes and positions in this list can
    // differ from those in the menu's own action list.
    static QStringList texts(const QList<QAction*>& actions) {
        QStringList out;
        for (QAction* a : actions)
            if (a->isVisible()) out << (a->isSeparator() ? u"-"_s : a->text());
        return out;
    }

    std::unique_ptr<QueryRunModel> model;
    PersistedToggle dataBars{u"resultsDataBars"_s, nullptr, false};
    GridSelection selection;
    std::vector<std::int64_t> opened;
};

TEST(AnalyzeMenuTitles, TransposeTitleFollowsTheSelectedRows) {
    EXPECT_EQ(ResultAnalysisMenu::transposeTitle(0), u"Transpose First Rows"_s);
    EXPECT_EQ(ResultAnalysisMenu::transposeTitle(1), u"Transpose Selected Row"_s);
    EXPECT_EQ(ResultAnalysisMenu::transposeTitle(2), u"Transpose 2 Selected Rows"_s);
    EXPECT_EQ(ResultAnalysisMenu::transposeTitle(1234), u"Transpose 1234 Selected Rows"_s);
}

TEST_F(AnalyzeMenuTest, ItemsInOrderWithTheSelectionOfTheMoment) {
    auto menu = makeMenu(0);
    EXPECT_EQ(menu->text(), u"Analyze"_s);
    EXPECT_EQ(menu->toolTip(), u"Data bars, transpose and group by for this result"_s);
    EXPECT_TRUE(menu->isEnabled());
    EXPECT_EQ(texts(menu->menu()->actions()),
              (QStringList{u"Data Bars"_s, u"-"_s, u"Transpose First Rows"_s, u"Group By"_s}));
    EXPECT_EQ(texts(menu->groupByMenu()->actions()), (QStringList{u"region"_s, u"amount"_s}));
    // Rows 0 and 2 are picked, so the title counts 2; refreshItems comes after the change so that
    // the title follows it.
    selection = GridSelection{{0, 2}, 1};
    menu->refreshItems();
    EXPECT_EQ(menu->transposeAction()->text(), u"Transpose 2 Selected Rows"_s);
}

TEST_F(AnalyzeMenuTest, DataBarsItemSwitchesTheSharedToggleBothWays) {
    auto menu = makeMenu(0);
    menu->dataBarsAction()->trigger();
    EXPECT_TRUE(dataBars.isOn());
    dataBars.setIsOn(false);
    EXPECT_FALSE(menu->dataBarsAction()->isChecked());
}

TEST_F(AnalyzeMenuTest, TransposeGroupAndCloseOpenTheRightResult) {
    auto menu = makeMenu(0);
    selection = GridSelection{{1}, std::nullopt};
    menu->transposeAction()->trigger();
    ASSERT_EQ(opened, std::vector<std::int64_t>{1});
    ASSERT_EQ(model->results().size(), 2u);
    EXPECT_EQ(model->results()[1].derivedFrom, 0);

    menu->refreshItems();
    menu->groupByMenu()->actions()[0]->trigger(); // region
    ASSERT_EQ(opened, (std::vector<std::int64_t>{1, 2}));
    const ResultSetModel& grouped = model->results()[2];
    // Still 0 and not 1: the menu belongs to result 0, although the transposed result was opened
    // in between.
    EXPECT_EQ(grouped.derivedFrom, 0);
    EXPECT_EQ(grouped.rows.size(), 2u); // North and South

    // The grouped result's own menu offers Close; closing shows its source.
    auto derived = makeMenu(2);
    // mid(4) skips the four entries that the source's menu has too.
    EXPECT_EQ(texts(derived->menu()->actions()).mid(4), (QStringList{u"-"_s, u"Close This Result"_s}));
    EXPECT_EQ(texts(menu->menu()->actions()).size(), 4); // the source offers no Close
    derived->closeAction()->trigger();
    EXPECT_EQ(model->results().size(), 2u);
    EXPECT_EQ(opened.back(), 0);
    // A stale index does nothing.
    opened.clear();
    // Two results are left, so index 2 now lies past the end.
    derived->close();
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(derived->isEnabled());
}

TEST_F(AnalyzeMenuTest, DisabledWhileTheRunRunsAndAfterItsResultIsGone) {
    auto menu = makeMenu(0);
    std::vector<bool> enabledDuringRun;
    // Connected after the menu was built: slots run in connection order, so a handler the menu
    // attached to this signal in its constructor has already run when the state is recorded.
    QObject::connect(model.get(), &QueryRunModel::isRunningChanged, menu.get(), [&] {
        if (model->isRunning()) enabledDuringRun.push_back(menu->isEnabled());
    });
    TdsResultSet again;
    again.columns = {{u"n"_s, TdsType::Int}};
    again.rows = {{qlonglong(1)}};
    addRule(u"SELECT n FROM again"_s, {again});
    runScript(*model, u"SELECT n FROM again"_s);
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(enabledDuringRun.empty());
    EXPECT_FALSE(enabledDuringRun.front());
    EXPECT_TRUE(menu->isEnabled()); // the new run has a result 0 again

    auto beyond = makeMenu(5);
    EXPECT_FALSE(beyond->isEnabled());
    // Picking an item on a result that is no longer there opens nothing.
    beyond->transposeAction()->trigger();
    EXPECT_TRUE(opened.empty());
}

} // namespace
} // namespace orvek::testing
