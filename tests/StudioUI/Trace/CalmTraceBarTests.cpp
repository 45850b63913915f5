// The calm trace bar over a live trace model: the view switch, the query sort, the noise menu's
// label, items and choices (stored as the connection's last setup), and the focus strip with its
// two ways back.

#include "ProfilerCore/NoiseRules.h"
#include "StudioUI/Trace/CalmTraceBar.h"
#include "StudioUI/Trace/NoiseMenu.h"
#include "StudioUI/Trace/TraceSegmentedControl.h"
#include "TracePanelFixture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace orvek::testing {
namespace {

// Fixture with a bar over a model that already holds a trace. Tests drive either end, by clicking
// in the bar or by calling the model, and check that the other end follows.
class CalmTraceBarTest : public TracePanelTest {
protected:
    void SetUp() override {
        TracePanelTest::SetUp();
        // The model comes first because the bar is built on a reference to it.
        model = liveModel();
        bar = place(new CalmTraceBar(*model), QSize(900, 80));
    }
    // Finds the first group whose fingerprint begins with the given text, and nullopt when none
    // does. The group is returned as a copy, so it stays usable when the model's groups change.
    // The order of the groups depends on the sort, so the text should fit one shape only.
    std::optional<QueryGroup> group(const QString& fingerprintStart) const {
        for (const QueryGroup& g : model->queryGroups())
            if (g.fingerprint.startsWith(fingerprintStart)) return g;
        return std::nullopt;
    }

    std::unique_ptr<TraceViewModel> model;
    CalmTraceBar* bar = nullptr;
};

TEST_F(CalmTraceBarTest, InEventsModeWithoutFocusTheBarIsOneRowOfSwitchAndNoise) {
    // Segment 0 is Events and segment 1 is Queries; the tests address the segments by these
    // indexes.
    EXPECT_EQ(bar->viewModeControl()->current(), 0);
    EXPECT_EQ(bar->viewModeControl()->segment(0)->text(), u"Events"_s);
    EXPECT_EQ(bar->viewModeControl()->segment(1)->text(), u"Queries"_s);
    EXPECT_TRUE(bar->viewModeControl()->segment(0)->isChecked());
    EXPECT_FALSE(bar->sortPicker()->isVisible());
    EXPECT_FALSE(bar->focusStrip()->isVisible());
    EXPECT_TRUE(bar->noiseMenu()->isVisible());
    EXPECT_LT(bar->viewModeControl()->geometry().right(), bar->noiseMenu()->geometry().left());
    // The hidden focus strip must add no height: the bar asks for exactly what its main row needs.
    EXPECT_EQ(bar->sizeHint().height(), bar->mainRow()->sizeHint().height());
}

TEST_F(CalmTraceBarTest, TheSwitchSetsTheViewModeAndQueriesModeSortsBySevenKeys) {
    QTest::mouseClick(bar->viewModeControl()->segment(1), Qt::LeftButton);
    EXPECT_EQ(model->viewMode(), TraceViewModel::ViewMode::queries);
    EXPECT_TRUE(bar->sortPicker()->isVisible());
    EXPECT_EQ(bar->sortPicker()->findChild<QLabel*>()->text(), u"Sort by"_s);

    QComboBox* sort = bar->sortChoices();
    std::vector<QString> titles;
    for (int i = 0; i < sort->count(); ++i)
        titles.push_back(sort->itemText(i));
    // The order matters beyond looks: the key presses below step through the rows and expect the
    // sort that belongs to each title.
    EXPECT_EQ(titles, (std::vector<QString>{u"Total duration"_s, u"Average duration"_s, u"Executions"_s,
                                            u"CPU"_s, u"Reads"_s, u"Errors"_s, u"Last seen"_s}));
    EXPECT_EQ(sort->currentText(), u"Total duration"_s);
    // Each key down chooses the next sort, and the model hands the groups back in its order.
    for (QueryGroupSort expected :
         {QueryGroupSort::averageDuration, QueryGroupSort::count, QueryGroupSort::cpu}) {
        // From "Total duration" at row 0, three presses reach rows 1, 2 and 3: average duration,
        // executions, CPU. The model is read right after each press, so the choice takes effect
        // without a separate confirmation.
        QTest::keyClick(sort, Qt::Key_Down);
        EXPECT_EQ(model->querySort(), expected);
    }
    // The model's own change shows in the picker.
    model->setQuerySort(QueryGroupSort::lastSeen);
    EXPECT_EQ(sort->currentText(), u"Last seen"_s);

    QTest::mouseClick(bar->viewModeControl()->segment(0), Qt::LeftButton);
    EXPECT_EQ(model->viewMode(), TraceViewModel::ViewMode::events);
    EXPECT_FALSE(bar->sortPicker()->isVisible());
    // The other direction: a mode set on the model, not by a click, moves the switch to segment 1.
    model->setViewMode(TraceViewModel::ViewMode::queries);
    EXPECT_EQ(bar->viewModeControl()->current(), 1);
}

TEST(NoiseMenuTexts, CountsAreWholeNumbersOfTheUsersLocaleWithTheRightPlural) {
    // label() takes no locale, so it follows the one in force. 1234 reads "1,234" here and "1.234"
    // once the German one is set below.
    const TracePanelLocale english;
    // Zero and negative counts share the "none" text, one takes the singular, and 1234 is large
    // enough to need a group separator.
    const std::pair<qint64, QString> labels[] = {
        {0, u"No noise hidden"_s},
        {-1, u"No noise hidden"_s},
        {1, u"Hiding 1 noise event"_s},
        {2, u"Hiding 2 noise events"_s},
        {1234, u"Hiding 1,234 noise events"_s},
    };
    for (const auto& [count, text] : labels)
        EXPECT_EQ(NoiseMenu::label(count), text) << count;
    // An item's text is the rule's title, two spaces and the count in parentheses. Its count is
    // grouped like the label's.
    EXPECT_EQ(NoiseMenu::itemText(NoiseRule::connectionReset, 3), u"Hide Connection resets  (3)"_s);
    EXPECT_EQ(NoiseMenu::itemText(NoiseRule::housekeeping, 1234),
              u"Hide Prepare / cursor clean-up  (1,234)"_s);
    const TracePanelLocale german(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(NoiseMenu::label(1234), u"Hiding 1.234 noise events"_s);
}

TEST_F(CalmTraceBarTest, TheNoiseMenuCountsEachRuleAndHidingIsStoredAsTheLastSetup) {
    NoiseMenu* noise = bar->noiseMenu();
    // The trace holds two connection resets and one event of each other kind, all hidden by default.
    EXPECT_EQ(noise->text(), u"Hiding 5 noise events"_s);
    EXPECT_EQ(noise->symbol(), u"speaker.slash"_s);
    EXPECT_EQ(noise->popupMode(), QToolButton::InstantPopup);
    EXPECT_TRUE(noise->autoRaise());
    QMenu* menu = noise->noiseMenu();
    std::vector<QString> texts;
    for (QAction* action : menu->actions())
        texts.push_back(action->isSeparator() && action->text().isEmpty() ? u"—"_s : action->text());
    EXPECT_EQ(texts,
              (std::vector<QString>{u"Hidden by default — always counted, never dropped"_s,
                                    u"Hide Connection resets  (2)"_s, u"Hide Tool background queries  (1)"_s,
                                    u"Hide Session setup  (1)"_s, u"Hide Prepare / cursor clean-up  (1)"_s,
                                    u"—"_s, u"Show Everything"_s, u"Hide All Noise"_s}));
    // The heading fits the menu's width whole.
    EXPECT_GT(menu->sizeHint().width(),
              menu->fontMetrics().horizontalAdvance(menu->actions().front()->text()));
    for (NoiseRule rule : NoiseRules::allCases) {
        // A checked item means the rule's events are hidden, the opposite sense of the model's
        // isNoiseShown().
        EXPECT_TRUE(noise->ruleItem(rule)->isChecked()) << int(rule);
        EXPECT_EQ(noise->ruleItem(rule)->toolTip(), NoiseRules::help(rule));
    }

    // Unchecking shows the rule's events; the setup is stored at once.
    noise->ruleItem(NoiseRule::connectionReset)->trigger();
    EXPECT_TRUE(model->isNoiseShown(NoiseRule::connectionReset));
    EXPECT_FALSE(noise->ruleItem(NoiseRule::connectionReset)->isChecked());
    EXPECT_EQ(noise->text(), u"Hiding 3 noise events"_s);
    ASSERT_TRUE(storedSetup());
    // The stored setup is compared with the model's own, so a choice that reached only one of the
    // two fails.
    EXPECT_EQ(storedSetup()->shownNoise, model->setup().shownNoise);

    noise->showEverythingItem()->trigger();
    // The label counts hidden events, not matching ones: with all four rules shown it falls to
    // zero although the events are still in the trace.
    EXPECT_EQ(noise->text(), u"No noise hidden"_s);
    EXPECT_EQ(noise->symbol(), u"speaker.wave.2"_s);
    for (NoiseRule rule : NoiseRules::allCases)
        EXPECT_FALSE(noise->ruleItem(rule)->isChecked()) << int(rule);

    // Checking hides again; the counts stay, as every event is still counted.
    noise->ruleItem(NoiseRule::sessionSetup)->trigger();
    EXPECT_FALSE(model->isNoiseShown(NoiseRule::sessionSetup));
    EXPECT_EQ(noise->text(), u"Hiding 1 noise event"_s);
    // The reset rule is shown at this point and its item still counts 2, while the label above
    // counts just the one hidden session event.
    EXPECT_EQ(noise->ruleItem(NoiseRule::connectionReset)->text(), u"Hide Connection resets  (2)"_s);

    noise->hideAllItem()->trigger();
    EXPECT_EQ(noise->text(), u"Hiding 5 noise events"_s);
    EXPECT_EQ(storedSetup()->shownNoise, model->setup().shownNoise);
}

TEST_F(CalmTraceBarTest, TheNoiseLabelFollowsArrivingEventsAndSaysNoneHiddenBeforeAnyMatch) {
    // A model of its own, without the fixture's events, so the counts start from zero. It runs on
    // the test's clock and is declared before the menu, which refers to it.
    auto quiet = std::make_unique<TraceViewModel>(env, connection, QString(), 5000, 0.25, time.source);
    NoiseMenu menu(*quiet);
    // Every rule hidden, no event of any yet.
    EXPECT_EQ(menu.text(), u"No noise hidden"_s);
    EXPECT_EQ(menu.ruleItem(NoiseRule::toolBackground)->text(), u"Hide Tool background queries  (0)"_s);
    // The same event 1234 times over, enough to bring the group separator into both texts.
    std::vector<TraceEvent> resets(
        1234, tracePanelEvent(EventKind::rpc_completed, u"exec sp_reset_connection"_s, 0, 10));
    quiet->appendEvents(resets);
    // The arriving events are taken in as the test's clock moves, so the texts are read only after
    // this step.
    time.advance(1);
    EXPECT_EQ(menu.text(), u"Hiding 1,234 noise events"_s);
    EXPECT_EQ(menu.ruleItem(NoiseRule::connectionReset)->text(), u"Hide Connection resets  (1,234)"_s);
}

TEST_F(CalmTraceBarTest, TheFocusStripNamesTheShapeAndOffersBothWaysBack) {
    const auto orders = group(u"SELECT * FROM dbo.Orders"_s);
    ASSERT_TRUE(orders);
    // Starting in queries mode shows that focus() itself changes the mode: the check further down
    // finds the model in events mode.
    model->setViewMode(TraceViewModel::ViewMode::queries);
    model->focus(orders);
    EXPECT_TRUE(bar->focusStrip()->isVisible());
    EXPECT_EQ(bar->focusedShape()->text(), orders->fingerprint);
    EXPECT_EQ(bar->focusedShape()->toolTip(), orders->fingerprint);
    EXPECT_EQ(bar->focusStrip()->findChildren<QLabel*>().front()->text(), u"Executions of"_s);
    EXPECT_EQ(model->viewMode(), TraceViewModel::ViewMode::events);
    EXPECT_EQ(bar->backToQueriesButton()->text(), u"Back to Queries"_s);
    EXPECT_EQ(bar->showAllEventsButton()->text(), u"Show All Events"_s);

    // Both buttons drop the focus; they differ in the mode they leave. This one returns to the
    // list of queries, the other stays with the events.
    QTest::mouseClick(bar->backToQueriesButton(), Qt::LeftButton);
    EXPECT_FALSE(model->focusedQuery());
    EXPECT_EQ(model->viewMode(), TraceViewModel::ViewMode::queries);
    EXPECT_FALSE(bar->focusStrip()->isVisible());

    // Focusing again from queries mode switches to events once more, so the second button is tried
    // from the same state as the first.
    model->focus(orders);
    QTest::mouseClick(bar->showAllEventsButton(), Qt::LeftButton);
    EXPECT_FALSE(model->focusedQuery());
    EXPECT_EQ(model->viewMode(), TraceViewModel::ViewMode::events);
    EXPECT_FALSE(bar->focusStrip()->isVisible());
    // Proves that the focus filter is gone as well as the strip: the count covers all shapes
    // again, not just the executions of the focused one.
    EXPECT_EQ(model->store().visibleCount(), 6); // every event but the hidden noise
}

TEST_F(CalmTraceBarTest, ALongShapeStaysOnOneLineCutAtItsTail) {
    // Forty extra columns make the statement far wider than the bar, and the line break before
    // FROM would give a second line if it were shown as it is.
    QString statement = u"SELECT o.OrderID, o.CustomerID, o.Status, o.Total"_s;
    for (int i = 0; i < 40; ++i)
        statement += u", o.Extra"_s + QString::number(i);
    statement += u"\nFROM dbo.Orders AS o WHERE o.OrderID = 5"_s;
    model->appendEvents({tracePanelEvent(EventKind::rpc_completed, statement, 9, 1000)});
    // The new shape has to be taken in before group() can find it.
    time.advance(1);
    const auto wide = group(u"SELECT o.OrderID"_s);
    ASSERT_TRUE(wide);
    model->focus(wide);
    settle();
    // The text as painted, after the cut. The whole fingerprint stays available in the tooltip.
    const QString shown = bar->focusedShapeShown();
    EXPECT_TRUE(shown.endsWith(u"…"_s)) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(u"SELECT o.OrderID"_s));
    EXPECT_FALSE(shown.contains(u'\n'));
    EXPECT_EQ(bar->focusedShape()->toolTip(), wide->fingerprint);
    // The cut text must fit the label's real width, so that the ellipsis itself isn't clipped.
    EXPECT_LE(bar->focusedShape()->fontMetrics().horizontalAdvance(shown), bar->focusedShape()->width());
    // A height under two line spacings leaves room for one line only.
    EXPECT_LT(bar->focusedShape()->height(), 2 * bar->focusedShape()->fontMetrics().lineSpacing());
    EXPECT_EQ(bar->height(), bar->sizeHint().height()); // the bar never stretches into the event area
}

TEST_F(CalmTraceBarTest, GrabsInLightAndDark) {
    model->setViewMode(TraceViewModel::ViewMode::queries);
    model->focus(group(u"SELECT * FROM dbo.Orders"_s));
    // focus() has just switched the model to events, so queries mode is set again to get the sort
    // picker and the focus strip into one picture.
    model->setViewMode(TraceViewModel::ViewMode::queries);
    grabBoth(host.get(), u"calm-trace-bar"_s);
    QMenu* menu = bar->noiseMenu()->noiseMenu();
    model->setNoise(NoiseRule::sessionSetup, true);
    // popup() returns at once, where exec() would block until the menu closes and the grab would
    // come too late. The menu is placed at the button's lower left corner.
    menu->popup(bar->noiseMenu()->mapToGlobal(QPoint(0, bar->noiseMenu()->height())));
    grabBoth(menu, u"noise-menu"_s);
    menu->close();
}

} // namespace
} // namespace orvek::testing
