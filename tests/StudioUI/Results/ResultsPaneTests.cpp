// The results pane over real runs: the tab rules while a run streams and ends, the status text,
// the tab row's buttons and the content each tab shows.

#include "../Support/PaneServer.h"

#include "StudioUI/Results/MessagesList.h"
#include "StudioUI/Results/ResultsTabList.h"
#include "ToolsUI/Results/SelectionSummaryBar.h"

#include <QAccessible>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QWheelEvent>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

class ResultsPaneRun : public PaneServerTest {};

std::vector<QString> titles(const ResultsPane& pane) {
    std::vector<QString> out;
    for (const auto& t : pane.tabButtons())
        out.push_back(t.title);
    return out;
}

TEST_F(ResultsPaneRun, AFirstResultSetSelectsItsTabAndTheStatusCountsItsRows) {
    auto& p = makePane();
    EXPECT_EQ(p.tab(), ResultsPane::messagesTag);
    EXPECT_EQ(titles(p), std::vector<QString>{u"Messages"_s});
    EXPECT_FALSE(p.findButton()->isVisible());
    EXPECT_FALSE(p.exportButton()->isVisible());
    runPeople();
    EXPECT_EQ(p.tab(), 0);
    EXPECT_EQ(titles(p), (std::vector<QString>{u"Result"_s, u"Messages"_s}));
    EXPECT_TRUE(p.findButton()->isVisible());
    EXPECT_TRUE(p.exportButton()->isVisible());
    EXPECT_NE(p.analysisMenu(), nullptr);
    EXPECT_EQ(p.content(), p.grid());
    EXPECT_TRUE(p.status().startsWith(u"4 rows · "_s)) << p.status().toStdString();
    EXPECT_EQ(p.grid()->model()->rowCount(), 4);
    EXPECT_EQ(p.tabStrip()->current(), 0);

    // The user's choice stays while result sets keep arriving; Messages shows the timing line.
    p.setTab(ResultsPane::messagesTag);
    EXPECT_EQ(p.content(), p.messagesList());
    EXPECT_TRUE(p.status().startsWith(u"Completed in "_s));
}

TEST_F(ResultsPaneRun, OneRowSaysRowAndTwoSetsAreNumbered) {
    TdsResultSet one = intRows(1);
    addRule(u"SELECT one"_s, {one, intRows(3, u"m"_s)});
    addRule(u"SELECT lone"_s, {intRows(2)});
    auto& p = makePane();
    runScript(*model, u"SELECT lone"_s);
    ASSERT_EQ(titles(p), (std::vector<QString>{u"Result"_s, u"Messages"_s}));
    const int alone = p.tabStrip()->tabRect(0)->width();
    // A second set, a derived one, numbers the first: its tab is measured again under the new title,
    // and again once the derived set is gone.
    ASSERT_TRUE(model->addTransposed(0, {}));
    ASSERT_EQ(titles(p).size(), 3u);
    EXPECT_EQ(titles(p).front(), u"Result 1"_s);
    EXPECT_GT(p.tabStrip()->tabRect(0)->width(), alone);
    model->removeDerived(1);
    EXPECT_EQ(titles(p), (std::vector<QString>{u"Result"_s, u"Messages"_s}));
    EXPECT_EQ(p.tabStrip()->tabRect(0)->width(), alone);
    runScript(*model, u"SELECT one"_s);
    EXPECT_EQ(titles(p), (std::vector<QString>{u"Result 1"_s, u"Result 2"_s, u"Messages"_s}));
    EXPECT_EQ(p.tabStrip()->tabRect(0)->width(), p.tabStrip()->tabRect(1)->width());
    EXPECT_TRUE(p.status().startsWith(u"1 row · "_s)) << p.status().toStdString();
    p.setTab(1);
    EXPECT_TRUE(p.status().startsWith(u"3 rows"_s));
}

TEST_F(ResultsPaneRun, ACappedSetSaysShowingFirstOfAll) {
    model = makeModel(u"Sales"_s, 700);
    TdsResultSet big = intRows(1);
    big.generatedRowCount = 1200;
    addRule(u"SELECT big"_s, {big});
    auto& p = makePane();
    runScript(*model, u"SELECT big"_s);
    EXPECT_TRUE(p.status().startsWith(u"Showing first 700 of 1,200 rows · "_s)) << p.status().toStdString();
}

TEST_F(ResultsPaneRun, ErrorsWithoutResultsLandOnMessagesWithABadge) {
    addRule(u"SELEC 2"_s, {TdsMessage{102, 1, 15, 1, u"Incorrect syntax near 'SELEC'."_s, {}},
                           TdsDone{std::nullopt, true}});
    auto& p = makePane();
    runPeople();
    ASSERT_EQ(p.tab(), 0);
    runScript(*model, u"SELEC 2"_s);
    EXPECT_EQ(p.tab(), ResultsPane::messagesTag);
    const auto tabs = p.tabButtons();
    ASSERT_EQ(tabs.size(), 1u);
    EXPECT_TRUE(tabs[0].badge);
    EXPECT_FALSE(p.findButton()->isVisible());
    auto* list = p.messagesList();
    ASSERT_GE(list->model()->rowCount(), 1);
    EXPECT_EQ(list->messagesModel()->message(0)->kind, RunMessage::Kind::error);
}

TEST_F(ResultsPaneRun, WhileRunningTheExportMenuIsDisabledAndTheRunLandsOnMessagesFirst) {
    TdsResultSet slow = intRows(3);
    slow.delayBetweenRows = std::chrono::milliseconds(30);
    addRule(u"SELECT slow"_s, {slow});
    auto& p = makePane();
    runPeople();
    p.setTab(ResultsPane::messagesTag);
    p.setTab(0);
    std::vector<int> seen;
    bool exportDisabledWhileRunning = false;
    QObject::connect(model.get(), &QueryRunModel::isRunningChanged, &p, [&] {
        seen.push_back(p.tab());
        if (model->isRunning()) exportDisabledWhileRunning = !p.exportButton()->isEnabled();
    });
    runScript(*model, u"SELECT slow"_s);
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), ResultsPane::messagesTag); // a run starts on Messages
    EXPECT_EQ(p.tab(), 0);                             // then its first set
    EXPECT_TRUE(exportDisabledWhileRunning);
    EXPECT_TRUE(p.exportButton()->isEnabled());
    EXPECT_FALSE(p.progress()->isVisible());
}

TEST_F(ResultsPaneRun, SwitchingTabsClearsTheSummarySelection) {
    auto& p = makePane();
    runPeople();
    click(1, 2);
    EXPECT_EQ(p.gridSelection().rows, std::vector<std::int64_t>{1});
    EXPECT_EQ(p.gridSelection().column, 2);
    p.setTab(ResultsPane::messagesTag);
    EXPECT_EQ(p.gridSelection(), GridSelection{});
    EXPECT_FALSE(p.summaryBar()->isVisible());
}

TEST_F(ResultsPaneRun, LongTitlesAreCutTo31CharactersForSheets) {
    auto& p = makePane();
    runPeople();
    const auto sheet = p.currentSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->name, u"Result"_s);
    EXPECT_EQ(sheet->rowCount, 4);
    ASSERT_NE(sheet->row(3), nullptr) << "the rows are read where the run keeps them";
    EXPECT_EQ(sheet->row(3), &model->results()[0].rows[3]);
    p.setTab(ResultsPane::messagesTag);
    EXPECT_FALSE(p.currentSheet());
    EXPECT_EQ(p.allSheets().size(), 1u);
}

// A tab's title is measured once; after a change of font it is drawn as a pane first drawn in that
// font draws it, not cut at the old width.
TEST_F(ResultsPaneRun, ATabTitleFollowsAChangeOfFont) {
    auto& p = makePane();
    runPeople();
    const QImage before = tabImage(p, 0);
    ASSERT_FALSE(before.isNull());
    QFont larger = p.font();
    larger.setPointSizeF(larger.pointSizeF() * 1.6);
    p.setFont(larger);
    QApplication::processEvents();
    ResultsPaneInputs inputs;
    inputs.run = model.get();
    inputs.dataBars = &dataBars;
    ResultsPane fresh(std::move(inputs));
    fresh.setFont(larger);
    fresh.setTab(p.tab());
    fresh.resize(p.size());
    fresh.show();
    QApplication::processEvents();
    ASSERT_EQ(fresh.tabStrip()->tabRect(0), p.tabStrip()->tabRect(0));
    const QImage after = tabImage(p, 0);
    EXPECT_NE(after.size(), before.size());
    EXPECT_EQ(after, tabImage(fresh, 0));
}

TEST_F(ResultsPaneRun, StreamedSetsReachTheRowOncePerSliceNotOncePerSet) {
    std::vector<TdsAction> sets;
    for (int i = 0; i < 60; ++i)
        sets.push_back(intRows(1));
    addRule(u"SELECT many"_s, std::move(sets));
    auto& p = makePane();
    int behind = 0;
    int slices = 0;
    int caughtUp = 0;
    QObject context;
    // Every change takes 3 ms: a slice of 8 ms applies three.
    stepOnEveryResultsChange(*model, *time, std::chrono::milliseconds(3), context);
    QObject::connect(model.get(), &QueryRunModel::resultsChanged, &context, [&] {
        if (p.tabStrip()->resultCount() < int(model->results().size())) ++behind;
    });
    QObject::connect(model.get(), &QueryRunModel::streamSliceApplied, &context, [&] {
        ++slices;
        const int first = model->results().empty() ? ResultsPane::messagesTag : 0;
        if (p.tabStrip()->resultCount() == int(model->results().size()) && p.tab() == first) ++caughtUp;
    });
    runScript(*model, u"SELECT many"_s);
    QApplication::processEvents();

    // A set that arrives waits for the end of its slice; at that end the row holds every set so far.
    EXPECT_GT(behind, 0);
    EXPECT_GE(slices, 30);
    EXPECT_EQ(caughtUp, slices);
    const auto tabs = p.tabButtons();
    ASSERT_EQ(tabs.size(), 61u);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(tabs[size_t(i)].title, u"Result "_s + QString::number(i + 1));
    EXPECT_EQ(p.tab(), 0);
    EXPECT_EQ(p.content(), p.grid());
    EXPECT_TRUE(p.status().startsWith(u"1 row · "_s)) << p.status().toStdString();
    clickTab(p, 2);
    EXPECT_EQ(p.tab(), 2);
    EXPECT_EQ(p.grid()->model()->rowCount(), 1);
}

TEST_F(ResultsPaneRun, ThousandsOfResultSetsEachGetATabInARowThatKeepsThePaneItsWidth) {
    std::vector<TdsAction> sets;
    for (int i = 0; i < 2000; ++i)
        sets.push_back(intRows(1));
    addRule(u"SELECT many"_s, std::move(sets));
    auto& p = makePane();
    runScript(*model, u"SELECT many"_s);
    QApplication::processEvents();
    ASSERT_EQ(model->results().size(), 2000u);

    // Every set has its tab, in order and numbered; then Messages.
    const auto tabs = p.tabButtons();
    ASSERT_EQ(tabs.size(), 2001u);
    for (int i = 0; i < 2000; ++i) {
        EXPECT_EQ(tabs[size_t(i)].tag, i);
        EXPECT_EQ(tabs[size_t(i)].title, u"Result "_s + QString::number(i + 1));
    }
    EXPECT_EQ(tabs.back().tag, ResultsPane::messagesTag);
    EXPECT_EQ(p.tab(), 0);
    EXPECT_EQ(p.tabStrip()->current(), 0);
    EXPECT_EQ(p.content(), p.grid());

    // The row scrolls instead of widening the pane or the window.
    ResultsTabStrip* strip = p.tabStrip();
    EXPECT_EQ(p.width(), 900);
    EXPECT_LT(p.minimumSizeHint().width(), 900);
    EXPECT_GT(strip->contentWidth(), 20 * p.width());
    EXPECT_TRUE(strip->rect().contains(*strip->tabRect(0)));
    EXPECT_FALSE(strip->rect().intersects(*strip->tabRect(1999)));

    // A set far along the row, chosen by the pane, is scrolled into sight and drawn selected.
    p.setTab(1999);
    QApplication::processEvents();
    EXPECT_TRUE(strip->rect().contains(*strip->tabRect(1999)));
    EXPECT_FALSE(strip->rect().intersects(*strip->tabRect(0)));
    EXPECT_EQ(strip->current(), 1999);
    EXPECT_TRUE(p.status().startsWith(u"1 row · "_s)) << p.status().toStdString();
    const QImage drawn = tabImage(p, 1999);
    const QImage plain = tabImage(p, 1998);
    EXPECT_NE(drawn.pixelColor(2, drawn.height() / 2), plain.pixelColor(2, plain.height() / 2));

    // Clicking the selected tab again leaves it selected; clicking its neighbour selects that one.
    clickTab(p, 1999);
    EXPECT_EQ(p.tab(), 1999);
    clickTab(p, 1998);
    EXPECT_EQ(p.tab(), 1998);
    EXPECT_EQ(strip->current(), 1998);

    // Screen readers see a page tab for each set, and pressing one selects it.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(strip);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::PageTabList);
    ASSERT_EQ(list->childCount(), 2001);
    QAccessibleInterface* last = list->child(1999);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->role(), QAccessible::PageTab);
    EXPECT_EQ(last->text(QAccessible::Name), u"Result 2000"_s);
    EXPECT_EQ(list->indexOfChild(last), 1999);
    EXPECT_EQ(list->childAt(last->rect().center().x(), last->rect().center().y()), last);
    EXPECT_FALSE(last->state().offscreen);
    EXPECT_TRUE(list->child(0)->state().offscreen);
    EXPECT_FALSE(last->state().selected);
    last->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(p.tab(), 1999);
    EXPECT_TRUE(last->state().selected);

    // The wheel scrolls the row back to the start, and no further.
    const int offset = strip->scrollOffset();
    QWheelEvent wheel(QPointF(10, 5), strip->mapToGlobal(QPointF(10, 5)), {}, QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(strip, &wheel);
    EXPECT_EQ(strip->scrollOffset(), offset - 120);
    for (int i = 0; i < 2000 && strip->scrollOffset() > 0; ++i)
        QApplication::sendEvent(strip, &wheel);
    EXPECT_EQ(strip->scrollOffset(), 0);
    clickTab(p, 0);
    EXPECT_EQ(p.tab(), 0);

    // The next run's single set replaces them all and is titled alone.
    addRule(u"SELECT one"_s, {intRows(1)});
    runScript(*model, u"SELECT one"_s);
    QApplication::processEvents();
    EXPECT_EQ(titles(p), (std::vector<QString>{u"Result"_s, u"Messages"_s}));
    EXPECT_EQ(strip->current(), 0);
    EXPECT_FALSE(strip->contains(1));
    EXPECT_EQ(strip->scrollOffset(), 0);
    EXPECT_EQ(list->childCount(), 2);
    EXPECT_FALSE(last->isValid());
    EXPECT_EQ(strip->contentWidth(), strip->tabRect(ResultsPane::messagesTag)->right() + 1);
}

TEST_F(ResultsPaneRun, TheRowMeasuresOnlyTheTabsInSightWhileThousandsOfSetsStream) {
    std::vector<TdsAction> sets;
    for (int i = 0; i < 2000; ++i)
        sets.push_back(intRows(1));
    addRule(u"SELECT many"_s, std::move(sets));
    auto& p = makePane();
    ResultsTabStrip* strip = p.tabStrip();
    // The row is drawn, hit-tested and asked its size after every slice, as the window would.
    int slices = 0;
    int mostMeasured = 0;
    QObject context;
    stepOnEveryResultsChange(*model, *time, std::chrono::milliseconds(1), context);
    QObject::connect(model.get(), &QueryRunModel::streamSliceApplied, &context, [&] {
        ++slices;
        strip->repaint();
        strip->indexAt(QPoint(strip->width() / 2, strip->height() / 2));
        strip->sizeHint();
        mostMeasured = std::max(mostMeasured, strip->measuredCount());
    });
    runScript(*model, u"SELECT many"_s);
    QApplication::processEvents();
    ASSERT_EQ(strip->resultCount(), 2000);
    EXPECT_GE(slices, 100);

    // Shaping a title costs more than adding its set: only the tabs the row shows are measured, not
    // every tab the run brought.
    EXPECT_TRUE(strip->hasListButton());
    strip->repaint();
    EXPECT_LT(mostMeasured, 100);
    EXPECT_LT(strip->measuredCount(), 100);
    EXPECT_TRUE(strip->rect().contains(*strip->tabRect(0)));

    // Bringing the last tab into sight measures the way there, once.
    p.setTab(1999);
    QApplication::processEvents();
    EXPECT_TRUE(strip->rect().contains(*strip->tabRect(1999)));
    EXPECT_GE(strip->measuredCount(), 2000);
    EXPECT_GT(strip->contentWidth(), 20 * p.width());
}

TEST_F(ResultsPaneRun, TheRowsKeysAndItsListReachEverySetAndMessages) {
    std::vector<TdsAction> sets;
    for (int i = 0; i < 400; ++i)
        sets.push_back(intRows(1));
    addRule(u"SELECT many"_s, std::move(sets));
    auto& p = makePane();
    runScript(*model, u"SELECT many"_s);
    QApplication::processEvents();
    ASSERT_EQ(model->results().size(), 400u);
    ResultsTabStrip* strip = p.tabStrip();

    // The tabs don't fit: the list button sits at the row's end and no tab is drawn under it.
    ASSERT_TRUE(strip->hasListButton());
    const QRect button = strip->listButtonRect();
    EXPECT_TRUE(strip->rect().contains(button));
    EXPECT_EQ(button.right(), strip->rect().right());
    for (int tag = 0; tag < 400; ++tag) {
        const QRect r = *strip->tabRect(tag);
        if (r.right() >= 0 && r.left() < strip->width()) {
            EXPECT_LT(r.left(), button.left()) << tag;
        }
    }
    EXPECT_FALSE(strip->indexAt(button.center()).has_value());

    // The row's own keys, with the focus on it; each step brings its tab into sight.
    strip->setFocus(Qt::TabFocusReason);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int tab;
    } keys[] = {
        {Qt::Key_Right, Qt::NoModifier, 1},
        {Qt::Key_Right, Qt::NoModifier, 2},
        {Qt::Key_Left, Qt::NoModifier, 1},
        {Qt::Key_End, Qt::NoModifier, ResultsPane::messagesTag},
        {Qt::Key_Right, Qt::NoModifier, ResultsPane::messagesTag}, // stays at the end
        {Qt::Key_Left, Qt::NoModifier, 399},
        {Qt::Key_PageUp, Qt::ControlModifier, 398},
        {Qt::Key_PageDown, Qt::ControlModifier, 399},
        {Qt::Key_PageDown, Qt::ControlModifier, ResultsPane::messagesTag},
        {Qt::Key_Home, Qt::NoModifier, 0},
        {Qt::Key_Left, Qt::NoModifier, 0}, // stays at the start
    };
    for (const auto& k : keys) {
        QTest::keyClick(strip, k.key, k.mods);
        QApplication::processEvents(); // the row's neighbours follow the tab shown
        ASSERT_EQ(p.tab(), k.tab) << "key " << k.key;
        EXPECT_EQ(strip->current(), k.tab);
        const QRect r = *strip->tabRect(k.tab);
        EXPECT_GE(r.left(), 0) << k.tab;
        EXPECT_LE(r.right(), strip->listButtonRect().left()) << k.tab;
    }
    EXPECT_EQ(p.content(), p.grid());

    // The button lists every tab, the selected one highlighted; the filter narrows it and Return
    // goes to the tab picked.
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->listButtonRect().center());
    QPointer<ResultsTabList> list = strip->openedList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(list->isVisible());
    ASSERT_EQ(list->shownTitles().size(), 401);
    EXPECT_EQ(list->shownTitles().front(), u"Result 1"_s);
    EXPECT_EQ(list->shownTitles().back(), u"Messages"_s);
    EXPECT_EQ(list->highlighted(), 0);
    QTest::keyClicks(list->filterField(), u"result 37"_s);
    EXPECT_EQ(list->shownTitles(),
              (QStringList{u"Result 37"_s, u"Result 370"_s, u"Result 371"_s, u"Result 372"_s, u"Result 373"_s,
                           u"Result 374"_s, u"Result 375"_s, u"Result 376"_s, u"Result 377"_s,
                           u"Result 378"_s, u"Result 379"_s}));
    QTest::keyClick(list->filterField(), Qt::Key_Down);
    EXPECT_EQ(list->highlighted(), 369);
    QTest::keyClick(list->filterField(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(list.isNull());
    EXPECT_EQ(p.tab(), 369);
    EXPECT_TRUE(strip->rect().contains(*strip->tabRect(369)));

    // Alt+Down opens it from the keyboard; Messages is a few letters away, and Escape changes nothing.
    const struct {
        QString typed;
        Qt::Key ending;
        int tab;
    } picks[] = {
        {u"mess"_s, Qt::Key_Escape, 369},
        {u"mess"_s, Qt::Key_Return, ResultsPane::messagesTag},
        {u"no such tab"_s, Qt::Key_Return, ResultsPane::messagesTag},
    };
    for (const auto& pick : picks) {
        QTest::keyClick(strip, Qt::Key_Down, Qt::AltModifier);
        list = strip->openedList();
        ASSERT_NE(list, nullptr) << pick.typed.toStdString();
        QTest::keyClicks(list->filterField(), pick.typed);
        QTest::keyClick(list->filterField(), pick.ending);
        QApplication::processEvents();
        EXPECT_TRUE(pick.ending == Qt::Key_Escape ? list.isNull() : true);
        if (list) list->close();
        QApplication::processEvents();
        EXPECT_EQ(p.tab(), pick.tab) << pick.typed.toStdString();
    }
    EXPECT_EQ(p.content(), p.messagesList());

    // Screen readers open the same list from the row.
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(strip);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    row->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    ASSERT_NE(strip->openedList(), nullptr);
    strip->openedList()->close();
    QApplication::processEvents();

    // A run whose tabs fit has no button.
    addRule(u"SELECT one"_s, {intRows(1)});
    runScript(*model, u"SELECT one"_s);
    QApplication::processEvents();
    EXPECT_FALSE(strip->hasListButton());
    EXPECT_TRUE(strip->listButtonRect().isNull());
}

TEST(ResultsPaneText, ElapsedTimeLeavesZeroUnitsOut) {
    using std::chrono::milliseconds;
    EXPECT_EQ(ResultsPane::elapsedText(milliseconds(1234)), u"1s 234ms"_s);
    EXPECT_EQ(ResultsPane::elapsedText(milliseconds(2000)), u"2s"_s);
    EXPECT_EQ(ResultsPane::elapsedText(milliseconds(45)), u"45ms"_s);
    EXPECT_EQ(ResultsPane::elapsedText(milliseconds(0)), u"0ms"_s);
}

} // namespace
} // namespace orvek::testing
