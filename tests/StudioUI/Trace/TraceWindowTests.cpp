// The trace window over scripted sessions: the first capture from the goal or the picker, the
// capture controls by state with the one Ctrl+P, changing the properties of a running trace, the
// panes it lays out, the details pane that keeps its content while rows arrive, and statements
// opened in the editor.
#include "TraceWindowTestSupport.h"

#include "SQLKit/Lexing/ExecutableSQLRewriter.h"
#include "StudioUI/Trace/CalmTraceBar.h"
#include "StudioUI/Trace/EventDetailsPane.h"
#include "StudioUI/Trace/EventTableView.h"
#include "StudioUI/Trace/FilterChips.h"
#include "StudioUI/Trace/FilterRowsToggle.h"
#include "StudioUI/Trace/QueryGroupsTable.h"
#include "StudioUI/Trace/TraceGoalPicker.h"
#include "StudioUI/Trace/TraceStatusBar.h"

#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>

using namespace orvek;
using namespace orvek::testing;

namespace {

using FlowStateKind = TraceViewModel::State::Kind;

// A test that starts from capturingWindow has one session in `sessions`, the state capturing and a
// batch of rows in the store. Those rows count as unsaved events, so closing the window raises a
// question. TearDown queues the answer for windows still open; a test that closes one itself must
// queue its own.
class TraceWindowFlowTest : public TraceWindowTest {
protected:
    // A live window without a goal whose first capture was started from the picker, events in.
    TraceWindowHost& capturingWindow() {
        // The goal makes the capture start while openLive settles. arrive needs that: it asserts
        // that a session exists and sends the batch to the newest one.
        TraceWindowHost& h = openLive(request(TraceGoal::slowQueries));
        arrive(tracePanelEvents());
        return h;
    }
};

} // namespace

// No options are passed with the goal, so the setup compared below also pins the option values
// that such a request falls back on.
TEST_F(TraceWindowFlowTest, AGoalWindowStartsCapturingTheGoalAtOnceWithoutThePicker) {
    TraceWindowHost& h = openLive(request(TraceGoal::slowQueries));
    ASSERT_NE(h.traceWindow(), nullptr);
    EXPECT_EQ(h.traceWindow()->goalPicker(), nullptr);
    EXPECT_FALSE(h.traceWindow()->isFirstRun());
    // makeTrace appends to `sessions`, `startedSetups` and `sentPasswords` in one call, so this
    // single size check also covers the front() reads of the other two; front() on an empty vector
    // is undefined.
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(kindOf(*h.model()), FlowStateKind::capturing);
    EXPECT_EQ(startedSetups.front(),
              TraceGoals::setup(TraceGoal::slowQueries, {500, QString(), std::nullopt}));
    // SetUp put this password into the test keyring under the connection's id. It is read on the
    // password thread, and openLive's settle has already waited for that queue.
    EXPECT_EQ(sentPasswords.front(), u"s3cret"_s);
    EXPECT_EQ(h.windowTitle(), u"Shop (production) \u2014 Trace running"_s);

    // Shown again: nothing starts a second time.
    h.hide();
    // openLive has shown the window once, so this is a second show event. A start tied to showing,
    // without a guard, would push a second session here.
    h.show();
    settle();
    EXPECT_EQ(sessions.size(), 1u);
}

// All three cases run in one test and none of them may start a capture, so `sessions` has to stay
// empty across the whole loop.
TEST_F(TraceWindowFlowTest, CancellingThePickerOrTheSheetBeforeTheFirstCaptureClosesTheWindow) {
    struct Case {
        const char* name;
        // An ASSERT inside one of these functions returns from that function alone; the loop then
        // still goes on to its own checks.
        std::function<void(TraceWindow&)> answer;
    };
    const std::vector<Case> cases{
        {"picker cancelled",
         [](TraceWindow& w) { QTest::mouseClick(w.goalPicker()->cancelButton(), Qt::LeftButton); }},
        {"picker escaped", [](TraceWindow& w) { QTest::keyClick(w.goalPicker(), Qt::Key_Escape); }},
        {"custom sheet cancelled",
         [](TraceWindow& w) {
             // Custom swaps the picker for the properties sheet, so after settle goalPicker() is
             // null and the Cancel pressed next belongs to the sheet.
             QTest::mouseClick(w.goalPicker()->customButton(), Qt::LeftButton);
             settle();
             ASSERT_NE(w.propertiesSheet(), nullptr);
             EXPECT_EQ(w.propertiesSheet()->currentTab(), PropertiesTab::events);
             EXPECT_EQ(w.goalPicker(), nullptr);
             QTest::mouseClick(w.propertiesSheet()->cancelButton(), Qt::LeftButton);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TraceWindowHost& h = openLive(request());
        // A QPointer turns null when its object is destroyed, which tells a deleted window from
        // one merely hidden. Once the answer has been given, `h` may refer to a dead object, so
        // the checks after it go through `window`.
        QPointer<TraceWindowHost> window(&h);
        ASSERT_NE(h.traceWindow(), nullptr);
        EXPECT_EQ(h.windowTitle(), u"Shop (production) \u2014 Not started"_s);
        ASSERT_NE(h.traceWindow()->goalPicker(), nullptr);
        EXPECT_TRUE(h.traceWindow()->goalPicker()->isVisible());
        EXPECT_TRUE(h.traceWindow()->goalPicker()->subtitle()->text().contains(u"Shop (production)"_s));
        c.answer(*h.traceWindow());
        settle();
        EXPECT_TRUE(window.isNull()) << "the window closed";
        EXPECT_TRUE(sessions.empty());
    }
}

// The counterpart of the test above: the same two Cancel buttons, pressed once a capture has run,
// must leave the window open.
TEST_F(TraceWindowFlowTest, AfterTheFirstCaptureCancellingOnlyClosesTheSheet) {
    TraceWindowHost& h = openLive(request());
    TraceWindow& w = *h.traceWindow();
    QTest::mouseClick(w.goalPicker()->startButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(w.goalPicker(), nullptr);
    ASSERT_EQ(sessions.size(), 1u);
    // stop() is a coroutine. waitFor runs the event loop until it has finished, and settle then
    // lets the title and the toolbar catch up before they are read.
    QCoro::waitFor(h.model()->stop());
    settle();
    EXPECT_EQ(h.windowTitle(), u"Shop (production) \u2014 Stopped"_s);

    // Run opens the picker again; its Cancel leaves the stopped trace and the window.
    click(w.toolbar(), w.toolbar()->runAction());
    ASSERT_NE(w.goalPicker(), nullptr);
    QTest::mouseClick(w.goalPicker()->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(w.goalPicker(), nullptr);
    EXPECT_TRUE(h.isVisible());
    click(w.toolbar(), w.toolbar()->propertiesAction());
    ASSERT_NE(w.propertiesSheet(), nullptr);
    QTest::mouseClick(w.propertiesSheet()->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(w.propertiesSheet(), nullptr);
    EXPECT_TRUE(h.isVisible());
    // Still the one session from the picker's first start: opening and cancelling the picker and
    // the sheet started nothing.
    EXPECT_EQ(sessions.size(), 1u);
}

TEST_F(TraceWindowFlowTest, StartingFromThePickerTakesTheGoalButKeepsTheNoiseTheUserShows) {
    TraceSetup last = TraceSetup::defaultSetup();
    last.shownNoise = {NoiseRule::connectionReset};
    connection.lastSetup = last;
    // Changing the member isn't enough: saveConnections writes the list and builds a new
    // connections model that reads it. It has to come before openLive, which hands the window the
    // very model that this call replaces.
    saveConnections({connection});
    TraceWindowHost& h = openLive(request());
    TraceGoalPicker* picker = h.traceWindow()->goalPicker();
    ASSERT_NE(picker, nullptr);
    picker->chooseGoal(TraceGoal::errors);
    QTest::mouseClick(picker->startButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(startedSetups.size(), 1u);
    TraceSetup expected = TraceGoals::setup(TraceGoal::errors, picker->options());
    // `last` differs from the default setup in shownNoise alone, and that is the one part expected
    // to survive. Everything else must come from the chosen goal, so the comparison fails if the
    // start drops the noise choice.
    expected.shownNoise = {NoiseRule::connectionReset};
    EXPECT_EQ(startedSetups.front(), expected);
    EXPECT_FALSE(h.traceWindow()->isFirstRun());
}

TEST_F(TraceWindowFlowTest, CaptureControlsFollowTheStateAndOnlyTheShownOneHoldsCtrlP) {
    // `stop` and `resume` each choose one action of a pair, and the other must be hidden.
    // pauseEnabled is separate because Pause can be shown yet disabled: while starting, the row is
    // {true, false, false}.
    struct Expect {
        FlowStateKind kind;
        bool stop;   // else Run
        bool resume; // else Pause
        bool pauseEnabled;
    };
    // makeTrace copies this flag into the session as it creates it, so it must be set before
    // openLive. The start then waits at startGate, which holds the state at starting long enough
    // to check it.
    holdStarts = true;
    TraceWindowHost& h = openLive(request(TraceGoal::slowQueries));
    TraceWindowToolbar& bar = *h.traceWindow()->toolbar();
    TraceViewModel& model = *h.model();
    const auto check = [&](const Expect& e) {
        SCOPED_TRACE(int(e.kind));
        EXPECT_EQ(kindOf(model), e.kind);
        EXPECT_EQ(bar.stopAction()->isVisible(), e.stop);
        EXPECT_EQ(bar.runAction()->isVisible(), !e.stop);
        EXPECT_EQ(bar.resumeAction()->isVisible(), e.resume);
        EXPECT_EQ(bar.pauseAction()->isVisible(), !e.resume);
        EXPECT_EQ(bar.pauseAction()->isEnabled(), e.pauseEnabled);
        // Qt triggers neither of two active actions that share a key, so the key has to move along
        // with the visible action and be taken off the other.
        QAction* shown = e.resume ? bar.resumeAction() : bar.pauseAction();
        QAction* hidden = e.resume ? bar.pauseAction() : bar.resumeAction();
        EXPECT_EQ(shown->shortcut(), QKeySequence(u"Ctrl+P"_s));
        EXPECT_TRUE(hidden->shortcut().isEmpty());
        EXPECT_TRUE(bar.clearAction()->isVisible());
        EXPECT_TRUE(bar.propertiesAction()->isVisible());
        EXPECT_TRUE(bar.columnsAction()->isVisible());
    };
    check({FlowStateKind::starting, true, false, false});
    EXPECT_EQ(h.windowTitle(), u"Shop (production) \u2014 Starting"_s);
    sessions.back()->startGate.open();
    settle();
    check({FlowStateKind::capturing, true, false, true});

    press(&h, Qt::Key_P);
    // Paused keeps Stop and puts Resume in the place of Pause, together with the key. The next
    // Ctrl+P therefore reaches Resume and leads back to capturing.
    check({FlowStateKind::paused, true, true, false});
    EXPECT_EQ(h.windowTitle(), u"Shop (production) \u2014 Paused"_s);
    press(&h, Qt::Key_P);
    check({FlowStateKind::capturing, true, false, true});

    QCoro::waitFor(model.stop());
    settle();
    // Run has replaced Stop, and Pause is visible again and holds Ctrl+P but is disabled. That is
    // why the key press below must leave the state as it is.
    check({FlowStateKind::stopped, false, false, false});
    press(&h, Qt::Key_P); // Pause is disabled: nothing happens
    check({FlowStateKind::stopped, false, false, false});
}

TEST_F(TraceWindowFlowTest, CtrlKClearsTheRowsAndCtrlDotStopsTheTrace) {
    TraceWindowHost& h = capturingWindow();
    TraceViewModel& model = *h.model();
    // With no rows to begin with, the zero count after Ctrl+K would prove nothing.
    ASSERT_GT(model.store().count(), 0);
    press(&h, Qt::Key_K);
    EXPECT_EQ(model.store().count(), 0);
    EXPECT_EQ(kindOf(model), FlowStateKind::capturing); // the capture goes on
    press(&h, Qt::Key_Period);
    EXPECT_EQ(sessions.back()->stops, 1);
    EXPECT_EQ(kindOf(model), FlowStateKind::stopped);
    press(&h, Qt::Key_Period); // Stop is gone with the capture: nothing more reaches the session
    EXPECT_EQ(sessions.back()->stops, 1);
}

TEST_F(TraceWindowFlowTest, ChangingPropertiesWhileRunningAsksAndStopAndEditStopsThenOpensEvents) {
    TraceWindowHost& h = capturingWindow();
    TraceWindow& w = *h.traceWindow();
    TraceWindowToolbar& bar = *w.toolbar();

    // Cancel: nothing changes.
    click(&bar, bar.columnsAction());
    // No answer was queued for this click, and the question then counts as cancelled: the capture
    // goes on and no sheet opens.
    EXPECT_EQ(askedTexts(), QStringList{TraceWindow::stopQuestion()});
    EXPECT_EQ(kindOf(*h.model()), FlowStateKind::capturing);
    EXPECT_EQ(w.propertiesSheet(), nullptr);
    const auto& alert = std::get<ModalAlert>(Modal::shown().front());
    // The first button is the one that ModalAnswer::firstButton picks in the next part, so this
    // also ties that answer to Stop and Edit.
    EXPECT_EQ(alert.buttons.front(), TraceWindow::stopAndEdit());

    // Stop and Edit, from Columns… too: the session goes, then the sheet opens on Events.
    Modal::clearShown();
    Modal::queueAnswer(ModalAnswer::firstButton);
    click(&bar, bar.columnsAction());
    EXPECT_EQ(askedTexts(), QStringList{TraceWindow::stopQuestion()});
    EXPECT_EQ(sessions.front()->stops, 1);
    EXPECT_EQ(kindOf(*h.model()), FlowStateKind::stopped);
    ASSERT_NE(w.propertiesSheet(), nullptr);
    // The click was on Columns, yet the sheet opens on Events because it came through the
    // question. Once the trace is stopped, the same button opens the Columns tab, as the end of
    // this test shows.
    EXPECT_EQ(w.propertiesSheet()->currentTab(), PropertiesTab::events);
    EXPECT_GT(h.model()->store().count(), 0); // the stopped trace keeps its rows meanwhile

    // Run restarts with the sheet's setup on a new, empty store.
    QTest::mouseClick(w.propertiesSheet()->runButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(w.propertiesSheet(), nullptr);
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(kindOf(*h.model()), FlowStateKind::capturing);
    // The second session has sent nothing yet, so a count of 0 means that the rows of the first
    // capture didn't carry over.
    EXPECT_EQ(h.model()->store().count(), 0);

    // Stopped: each button opens its own tab without asking.
    QCoro::waitFor(h.model()->stop());
    settle();
    Modal::clearShown();
    click(&bar, bar.columnsAction());
    EXPECT_TRUE(Modal::shown().empty());
    ASSERT_NE(w.propertiesSheet(), nullptr);
    EXPECT_EQ(w.propertiesSheet()->currentTab(), PropertiesTab::columns);
}

TEST_F(TraceWindowFlowTest, ThePropertiesSheetStartsFromWhatTheWindowShowsNotWhatWasStored) {
    TraceWindowHost& h = capturingWindow();
    QCoro::waitFor(h.model()->stop());
    settle();
    const std::vector<RowCondition> filters{
        RowCondition{QUuid::createUuid(), true, Column::databaseName, RowConditionOp::equals, u"Shop"_s}};
    h.model()->setRowFilters(filters); // stored only after the pause, which hasn't passed
    // A precondition: if the stored setup already matched the model's, the test couldn't tell
    // which of the two had filled the sheet. It holds because the test's clock isn't advanced
    // after setRowFilters.
    ASSERT_NE(storedLastSetup(), std::optional<TraceSetup>(h.model()->setup()));
    click(h.traceWindow()->toolbar(), h.traceWindow()->toolbar()->propertiesAction());
    ASSERT_NE(h.traceWindow()->properties(), nullptr);
    EXPECT_EQ(h.traceWindow()->properties()->setup(), h.model()->setup());
    EXPECT_EQ(h.traceWindow()->properties()->setup().rowFilters, filters);
}

TEST_F(TraceWindowFlowTest, LaysOutThePanesAndSwitchesTheTableByViewMode) {
    TraceWindowHost& h = capturingWindow();
    TraceWindow& w = *h.traceWindow();
    ASSERT_EQ(w.split()->count(), 2);
    EXPECT_EQ(w.split()->orientation(), Qt::Vertical);
    EXPECT_EQ(w.split()->widget(0), w.tablePane());
    EXPECT_EQ(w.split()->widget(1), w.detailsPane());
    EXPECT_GE(w.tablePane()->minimumHeight(), 160);
    EXPECT_GE(w.detailsPane()->minimumHeight(), 110);
    EXPECT_EQ(w.tablePane()->currentWidget(), w.eventTable());
    // Top to bottom: toolbar, filter bar, row filters, mode bar, split, status bar.
    const auto top = [&](QWidget* widget) { return widget->mapTo(&w, QPoint(0, 0)).y(); };
    // `top` maps each widget's origin into the window's coordinates, so widgets with different
    // parents can be compared by height.
    EXPECT_LT(top(w.toolbar()), top(w.filterChips()));
    EXPECT_LT(top(w.filterChips()), top(w.calmBar()));
    EXPECT_LT(top(w.calmBar()), top(w.split()));
    EXPECT_LT(top(w.split()), top(w.statusBar()));
    // The row-filter switch keeps 12 px from the trailing edge.
    EXPECT_EQ(w.width() - w.filterRowsToggle()->geometry().right() - 1, 12);

    h.model()->setViewMode(TraceViewModel::ViewMode::queries);
    settle();
    EXPECT_EQ(w.tablePane()->currentWidget(), w.queriesTable());
    EXPECT_TRUE(w.detailsPane()->isVisible());
    h.model()->setViewMode(TraceViewModel::ViewMode::events);
    settle();
    EXPECT_EQ(w.tablePane()->currentWidget(), w.eventTable());
}

TEST_F(TraceWindowFlowTest, TheDetailsPaneIsRebuiltOnlyWhenTheSelectionMovesToAnotherEvent) {
    TraceWindowHost& h = capturingWindow();
    TraceViewModel& model = *h.model();
    EventDetailsPane& pane = *h.traceWindow()->detailsPane();
    // A copy, so its id stays usable whatever happens to the store's rows.
    const TraceEvent first = model.store().visible(0);
    model.setSelectedEventID(first.id);
    settle();
    ASSERT_TRUE(pane.event());
    EXPECT_EQ(pane.event()->id, first.id);
    // Taken after the first selection has settled, so it already includes that build. The two
    // batches must add 0 to it and the move to another row exactly 1.
    const int builds = pane.builds();
    arrive(tracePanelEvents()); // a batch arrives: the same event stays selected
    arrive(tracePanelEvents());
    EXPECT_EQ(pane.builds(), builds);
    model.setSelectedEventID(model.store().visible(1).id);
    settle();
    EXPECT_EQ(pane.builds(), builds + 1);
    model.clear(); // the event leaves the store: the pane empties
    settle();
    EXPECT_FALSE(pane.event());
}

TEST_F(TraceWindowFlowTest, OpenInEditorMakesAnExecuteSQLCallReadableOnTheTraceConnection) {
    TraceWindowHost& h = capturingWindow();
    TraceViewModel& model = *h.model();
    std::optional<qint64> id;
    // The row is found by its text, so the test doesn't depend on the order of the batch. The loop
    // has no break: with several matches the last one is used.
    for (qsizetype row = 0; row < model.store().visibleCount(); ++row)
        if (model.store().visible(row).text == tracePanelExecuteSQL) id = model.store().visible(row).id;
    ASSERT_TRUE(id);
    model.setSelectedEventID(id);
    settle();
    QPushButton* open = h.traceWindow()->detailsPane()->openButton();
    ASSERT_NE(open, nullptr);
    QTest::mouseClick(open, Qt::LeftButton);
    const QString readable = ExecutableSQLRewriter::readable(tracePanelExecuteSQL);
    // The expected text comes from the rewriter itself. Without this check, a window that opened
    // the raw call would also pass whenever the rewriter changed nothing.
    ASSERT_NE(readable, tracePanelExecuteSQL);
    EXPECT_EQ(editor.queries,
              (std::vector<RecordingEditorDoors::Query>{{connection.id, u"Shop"_s, readable}}));
}

TEST_F(TraceWindowFlowTest, HighlightRulesOpensSettingsAndTheMenusReachThisWindowsTrace) {
    TraceWindowHost& h = capturingWindow();
    click(h.traceWindow()->toolbar(), h.traceWindow()->toolbar()->highlightRulesAction());
    EXPECT_EQ(windows.settings, std::vector<SettingsPane>{SettingsPane::highlighting});
    ASSERT_EQ(menus.bars.size(), 1u);
    EXPECT_EQ(menus.bars.front(), h.menuBar());
    ASSERT_TRUE(TraceHolder::of(menus.bars.front()));
    EXPECT_EQ(TraceHolder::traceOf(menus.bars.front()), h.model());
    QPointer<TraceWindowHost> window(&h);
    // TearDown skips a window that is already gone, so the answer to the unsaved events question
    // has to be queued here, before close() asks it.
    Modal::queueAnswer(ModalAnswer::firstButton + 1); // the captured events are not kept
    h.close();
    settle();
    ASSERT_TRUE(window.isNull());
    // The recorded menu bar entry outlasts the window. Looking up its trace must then give null
    // and not a model that has been deleted.
    EXPECT_EQ(TraceHolder::traceOf(menus.bars.front()), nullptr);
}

TEST_F(TraceWindowFlowTest, CtrlFReachesTheSearchFromTheGridWhichHasTheFocusAtFirst) {
    TraceWindowHost& h = capturingWindow();
    TraceWindow& w = *h.traceWindow();
    // QApplication::focusWidget() gives null while no window of the application is active, so the
    // focus check has to wait for the activation.
    h.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&h));
    EXPECT_EQ(QApplication::focusWidget(), w.eventTable());
    int found = 0;
    QObject::connect(w.findAction(), &QAction::triggered, &w, [&found] { ++found; });
    press(&h, Qt::Key_F);
    EXPECT_EQ(found, 1) << "the one Ctrl+F of the window, ambiguous with none";
}

TEST_F(TraceWindowFlowTest, AFailedStartShowsNoAlertAndOffersRunAgain) {
    holdStarts = true;
    TraceWindowHost& h = openLive(request(TraceGoal::deadlocks));
    ASSERT_EQ(sessions.size(), 1u);
    const TraceError refused = TraceError::sessionCreateFailed(u"The event session already exists."_s);
    // The failure must be in place before the gate opens, since opening it lets the held start go
    // on and report its outcome.
    sessions.front()->startFailure = TraceFailure(refused);
    sessions.front()->startGate.open();
    settle();
    TraceWindowToolbar& bar = *h.traceWindow()->toolbar();
    // The reason for the failure travels in the stopped state itself, which is how the window can
    // show it without an alert.
    EXPECT_EQ(h.model()->state(), TraceViewModel::State::stopped(refused.description()));
    EXPECT_EQ(h.windowTitle(), u"Shop (production) \u2014 Stopped"_s);
    EXPECT_TRUE(bar.runAction()->isVisible());
    EXPECT_FALSE(bar.stopAction()->isVisible());
    EXPECT_FALSE(bar.pauseAction()->isEnabled());
    EXPECT_TRUE(Modal::shown().empty());

    // Run: the picker, whose start captures again.
    click(&bar, bar.runAction());
    ASSERT_NE(h.traceWindow()->goalPicker(), nullptr);
    // The next session copies this flag when it is created. Left on, the second start would wait
    // at its own gate and stay at starting.
    holdStarts = false;
    QTest::mouseClick(h.traceWindow()->goalPicker()->startButton(), Qt::LeftButton);
    settle();
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(kindOf(*h.model()), FlowStateKind::capturing);
}
