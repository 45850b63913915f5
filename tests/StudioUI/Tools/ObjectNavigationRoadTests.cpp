// The editor's object navigation end to end: a query tab connected to the test server's shop
// catalog, its editor wired as the window wires it, and the explorer's sidebar beside it. Ctrl+click
// opens the definition read-only, F1 the card, Alt+F7 the dependency sheet over the window, "Select
// Opened Object" selects the tree's node, and a tab without a connection beeps once.
#include "../Sidebar/SidebarTestSupport.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "SQLKit/Tools/ToolSQL.h"
#include "StudioUI/DataTools/DependencyView.h"
#include "StudioUI/DataTools/ObjectNavigationPresenter.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/EditorValidation.h"
#include "StudioUI/Support/TextViewOf.h"
#include "StudioUI/Tools/QuickDocPopover.h"
#include "support/TdsCatalog.h"

#include <QToolButton>

namespace orvek::testing {
namespace {

using test::TdsCatalog;

// Sets up an editor hub, a navigator and a sheet presenter around the explorer fixture inherited
// from SidebarTest, then sends real keys and clicks to a query tab's editor. SetUp gives the
// server a catalog and a lookup reply for dbo.Orders, and installs the object actions before a
// tab's editor is created. A test opens a tab with queryTab(), puts the caret in a name and acts.
// Most waits end on the expected result or on a beep, so a refusal fails quickly instead of timing
// out. Beeps are counted from a baseline taken at the end of SetUp.
QString navigationScript() {
    return u"SELECT o.Id FROM dbo.Orders AS o;\n"_s;
}

// Adds the editor side to SidebarTest, which supplies the server, explorer, editor model, pane,
// navigator and window used below.
class ObjectNavigationRoadTest : public SidebarTest {
protected:
    void SetUp() override {
        SidebarTest::SetUp();
        // The shop's catalog, as the database the explorer lists as Sales.
        TdsCatalog catalog = TdsCatalog::sample();
        for (auto& d : catalog.databases)
            if (d.name == u"Shop") d.name = u"Sales"_s;
        // Made from the catalog after the rename, so the server answers for Sales.
        server->addRule(catalog.rule());
        // Type U is SQL Server's code for a user table.
        addLookup(u"Orders"_s, u"U"_s);

        hub = std::make_unique<EditorHub>(*editor, desktop, windows, analyses, objectNavigation, sidebars,
                                          defaults, &keys);
        // Zero delays here and in the validation below let the short settle() calls be enough.
        hub->controllers().delays = EditorDelays{0, 0};
        hub->validation().debounce = std::chrono::milliseconds(0);
        hub->setWindow(window.get());
        // The context holds plain pointers into the fixture, so whatever keeps a copy must not use
        // it after the fixture's objects are gone.
        DependencyActions::Context d;
        d.explorer = explorer.get();
        d.editor = editor.get();
        d.pane = pane.get();
        d.navigator = &navigator;
        d.defaults = defaults.get();
        // Sends refusals to Modal's counter, which beeps() reads.
        d.beep = [] { Modal::beep(); };
        // A guarded pointer: the callback may outlive the hub, which TearDown destroys ahead of
        // the base fixture, and then does nothing.
        QPointer<EditorHub> h(hub.get());
        // Makes the newly opened definition tab read-only; the Ctrl+click test checks this by
        // typing into it.
        d.definitionOpened = [h](EditorTabModel& tab) {
            if (h) ObjectActions::makeReadOnly(*h, tab);
        };
        context = ObjectActions::Context{d, hub.get()};
        actions.install(ObjectActions::live(context));
        // Wires the shortcuts, click and menu entries into an editor. It is set before queryTab()
        // asks the hub for a controller, and captures its own copy of the context. The parameter
        // named editor hides the fixture's member.
        objectNavigation.install = [c = context](SQLEditorController& editor, EditorTabModel& tab) {
            ObjectActions::installOn(editor, tab, c);
        };
        // The callback counts how often a reveal asked for the sidebar to be shown.
        presenter = new ObjectNavigationPresenter(window.get(), navigator, d, [this] { ++sidebarShown; });
        window->resize(1000, 700);
        Modal::clearShown();
        // The beep count is a running total over the test program, so each test measures from
        // here.
        beepsBefore = Modal::beeps();
    }

    void TearDown() override {
        // The card is a top-level widget, found by its object name. topLevelWidgets() returns a
        // list of its own, so deleting while looping doesn't disturb the loop.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"quickDocPopover") delete w;
        // The editors (their views sit in the window) go before the window.
        controller.reset();
        settle(5); // lets the tabs' checks finish their coroutines
        // The hub refers to the editor model and other objects of the base fixture, so it goes
        // before the base's TearDown.
        hub.reset();
        SidebarTest::TearDown();
    }

    // The object facts batch for one object of Sales.
    void addLookup(const QString& name, const QString& type) {
        TdsResultSet facts;
        auto text = [](const QString& n) { return TdsColumn{n, TdsType::NVarChar, 256}; };
        facts.columns = {text(u"s"_s),          text(u"n"_s),        text(u"t"_s),
                         text(u"base"_s),       text(u"ps"_s),       text(u"pn"_s),
                         text(u"created"_s),    text(u"modified"_s), {u"rows"_s, TdsType::BigInt},
                         text(u"description"_s)};
        const QVariant null;
        // Values follow the order of the columns above: ten columns, ten values. The count 12345
        // and the description with its tags reappear in the card test.
        facts.rows = {{u"dbo"_s, name, type, null, null, null, u"2026-11-07 14:30:00"_s,
                       u"2026-11-08 09:00:00"_s, qlonglong(12345), u"<b>Orders</b> placed by customers"_s}};
        TdsRule rule;
        // The pattern is built by the same functions that make the real query, so the rule keeps
        // matching if the SQL's wording changes.
        rule.pattern = ToolSQL::inDatabase(u"Sales"_s, DependencyQueries::lookup(u"dbo"_s, name));
        rule.actions = {facts};
        // Tests act on the same name more than once, so the rule must not run out after its first
        // reply.
        rule.remainingUses = -1;
        server->addRule(rule);
    }

    // A query tab on the test server's Sales database, its editor shown in the window.
    SQLEditorController& queryTab(std::optional<QUuid> connection = std::nullopt,
                                  const QString& script = navigationScript()) {
        // Connection and database go together: without a connection the tab has no database
        // either.
        tab = editor->newTab(connection, connection ? std::optional(u"Sales"_s) : std::nullopt, script);
        controller = hub->controllers().controller(*tab);
        QWidget* view = controller->view();
        // Setting a parent hides a widget, so show() must come after it. The fixed geometry gives
        // the text a real layout, which the click positions depend on.
        view->setParent(window.get());
        view->setGeometry(0, 0, 600, 300);
        view->show();
        settle(2);
        return *controller;
    }
    // Two characters into the name, so the caret is clearly inside the word. "Orders" starts at 21
    // in the script, which gives 23. Valid only for tabs opened with navigationScript().
    qsizetype ordersAt() const { return navigationScript().indexOf(u"Orders") + 2; }
    // The middle of the name's rectangle, in the text viewport's coordinates, where mouse clicks
    // are sent.
    QPoint pointOf(qsizetype offset) { return QuickDocPopover::anchor(*controller, offset).center(); }
    // Goes to the editor last opened by queryTab().
    void pressOn(QKeyCombination key) {
        QTest::keyClick(controller->view(), key.key(), key.keyboardModifiers());
    }
    // Looks the card up afresh on each call and returns null while none is visible, so a wait can
    // poll it without holding a stale pointer.
    QuickDocView* card() const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == u"quickDocPopover" && w->isVisible())
                if (auto* view = w->findChild<QuickDocView*>()) return view;
        return nullptr;
    }
    int beeps() const { return Modal::beeps() - beepsBefore; }

    // Declared before hub, which is given its address, and so destroyed after it.
    KeymapStore keys{nullptr};
    std::unique_ptr<EditorHub> hub;
    ObjectActions::Context context;
    ObjectNavigationPresenter* presenter = nullptr;
    EditorTabModel* tab = nullptr;
    std::shared_ptr<SQLEditorController> controller;
    int sidebarShown = 0;
    int beepsBefore = 0;
};

// The second round must open another tab and not return to the first, so the tab count is taken
// again each time.
TEST_F(ObjectNavigationRoadTest, CtrlClickOpensTheTablesDefinitionReadOnlyEveryTime) {
    SQLEditorController& c = queryTab(saved.id);
    for (int round = 1; round <= 2; ++round) {
        const std::size_t tabs = editor->tabs().size();
        // The first editor's view stays in the window while the new tab is selected, so round two
        // can click the same place.
        QTest::mouseClick(textViewOf(c)->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          pointOf(ordersAt()));
        ASSERT_TRUE(waitUntil([&] { return editor->tabs().size() > tabs || beeps() > 0; }));
        ASSERT_EQ(beeps(), 0);
        // New tabs are added at the end.
        EditorTabModel* opened = editor->tabs().back();
        EXPECT_EQ(opened->title(), u"dbo.Orders (definition)"_s);
        EXPECT_EQ(editor->selectedTab(), opened);
        EXPECT_EQ(opened->connectionID(), saved.id);
        EXPECT_EQ(opened->database(), u"Sales"_s);
        EXPECT_TRUE(opened->text().contains(u"CREATE TABLE"_s)) << opened->text().toStdString();
        SQLTextView* view = textViewOf(*hub->controllers().controller(*opened));
        EXPECT_TRUE(view->isReadOnly());
        // Typing changes nothing.
        const QString before = opened->text();
        // Focus first, so the keys would reach the text if the view accepted them.
        view->setFocus();
        QTest::keyClicks(view, u"xyz"_s);
        EXPECT_EQ(opened->text(), before);
    }
    EXPECT_TRUE(explorer->hasSession(saved.id)); // connected for the read
}

TEST_F(ObjectNavigationRoadTest, F1ShowsTheTablesCardWithColumnsAndKeys) {
    SQLEditorController& c = queryTab(saved.id);
    // Equal start and end make a bare caret; the name is found around it without a selection.
    c.setSelection({ordersAt(), ordersAt()});
    pressOn(QKeyCombination(Qt::Key_F1));
    // The card appears in its loading state before the facts arrive, so the wait goes on until it
    // leaves that state.
    ASSERT_TRUE(
        waitUntil([&] { return (card() && card()->state() != QuickDocView::State::loading) || beeps(); }));
    ASSERT_EQ(beeps(), 0);
    QuickDocView* doc = card();
    ASSERT_EQ(doc->state(), QuickDocView::State::shown) << doc->message().value_or(QString()).toStdString();
    const QStringList lines = doc->lines();
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], u"[Sales].[dbo].[Orders]"_s);
    EXPECT_EQ(lines[1], u"Table"_s);
    // The description is the server's text, shown as it is (never as markup).
    EXPECT_EQ(lines[2], u"<b>Orders</b> placed by customers"_s);
    // Name and value are joined by a tab, and the number follows the user's locale, "12,345" in US
    // English.
    EXPECT_TRUE(lines.contains(u"Rows\t"_s + QLocale().toString(12345))) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines.contains(u"Columns"_s));
    EXPECT_TRUE(lines.contains(u"Indexes"_s));
    bool primary = false;
    // Only the start of the line is matched, so the index's name and columns aren't fixed here.
    for (const QString& l : lines)
        if (l.startsWith(u"PK clustered  "_s)) primary = true;
    EXPECT_TRUE(primary) << lines.join(u'|').toStdString();
    EXPECT_TRUE(doc->markerTips().contains(u"Primary key"_s));
    // The card sits under the name in the editor.
    const QRect anchor = QuickDocPopover::anchor(c, ordersAt());
    // Both positions are compared on the screen: the bottom of the name, mapped from the viewport,
    // and the top of the card's window, with 8 pixels of play.
    const QPoint under = textViewOf(c)->viewport()->mapToGlobal(anchor.bottomLeft());
    EXPECT_NEAR(doc->window()->pos().y(), under.y(), 8);
}

TEST_F(ObjectNavigationRoadTest, AltF7AndDependenciesOpenTheSheetAfreshOverTheWindow) {
    // The private class is needed for contextMenu(), which a test can read without popping the
    // menu up.
    SQLEditorControllerPrivate& c = SQLEditorControllerPrivate::of(queryTab(saved.id));
    c.setSelection({ordersAt(), ordersAt()});
    pressOn(QKeyCombination(Qt::AltModifier, Qt::Key_F7));
    ASSERT_TRUE(waitUntil([&] { return presenter->sheet() || beeps(); }));
    ASSERT_EQ(beeps(), 0);
    ASSERT_TRUE(navigator.panel());
    EXPECT_EQ(navigator.panel()->direction, DependencyDirection::usages);
    EXPECT_EQ(navigator.panel()->object, (DBObjectName{u"Sales"_s, u"dbo"_s, u"Orders"_s}));
    // A guarded pointer, so the test can see when this sheet is destroyed.
    QPointer<DependencyView> first = presenter->sheet();
    EXPECT_EQ(first->parentWidget(), window.get());
    // Copied now, because the panel it comes from is replaced below.
    const QUuid firstID = navigator.panel()->id;

    // The context menu's Dependencies on the same name: a new panel replaces the sheet.
    std::unique_ptr<QMenu> menu(c.contextMenu(ordersAt()));
    QAction* dependencies = menuAction(menu.get(), u"Dependencies"_s);
    ASSERT_TRUE(dependencies);
    // Triggers the entry directly, with no menu on the screen.
    dependencies->trigger();
    // A panel is already set, so its changed id is what shows that the second request arrived.
    ASSERT_TRUE(waitUntil([&] { return navigator.panel() && navigator.panel()->id != firstID; }));
    EXPECT_EQ(navigator.panel()->direction, DependencyDirection::dependencies);
    // The old sheet must really be gone; otherwise two would lie over the window.
    ASSERT_TRUE(waitUntil([&] { return !first; }));
    ASSERT_TRUE(presenter->sheet());
    // Closing the sheet must also clear the navigator's panel at once, as no events run before the
    // check.
    presenter->sheet()->reject();
    EXPECT_FALSE(navigator.panel().has_value());
}

TEST_F(ObjectNavigationRoadTest, SelectOpenedObjectSelectsTheTablesNodeTwice) {
    // The button looked for below sits in the sidebar, so the sidebar must exist first.
    makeSidebar();
    SQLEditorController& c = queryTab(saved.id);
    c.setSelection({ordersAt(), ordersAt()});
    QToolButton* locate = nullptr;
    // Found by the start of its tooltip, which may go on with other text.
    for (QToolButton* b : sidebar->findChildren<QToolButton*>())
        if (b->toolTip().startsWith(u"Select Opened Object"_s)) locate = b;
    ASSERT_TRUE(locate);
    // The sidebar shows its history: a reveal brings the explorer back (a new tree, which takes
    // the pending node when it comes up).
    pane->setValue(u"history"_s);
    settle(3);
    // Asks for the explorer view on every call, since switching the pane replaces it. While the
    // history is shown there may be none, and the list is then empty.
    const auto selected = [this] {
        ObjectExplorerView* v = sidebar->explorerView();
        return v ? v->tree()->selectedIDs() : QStringList{};
    };
    for (int round = 1; round <= 2; ++round) {
        // Moves the selection back to the server node, so round two can't pass on the selection
        // left by round one. In round one there may be no tree yet, hence the guard.
        if (ObjectExplorerView* v = sidebar->explorerView()) v->tree()->selectOnly(serverKey());
        settle(3);
        locate->click();
        ASSERT_TRUE(waitUntil([&] { return selected() == QStringList{ordersID()} || beeps() > 0; }))
            << selected().join(u' ').toStdString();
        EXPECT_EQ(beeps(), 0);
        EXPECT_EQ(pane->value(), u"explorer"_s);
        EXPECT_FALSE(navigator.revealID().has_value()); // taken by the tree
        // The count equals the round number: one request to show the sidebar for each click.
        EXPECT_EQ(sidebarShown, round);
    }
}

TEST_F(ObjectNavigationRoadTest, SelectOpenedObjectBeepsWhenTheTreeCannotShowTheObject) {
    // The catalog knows dbo.Ghosts as a table, but the tree's Tables folder doesn't list it.
    addLookup(u"Ghosts"_s, u"U"_s);
    makeSidebar();
    const QString script = u"SELECT g.Id FROM dbo.Ghosts AS g;\n"_s;
    SQLEditorController& c = queryTab(saved.id, script);
    // The caret goes two characters into "Ghosts"; ordersAt() fits only the default script.
    c.setSelection({script.indexOf(u"Ghosts") + 2, script.indexOf(u"Ghosts") + 2});
    QToolButton* locate = nullptr;
    for (QToolButton* b : sidebar->findChildren<QToolButton*>())
        if (b->toolTip().startsWith(u"Select Opened Object"_s)) locate = b;
    ASSERT_TRUE(locate);
    pane->setValue(u"history"_s);
    settle(3);
    locate->click();
    // Ends on any visible effect, wanted or not, so a wrong reveal fails at the checks below and
    // not by timeout.
    ASSERT_TRUE(waitUntil([&] { return beeps() > 0 || pane->value() != u"history"_s || sidebarShown > 0; }));
    // Leaves time for a second beep or a late reveal to show up before the counts are read.
    settle(3);
    // One beep, and the window as it was: no database selected in its place.
    EXPECT_EQ(beeps(), 1);
    EXPECT_EQ(pane->value(), u"history"_s);
    EXPECT_FALSE(navigator.revealID().has_value());
    EXPECT_EQ(sidebarShown, 0);
    EXPECT_TRUE(Modal::shown().empty());
}

// Each way into the navigation must refuse by itself: one beep, and no tab, card, sheet or alert.
TEST_F(ObjectNavigationRoadTest, WithoutAConnectionEachActionBeepsOnceAndOpensNothing) {
    SQLEditorController& c = queryTab();
    const std::size_t tabs = editor->tabs().size();
    c.setSelection({ordersAt(), ordersAt()});
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    // The first four go through the editor's keys and mouse. The last calls the installed action,
    // since this test makes no sidebar and so has no button to press.
    const Case cases[] = {
        {"F12", [&] { pressOn(QKeyCombination(Qt::Key_F12)); }},
        {"F1", [&] { pressOn(QKeyCombination(Qt::Key_F1)); }},
        {"Alt+F7", [&] { pressOn(QKeyCombination(Qt::AltModifier, Qt::Key_F7)); }},
        {"Ctrl+click",
         [&] {
             QTest::mouseClick(textViewOf(c)->viewport(), Qt::LeftButton, Qt::ControlModifier,
                               pointOf(ordersAt()));
         }},
        {"Select Opened Object", [&] { actions.locate(*editor); }},
    };
    int expected = 0;
    for (const Case& k : cases) {
        k.act();
        ++expected;
        // Waits for at least the expected number, then settles and compares exactly, which catches
        // an action that beeps twice.
        ASSERT_TRUE(waitUntil([&] { return beeps() >= expected; })) << k.what;
        settle(3);
        EXPECT_EQ(beeps(), expected) << k.what;
    }
    EXPECT_EQ(editor->tabs().size(), tabs);
    EXPECT_FALSE(card());
    EXPECT_FALSE(navigator.panel().has_value());
    EXPECT_TRUE(Modal::shown().empty());
}

TEST_F(ObjectNavigationRoadTest, TheContextMenuAddsTheGroupOnlyOnAName) {
    SQLEditorControllerPrivate& c = SQLEditorControllerPrivate::of(queryTab(saved.id));
    std::unique_ptr<QMenu> onName(c.contextMenu(ordersAt()));
    const QStringList titles = menuTitles(onName.get());
    const QStringList group{u"Go to Definition"_s, u"Quick Documentation"_s, u"Find Usages"_s,
                            u"Dependencies"_s};
    // Guards the slice below, whose start would be negative for a shorter menu.
    ASSERT_GE(titles.size(), group.size());
    // The four entries must be the menu's last ones, in this order; what comes before them isn't
    // fixed.
    EXPECT_EQ(titles.mid(titles.size() - group.size()), group) << titles.join(u'|').toStdString();
    EXPECT_EQ(menuAction(onName.get(), u"Find Usages"_s)->shortcut(), QKeySequence(u"Alt+F7"_s));
    EXPECT_EQ(menuAction(onName.get(), u"Go to Definition"_s)->shortcut(), QKeySequence(u"F12"_s));

    // After the statement's semicolon, on the line break: no name.
    std::unique_ptr<QMenu> onNothing(c.contextMenu(navigationScript().size()));
    EXPECT_FALSE(menuTitles(onNothing.get()).contains(u"Go to Definition"_s));
}

} // namespace
} // namespace orvek::testing
