/*
 * Drives the section of active requests against a test server: each test shows the section,
 * refreshes it, and reads the table as a user would, by cells, header clicks and the row menu.
 * Successive refreshes give different requests, first 57, 58 and 61, then 57, 61 and 64, so the
 * order of refreshes in a test matters. Sorting and selection are kept in the shared view state,
 * which the tests check beside the table.
 */
#include "StudioUI/ActivityMonitor/ActiveQueriesSection.h"

#include "OrvekUI/Style/ExplorerColors.h"

#include "QuerySectionsServer.h"

#include <QSignalSpy>

using namespace orvek;
using namespace orvek::testing;

namespace {

class ActiveQueriesSectionTest : public QuerySectionsServerTest {
protected:
    std::vector<std::pair<QString, QString>> plansAsked;
    std::vector<int> killsAsked;

    // The actions only note what they were asked for, so a test can check the session or plan
    // handle without ending a session or opening a plan.
    void SetUp() override {
        QuerySectionsServerTest::SetUp();
        state->actions.showPlan = [this](const QString& handle, const QString& title) {
            plansAsked.emplace_back(handle, title);
        };
        state->actions.kill = [this](int id) { killsAsked.push_back(id); };
    }
};

} // namespace

TEST_F(ActiveQueriesSectionTest, TheLongestRunningRequestComesFirst) {
    auto& section = showSection<ActiveQueriesSection>();
    MonitorRowTable& table = *section.table();
    refresh();
    QStringList headers;
    for (int c = 0; c < table.rows().columnCount(); ++c)
        headers << table.rows().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers, (QStringList{u"ID"_s, u"Query"_s, u"Elapsed (ms)"_s, u"CPU (ms)"_s, u"Reads"_s,
                                    u"Wait Type"_s, u"Blocked By"_s, u"Database"_s, u"Login"_s}));
    ASSERT_EQ(table.rows().rowCount(), 3);
    // No header has been clicked, so this is the initial order, by elapsed time with the largest
    // first: 61 has run 9000 ms, 57 has run 4200 ms.
    EXPECT_EQ(column(table, 0), (QStringList{u"61"_s, u"57"_s, u"58"_s}));
    EXPECT_EQ(rowTexts(table, 0),
              (QStringList{u"61"_s, u"DELETE FROM dbo.Orders WHERE Created < '2020-01-01';"_s, u"9000"_s,
                           u"40"_s, u"2200"_s, u"LCK_M_X"_s, u"58"_s, u"Archive"_s, u"Admin"_s}));
    // Not blocked: the cell is empty. A statement of several lines sits on one line.
    EXPECT_EQ(rowTexts(table, 1),
              (QStringList{u"57"_s, u"UPDATE dbo.Orders SET Total = Total * 1.1 WHERE Region = 'EU';"_s,
                           u"4200"_s, u"3900"_s, u"120000"_s, QString(), QString(), u"Sales"_s, u"etl"_s}));
    // The cell folds the statement onto one line, but the tooltip keeps its line breaks.
    EXPECT_EQ(table.rows().data(table.rows().index(1, 1), Qt::ToolTipRole).toString(),
              u"UPDATE dbo.Orders\nSET Total = Total * 1.1\nWHERE Region = 'EU';"_s);
    // The blocker's id is drawn in the error hue, light and dark.
    for (const bool dark : {false, true}) {
        host->setPalette(dark ? grabDarkPalette() : QPalette());
        // Lets pending events run after the palette change, before the colours are read.
        QApplication::processEvents();
        EXPECT_EQ(table.rows().data(table.rows().index(0, 6), Qt::ForegroundRole).value<QColor>(),
                  ExplorerColors::errorText(table.palette()));
        // The wait type beside it gives no colour of its own, so the view draws it in the usual
        // text colour.
        EXPECT_FALSE(table.rows().data(table.rows().index(0, 5), Qt::ForegroundRole).isValid());
    }
    EXPECT_EQ(table.horizontalHeader()->sortIndicatorSection(), 2);
    EXPECT_EQ(table.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_FALSE(table.emptyTextShown());
}

TEST_F(ActiveQueriesSectionTest, ColumnsSortByTheirKeys) {
    auto& section = showSection<ActiveQueriesSection>();
    MonitorRowTable& table = *section.table();
    refresh();
    struct Case {
        int column;
        QStringList ids; // after one click: ascending
    };
    // The cases run in turn on one table. Each clicks a column other than the one sorted by last,
    // which is why every click sorts ascending.
    const Case cases[] = {
        {6, {u"57"_s, u"58"_s, u"61"_s}}, // Blocked By: the unblocked (an empty cell, key 0) first
        {5, {u"57"_s, u"58"_s, u"61"_s}}, // Wait Type: none, LCK_M_S, LCK_M_X
        {8, {u"61"_s, u"58"_s, u"57"_s}}, // Login: Admin, app, etl, case aside
        {0, {u"57"_s, u"58"_s, u"61"_s}}, {4, {u"58"_s, u"61"_s, u"57"_s}}, // Reads
    };
    for (const Case& c : cases) {
        clickHeader(table, c.column);
        EXPECT_EQ(column(table, 0), c.ids) << c.column;
        EXPECT_EQ(table.horizontalHeader()->sortIndicatorSection(), c.column);
    }
    // Reads was the last case, so this second click on the same header turns it to descending.
    clickHeader(table, 4);
    EXPECT_EQ(column(table, 0), (QStringList{u"57"_s, u"61"_s, u"58"_s}));
    // Six keys are the five columns clicked and the elapsed time sorted by at first. The second
    // click on Reads changed its key in place of adding another, and the latest column stands in
    // front.
    EXPECT_EQ(state->activeSort.size(), 6);
    EXPECT_EQ(state->activeSort.front(), (MonitorSortKey{u"logicalReads"_s, false}));
}

TEST_F(ActiveQueriesSectionTest, SortAndSelectionOutliveARefreshThatChangesTheRequests) {
    auto& section = showSection<ActiveQueriesSection>();
    MonitorRowTable& table = *section.table();
    refresh();
    clickHeader(table, 0); // ID ascending
    clickRow(table, 1);    // 58
    EXPECT_EQ(state->selectedActive, 58);
    clickRow(table, 0); // 57
    EXPECT_EQ(state->selectedActive, 57);

    // The spy is made after the clicks, so it counts only what the refresh sends. New rows alone
    // must not announce a change of the view state.
    QSignalSpy touched(state.get(), &MonitorViewState::changed);
    refresh(); // 58 ended, 64 started, the rest ran on
    // Still by ID: by elapsed time, 61 with 11000 ms would come first.
    EXPECT_EQ(column(table, 0), (QStringList{u"57"_s, u"61"_s, u"64"_s}));
    EXPECT_EQ(column(table, 2), (QStringList{u"6200"_s, u"11000"_s, u"1100"_s}));
    EXPECT_EQ(table.selectedID(), u"57"_s);
    EXPECT_EQ(touched.count(), 0);

    // A selected request that ends is no longer shown selected.
    clickRow(table, 1); // 61
    // From here the server reports no running requests, so the selected 61 is gone at the next
    // refresh.
    requestsRunning->store(false);
    refresh();
    EXPECT_EQ(table.rows().rowCount(), 0);
    EXPECT_EQ(table.selectedID(), std::nullopt);
    EXPECT_TRUE(table.emptyTextShown());
    EXPECT_EQ(table.emptyText(), u"No requests running longer than 1 s"_s);
}

TEST_F(ActiveQueriesSectionTest, TheRowMenuKillsShowsThePlanAndCopies) {
    auto& section = showSection<ActiveQueriesSection>();
    MonitorRowTable& table = *section.table();
    refresh();
    // Rows are found by session id, because their position depends on the sort. A missing id gives
    // -1, which opens no menu, as the end of this test shows.
    const int s57 = table.rows().rowOf(u"57"_s).value_or(-1);
    QMenu* menu = rightClick(table, s57);
    EXPECT_EQ(menuItems(menu), (QStringList{u"Kill Session 57\u2026"_s, u"Show Plan"_s, u"Copy Query"_s}));
    choose(menu, u"Kill Session 57\u2026"_s);
    choose(rightClick(table, s57), u"Show Plan"_s);
    // Emptied first, so that the text found later can only come from Copy Query.
    QApplication::clipboard()->clear();
    choose(rightClick(table, s57), u"Copy Query"_s);
    EXPECT_EQ(killsAsked, (std::vector<int>{57}));
    EXPECT_EQ(plansAsked, (std::vector<std::pair<QString, QString>>{{requestHandle, u"Session 57 plan"_s}}));
    // The copy is the statement as written, with its line breaks, not the single line shown in the
    // cell.
    EXPECT_EQ(QApplication::clipboard()->text(),
              u"UPDATE dbo.Orders\nSET Total = Total * 1.1\nWHERE Region = 'EU';"_s);

    // No plan handle: the plan item is off.
    menu = rightClick(table, table.rows().rowOf(u"61"_s).value_or(-1));
    EXPECT_EQ(menuItems(menu),
              (QStringList{u"Kill Session 61\u2026"_s, u"Show Plan (off)"_s, u"Copy Query"_s}));

    // A session gone at the last refresh gives no items.
    QMenu gone;
    // The menu is filled directly by id, since after the refresh 58 has no row left to click. The
    // first call shows that the same id does give items while the session is listed.
    section.fillMenu(gone, u"58"_s);
    EXPECT_FALSE(gone.actions().isEmpty());
    refresh();
    QMenu after;
    section.fillMenu(after, u"58"_s);
    EXPECT_TRUE(after.actions().isEmpty());
    EXPECT_EQ(rightClick(table, -1), nullptr);
}
