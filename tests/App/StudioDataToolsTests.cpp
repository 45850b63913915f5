// The database tools as the application composes them: the explorer's test data and data compare
// entries open their tabs, and the Tools menu carries the database tools as a group.

#include "App/Studio.h"
#include "AppLogic/DataTools/DataTableRef.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "StudioTestHarness.h"
#include "StudioUI/Sidebar/EditorSidebar.h"
#include "StudioUI/Sidebar/ObjectExplorerView.h"
#include "StudioUI/Tools/StudioTools.h"
#include "ToolsUI/DataCompare/DataComparePicker.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

template <typename Window>
QStringList toolsMenuTitles(Window& window) {
    QStringList titles;
    for (QAction* top : window.menuBar()->actions())
        if (top->menu() && top->text().remove(u'&') == u"Tools")
            for (QAction* a : top->menu()->actions())
                titles << (a->isSeparator() ? u"-"_s : a->text().section(u'\t', 0, 0));
    return titles;
}

DataTableRef ordersOf(const QString& database) {
    return {SchemaCompareEndpoint{QUuid::createUuid(), u"Local"_s, database}, u"dbo"_s, u"Orders"_s};
}

TEST(StudioDataToolRoads, TheToolsMenuHoldsTheDatabaseToolsAsAGroupAfterTheDiagram) {
    StudioHarness app;
    EditorWindow& window = app.start();
    const QStringList titles = toolsMenuTitles(window);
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
    EditorTabModel* generator = app.studio->model().selectedTab();
    ASSERT_NE(generator, nullptr);
    EXPECT_EQ(generator->kind(), EditorTabKind::tool);
    EXPECT_EQ(generator->title(), u"Test Data: Orders"_s);

    // Compare Data With…: the target is picked in a sheet over the editor window.
    const DataTableRef source = ordersOf(u"Sales"_s);
    tools->dataComparePick(source);
    DataComparePicker* picker = nullptr;
    ASSERT_TRUE(
        test::waitUntil([&] { return (picker = window.findChild<DataComparePicker*>()) != nullptr; }));
    EXPECT_TRUE(picker->isVisible());
    EXPECT_FALSE(picker->compareButton()->isEnabled());
    picker->cancelButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(app.studio->model().selectedTab(), generator) << "Cancel opens nothing";
}

} // namespace
} // namespace orvek::apptest
