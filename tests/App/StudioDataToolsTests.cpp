// The database tools as the application composes them: the explorer's test data and data compare
// entries open their tabs, and the Tools menu carries the database tools as a group.

#include "App/Studio.h"
#include "AppLogic/DataTools/DataTableRef.h"
#include "AppLogic/Tools/QueryStoreModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "StudioTestHarness.h"
#include "StudioUI/DatabaseMaintenance/DatabaseTools.h"
#include "StudioUI/Sidebar/EditorSidebar.h"
#include "StudioUI/Sidebar/ObjectExplorerView.h"
#include "StudioUI/Tools/StudioTools.h"
#include "ToolsUI/DataCompare/DataComparePicker.h"
#include "ToolsUI/ToolTabs/ToolCatalog.h"
#include "support/TdsTestServer.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

// Flattens the Tools menu into plain strings so a test can check order and neighbours. A separator
// becomes "-", and whatever follows a tab in an item's text (its shortcut) is cut, so
// "Name\tCtrl+N" gives "Name". The "&" is removed only from the copy of the top-level title used
// for matching. With no Tools menu the list is empty.
template <typename Window>
QStringList toolsMenuTitles(Window& window) {
    QStringList titles;
    for (QAction* top : window.menuBar()->actions())
        if (top->menu() && top->text().remove(u'&') == u"Tools")
            for (QAction* a : top->menu()->actions())
                titles << (a->isSeparator() ? u"-"_s : a->text().section(u'\t', 0, 0));
    return titles;
}

// Each call makes a new connection id, so two refs to the same database still differ in their
// endpoint, and neither belongs to a saved connection.
DataTableRef ordersOf(const QString& database) {
    return {DatabaseEndpoint{QUuid::createUuid(), u"Local"_s, database}, u"dbo"_s, u"Orders"_s};
}

TEST(StudioDataToolRoads, TheToolsMenuHoldsTheDatabaseToolsAsAGroupAfterTheDiagram) {
    StudioHarness app;
    EditorWindow& window = app.start();
    const QStringList titles = toolsMenuTitles(window);
    // indexOf gives -1 when the item is missing, so the first assertion stops the test before the
    // index is used. The second makes sure all four entries after it exist: with the diagram at 5,
    // indexes 6 to 9 need at least 10 titles.
    const qsizetype diagram = titles.indexOf(u"ER Diagram"_s);
    ASSERT_GE(diagram, 0) << titles.join(u", "_s).toStdString();
    ASSERT_LT(diagram + 4, titles.size());
    EXPECT_EQ(titles.mid(diagram + 1, 4),
              (QStringList{u"-"_s, u"Index Maintenance\u2026"_s, u"Query Store\u2026"_s, u"-"_s}));
}

TEST(StudioDataToolRoads, TestDataAndDataCompareOpenTheirToolTabs) {
    StudioHarness app;
    EditorWindow& window = app.start();
    StudioTools* tools = app.studio->sidebarContext().explorer.tools;
    ASSERT_NE(tools, nullptr);

    tools->openDataGenerator(ordersOf(u"Sales"_s));
    // Read without waiting: the tab has to be in front by the time openDataGenerator returns.
    EditorTabModel* generator = app.studio->model().selectedTab();
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->kind(), EditorTabKind::tool);
    EXPECT_EQ(generator->title(), u"Test Data: Orders"_s);

    // Compare Data With…: the target is picked in a sheet over the editor window.
    const DataTableRef source = ordersOf(u"Sales"_s);
    tools->dataComparePick(source);
    DataComparePicker* picker = nullptr;
    // The lambda stores what it finds, so picker is set once the wait succeeds.
    ASSERT_TRUE(
        test::waitUntil([&] { return (picker = window.findChild<DataComparePicker*>()) != nullptr; }));
    EXPECT_TRUE(picker->isVisible());
    // Nothing has been picked as the target yet.
    EXPECT_FALSE(picker->compareButton()->isEnabled());
    picker->cancelButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(app.studio->model().selectedTab(), generator) << "Cancel opens nothing";
}

TEST(StudioDataToolRoads, TheDatabaseToolsAndTheDiagramTakeTheDatabaseOfAToolTabInFront) {
    // Declared before the harness so that it is destroyed after it: the application never outlives
    // the server it talks to.
    test::TdsTestServer server;
    test::TdsRule probe;
    probe.pattern = u"SERVERPROPERTY\\('ProductVersion'\\)"_s;
    probe.regex = true;
    probe.remainingUses = -1;
    test::TdsResultSet version;
    for (const QString& name :
         {u"version"_s, u"edition"_s, u"engine"_s, u"agent"_s, u"ssisdb"_s, u"distributor"_s, u"login"_s})
        version.columns.push_back(test::TdsColumn{name, test::TdsType::NVarChar, 128, 0, 0, true});
    // One row, its values in the order of the columns above: "engine" is "3", "ssisdb" is "0". All
    // are text, numbers included.
    version.rows = {
        {u"16.0.1000.6"_s, u"Developer Edition (64-bit)"_s, u"3"_s, u"1"_s, u"0"_s, u"0"_s, u"orvek"_s}};
    probe.actions = {version};
    server.addRule(probe);
    ASSERT_TRUE(server.start()) << server.lastError().toStdString();
    StudioHarness app;
    // The port is known only once the server has started. The id ties together the password, the
    // endpoint below and the final explorer check.
    const SavedConnection local(QUuid::createUuid(), u"Local"_s, u"127.0.0.1"_s, server.port(), u"orvek"_s,
                                std::nullopt, false, false);
    ASSERT_TRUE(app.connections->save({local}).has_value());
    ASSERT_TRUE(app.passwords->setPassword(u"orvek-test-password"_s, local.id).has_value());
    app.start();
    EditorWindowModel& editor = app.model();
    const DatabaseToolsContext context{&editor, &app.studio->explorer()};
    const DatabaseEndpoint sales{local.id, u"Local"_s, u"Sales"_s};
    // The only tool opened with an explicit database; the menu items below have to take Sales from
    // the tab in front.
    DatabaseTools::open(context, *ToolCatalog::find(typeid(QueryStoreModel))->database, sales);
    EditorTabModel* queryStore = editor.selectedTab();
    ASSERT_NE(queryStore, nullptr);
    ASSERT_EQ(queryStore->title(), u"Query Store: Sales"_s);
    EditorTabModel* unconnected = editor.newTab(std::nullopt, std::nullopt, u"SELECT 1"_s);

    // The rows run in order and build on each other: a null front keeps the tab the previous row
    // opened. In the refused row, opened isn't compared.
    const struct {
        EditorTabModel* front;
        QString item;
        QString opened; // the title of the tab then in front; empty: an ER diagram
        bool refused;
    } cases[] = {
        {queryStore, u"Index Maintenance\u2026"_s, u"Index Maintenance: Sales"_s, false},
        {nullptr, u"Query Store\u2026"_s, u"Query Store: Sales"_s, false}, // from Index Maintenance's tab
        {queryStore, u"ER Diagram"_s, QString(), false},
        {unconnected, u"Index Maintenance\u2026"_s, u"SELECT 1"_s, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item.toStdString());
        if (c.front) editor.setSelectedTabID(c.front->id());
        // Taken after the row's tab is selected, so a later difference comes from the menu item
        // alone.
        EditorTabModel* before = editor.selectedTab();
        Modal::clearShown();
        QAction* item = app.menuItem(u"Tools"_s, c.item);
        ASSERT_NE(item, nullptr);
        item->trigger();
        if (c.refused) {
            ASSERT_TRUE(test::waitUntil([&] { return !Modal::shown().empty(); }));
            const auto* alert = std::get_if<ModalAlert>(&Modal::shown().front());
            ASSERT_NE(alert, nullptr);
            EXPECT_EQ(alert->informativeText, DatabaseTools::noTabText());
            EXPECT_EQ(editor.selectedTab(), before);
            continue;
        }
        // An unexpected alert also ends the wait, so the next check reports it at once instead of
        // after a timeout.
        ASSERT_TRUE(
            test::waitUntil([&] { return editor.selectedTab() != before || !Modal::shown().empty(); }));
        EXPECT_TRUE(Modal::shown().empty());
        EditorTabModel* opened = editor.selectedTab();
        if (c.opened.isEmpty())
            EXPECT_EQ(opened->kind(), EditorTabKind::erDiagram);
        else
            EXPECT_EQ(opened->title(), c.opened);
    }
    // The test never connects the server itself; opening the tools has to have put it in the
    // explorer.
    EXPECT_TRUE(app.studio->explorer().server(local.id).has_value());
    // The list of shown alerts is static and would otherwise carry over into the next test.
    Modal::clearShown();
}

} // namespace
} // namespace orvek::apptest
