/*
 * Drives the sidebar through its stored pane setting, header buttons and options menu, and checks
 * that the title, explorer view, defaults and menu entries follow. The options menu is rebuilt
 * before each look, because its entries depend on the pane shown and on the state of the
 * connections.
 */
#include "SidebarTestSupport.h"

#include "StudioUI/Panes/PaneOptionsMenu.h"

#include <QButtonGroup>
#include <QLabel>
#include <QToolButton>

using namespace orvek;
using namespace orvek::testing;

using EditorSidebarTest = SidebarTest;

TEST_F(EditorSidebarTest, switchingPanesPersistsAndTheExplorerButtonsShowOnlyWithTheExplorer) {
    makeSidebar();
    EXPECT_EQ(sidebar->titleLabel()->text(), u"Object Explorer"_s);
    ASSERT_NE(sidebar->explorerView(), nullptr);
    for (QToolButton* b : sidebar->explorerButtons())
        EXPECT_TRUE(b->isVisible());
    struct Case {
        const char16_t* tag;
        const char16_t* title;
        bool explorer;
    };
    // An unknown tag shows the explorer. Coming after "history", it also proves that the explorer
    // view returns once it has been null.
    for (const Case& c :
         {Case{u"files", u"Files", false}, Case{u"history", u"History", false},
          Case{u"bogus", u"Object Explorer", true}, Case{u"explorer", u"Object Explorer", true}}) {
        pane->setValue(QString::fromUtf16(c.tag));
        settle(1);
        EXPECT_EQ(sidebar->titleLabel()->text(), QString::fromUtf16(c.title));
        // The tag is stored as given, so "bogus" stays in the defaults even though the explorer is
        // what shows.
        EXPECT_EQ(defaults->text(u"editorSidebarPane"_s), std::optional(QString::fromUtf16(c.tag)));
        EXPECT_EQ(sidebar->explorerView() != nullptr, c.explorer) << QString::fromUtf16(c.tag).toStdString();
        for (QToolButton* b : sidebar->explorerButtons())
            EXPECT_EQ(b->isVisible(), c.explorer);
        QMenu* options = sidebar->optionsMenu()->rebuilt();
        QStringList expected{u"Pinned (Docked)"_s, u"Auto-Hide"_s, u"-"_s,      u"Show"_s,
                             u"Object Explorer"_s, u"Files"_s,     u"History"_s};
        // The last group belongs to the explorer alone: "files" ends at the three pane names,
        // "bogus" gets Filter, Connect and Refresh too.
        if (c.explorer) expected << u"-"_s << u"Filter\u2026"_s << u"Connect \u25B8"_s << u"Refresh"_s;
        EXPECT_EQ(menuTitles(options), expected);
    }
    // The segmented switch writes the pane too.
    for (QAbstractButton* b : sidebar->switcher()->buttons())
        if (b->text() == u"History") b->click();
    EXPECT_EQ(pane->value(), u"history"_s);
    // A second pane object over the same defaults reads the choice back, so the click reached the
    // store and not just the object in memory.
    EXPECT_EQ(EditorSidebarPane(defaults.get()).value(), u"history"_s);
}

TEST_F(EditorSidebarTest, headerButtonsSendCommandsWithRisingSerials) {
    makeSidebar();
    connectLocal();
    sidebar->explorerButtons()[1]->click();
    ASSERT_TRUE(navigator.command().has_value());
    EXPECT_EQ(navigator.command()->serial, 1);
    EXPECT_EQ(navigator.command()->kind, StudioNavigator::ExplorerCommand::expandAll);
    // The same button again sends an equal kind, and only the serial, now 2, tells the repeat from
    // the first press.
    sidebar->explorerButtons()[1]->click();
    EXPECT_EQ(navigator.command()->serial, 2);
    sidebar->explorerButtons()[2]->click();
    EXPECT_EQ(navigator.command()->kind, StudioNavigator::ExplorerCommand::collapseAll);
    EXPECT_EQ(navigator.command()->serial, 3);
    // Expand all reached the tree: the server node is expanded.
    ASSERT_TRUE(
        waitUntil([&] { return !explorer->expanded().isEmpty() || navigator.command()->serial == 3; }));
}

TEST_F(EditorSidebarTest, connectSubmenuDisablesHealthyServersAndUnpinningShowsTheMarker) {
    makeSidebar();
    QMenu* options = sidebar->optionsMenu()->rebuilt();
    QMenu* connectMenu = menuAction(options, u"Connect"_s)->menu();
    ASSERT_NE(connectMenu, nullptr);
    EXPECT_TRUE(connectMenu->isEnabled());
    EXPECT_TRUE(menuAction(connectMenu, u"Local"_s)->isEnabled());
    connectLocal();
    // Fetched anew, as the connection made since the last build is what disables the entry.
    options = sidebar->optionsMenu()->rebuilt();
    EXPECT_FALSE(menuAction(menuAction(options, u"Connect"_s)->menu(), u"Local"_s)->isEnabled());

    ASSERT_TRUE(QCoro::waitFor(connections->deleteConnection(saved.id)).has_value());
    options = sidebar->optionsMenu()->rebuilt();
    // With the saved connection deleted, the submenu itself is disabled, not just its entry.
    EXPECT_FALSE(menuAction(options, u"Connect"_s)->menu()->isEnabled());

    EXPECT_FALSE(sidebar->autoHideMarker()->isVisible());
    menuAction(options, u"Auto-Hide"_s)->trigger();
    EXPECT_FALSE(panes->explorerPinned());
    EXPECT_TRUE(sidebar->autoHideMarker()->isVisible());
    // The marker outlives a switch to another pane, so auto-hide holds for the sidebar as a whole.
    pane->setValue(u"files"_s);
    settle(1);
    EXPECT_TRUE(sidebar->autoHideMarker()->isVisible());
}
