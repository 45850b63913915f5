/*
 * Drives the sessions section as a user would, with clicks, typing and menus, against a model that
 * reads a test server. Each test calls open() to build the model, view state and widgets, then
 * refresh() to fetch the sessions, since nothing is listed before that. Tests change the server's
 * session map under its lock and refresh again to see the table, blocking tree and statement pane
 * follow. Kills and plan requests end in recording callbacks, and the number of statement loads is
 * read from the requests the server received.
 */
#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"
#include "AppLogic/ActivityMonitor/MonitorServer.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "StudioUI/ActivityMonitor/BlockingChainsView.h"
#include "StudioUI/ActivityMonitor/MonitorViewState.h"
#include "StudioUI/ActivityMonitor/ProcessRows.h"
#include "StudioUI/ActivityMonitor/ProcessTable.h"
#include "StudioUI/ActivityMonitor/ProcessTableModel.h"
#include "StudioUI/ActivityMonitor/ProcessesSection.h"
#include "StudioUI/GrabPalette.h"
#include "TextKit/ManualTimeSource.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

using ProcessColumn = ProcessRows::Column;

// Matches the whole text, ellipsis included, and returns null when no action has it.
QAction* processMenuAction(const QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text() == text) return a;
    return nullptr;
}

// Two selections are compared throughout: the table's own, which vanishes with its row, and
// view->selectedProcess, which remembers the session the user chose.
class ProcessesSectionTest : public MonitorServerTest {
protected:
    std::unique_ptr<ActivityMonitorModel> model;
    std::unique_ptr<MonitorViewState> view;
    std::unique_ptr<QWidget> host;
    // A child of host, which deletes it, so the pointer must not be used once host is reset.
    ProcessesSection* section = nullptr;
    // Counts the view state's changed signals; tests compare it before and after an action rather
    // than expect an exact number.
    int touches = 0;
    std::vector<int> kills;
    std::vector<std::pair<QString, QString>> plans;

    // One row holding the batch and its statement offsets. Start 0 and end -1 mean the whole
    // batch, so the statement shown is the full text.
    static TdsResultSet processDetail(const QString& batch) {
        TdsResultSet set;
        set.columns = {text(u"text"_s, -1),
                       {u"statement_start_offset"_s, TdsType::Int},
                       {u"statement_end_offset"_s, TdsType::Int}};
        set.rows = {{batch, 0, -1}};
        return set;
    }

    // Sessions of a busy server: a system session, the monitor's own (51), a chain 55 → 57 → 58, a
    // circle 60 ↔ 61 and a quiet report.
    void SetUp() override {
        MonitorServerTest::SetUp();
        serveMonitor();
        // After id, login and program come the blocking session and the user flag. Only 55 has a
        // plan handle, which the menu test relies on, and 3 is the one system session.
        addSessions(
            {{3, u"sa"_s, QString(), {}, false},
             {51, u"monitor"_s, u"Orvek Riva Dovero 42"_s},
             {55,
              u"app"_s,
              u"SalesApp"_s,
              {},
              true,
              0,
              u"0x06000500D1A2B3C4E0F1A2B3C4D5E6F70000000000000000000000000000000000000000000000000000"_s},
             {57, u"app"_s, u"SalesApp"_s, 55},
             {58, u"app"_s, u"SalesApp"_s, 57},
             {60, u"etl"_s, u"ETL"_s, 61},
             {61, u"etl"_s, u"ETL"_s, 60},
             {65, u"Reporting"_s, u"Excel"_s}});
        // The pattern ends at the id, so each session's detail query gets its own answer.
        answer(u"s\\.session_id = 57$"_s,
               {processDetail(u"UPDATE dbo.Orders SET Total = 0 WHERE OrderID = 7;"_s)});
        // The line breaks and indentation around this statement are there to show that the pane
        // and the clipboard get it trimmed.
        answer(u"s\\.session_id = 58$"_s,
               {processDetail(u"\n  SELECT * FROM dbo.Orders WITH (UPDLOCK);\n"_s)});
        // SQL Server's error for a missing permission; copying this session's statement yields a
        // note about the permission instead of SQL.
        answer(u"s\\.session_id = 61$"_s,
               {error(297, u"The user does not have permission to perform this action."_s)});
        answer(u"s\\.session_id = 65$"_s, {processDetail(u"EXEC dbo.MonthlyReport @Month = 12;"_s)});
    }

    // The widgets go first because the section holds references to the model and view state. The
    // model is then stopped and waited for before the base class tears down its part, so no query
    // is still running at that point.
    void TearDown() override {
        host.reset();
        if (model) wait(model->stop());
        model.reset();
        MonitorServerTest::TearDown();
    }

    // Leaves the list empty, as no refresh has run yet. The program name given to the model is the
    // one session 51 carries, the session the tests expect to be marked as the monitor's own.
    void open() {
        model = std::make_unique<ActivityMonitorModel>(u"sql1"_s, false, u"Orvek Riva Dovero 42"_s, opener(),
                                                       orvek::testing::ManualTimeSource::make());
        view = std::make_unique<MonitorViewState>(QUuid::createUuid());
        QObject::connect(view.get(), &MonitorViewState::changed, [this] { ++touches; });
        // Recording the id in place of a kill lets the menu be triggered without ending a session
        // on the server.
        view->actions.kill = [this](int id) { kills.push_back(id); };
        view->actions.showPlan = [this](const QString& handle, const QString& title) {
            plans.emplace_back(handle, title);
        };
        // The window is shown and its events run, since the simulated clicks need widgets that are
        // laid out at a real size.
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        section = new ProcessesSection(*model, *view, host.get());
        layout->addWidget(section);
        host->resize(1100, 400);
        host->show();
        QApplication::processEvents();
    }

    // Waiting for the model is not enough: the event pass afterwards lets the widgets take in what
    // it fetched.
    void refresh() {
        wait(model->refresh());
        QApplication::processEvents();
    }

    ProcessTable& table() const { return *section->table(); }

    // Session ids in the table's row order, after the system switch, the filter and the sort.
    std::vector<int> listed() const {
        std::vector<int> out;
        for (const MonitorProcess& p : table().rows().rows())
            out.push_back(p.sessionID);
        return out;
    }

    // What the table itself highlights; nullopt when the chosen session is filtered out or has
    // ended.
    std::optional<int> selectedRow() const {
        const QModelIndexList rows = table().selectionModel()->selectedRows();
        if (rows.isEmpty()) return std::nullopt;
        return rows.first().data(ProcessTableModel::sessionIDRole).toInt();
    }

    // The assertion catches a session that isn't listed. It leaves only this helper, so the
    // calling test goes on with the failure recorded.
    void clickRow(int id) {
        const QPoint at = table().cellCentre(id, int(ProcessColumn::login));
        ASSERT_GE(at.x(), 0) << id;
        QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, at);
    }

    // The column is scrolled into view first, because its header section may lie outside the
    // visible part of the table. The scroll goes through a cell of row 0, so at least one session
    // should be listed.
    void clickHeader(ProcessColumn column) {
        QHeaderView* header = table().horizontalHeader();
        table().scrollTo(table().rows().index(0, int(column)));
        const int x = header->sectionViewportPosition(int(column)) + header->sectionSize(int(column)) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }

    // Statements load asynchronously, so this waits until the model's detail belongs to the
    // session; false means it never arrived in time.
    bool detailOf(int id) {
        return test::waitUntil([&] { return model->detail() && model->detail()->sessionID == id; });
    }

    // Walks the tree depth first, closed branches included, and indents two spaces per ancestor:
    // 58 under 57 under 55 gets four.
    QStringList chainRows() const {
        QStringList out;
        for (QTreeWidgetItemIterator it(section->chains()->tree()); *it; ++it) {
            QString indent;
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                indent += u"  "_s;
            out << indent + BlockingChainsView::rowText(*it);
        }
        return out;
    }

    // Sends the context menu event straight to the viewport at the row's login cell, then returns
    // the menu the section made for it.
    QMenu* rightClick(int id) {
        const QPoint at = table().cellCentre(id, int(ProcessColumn::login));
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, table().viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(table().viewport(), &event);
        return section->lastMenu();
    }
};

TEST_F(ProcessesSectionTest, SystemSessionsStayHiddenUntilSwitchedOnAndTheCountFollowsTheList) {
    open();
    EXPECT_TRUE(listed().empty());
    EXPECT_EQ(section->filterField()->placeholderText(), u"Filter sessions"_s);
    refresh();
    // Session 3 is held back as a system session, which leaves seven of the eight.
    EXPECT_EQ(listed(), (std::vector<int>{51, 55, 57, 58, 60, 61, 65}));
    EXPECT_EQ(view->visibleProcessCount, 7);
    EXPECT_GE(touches, 1);

    // The monitor's own session says so beside its id; the head blockers carry the star.
    const ProcessTableModel& rows = table().rows();
    // The list is in session order here, so row 0 is 51, row 1 is 55, row 2 is 57 and row 6 is 65.
    EXPECT_TRUE(rows.index(0, 0).data(ProcessTableModel::ownSessionRole).toBool());
    EXPECT_FALSE(rows.index(1, 0).data(ProcessTableModel::ownSessionRole).toBool());
    EXPECT_EQ(rows.index(1, int(ProcessColumn::headBlocker)).data().toString(), u"★"_s);
    EXPECT_EQ(rows.index(1, 0).data(Qt::ToolTipRole).toString(), u"Head blocker"_s);
    EXPECT_EQ(rows.index(2, int(ProcessColumn::blockedBy)).data().toString(), u"55"_s);
    // A session nobody blocks shows an empty cell, not a 0.
    EXPECT_EQ(rows.index(6, int(ProcessColumn::blockedBy)).data().toString(), QString());

    // The click aims near the lower left corner, where the box's mark is; the middle of a widget
    // wider than its label might not toggle it.
    QTest::mouseClick(section->showSystemBox(), Qt::LeftButton, {},
                      section->showSystemBox()->rect().bottomLeft() + QPoint(6, -6));
    EXPECT_TRUE(view->showSystem);
    EXPECT_EQ(listed().front(), 3);
    EXPECT_EQ(view->visibleProcessCount, 8);

    // The filter never shows a system session the switch hides, and the count is the listed rows.
    section->showSystemBox()->setChecked(false);
    // Taken just before typing, so the later comparison proves that the filter itself signalled a
    // change.
    const int before = touches;
    QTest::keyClicks(section->filterField(), u"  ETL "_s);
    // The view state keeps the text as typed, blanks included; trimming happens only when rows are
    // matched.
    EXPECT_EQ(view->processFilter, u"  ETL "_s);
    EXPECT_EQ(listed(), (std::vector<int>{60, 61}));
    EXPECT_EQ(view->visibleProcessCount, 2);
    EXPECT_GT(touches, before);
    section->filterField()->setText(u"excel"_s);
    EXPECT_EQ(listed(), (std::vector<int>{65}));
    EXPECT_EQ(view->visibleProcessCount, 1);
}

TEST_F(ProcessesSectionTest, TheUsersSelectionLoadsItsStatementAndARefreshKeepsSortFilterAndSelection) {
    open();
    refresh();
    EXPECT_EQ(section->detailCaption()->text(), u"Select a session to see its statement"_s);

    // Login was not a sort key yet, so it goes in front, ascending, with the session id behind it
    // to settle ties.
    clickHeader(ProcessColumn::login);
    EXPECT_EQ(view->processSort.front(), (MonitorSortKey{u"login"_s, true}));
    EXPECT_EQ(table().horizontalHeader()->sortIndicatorSection(), int(ProcessColumn::login));
    // app 55 57 58, etl 60 61, monitor 51, Reporting 65: ties keep the session order.
    EXPECT_EQ(listed(), (std::vector<int>{55, 57, 58, 60, 61, 51, 65}));
    clickHeader(ProcessColumn::login);
    EXPECT_EQ(view->processSort.front(), (MonitorSortKey{u"login"_s, false}));
    // Only the login flips. The session id stays ascending, so 60 still precedes 61 and the three
    // app sessions keep their order.
    EXPECT_EQ(listed(), (std::vector<int>{65, 51, 60, 61, 55, 57, 58}));

    clickRow(57);
    EXPECT_EQ(view->selectedProcess, 57);
    ASSERT_TRUE(detailOf(57));
    QApplication::processEvents();
    EXPECT_EQ(section->detailCaption()->text(), u"Session 57 — current statement"_s);
    EXPECT_EQ(section->statementView()->toPlainText(),
              u"UPDATE dbo.Orders SET Total = 0 WHERE OrderID = 7;"_s);
    // Exactly one detail query per choice by the user; the same count is checked again after each
    // refresh and filter change below.
    EXPECT_EQ(requestsMatching(u"orvek:am-detail"_s), 1);

    // The server's list changes under the user: 65 ends, 70 arrives, 58 stops waiting.
    {
        // The server's responders read this state, so the lock is held while it changes and the
        // block ends it before refresh() makes them answer.
        std::lock_guard g(state->lock);
        ServerState& s = *state;
        s.sessions.erase(65);
        s.sessions[70] = {70, u"batch"_s, u"Agent"_s};
        s.sessions[58].blocker.reset();
    }
    refresh();
    // Still login descending: monitor, etl, etl, batch, then app three times. The new session 70
    // takes its sorted place instead of being appended.
    EXPECT_EQ(listed(), (std::vector<int>{51, 60, 61, 70, 55, 57, 58}));
    EXPECT_EQ(selectedRow(), 57);
    EXPECT_EQ(view->selectedProcess, 57);
    EXPECT_EQ(requestsMatching(u"orvek:am-detail"_s), 1); // a kept selection loads nothing

    // Filtered out and back: the selection returns with the row, still without a load.
    section->filterField()->setText(u"etl"_s);
    // The row is gone from the table but the remembered choice is not, which is what lets the
    // highlight come back when the filter is cleared.
    EXPECT_EQ(selectedRow(), std::nullopt);
    EXPECT_EQ(view->selectedProcess, 57);
    section->filterField()->setText(QString());
    EXPECT_EQ(selectedRow(), 57);
    // A refresh after the selection was restored must not count as a new choice either.
    refresh();
    EXPECT_EQ(requestsMatching(u"orvek:am-detail"_s), 1);

    // The selected session ends: the selection and the last statement stay.
    {
        std::lock_guard g(state->lock);
        state->sessions.erase(57);
    }
    refresh();
    // Nothing moves the highlight to a neighbouring row, which would load a statement the user
    // didn't ask for.
    EXPECT_EQ(selectedRow(), std::nullopt);
    EXPECT_EQ(view->selectedProcess, 57);
    EXPECT_EQ(section->statementView()->toPlainText(),
              u"UPDATE dbo.Orders SET Total = 0 WHERE OrderID = 7;"_s);

    // Another row: its statement, trimmed, loads.
    clickRow(58);
    ASSERT_TRUE(detailOf(58));
    QApplication::processEvents();
    EXPECT_EQ(section->statementView()->toPlainText(), u"SELECT * FROM dbo.Orders WITH (UPDLOCK);"_s);
    // The first load was for 57 and the second for 58; everything in between cost none.
    EXPECT_EQ(requestsMatching(u"orvek:am-detail"_s), 2);
}

// The tree is rebuilt when its text changes, so open nodes have to be remembered by session id
// rather than by item.
TEST_F(ProcessesSectionTest, ChainsAndCirclesShowAndOpenNodesStayOpenAcrossRefreshes) {
    open();
    EXPECT_TRUE(section->chains()->emptyLabel()->isVisible());
    EXPECT_EQ(section->chains()->emptyLabel()->text(), u"No blocking"_s);
    refresh();
    EXPECT_FALSE(section->chains()->emptyLabel()->isVisible());
    EXPECT_TRUE(section->chains()->tree()->isVisible());
    // "blocks 2" counts the whole chain: 55 directly blocks only 57, which in turn blocks 58. In
    // the circle each session waits for the other, so 60 is shown as the head and still has a wait
    // type, unlike 55.
    EXPECT_EQ(chainRows(),
              (QStringList{u"★ 55 app · SalesApp blocks 2"_s, u"  57 app · SalesApp · LCK_M_X"_s,
                           u"    58 app · SalesApp · LCK_M_X"_s, u"★ 60 etl · ETL · LCK_M_X blocks 1 cycle"_s,
                           u"  61 etl · ETL · LCK_M_X cycle"_s}));

    QTreeWidget* tree = section->chains()->tree();
    tree->expandItem(section->chains()->itemFor(55));
    tree->expandItem(section->chains()->itemFor(57));
    // Closing a node must take it out of the remembered set, so only 55 is left of the two that
    // were opened.
    tree->collapseItem(section->chains()->itemFor(57));
    EXPECT_EQ(section->chains()->expandedSessions(), (QSet<int>{55}));
    {
        std::lock_guard g(state->lock);
        state->sessions[58].login = u"night"_s; // the chain's text changes: rebuilt
    }
    // Items fetched before this refresh may no longer exist, so the checks below look them up
    // again through itemFor.
    refresh();
    EXPECT_EQ(chainRows()[2], u"    58 night · SalesApp · LCK_M_X"_s);
    EXPECT_TRUE(section->chains()->itemFor(55)->isExpanded());
    EXPECT_FALSE(section->chains()->itemFor(57)->isExpanded());
    EXPECT_FALSE(section->chains()->itemFor(60)->isExpanded());

    // A node whose session the filter hides still loads its statement when clicked.
    section->filterField()->setText(u"Reporting"_s);
    // An item inside a closed branch has no rectangle to click. 55 is still open from before, so
    // opening 57 brings 58 into view.
    tree->expandItem(section->chains()->itemFor(57));
    QTreeWidgetItem* node = section->chains()->itemFor(58);
    const QRect rect = tree->visualItemRect(node);
    ASSERT_TRUE(rect.isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(view->selectedProcess, 58);
    // The filter leaves only 65 in the table, so 58 has no row to highlight even though it is now
    // the chosen session.
    EXPECT_EQ(selectedRow(), std::nullopt);
    ASSERT_TRUE(detailOf(58));
    QApplication::processEvents();
    EXPECT_EQ(section->detailCaption()->text(), u"Session 58 — current statement"_s);

    QTest::mouseClick(section->showChainsBox(), Qt::LeftButton, {},
                      section->showChainsBox()->rect().bottomLeft() + QPoint(6, -6));
    // Switching the chains off hides the tree alone; the statement pane stays.
    EXPECT_FALSE(view->showChains);
    EXPECT_FALSE(section->chains()->isVisible());
    EXPECT_TRUE(section->statementView()->isVisible());

    // Nobody blocked any more: "No blocking".
    section->showChainsBox()->setChecked(true);
    {
        // Clearing every blocker ends the circle as well as the chain, so the next refresh has
        // nothing to draw.
        std::lock_guard g(state->lock);
        for (auto& [id, s] : state->sessions)
            s.blocker.reset();
    }
    refresh();
    EXPECT_TRUE(section->chains()->emptyLabel()->isVisible());
    EXPECT_FALSE(section->chains()->tree()->isVisible());
}

// Items the session doesn't allow are disabled, not left out, so the titles are the same in all
// four cases.
TEST_F(ProcessesSectionTest, TheRowMenuOffersWhatTheSessionAllowsAndCallsTheWindowsActions) {
    open();
    refresh();
    struct Case {
        int id;
        bool kill;
        bool plan;
    };
    // 55 has a plan handle and 57 has none. 51 is the monitor's own session and 3 a system
    // session, so neither may be killed; 3 gets its menu although the table hides it.
    const Case cases[] = {{55, true, true}, {57, true, false}, {51, false, false}, {3, false, false}};
    for (const Case& c : cases) {
        QMenu* menu = section->menuFor(c.id);
        QStringList titles;
        for (QAction* a : menu->actions())
            titles << (a->isSeparator() ? u"-"_s : a->text());
        const QString kill = u"Kill Session "_s + QString::number(c.id) + u"…"_s;
        EXPECT_EQ(titles, (QStringList{kill, u"Show Plan"_s, u"-"_s, u"Copy Row"_s, u"Copy Statement"_s}))
            << c.id;
        EXPECT_EQ(processMenuAction(menu, kill)->isEnabled(), c.kill) << c.id;
        EXPECT_EQ(processMenuAction(menu, u"Show Plan"_s)->isEnabled(), c.plan) << c.id;
        EXPECT_TRUE(processMenuAction(menu, u"Copy Row"_s)->isEnabled());
    }

    // The call returns while the menu is still open, so its actions can be triggered and the menu
    // closed by the test.
    QMenu* menu = rightClick(55);
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    processMenuAction(menu, u"Kill Session 55…"_s)->trigger();
    processMenuAction(menu, u"Show Plan"_s)->trigger();
    menu->close();
    EXPECT_EQ(kills, (std::vector<int>{55}));
    ASSERT_EQ(plans.size(), 1u);
    // The handle arrives whole, trailing zeros included, with a title naming the session.
    EXPECT_EQ(plans[0].first,
              u"0x06000500D1A2B3C4E0F1A2B3C4D5E6F70000000000000000000000000000000000000000000000000000"_s);
    EXPECT_EQ(plans[0].second, u"Session 55 plan"_s);

    // Empty space, and a session gone since the list was drawn: a menu without items, not shown.
    const QPoint below(20, table().viewport()->height() - 4);
    // Makes sure the point lies below the last row; over a row the event would open that session's
    // menu.
    ASSERT_FALSE(table().indexAt(below).isValid());
    QContextMenuEvent event(QContextMenuEvent::Mouse, below, table().viewport()->mapToGlobal(below));
    QCoreApplication::sendEvent(table().viewport(), &event);
    ASSERT_NE(section->lastMenu(), nullptr);
    EXPECT_TRUE(section->lastMenu()->actions().isEmpty());
    EXPECT_FALSE(section->lastMenu()->isVisible());
    EXPECT_TRUE(section->menuFor(99)->actions().isEmpty());
    // Still the one kill from session 55's menu: the empty menus triggered nothing.
    EXPECT_EQ(kills.size(), 1u);
}

TEST_F(ProcessesSectionTest, CopyRowAndCopyStatementPutOneTextOnTheClipboard) {
    open();
    refresh();
    processMenuAction(section->menuFor(65), u"Copy Row"_s)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(),
              u"65\tReporting\tweb01\tExcel\tSales\trunning\tSELECT\t\t0\t\t\t120\t40\t2\t3\t0"_s);
    // 57 waits for 55, so the wait type and blocker cells are filled. The head mark stays empty,
    // because a session in the middle of a chain is no head.
    processMenuAction(section->menuFor(57), u"Copy Row"_s)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(),
              u"57\tapp\tweb01\tSalesApp\tSales\trunning\tSELECT\tLCK_M_X\t0\t55\t\t120\t40\t2\t3\t0"_s);

    // The statement is read afresh; the pane shows it too though the table's selection is another row.
    clickRow(65);
    // Waiting here keeps the load for 65 from finishing late and replacing the statement of 58
    // that is copied next.
    ASSERT_TRUE(detailOf(65));
    processMenuAction(section->menuFor(58), u"Copy Statement"_s)->trigger();
    // The text is fetched from the server first, so it reaches the clipboard some time after the
    // action was triggered.
    ASSERT_TRUE(test::waitUntil(
        [] { return QApplication::clipboard()->text() == u"SELECT * FROM dbo.Orders WITH (UPDLOCK);"_s; }));
    QApplication::processEvents();
    // Copying changes what the pane shows but not the choice: 65 stays selected in the table and
    // in the view state while the caption names 58.
    EXPECT_EQ(selectedRow(), 65);
    EXPECT_EQ(view->selectedProcess, 65);
    EXPECT_EQ(section->detailCaption()->text(), u"Session 58 — current statement"_s);

    // The query for 61 is refused, and the clipboard gets a SQL comment saying which permission is
    // needed rather than keeping the previous statement.
    processMenuAction(section->menuFor(61), u"Copy Statement"_s)->trigger();
    ASSERT_TRUE(
        test::waitUntil([] { return QApplication::clipboard()->text() == u"-- Needs VIEW SERVER STATE"_s; }));
}

// The star is looked for in the pixels actually drawn, as a cell's data would be the same even if
// nothing were painted.
TEST_F(ProcessesSectionTest, TheSectionDrawsItsMarksInLightAndDark) {
    open();
    refresh();
    clickRow(57);
    ASSERT_TRUE(detailOf(57));
    section->chains()->tree()->expandAll();
    QApplication::processEvents();
    // When the variable is set, both pictures are also saved in that folder, which is created if
    // needed; otherwise only the pixel check runs.
    const QString dir = qEnvironmentVariable("ORVEK_GRAB_DIR");
    for (const bool dark : {false, true}) {
        // Set on the host so that the section inside it inherits the palette, and followed by an
        // event pass so the change is handled before the grab.
        host->setPalette(dark ? grabDarkPalette() : QApplication::palette());
        QApplication::processEvents();
        const QImage image = host->grab().toImage();
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(dir + (dark ? u"/processes-section-dark.png"_s : u"/processes-section-light.png"_s));
        }
        // The head blocker's star, in the orange of this palette, inside its id cell.
        const QRect cell = table().visualRect(table().rows().index(1, 0));
        const QImage cellImage = table().viewport()->grab(cell).toImage();
        // Taken from the table's current palette, so the colour searched for changes along with
        // the theme.
        const QColor orange = ExplorerColors::hue(ExplorerColors::Hue::orange, table().palette());
        bool starred = false;
        // Scans the left half of session 55's id cell and stops at the first match. Each channel
        // may differ by up to 23, which allows for softened edges: an orange with red 200 accepts
        // 177 to 223.
        for (int y = 0; y < cellImage.height() && !starred; ++y)
            for (int x = 0; x < cellImage.width() / 2 && !starred; ++x) {
                const QColor c = cellImage.pixelColor(x, y);
                starred = std::abs(c.red() - orange.red()) < 24 &&
                          std::abs(c.green() - orange.green()) < 24 &&
                          std::abs(c.blue() - orange.blue()) < 24;
            }
        EXPECT_TRUE(starred) << (dark ? "dark" : "light");
    }
}

} // namespace
