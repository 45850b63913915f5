// The value viewer of read-only grids in the composed application, against the tds-test-server
// program: a double click on a cell of a join's result in a query tab, and of the merged grid of the
// "Run on Several Servers" window, shows the whole value read-only, and its "Open in Tab" hands the
// value to a new tab of the editor window.

#include "../StudioUI/GrabPalette.h"
#include "App/Studio.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioScriptedServer.h"
#include "StudioTestHarness.h"
#include "StudioUI/Registry/ToolRegistry.h"
#include "StudioUI/Results/CellEditorWindow.h"
#include "StudioUI/Results/ResultGridModel.h"
#include "StudioUI/Results/ResultGridView.h"
#include "StudioUI/Results/ResultTableView.h"
#include "StudioUI/Results/ResultsPane.h"
#include "StudioUI/Studio/StudioScenes.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "StudioUI/Tools/MultiServerWindow.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

const QString orderQuery = u"SELECT o.id, c.doc FROM orders o JOIN customers c ON c.id = o.customer"_s;
const QString document = u"{\"sku\": \"A-1\", \"sizes\": [38, 39]}"_s;

// Two orders with their customer's document: a join, which no grid can edit.
QJsonObject ordersRule() {
    const QJsonObject set{{u"columns"_s, QJsonArray{textColumnRule(u"id"_s), textColumnRule(u"doc"_s)}},
                          {u"rows"_s, QJsonArray{QJsonArray{u"1"_s, document}, QJsonArray{u"2"_s, u"{}"_s}}}};
    return {{u"pattern"_s, u"JOIN customers"_s},
            {u"regex"_s, true},
            {u"uses"_s, -1},
            {u"actions"_s, QJsonArray{QJsonObject{{u"resultSet"_s, set}}}}};
}

// One nvarchar(max) document of 2 million characters on short lines, in a query tab of its own.
const QString hugeQuery = u"SELECT Body FROM dbo.Documents WHERE Id = 1"_s;

QString hugeDocument() {
    return u"Caf\u00e9 au lait, deux sucres, merci.\n"_s.repeated(2'000'000 / 34);
}

QJsonObject hugeDocumentRule() {
    const QJsonObject column{{u"name"_s, u"Body"_s}, {u"type"_s, u"nvarchar"_s}, {u"length"_s, u"max"_s}};
    const QJsonObject set{{u"columns"_s, QJsonArray{column}},
                          {u"rows"_s, QJsonArray{QJsonArray{hugeDocument()}}}};
    return {{u"pattern"_s, hugeQuery},
            {u"uses"_s, -1},
            {u"actions"_s, QJsonArray{QJsonObject{{u"resultSet"_s, set}}}}};
}

// With ORVEK_GRAB_DIR set: the viewer as PNGs, light and dark.
void grabViewer(CellEditorWindow& viewer, const QString& name) {
    const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR");
    if (out.isEmpty()) return;
    const QPalette before = QApplication::palette();
    for (const auto& [look, palette] :
         {std::pair{u"light"_s, before}, std::pair{u"dark"_s, orvek::testing::grabDarkPalette()}}) {
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();
        viewer.grab().toImage().save(out + u"/"_s + name + u"-"_s + look + u".png"_s);
    }
    QApplication::setPalette(before);
    QCoreApplication::processEvents();
}

CellEditorWindow* openViewer() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<CellEditorWindow*>(w); c && c->isVisible() && !c->isFinished()) return c;
    return nullptr;
}

// A double click on the cell, as the user gives it.
void doubleClick(ResultGridView& grid, int row, int column) {
    ResultTableView* table = grid.table();
    const QRect cell = table->visualRect(table->model()->index(row, column));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

class StudioValueViewer : public ::testing::Test {
protected:
    void SetUp() override {
        server.rules = {ordersRule(), hugeDocumentRule()};
        ASSERT_TRUE(server.start()) << server.errors().toStdString();
        // One saved connection to the server, as the connection form leaves it.
        const SavedConnection local(QUuid::createUuid(), u"Local Test"_s, u"127.0.0.1"_s, server.port,
                                    u"orvek"_s, std::nullopt, false, false);
        ASSERT_TRUE(app.connections->save({local}));
        ASSERT_TRUE(app.passwords->setPassword(u"orvek-test-password"_s, local.id));
        connection = local.id;
        app.start();
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CellEditorWindow*>(w)) delete w;
    }

    EditorTabView* tabView() {
        EditorWindow* w = app.window();
        return w ? qobject_cast<EditorTabView*>(w->groupsArea()->groupView(0)->content()) : nullptr;
    }

    // The viewer shows the value read-only with "Open in Tab"; pressing it opens a new selected tab
    // holding the value in its language, named after the column, with no connection.
    void openInTabFrom(ResultGridView& grid) {
        const std::size_t tabs = app.model().tabs().size();
        doubleClick(grid, 0, 1);
        ASSERT_FALSE(HasFatalFailure());
        CellEditorWindow* viewer = openViewer();
        ASSERT_NE(viewer, nullptr);
        EXPECT_TRUE(viewer->isReadOnly());
        EXPECT_EQ(viewer->windowTitle(), u"doc"_s);
        const QString shown = viewer->text();
        EXPECT_TRUE(shown.contains(u"\"sizes\""_s)) << shown.toStdString();
        QPushButton* open = viewer->button(u"Open in Tab"_s);
        ASSERT_NE(open, nullptr);
        EXPECT_TRUE(open->isVisible());
        EXPECT_TRUE(open->isEnabled());
        grabViewer(*viewer, u"value-viewer-read-only"_s);
        QTest::mouseClick(open, Qt::LeftButton);
        EXPECT_TRUE(viewer->isFinished());
        ASSERT_EQ(app.model().tabs().size(), tabs + 1);
        EditorTabModel* opened = app.model().selectedTab();
        ASSERT_NE(opened, nullptr);
        EXPECT_EQ(opened, app.model().tabs().back());
        EXPECT_EQ(opened->text(), shown);
        EXPECT_EQ(opened->language(), EditorLanguage::json);
        EXPECT_EQ(opened->title(), u"doc"_s);
        EXPECT_FALSE(opened->connectionID().has_value());
        EXPECT_FALSE(openViewer());
    }

    StudioHarness app;
    StudioScriptedServer server{app.folder()};
    QUuid connection;
};

TEST_F(StudioValueViewer, AJoinsCellOpensReadOnlyAndGoesToATab) {
    EditorTabModel* query = app.model().newTab(connection, std::nullopt, orderQuery);
    ASSERT_NE(query, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return tabView() && tabView()->tab() == query && query->runModel(); }));
    const auto chord = app.window()->hub().keys().chord(KeyCommand::runSelectionOrScript);
    ASSERT_TRUE(chord && chord->qtKeyCombination());
    app.press(tabView()->controller().view(), *chord->qtKeyCombination());
    QueryRunModel& run = *query->runModel();
    ASSERT_TRUE(test::waitUntil([&] { return !run.isRunning() && !run.results().empty(); }))
        << server.errors().toStdString();
    const auto pane = [&] { return tabView() ? qobject_cast<ResultsPane*>(tabView()->results()) : nullptr; };
    ASSERT_TRUE(test::waitUntil([&] {
        return pane() && pane()->grid() && pane()->grid()->isVisible() &&
               pane()->grid()->model()->rowCount() == 2;
    }));
    openInTabFrom(*pane()->grid());
}

TEST_F(StudioValueViewer, AHugeValueShowsItsStartInTheGridAndWholeInTheViewer) {
    EditorTabModel* query = app.model().newTab(connection, std::nullopt, hugeQuery);
    ASSERT_NE(query, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return tabView() && tabView()->tab() == query && query->runModel(); }));
    const auto chord = app.window()->hub().keys().chord(KeyCommand::runSelectionOrScript);
    ASSERT_TRUE(chord && chord->qtKeyCombination());
    app.press(tabView()->controller().view(), *chord->qtKeyCombination());
    QueryRunModel& run = *query->runModel();
    ASSERT_TRUE(test::waitUntil([&] { return !run.isRunning() && !run.results().empty(); }))
        << server.errors().toStdString();
    const auto pane = [&] { return tabView() ? qobject_cast<ResultsPane*>(tabView()->results()) : nullptr; };
    ASSERT_TRUE(test::waitUntil([&] {
        return pane() && pane()->grid() && pane()->grid()->isVisible() &&
               pane()->grid()->model()->rowCount() == 1;
    }));
    const QString whole = hugeDocument();
    ResultGridModel* cells = pane()->grid()->model();
    EXPECT_EQ(cells->data(cells->index(0, 0)).toString(), whole.first(500) + u"\u2026"_s);

    doubleClick(*pane()->grid(), 0, 0);
    CellEditorWindow* viewer = openViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->windowTitle(), u"Body"_s);
    EXPECT_EQ(viewer->text().size(), whole.size());
    EXPECT_TRUE(viewer->text() == whole) << "the viewer holds the value as the server sent it";
}

TEST_F(StudioValueViewer, TheSeveralServersGridsCellGoesToATabInTheEditorWindow) {
    auto* several =
        qobject_cast<MultiServerWindow*>(app.studio->scenes().showWindow(ToolRegistry::severalServersWindow));
    ASSERT_NE(several, nullptr);
    several->setChosen(connection, true);
    several->scriptEditor()->setPlainText(orderQuery);
    ASSERT_TRUE(several->canRun());
    several->run();
    ASSERT_TRUE(test::waitUntil([&] { return several->merged().rows.size() == 2u; }))
        << several->outcomeTexts().join(u" | "_s).toStdString() << server.errors().toStdString();
    // The merged grid leads with the server and database; the value's column comes after them.
    int doc = -1;
    for (std::size_t i = 0; i < several->merged().columns.size(); ++i)
        if (several->merged().columns[i].name == u"doc"_s) doc = int(i);
    ASSERT_GE(doc, 0);
    const std::size_t tabs = app.model().tabs().size();
    doubleClick(*several->grid(), 0, doc);
    CellEditorWindow* viewer = openViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isReadOnly());
    QPushButton* open = viewer->button(u"Open in Tab"_s);
    ASSERT_NE(open, nullptr);
    const QString shown = viewer->text();
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_EQ(app.model().tabs().size(), tabs + 1);
    EXPECT_EQ(app.model().selectedTab()->text(), shown);
    EXPECT_EQ(app.model().selectedTab()->language(), EditorLanguage::json);
    // The tab is in the editor window, which comes forward to show it.
    EXPECT_TRUE(app.window()->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(app.window()));
}

} // namespace
} // namespace orvek::apptest
