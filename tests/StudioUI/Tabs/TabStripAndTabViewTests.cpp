// The chips of the tab strip with their marks, the strip's drop of a dragged tab, and the results
// of a query tab docked, hidden, collapsed to the bar or shown over the editor.

#include "../Support/EditorWindowTestSupport.h"
#include "AppLogic/Layout/PaneLayout.h"
#include "StudioUI/Results/ResultsBar.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "StudioUI/Tabs/TabStrip.h"

#include <QMenu>
#include <QSplitter>
#include <QToolButton>

namespace orvek::testing {
namespace {

// Fixture for the strip itself: marks on chips, the new tab button and drops. The group index
// picks the strip, which matters once a split has made a second one.
class TabStripTest : public EditorWindowTest {
protected:
    TabStrip* strip(int group = 0) { return main->groupsArea()->groupView(group)->strip(); }
};

TEST_F(TabStripTest, ChipsCarryTheirMarks) {
    open();
    EditorTabModel* first = model->tabs().front(); // on Local, tagged development
    EditorTabModel* bare = newTab(QString(), false);
    settle();
    // mark() returns null when the chip doesn't carry the named mark, so presence and absence are
    // both checked through the pointer.
    EXPECT_NE(strip()->mark(first->id(), u"env"_s), nullptr);
    EXPECT_EQ(strip()->mark(bare->id(), u"env"_s), nullptr);
    EXPECT_EQ(strip()->mark(bare->id(), u"dirty"_s), nullptr); // no file: never dirty
    model->setPinned(true, *first);
    settle();
    EXPECT_NE(strip()->mark(first->id(), u"pin"_s), nullptr);
    // Pinning takes the close button off the chip; the unpinned tab keeps its own.
    EXPECT_EQ(strip()->closeButton(first->id()), nullptr);
    EXPECT_NE(strip()->closeButton(bare->id()), nullptr);

    // The menu of all tabs checks the selected one only.
    QMenu* all = strip()->allTabs()->menu();
    // Emitted by hand so that the menu brings its checks up to date without being opened.
    Q_EMIT all->aboutToShow();
    int checked = 0;
    for (QAction* a : all->actions())
        checked += a->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 1);
}

TEST_F(TabStripTest, NewTabTakesTheFirstConnectionAndTheSelectedDatabase) {
    open();
    EditorTabModel* bare = newTab(QString(), false);
    model->setDatabase(u"Sales"_s, *bare);
    QTest::mouseClick(strip()->newTab(), Qt::LeftButton);
    EditorTabModel* made = model->selectedTab();
    // Stops if the click made no new tab, since the checks below would then read the old one.
    ASSERT_NE(made, bare);
    // The two values come from different places: the connection is the first one, while the
    // database is taken from the tab that was selected when the button was clicked.
    EXPECT_EQ(made->connectionID(), local().id);
    EXPECT_EQ(made->database(), u"Sales"_s);
}

TEST_F(TabStripTest, ADroppedTabMovesToThisGroupAndOtherDataIsRefused) {
    open();
    EditorTabModel* a = model->tabs().front();
    EditorTabModel* b = newTab(u"SELECT 2"_s);
    // Puts b in group 1 and leaves a in group 0, so there is a second strip to drop on.
    model->split(*b, SplitOrientation::right);
    settle();
    ASSERT_TRUE(model->isSplit());
    EXPECT_FALSE(strip(1)->takeDrop("not a tab"));
    // The dropped data is the index of the source group, a bar and the tab's ID without braces.
    // This one has the right form but a new random ID that belongs to no tab, so it is refused
    // too.
    EXPECT_FALSE(strip(1)->takeDrop(("0|" + QUuid::createUuid().toString(QUuid::WithoutBraces)).toUtf8()));
    EXPECT_TRUE(strip(1)->takeDrop(("0|" + a->id().toString(QUuid::WithoutBraces)).toUtf8()));
    settle();
    // A tab can be shown in more than one group, so the target is searched for in a list.
    const auto groups = model->groupsShowing(*a);
    EXPECT_NE(std::find(groups.begin(), groups.end(), 1), groups.end());
}

// Fixture for the results of a query tab. view() gives null when the first group shows another
// kind of content, hence the check before its first use.
class EditorTabViewModes : public EditorWindowTest {
protected:
    EditorTabView* view() {
        return qobject_cast<EditorTabView*>(main->groupsArea()->groupView(0)->content());
    }
};

TEST_F(EditorTabViewModes, TheResultsFollowThePaneLayout) {
    EditorWindow& w = open();
    EditorTabModel* tab = model->tabs().front();
    PaneLayout& panes = w.panes();
    panes.setResultsPinned(true);
    settle();
    ASSERT_NE(view(), nullptr);
    EXPECT_FALSE(view()->results()->isHidden());
    EXPECT_TRUE(view()->resultsBar()->isHidden());

    // Hiding is a state of the tab, while pinning belongs to the window's pane layout. The bar
    // appears for either, and its image tells which: eye.slash for hidden, pin.slash for unpinned.
    tab->setResultsHidden(true); // hidden: the bar offers the docked results back
    EXPECT_TRUE(view()->results()->isHidden());
    EXPECT_FALSE(view()->resultsBar()->isHidden());
    EXPECT_EQ(view()->resultsBar()->statusImage(), u"eye.slash"_s);

    tab->setResultsHidden(false);
    panes.setResultsPinned(false); // bar
    EXPECT_FALSE(view()->resultsBar()->isHidden());
    EXPECT_FALSE(view()->resultsOverlay()->isVisible());
    EXPECT_EQ(view()->resultsBar()->statusImage(), u"pin.slash"_s);
    panes.openResultsOverlay(); // overlay: the results over the editor's lower part
    EXPECT_TRUE(view()->resultsOverlay()->isVisible());
    // There is one results widget, moved between the split and the overlay, so its parent tells
    // where it is shown.
    EXPECT_EQ(view()->results()->parentWidget(), view()->resultsOverlay());
    // Pinning from the open overlay takes the results straight back; the overlay needn't be closed
    // first.
    panes.setResultsPinned(true); // docked again, in the split
    EXPECT_EQ(view()->results()->parentWidget(), view()->split());
    EXPECT_FALSE(view()->results()->isHidden());
}

TEST_F(EditorTabViewModes, BarTitlesAndBadgeComeFromTheRun) {
    addRule(u"SELECT 1; SELECT 2"_s, {intRows(1), intRows(2)});
    addRule(u"SELECT broken"_s,
            {TdsMessage{207, 1, 16, 1, u"Invalid column name 'broken'."_s, {}}, TdsDone{std::nullopt, true}});
    // A null run is allowed and gives the plain title and no badge.
    EXPECT_EQ(EditorTabView::barTitles(nullptr), QStringList{u"Results"_s});
    EXPECT_FALSE(EditorTabView::barBadge(nullptr).has_value());
    EditorTabModel* tab = newTab(u"SELECT 1; SELECT 2"_s);
    QueryRunModel& run = *tab->runModel();
    // The run exists but nothing has been run yet, so Messages is the only title.
    EXPECT_EQ(EditorTabView::barTitles(&run), QStringList{u"Messages"_s});
    QCoro::waitFor(run.run(tab->text(), std::nullopt, 0, RunMode::script));
    EXPECT_EQ(EditorTabView::barTitles(&run), (QStringList{u"Result 1"_s, u"Result 2"_s, u"Messages"_s}));
    // The badge doesn't add up the rows of both results.
    EXPECT_EQ(EditorTabView::barBadge(&run), u"1 row"_s);
    // The same run model is used again: the error of the new run replaces the row count in the
    // badge.
    QCoro::waitFor(run.run(u"SELECT broken"_s, std::nullopt, 0, RunMode::script));
    EXPECT_TRUE(EditorTabView::hasErrors(&run));
    EXPECT_EQ(EditorTabView::barBadge(&run), u"\u26A0 Error"_s);
}

} // namespace
} // namespace orvek::testing
