// Index Maintenance and Query Store opened from the explorer's Tools submenu of a database and from
// the Tools menu's group on the selected tab's database, over the explorer's catalog session.
#include "MaintenanceTestSupport.h"

#include "AppLogic/Workspace/EditorTabModel.h"
#include "StudioUI/DatabaseMaintenance/DatabaseToolsCommands.h"
#include "StudioUI/DatabaseMaintenance/DatabaseToolsMenu.h"

using namespace orvek;
using namespace orvek::testing;

// The helpers read results from the editor's tabs and the recorded modals, so a test can trigger a
// command and then check either the tab it opened or the alert it raised.
class DatabaseToolsTest : public MaintenanceSheetTest {
protected:
    // Tabs without tool content, such as query tabs, are skipped; the rest keep their tab order.
    QStringList toolTabTitles() const {
        QStringList out;
        for (EditorTabModel* tab : editor->tabs())
            if (editor->tool(*tab)) out << tab->title();
        return out;
    }
    // Searches from the newest entry back and passes over other kinds of modal, such as file
    // requests. It returns a copy, which stays valid after the list is cleared.
    std::optional<ModalAlert> lastAlert() const {
        for (auto it = Modal::shown().rbegin(); it != Modal::shown().rend(); ++it)
            if (const auto* a = std::get_if<ModalAlert>(&*it)) return *a;
        return std::nullopt;
    }
    // Builds the menu afresh for each choice. The commands object is a temporary that is gone
    // before the action is triggered, so the actions have to work without it. A failed ASSERT
    // leaves only this helper, not the calling test.
    void choose(const QString& item) {
        QMenu menu;
        DatabaseToolsCommands(DatabaseToolsContext{editor.get(), explorer.get()}, window.get()).addTo(menu);
        ASSERT_EQ(menuTitles(&menu), (QStringList{u"Index Maintenance\u2026"_s, u"Query Store\u2026"_s}));
        // The items are enabled even with no usable tab; the refusal comes as an alert after
        // choosing.
        for (QAction* a : menu.actions())
            EXPECT_TRUE(a->isEnabled());
        menuAction(&menu, item)->trigger();
        settle();
    }
};

TEST_F(DatabaseToolsTest, TheExplorersToolsSubmenuOpensOneTabPerToolAndDatabase) {
    // Connecting and expanding come first, so that the node for Sales exists when the menu is
    // filled for it.
    connectLocal();
    open(serverKey());
    open(databasesID());
    makeView();
    QMenu menu;
    view->fillMenu(&menu, node(salesID()));
    const QStringList titles = menuTitles(&menu);
    EXPECT_TRUE(titles.contains(u"Tools \u25B8"_s)) << titles.join(u" | "_s).toStdString();
    EXPECT_FALSE(titles.contains(u"Database Tools \u25B8"_s));
    QAction* tools = menuAction(&menu, u"Tools"_s);
    ASSERT_TRUE(tools && tools->menu());
    EXPECT_EQ(menuTitles(tools->menu()), (QStringList{u"Index Maintenance\u2026"_s, u"Query Store\u2026"_s}));
    // The submenu sits after "ER Diagram".
    EXPECT_EQ(titles.indexOf(u"Tools \u25B8"_s), titles.indexOf(u"ER Diagram"_s) + 1);

    // Three triggers must give two tabs: the repeated Index Maintenance finds the tab already open
    // for Sales.
    menuAction(tools->menu(), u"Index Maintenance\u2026"_s)->trigger();
    menuAction(tools->menu(), u"Index Maintenance\u2026"_s)->trigger();
    menuAction(tools->menu(), u"Query Store\u2026"_s)->trigger();
    settle();
    EXPECT_EQ(toolTabTitles(), (QStringList{u"Index Maintenance: Sales"_s, u"Query Store: Sales"_s}));
    EXPECT_EQ(editor->selectedTab()->title(), u"Query Store: Sales"_s);
    const ToolTabContent* content = editor->tool(*editor->selectedTab());
    ASSERT_TRUE(content);
    // The key begins with the tool and ends with the database, which keeps tabs for other tools or
    // databases apart.
    EXPECT_TRUE(content->reuseKey.startsWith(u"query-store:"_s) && content->reuseKey.endsWith(u"/Sales"_s));

    // A server the explorer doesn't list is named "server".
    EXPECT_EQ(DatabaseTools::endpoint(explorer.get(), QUuid::createUuid(), u"X"_s).serverName, u"server"_s);
    EXPECT_EQ(DatabaseTools::endpoint(explorer.get(), saved.id, u"X"_s).serverName, saved.name);
}

TEST_F(DatabaseToolsTest, TheToolsMenuNeedsATabOnAConnection) {
    choose(u"Index Maintenance\u2026"_s);
    auto alert = lastAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text, u"Index Maintenance"_s);
    EXPECT_EQ(alert->informativeText,
              u"Open a query tab on the database first, or right-click a database in Object Explorer."_s);
    // Without this, lastAlert() could return the first alert and hide a missing second one.
    Modal::clearShown();
    // This tab has neither connection nor database, so having a tab is not enough by itself.
    editor->newTab(std::nullopt, std::nullopt, QString());
    choose(u"Query Store\u2026"_s);
    alert = lastAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->text, u"Query Store"_s);
    EXPECT_EQ(alert->informativeText,
              u"Open a query tab on the database first, or right-click a database in Object Explorer."_s);
    EXPECT_TRUE(toolTabTitles().isEmpty());
}

TEST_F(DatabaseToolsTest, TheToolsMenuConnectsTheTabsServerFirstAndUsesItsDatabase) {
    struct Case {
        std::optional<QString> tabDatabase;
        std::optional<QString> savedDatabase;
        QString expected;
    };
    // The tab's database wins, then the saved connection's, then master. With Sales on the tab and
    // Archive saved the title names Sales; without a tab database it names Archive; with neither,
    // master.
    const Case cases[] = {
        {u"Sales"_s, u"Archive"_s, u"Index Maintenance: Sales"_s},
        {std::nullopt, u"Archive"_s, u"Index Maintenance: Archive"_s},
        {std::nullopt, std::nullopt, u"Index Maintenance: master"_s},
    };
    for (const Case& c : cases) {
        SavedConnection conn = saved;
        conn.database = c.savedDatabase;
        // Saved before the tab is made and the command chosen, so that connecting picks up this
        // round's database.
        ASSERT_TRUE(env.connectionStore->save({conn}).has_value());
        // Later rounds find the server connected by the one before. Disconnecting, and waiting for
        // it to finish, makes every round begin unconnected.
        if (explorer->server(saved.id)) QCoro::waitFor(explorer->disconnect(saved.id));
        EditorTabModel* tab = editor->newTab(saved.id, c.tabDatabase, QString());
        ASSERT_TRUE(tab);
        choose(u"Index Maintenance\u2026"_s);
        // Tool tabs from earlier rounds stay open, so the title is looked for among them; each
        // round expects a different one.
        ASSERT_TRUE(waitUntil([&] { return toolTabTitles().contains(c.expected); }))
            << c.expected.toStdString();
        // The test never connects by itself, so a listed server shows that the command did it.
        EXPECT_TRUE(explorer->server(saved.id).has_value());
    }
}

TEST_F(DatabaseToolsTest, AServerThatWontConnectIsToldUnderTheToolsName) {
    SavedConnection unreachable = saved;
    // The id stays the same, so the tab still belongs to this connection; only the port changes,
    // to one where connecting is expected to fail.
    unreachable.port = 1;
    ASSERT_TRUE(env.connectionStore->save({unreachable}).has_value());
    editor->newTab(saved.id, u"Sales"_s, QString());
    choose(u"Query Store\u2026"_s);
    // The alert comes only after the connection attempt has failed, which can outlast the settling
    // in choose().
    ASSERT_TRUE(waitUntil([&] { return lastAlert().has_value(); }));
    const auto alert = lastAlert();
    EXPECT_EQ(alert->text, u"Query Store"_s);
    ASSERT_TRUE(explorer->lastError());
    // The alert repeats the explorer's own error text, with the tool's name as its heading.
    EXPECT_EQ(alert->informativeText, *explorer->lastError());
    EXPECT_TRUE(alert->informativeText.startsWith(u"Couldn't connect to Local"_s))
        << alert->informativeText.toStdString();
    EXPECT_TRUE(toolTabTitles().isEmpty());
}
