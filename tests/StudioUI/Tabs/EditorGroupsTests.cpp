// The editor groups area (one group or two, the focus bar, the content by tab, the placeholder)
// and the mirror editor of a query tab shown in both groups.

#include "../Support/EditorTestSupport.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioUI/Hubs/EditorMirrors.h"
#include "StudioUI/Results/ResultsPane.h"
#include "StudioUI/Support/TextViewOf.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "StudioUI/Tabs/TabStrip.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>

#include <qcoro/qcorotask.h>

namespace orvek::testing {
namespace {

// The tests drive the tab model or click the strip, then check which widgets the area shows. Tabs
// opened before the area's first use are found when it is built, while later ones have to reach it
// through model changes, so where a test first calls area() decides which of the two paths it
// runs.
class EditorGroups : public EditorServerTest {
protected:
    // Builds the area on the first call and returns the same one afterwards, so a bare area()
    // statement in a test means "build it now". The fixed size gives the size checks a known
    // frame, such as the 600 pixels that the split-down test shares out.
    EditorGroupsArea& area() {
        if (!m_area) {
            m_area = new EditorGroupsArea(*hub, window.get());
            m_area->resize(900, 600);
            m_area->show();
        }
        return *m_area;
    }
    // Gives null both when the group does not exist and when its content is something other than a
    // tab view, such as the placeholder. A test that expects a view therefore checks for null
    // before using it.
    EditorTabView* tabView(int group) {
        EditorGroupView* g = area().groupView(group);
        return g ? qobject_cast<EditorTabView*>(g->content()) : nullptr;
    }
    // Whether the object is gone once the event loop has had its turn: views taken away by a click
    // or a key are deleted when that event is done. A click sent straight to a widget comes from
    // outside any event loop, where only an explicit pass runs those deletions.
    static bool goneAfterTheEvent(const QPointer<QObject>& object) {
        // The pointer is a QPointer, which turns null by itself when the object is destroyed.
        // Passing the data() of a guard that is already null makes this succeed at the first look.
        return waitUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return object.isNull();
        });
    }
    // Null until area() is first called. The fixture does not delete it; the window is handed over
    // as its parent.
    EditorGroupsArea* m_area = nullptr;
};

TEST_F(EditorGroups, AnEmptyWindowOffersANewQueryOnTheFirstSavedConnection) {
    EditorGroupView* group = area().groupView(0);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(area().groupView(1), nullptr);
    EXPECT_TRUE(group->focusBar()->isHidden()); // one group: never the marker
    EXPECT_TRUE(group->identity().isEmpty());
    auto* button = group->content()->findChild<QPushButton*>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), u"New Query"_s);
    // The key is the window menu's; the button only names it.
    EXPECT_TRUE(button->shortcut().isEmpty());
    // The tooltip names the chord although the button holds no shortcut of its own. In Qt, a
    // second shortcut on the same key would make the key ambiguous, and neither action would run.
    EXPECT_EQ(button->toolTip(), u"New Query (Ctrl+T)"_s);
    EXPECT_EQ(group->content()->findChild<QLabel*>()->text(), u"No query tabs open."_s);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(model->tabs().size(), 1u);
    EXPECT_EQ(model->tabs()[0]->connectionID(), local().id);
    ASSERT_NE(tabView(0), nullptr);
    // Compares addresses: the view must use the controller the hub already holds for the tab, not
    // a second one with the same text.
    EXPECT_EQ(&tabView(0)->controller(), hub->controllers().own(model->tabs()[0]->id()));
}

TEST_F(EditorGroups, ASplitTabShowsTheOwnEditorLeftAndTheMirrorRight) {
    auto* tab = newTab(u"SELECT name\nFROM people"_s);
    SQLEditorController& own = editor(*tab);
    // Offsets 7 to 11 cover "name", since "SELECT " takes the first seven characters. A real
    // selection is needed here to tell a copied selection from a copied caret further down.
    own.setSelection({7, 11});
    area();
    model->split(*tab, SplitOrientation::right);
    ASSERT_NE(area().splitter(), nullptr);
    EXPECT_EQ(area().splitter()->orientation(), Qt::Horizontal);
    EXPECT_EQ(area().groupView(0)->minimumWidth(), 300);
    EXPECT_EQ(area().groupView(1)->minimumWidth(), 300);
    // An identity is made of the group, the tab's id in upper case without braces, and a flag that
    // is false for the view on the own editor and true for the one on the mirror. The same tab
    // thus has two different identities while it is in both groups.
    const QString id = tab->id().toString(QUuid::WithoutBraces).toUpper();
    EXPECT_EQ(area().groupView(0)->identity(), u"0-"_s + id + u"-false"_s);
    EXPECT_EQ(area().groupView(1)->identity(), u"1-"_s + id + u"-true"_s);
    ASSERT_NE(tabView(0), nullptr);
    ASSERT_NE(tabView(1), nullptr);
    SQLEditorController& mirror = tabView(1)->controller();
    EXPECT_EQ(&tabView(0)->controller(), &own);
    EXPECT_NE(&mirror, &own);
    EXPECT_EQ(mirror.selection(), (TextRange{7, 7})); // the caret, no selection

    // Typing in either shows in both and reaches the tab.
    QTest::keyClicks(mirror.view(), u"x"_s);
    // The x lands at the mirror's caret, offset 7, in front of "name". Had the mirror taken over
    // the selection 7 to 11, the key would have replaced the word and left "SELECT x" on the first
    // line.
    EXPECT_EQ(own.text(), u"SELECT xname\nFROM people"_s);
    EXPECT_EQ(tab->text(), own.text());

    // Typing went to the mirror, so group 1 has the focus and the mirror counts; with group 0
    // focused the tab's own editor does.
    EXPECT_EQ(model->focusedGroup(), 1);
    EXPECT_FALSE(area().groupView(1)->focusBar()->isHidden());
    EXPECT_TRUE(area().groupView(0)->focusBar()->isHidden());
    // While group 1 has the focus, focused() gives the mirror and existing() follows it. With
    // group 0 focused, focused() gives null and existing() falls back to the own editor, so code
    // that asks for the tab's current editor acts on the one the user is in.
    EXPECT_EQ(hub->mirrors().focused(tab->id()), &mirror);
    EXPECT_EQ(hub->controllers().existing(tab->id()), &mirror);
    model->focus(0);
    EXPECT_EQ(hub->mirrors().focused(tab->id()), nullptr);
    EXPECT_EQ(hub->controllers().existing(tab->id()), &own);
    EXPECT_FALSE(area().groupView(0)->focusBar()->isHidden());

    // Closing it in group 1 only drops the mirror; group 0 keeps the text.
    QToolButton* close = area().groupView(1)->strip()->closeButton(tab->id());
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !model->isSplit(); }));
    // The tab is still open in group 0, so the close button in group 1 ends the split and the
    // mirror but not the tab. The x typed in the mirror survives because the own editor had
    // already received it.
    EXPECT_EQ(hub->mirrors().mirror(tab->id()), nullptr);
    EXPECT_EQ(model->tabs().size(), 1u);
    EXPECT_EQ(own.text(), u"SELECT xname\nFROM people"_s);
}

TEST_F(EditorGroups, TheMirrorTakesTheUsersOwnChords) {
    auto* tab = newTab(u"SELECT 1\nSELECT 2"_s);
    area();
    model->split(*tab, SplitOrientation::right);
    ASSERT_NE(tabView(1), nullptr);
    SQLEditorController& mirror = tabView(1)->controller();
    mirror.view()->setFocus();

    // Editor chords no menu item carries, rebound by the user: the mirror follows the keymap the
    // tab's own editor has, not the preset's.
    hub->keys().bind(KeyCommand::blockComment, KeyChord::parse(u"⌥⌘J"));
    // Offsets 0 to 8 are "SELECT 1" without the line break at 8, so the comment marks close on the
    // first line and the second stays as it was.
    mirror.setSelection({0, 8});
    // The chord bound as ⌥⌘J is pressed as Ctrl+Alt+J: here ⌘ stands for Control and ⌥ for Alt.
    QTest::keyClick(mirror.view(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(tab->text(), u"/* SELECT 1 */\nSELECT 2"_s);
    EXPECT_EQ(editor(*tab).text(), tab->text());
    hub->keys().resetAll();
}

TEST_F(EditorGroups, SplitDownKeepsGroupsAtLeast200High) {
    auto* tab = newTab(u"SELECT 1"_s);
    area();
    model->split(*tab, SplitOrientation::down);
    ASSERT_NE(area().splitter(), nullptr);
    EXPECT_EQ(area().splitter()->orientation(), Qt::Vertical);
    EXPECT_EQ(area().groupView(0)->minimumHeight(), 200);
    EXPECT_EQ(area().groupView(1)->minimumHeight(), 200);
    // The sizes add up to the area's 600 pixels but ask for 10 in the first group. The splitter
    // must raise that to the group's minimum of 200, so the check is for at least 200 and not for
    // the size asked.
    area().splitter()->setSizes({10, 590});
    EXPECT_GE(area().groupView(0)->height(), 200);
}

TEST_F(EditorGroups, ATabMovedWhollyIntoGroupOneUsesItsOwnEditor) {
    auto* first = newTab(u"SELECT 1"_s);
    auto* second = newTab(u"SELECT 2"_s);
    area();
    // Splitting on the second tab puts that one in both groups. Moving the first out of group 0
    // then leaves it in group 1 alone, while the second keeps group 0 filled and the split alive.
    model->split(*second, SplitOrientation::right);
    model->moveToOtherGroup(*first, 0);
    ASSERT_TRUE(model->isSplit());
    model->select(first->id(), 1);
    ASSERT_NE(tabView(1), nullptr);
    // Being in group 1 does not by itself call for a mirror. A mirror belongs to a tab shown in
    // both groups, so a tab that lives in group 1 alone keeps its own editor.
    EXPECT_EQ(&tabView(1)->controller(), hub->controllers().own(first->id()));
    EXPECT_EQ(hub->mirrors().mirror(first->id()), nullptr);
}

TEST_F(EditorGroups, SelectingATabAgainBringsBackTheSameEditor) {
    auto* first = newTab(u"SELECT 1"_s);
    area();
    SQLEditorController* editorOfFirst = &tabView(0)->controller();
    editorOfFirst->setSelection({3, 5});
    newTab(u"SELECT 2"_s);
    EXPECT_NE(&tabView(0)->controller(), editorOfFirst);
    model->select(first->id(), 0);
    EXPECT_EQ(&tabView(0)->controller(), editorOfFirst);
    EXPECT_EQ(editorOfFirst->selection(), (TextRange{3, 5}));
    // The editor widget sits two levels below the tab view. This shows that the widget is really
    // placed in the view on display, which the equal controller addresses above do not prove.
    EXPECT_EQ(editorOfFirst->view()->parentWidget()->parentWidget(), tabView(0));
}

TEST_F(EditorGroups, SwitchingBackRaisesTheTabsViewAsItWasLeft) {
    addRule(u"SELECT n FROM numbers"_s, {intRows(3)});
    QString script;
    for (int line = 0; line < 400; ++line)
        script += u"SELECT n FROM numbers WHERE n = "_s + QString::number(line) + u"; -- row check\n"_s;
    auto* first = newTab(script);
    area();
    // Blocks until the run has ended. The run gives the view its results pane, whose chosen tab is
    // part of the state that must survive the switch.
    QCoro::waitFor(first->runModel()->run(u"SELECT n FROM numbers"_s, std::nullopt, 0, RunMode::script));
    EditorTabView* view = tabView(0);
    ASSERT_NE(view, nullptr);
    auto* pane = qobject_cast<ResultsPane*>(view->results());
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(waitUntil([&] { return pane->tabStrip()->contains(ResultsPane::messagesTag); }));
    pane->setTab(ResultsPane::messagesTag);
    SQLTextView* text = textViewOf(view->controller());
    text->setFirstVisibleLine(120);
    QPointer<EditorTabView> kept(view);

    auto* second = newTab(u"SELECT 2"_s);
    ASSERT_NE(tabView(0), nullptr);
    EXPECT_NE(tabView(0), view);
    EXPECT_FALSE(view->isVisible()); // kept behind the shown tab
    model->select(first->id(), 0);
    EXPECT_EQ(tabView(0), view); // the very same widget, not a rebuilt one
    EXPECT_EQ(view->results(), pane);
    EXPECT_EQ(pane->tab(), ResultsPane::messagesTag);
    EXPECT_EQ(text->firstVisibleLine(), 120);
    // Hidden views count too: one for each of the two open tabs.
    EXPECT_EQ(area().tabViews().count(), 2u);

    // A closed tab's view goes with it.
    QTest::mouseClick(area().groupView(0)->strip()->closeButton(first->id()), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return model->tabs().size() == 1; }));
    // The view may already be gone after the wait above. The guard then yields null and this
    // passes at once.
    EXPECT_TRUE(goneAfterTheEvent(kept.data()));
    EXPECT_EQ(area().tabViews().count(), 1u);
    EXPECT_EQ(&tabView(0)->controller(), hub->controllers().own(second->id()));
}

TEST_F(EditorGroups, SwitchingShowsOnlyTheSelectedViewFillingTheGroupAndDrawsItAsBefore) {
    const std::vector<EditorTabModel*> tabs{newTab(u"SELECT 1"_s), newTab(u"SELECT 2\nFROM two"_s),
                                            newTab(u"-- three\nSELECT 3"_s)};
    area();
    for (EditorTabModel* tab : tabs)
        model->select(tab->id(), 0); // every view made and kept
    // The reference picture is taken with the first tab shown, and the switching order below ends
    // on that same tab, so the two pictures compare like with like.
    model->select(tabs[0]->id(), 0);
    settle();
    QWidget* stack = tabView(0)->parentWidget();
    const QImage before = area().grab().toImage();

    // Starting from 0, this order makes each possible switch between the three tabs once: 0 to 1,
    // 1 to 2, 2 to 0, 0 to 2, 2 to 1 and 1 to 0.
    const int order[] = {1, 2, 0, 2, 1, 0};
    for (int i : order) {
        SCOPED_TRACE(i);
        model->select(tabs[size_t(i)]->id(), 0);
        settle(1);
        EditorTabView* shown = tabView(0);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(&shown->controller(), hub->controllers().own(tabs[size_t(i)]->id()));
        EXPECT_EQ(shown->geometry(), stack->rect());
        // A switch may hold painting back to avoid flicker, but it must have released it by now,
        // or the stack would stop repainting.
        EXPECT_TRUE(stack->updatesEnabled());
        const QList<EditorTabView*> views = area().groupView(0)->tabViews();
        EXPECT_EQ(views.size(), 3);
        for (EditorTabView* view : views) {
            EXPECT_EQ(view->isVisible(), view == shown);
            EXPECT_EQ(view->parentWidget(), stack);
        }
    }
    settle();
    EXPECT_EQ(area().grab().toImage(), before);

    // The stack asks its group for the room of its largest view, shown or not.
    QSize largest;
    // Width and height are maximised separately, so the result can combine the width of one view
    // with the height of another. Hidden views are included so that switching to a wider tab does
    // not demand more room than the group was given.
    for (EditorTabView* view : area().groupView(0)->tabViews())
        largest = largest.expandedTo(view->minimumSizeHint().expandedTo(view->minimumSize()));
    EXPECT_GE(stack->minimumSizeHint().width(), largest.width());
}

TEST_F(EditorGroups, FocusInTheShownEditorMovesToTheNewlyShownOne) {
    auto* first = newTab(u"SELECT 1"_s);
    auto* second = newTab(u"SELECT 2"_s);
    auto* third = newTab(u"SELECT 3"_s);
    area();
    window->activateWindow();
    // Qt gives a widget the keyboard focus only in the active window, so the focus checks mean
    // nothing until the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    model->select(first->id(), 0);
    EditorTabView* firstView = tabView(0);
    firstView->controller().view()->setFocus();
    // Keeps the widget that really received the focus, which may be a child of the view. The
    // return to this tab is later checked against this exact widget.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(firstView->isAncestorOf(focused));

    model->select(second->id(), 0);
    EditorTabView* secondView = tabView(0);
    ASSERT_NE(secondView, firstView);
    EXPECT_TRUE(secondView->isAncestorOf(QApplication::focusWidget()));
    EXPECT_FALSE(firstView->isVisible());

    // Back again: the first view's own focus widget takes it, as it was left.
    model->select(first->id(), 0);
    EXPECT_EQ(QApplication::focusWidget(), focused);

    // Focus outside the views stays where it is.
    QWidget* strip = area().groupView(0)->strip();
    strip->setFocusPolicy(Qt::StrongFocus);
    strip->setFocus();
    model->select(third->id(), 0);
    EXPECT_EQ(QApplication::focusWidget(), strip);
}

TEST_F(EditorGroups, ClosingTheShownTabShowsTheNewSelectionInItsPlace) {
    auto* first = newTab(u"SELECT 1"_s);
    auto* second = newTab(u"SELECT 2"_s);
    auto* third = newTab(u"SELECT 3"_s);
    area();
    // Selecting the tabs in turn gives each one a view and leaves the middle tab shown, so the
    // closed tab has neighbours on both sides.
    for (EditorTabModel* tab : {first, third, second})
        model->select(tab->id(), 0);
    QPointer<EditorTabView> closing(tabView(0));
    // The stack is fetched before the click because the closing view, through which it is reached,
    // is deleted by the time the geometry is checked.
    QWidget* stack = closing->parentWidget();
    QTest::mouseClick(area().groupView(0)->strip()->closeButton(second->id()), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return model->tabs().size() == 2; }));
    ASSERT_TRUE(goneAfterTheEvent(closing.data()));
    EditorTabView* shown = tabView(0);
    ASSERT_NE(shown, nullptr);
    // Which tab comes next is the model's choice. The test checks that the view agrees with it and
    // does not fix a particular neighbour.
    EXPECT_EQ(shown->tab(), model->selectedTab());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->geometry(), stack->rect());
    EXPECT_EQ(area().groupView(0)->tabViews().size(), 2);
    for (EditorTabView* view : area().groupView(0)->tabViews())
        EXPECT_EQ(view->isVisible(), view == shown);
}

TEST_F(EditorGroups, UnsplittingMovesTheSecondGroupsViewsIntoTheFirstStack) {
    auto* first = newTab(u"SELECT 1"_s);
    auto* second = newTab(u"SELECT 2"_s);
    auto* third = newTab(u"SELECT 3"_s);
    area();
    model->select(first->id(), 0);
    // Kept from before the split, to prove later that the views move into this very stack and not
    // into a new one.
    QWidget* firstStack = tabView(0)->parentWidget();
    model->split(*first, SplitOrientation::right);
    model->moveToOtherGroup(*second, 0);
    model->moveToOtherGroup(*third, 0);
    model->select(second->id(), 1);
    model->select(third->id(), 1);
    EditorTabView* thirdView = tabView(1);
    model->select(second->id(), 1);
    EditorTabView* secondView = tabView(1);
    ASSERT_NE(thirdView, secondView);
    EXPECT_EQ(secondView->parentWidget(), thirdView->parentWidget());
    EXPECT_NE(secondView->parentWidget(), firstStack);

    model->unsplit();
    settle();
    for (EditorTabView* view : {secondView, thirdView})
        EXPECT_EQ(view->parentWidget(), firstStack);
    // Three views for three tabs. The mirror's view of the first tab is not among them, so
    // unsplitting must drop that one while it moves the other two.
    EXPECT_EQ(area().groupView(0)->tabViews().size(), 3);
    for (EditorTabModel* tab : {second, third, first}) {
        model->select(tab->id(), 0);
        EditorTabView* shown = tabView(0);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->tab(), tab);
        EXPECT_EQ(shown->geometry(), firstStack->rect());
        for (EditorTabView* view : area().groupView(0)->tabViews())
            EXPECT_EQ(view->isVisible(), view == shown);
    }
}

TEST_F(EditorGroups, AClickedChipLooksAsASelectionMadeElsewhere) {
    auto* first = newTab(u"SELECT 1"_s);
    auto* second = newTab(u"SELECT 2"_s);
    TabStrip* strip = area().groupView(0)->strip();
    settle();
    QToolButton* chip = strip->chip(first->id());
    QTest::mousePress(chip, Qt::LeftButton);
    EXPECT_TRUE(chip->isDown());
    // Checked both while the button is down and after its release: painting must not stay switched
    // off on the chip at either stage.
    EXPECT_TRUE(chip->updatesEnabled());
    QTest::mouseRelease(chip, Qt::LeftButton);
    EXPECT_TRUE(chip->updatesEnabled());
    EXPECT_EQ(model->selectedTabID(), first->id());
    settle();
    const QImage clicked = strip->grab().toImage();

    model->select(second->id(), 0);
    model->select(first->id(), 0);
    settle();
    // The same selection reached through the model must match pixel for pixel, so the click may
    // leave no pressed look behind.
    EXPECT_EQ(strip->grab().toImage(), clicked);

    // Under a strip holding updates, the chip leaves them held.
    strip->setUpdatesEnabled(false);
    QTest::mouseClick(strip->chip(second->id()), Qt::LeftButton);
    // In Qt, switching updates off on a parent also switches them off for its children. If the
    // click switched the chip's updates back on regardless, the chip would paint while the strip
    // is being held.
    EXPECT_FALSE(strip->chip(second->id())->updatesEnabled());
    strip->setUpdatesEnabled(true);
    // Qt turns updates back on for the children along with the parent, except for a child that was
    // switched off explicitly. This would fail if the click had left such a mark on the chip.
    EXPECT_TRUE(strip->chip(second->id())->updatesEnabled());
    EXPECT_EQ(model->selectedTabID(), second->id());
}

TEST_F(EditorGroups, SplittingAndUnsplittingKeepTheViewsOfTheFirstGroup) {
    auto* first = newTab(u"SELECT 1"_s);
    auto* second = newTab(u"SELECT 2"_s);
    area();
    EditorTabView* secondView = tabView(0);
    model->select(first->id(), 0);
    EditorTabView* firstView = tabView(0);
    ASSERT_NE(firstView, nullptr);
    EditorGroupView* firstGroup = area().groupView(0);

    // Group 0 and its views stay; the copy in group 1 gets the mirror's view.
    model->split(*first, SplitOrientation::right);
    EXPECT_EQ(area().groupView(0), firstGroup);
    EXPECT_EQ(tabView(0), firstView);
    ASSERT_NE(tabView(1), nullptr);
    EXPECT_EQ(&tabView(1)->controller(), hub->mirrors().mirror(first->id()));
    model->split(*first, SplitOrientation::down); // already in both: only turns the split
    EXPECT_EQ(area().splitter()->orientation(), Qt::Vertical);
    EXPECT_EQ(tabView(0), firstView);

    // A tab moved wholly into group 1 takes its view along.
    model->moveToOtherGroup(*second, 0);
    // The split survives the move because the first tab is still in both groups, so group 0 does
    // not run empty.
    ASSERT_TRUE(model->isSplit());
    model->select(second->id(), 1);
    EXPECT_EQ(tabView(1), secondView);

    // Unsplitting drops the mirror's view and keeps the others.
    model->unsplit();
    EXPECT_EQ(area().groupView(0), firstGroup);
    EXPECT_EQ(area().groupView(1), nullptr);
    // The split had three views: one for each tab and one for the mirror. Two remain, and the
    // pointer checks below show that they are the original ones.
    EXPECT_EQ(area().tabViews().count(), 2u);
    model->select(second->id(), 0);
    EXPECT_EQ(tabView(0), secondView);
    model->select(first->id(), 0);
    EXPECT_EQ(tabView(0), firstView);
}

TEST_F(EditorGroups, SelectingMovesTheCheckBetweenTheSameChips) {
    auto* first = newTab(u"SELECT 1"_s);
    auto* second = newTab(u"SELECT 2"_s);
    TabStrip* strip = area().groupView(0)->strip();
    // A guarded pointer, so a strip that deletes and remakes its chips shows up as null here
    // instead of as a stale address that might match by chance.
    QPointer<QToolButton> chip(strip->chip(first->id()));
    ASSERT_NE(chip, nullptr);
    QTest::mouseClick(chip, Qt::LeftButton);
    settle();
    EXPECT_EQ(strip->chip(first->id()), chip.data()); // not remade
    EXPECT_TRUE(chip->isChecked());
    EXPECT_FALSE(strip->chip(second->id())->isChecked());
    // By default a checkable Qt button toggles when clicked, so a second click would clear the
    // check while the tab stays selected.
    QTest::mouseClick(chip, Qt::LeftButton); // the selected chip again stays checked
    EXPECT_TRUE(chip->isChecked());
    EXPECT_EQ(model->selectedTabID(), first->id());
}

TEST_F(EditorGroups, TheCheckFollowsTheSelectionOverChipsWithMarksAndAfterARebuild) {
    std::vector<EditorTabModel*> tabs;
    for (int i = 0; i < 4; ++i)
        tabs.push_back(newTab(u"SELECT "_s + QString::number(i)));
    model->setPinned(true, *tabs[1]); // a pinned chip: a pin mark and no close button beside it
    TabStrip* strip = area().groupView(0)->strip();
    settle();
    // Looks the chips up by tab id on every call, so it holds for rebuilt or reordered chips. The
    // ASSERT leaves just this lambda, not the test.
    auto checkedOnly = [&](const EditorTabModel* selected) {
        for (const EditorTabModel* tab : tabs) {
            QToolButton* chip = strip->chip(tab->id());
            ASSERT_NE(chip, nullptr);
            EXPECT_EQ(chip->isChecked(), tab == selected) << tab->title().toStdString();
        }
    };
    // The order jumps over neighbours and goes both into and out of the pinned tab at index 1,
    // whose chip is built differently from the rest.
    for (int index : {2, 0, 3, 1, 2}) {
        SCOPED_TRACE(index);
        model->select(tabs[size_t(index)]->id(), 0);
        checkedOnly(tabs[size_t(index)]);
    }
    // Rebuilt chips (a tab renamed) take the check over.
    tabs[3]->setTitle(u"Renamed"_s);
    settle();
    model->select(tabs[3]->id(), 0);
    checkedOnly(tabs[3]);
}

TEST_F(EditorGroups, KindsWithoutTheirModelOrViewShowThePlaceholder) {
    auto problems = std::make_unique<EditorTabModel>(EditorTabKind::problems);
    problems->setTitle(u"Problems"_s);
    model->adopt(std::move(problems));
    area();
    // The tab exists, but its kind gets no view without its model, so the group's content is the
    // placeholder and the cast in tabView gives null.
    EXPECT_EQ(tabView(0), nullptr);
    auto* note = area().groupView(0)->content()->findChild<QLabel*>();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), u"No query tabs open."_s);
}

TEST_F(EditorGroups, TheStripSelectsClosesAndOpensTabs) {
    auto* first = newTab(u"SELECT 1"_s);
    auto* second = newTab(u"SELECT 2"_s);
    TabStrip* strip = area().groupView(0)->strip();
    ASSERT_NE(strip->chip(first->id()), nullptr);
    EXPECT_TRUE(strip->chip(second->id())->isChecked());
    QTest::mouseClick(strip->chip(first->id()), Qt::LeftButton);
    EXPECT_EQ(model->selectedTabID(), first->id());
    model->setPinned(true, *first);
    settle();
    EXPECT_EQ(strip->closeButton(first->id()), nullptr); // pinned: no close button
    QTest::mouseClick(strip->closeButton(second->id()), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return model->tabs().size() == 1; }));
    // own() looks a controller up without making one, so null proves the editor was removed along
    // with the tab.
    EXPECT_EQ(hub->controllers().own(second->id()), nullptr); // its editor went with it
    QTest::mouseClick(strip->newTab(), Qt::LeftButton);
    ASSERT_EQ(model->tabs().size(), 2u);
    EXPECT_EQ(model->selectedTab()->connectionID(), local().id);
}

} // namespace
} // namespace orvek::testing
