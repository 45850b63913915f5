// The main road through the whole editor window against the TDS test server: a saved connection,
// a query tab, a typed SELECT run with the keymap's chord, its rows and count; an open
// transaction, and closing its tab answered Roll Back (the server gets the ROLLBACK) or Cancel
// (the tab stays). The first road starts from an empty list of connections and adds the server
// through the sidebar's connection form.

#include "../Support/EditorWindowTestSupport.h"
#include "../Support/RecordingDataTools.h"
#include "../Support/RecordingSidebarRequests.h"
#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/Explorer/ExplorerCatalog.h"
#include "AppLogic/Trace/TraceRegistry.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioUI/DataTools/ObjectActions.h"
#include "StudioUI/Hubs/EditorSidebarPane.h"
#include "StudioUI/Hubs/StudioNavigator.h"
#include "StudioUI/Results/ResultGridModel.h"
#include "StudioUI/Results/ResultGridView.h"
#include "StudioUI/Results/ResultsPane.h"
#include "StudioUI/Sidebar/ConnectionFormSheet.h"
#include "StudioUI/Sidebar/EditorSidebar.h"
#include "StudioUI/Sidebar/ObjectExplorerView.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "StudioUI/Tabs/TabStrip.h"
#include "StudioUI/Tools/StudioTools.h"
#include "StudioUI/Window/EditorToolbar.h"
#include "TextKit/TimeSource.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace orvek::testing {
namespace {

class EditorWindowMainRoad : public EditorWindowTest {
protected:
    EditorTabView* view() {
        return qobject_cast<EditorTabView*>(main->groupsArea()->groupView(0)->content());
    }
    ResultsPane* pane() { return qobject_cast<ResultsPane*>(view()->results()); }

    void press(KeyCommand command) {
        const auto combination = keys.chord(command)->qtKeyCombination();
        ASSERT_TRUE(combination.has_value());
        if (QApplication::activeWindow() != main.get()) {
            main->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        }
        QWidget* editor = view()->controller().view();
        QTest::sendKeyEvent(QTest::Press, editor, combination->key(), QString(),
                            combination->keyboardModifiers());
        QTest::sendKeyEvent(QTest::Release, editor, combination->key(), QString(),
                            combination->keyboardModifiers());
    }
    void type(const QString& text) {
        QWidget* editor = view()->controller().view();
        editor->setFocus();
        view()->controller().setSelection({0, view()->controller().text().size()});
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(editor, Qt::Key_Return);
            QTest::keyClicks(editor, lines[i]);
        }
    }
    static bool has(const QueryRunModel& run, const QString& prefix) {
        return std::any_of(run.messages().begin(), run.messages().end(),
                           [&](const RunMessage& m) { return m.text.startsWith(prefix); });
    }
};

QAction* menuItem(const QMenu& menu, const QString& text) {
    for (QAction* a : menu.actions())
        if (a->text() == text) return a;
    return nullptr;
}

void retype(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

TEST_F(EditorWindowMainRoad, AddTheServerThroughTheFormThenQueryIt) {
    addExplorerCatalog(*server);
    server->addRule(
        containing(u"CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)) AS version"_s, {probeResult()}));
    addRule(u"SELECT name FROM sys.tables"_s, {intRows(4, u"name"_s)});
    ASSERT_TRUE(store->save({}).has_value());
    passwords->stored.reset();

    // The sidebar as the application makes it, over the same stores as the window's model.
    AppEnvironment env{.time = TimeSource::live()};
    env.connect = FreeTDSConnection::connectFunction();
    env.installID = u"INSTALL"_s;
    env.passwords = passwords;
    env.connectionStore = store;
    ConnectionsViewModel connections(env, TraceRegistry::shared());
    ObjectExplorerModel explorer(env, std::make_shared<ConnectedServersStore>(dir.path()));
    explorer.setChangeInterval(0);
    StudioNavigator navigator;
    ObjectActions actions;
    RecordingDataTools dataTools;
    StudioTools tools(dataTools);
    EditorSidebarPane sidebarPane(defaults.get());
    RecordingSidebarRequests requests;
    sidebars.make = [&](QWidget* parent) -> QWidget* {
        return new EditorSidebar({.explorer = {.requests = requests,
                                               .editor = model.get(),
                                               .explorer = &explorer,
                                               .connections = &connections,
                                               .navigator = &navigator,
                                               .actions = &actions,
                                               .tools = &tools},
                                  .panes = hub->panes(),
                                  .pane = &sidebarPane},
                                 parent);
    };
    EditorWindowOptions options;
    options.explorer = &explorer;
    options.connections = &connections;
    EditorWindow& w = open(std::move(options));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto* sidebar = qobject_cast<EditorSidebar*>(w.sidebar());
    ASSERT_NE(sidebar, nullptr);
    ObjectExplorerView* explorerView = sidebar->explorerView();
    ASSERT_NE(explorerView, nullptr);

    // New Connection… from the explorer's connect menu, filled in and connected.
    QMenu connect;
    explorerView->fillConnectMenu(&connect);
    QAction* add = menuItem(connect, u"New Connection\u2026"_s);
    ASSERT_NE(add, nullptr);
    add->trigger();
    auto* sheet = qobject_cast<ConnectionFormSheet*>(explorerView->presented());
    ASSERT_NE(sheet, nullptr);
    retype(sheet->nameField(), u"Test Server"_s);
    retype(sheet->serverField(), u"127.0.0.1"_s);
    retype(sheet->portField(), QString::number(server->port()));
    retype(sheet->usernameField(), server->options().user);
    retype(sheet->passwordField(), server->options().password);
    sheet->encryptToggle()->setChecked(false);
    ASSERT_TRUE(sheet->primaryButton()->isEnabled());
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return explorer.servers().size() == 1 && explorer.connecting().empty(); }));
    ASSERT_FALSE(explorer.servers().front().error.has_value())
        << explorer.lastError().value_or(QString()).toStdString();
    const auto stored = store->load();
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->size(), 1u);
    const QUuid id = stored->front().id;
    EXPECT_EQ(passwords->stored, server->options().password); // in the password store, not the file

    // New Query on the connected server's menu: a tab on that connection, typed and run.
    const auto node = explorer.find(ExplorerIds::server(id));
    ASSERT_TRUE(node.has_value());
    QMenu serverMenu;
    explorerView->fillMenu(&serverMenu, *node);
    QAction* newQuery = menuItem(serverMenu, u"New Query"_s);
    ASSERT_NE(newQuery, nullptr);
    const std::size_t before = model->tabs().size();
    newQuery->trigger();
    ASSERT_TRUE(waitUntil([&] { return model->tabs().size() == before + 1; }));
    settle();
    EditorTabModel* tab = model->selectedTab();
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(tab->connectionID(), id);
    ASSERT_NE(view(), nullptr);
    ASSERT_EQ(view()->tab(), tab);
    type(u"SELECT name FROM sys.tables"_s);
    press(KeyCommand::runSelectionOrScript);
    QueryRunModel& run = *tab->runModel();
    ASSERT_TRUE(waitUntil([&] { return !run.results().empty() && !run.isRunning(); }));
    ASSERT_TRUE(
        waitUntil([&] { return pane() && pane()->grid() && pane()->grid()->model()->rowCount() == 4; }));
    EXPECT_TRUE(has(run, u"(4 rows affected)"_s));
    EXPECT_TRUE(wasSent(u"SELECT name FROM sys.tables"_s));
}

TEST_F(EditorWindowMainRoad, ConnectRunCloseWithAnOpenTransaction) {
    addRule(u"SELECT n FROM numbers"_s, {intRows(3)});
    addRule(u"UPDATE accounts SET balance = 0 WHERE id < 3"_s, {TdsDone{2, false}});
    // The connection is added through the workspace's connection store (the test's `saved`), as
    // the connection form would save it.
    EditorWindow& w = open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_EQ(model->tabs().size(), 1u);
    EditorTabModel* tab = model->tabs().front();
    EXPECT_EQ(tab->connectionID(), local().id);
    ASSERT_NE(view(), nullptr);

    // Type a SELECT and run it with the keymap's chord: rows in the grid and the count.
    type(u"SELECT n FROM numbers"_s);
    EXPECT_EQ(tab->text(), u"SELECT n FROM numbers"_s);
    press(KeyCommand::runSelectionOrScript);
    QueryRunModel& run = *tab->runModel();
    ASSERT_TRUE(waitUntil([&] { return !run.results().empty() && !run.isRunning(); }));
    ASSERT_TRUE(
        waitUntil([&] { return pane() && pane()->grid() && pane()->grid()->model()->rowCount() == 3; }));
    EXPECT_TRUE(has(run, u"(3 rows affected)"_s));

    // An open transaction: closing the tab asks; Cancel keeps the tab and sends nothing.
    type(u"BEGIN TRAN\nGO\nUPDATE accounts SET balance = 0 WHERE id < 3"_s);
    press(KeyCommand::runScript);
    ASSERT_TRUE(waitUntil([&] { return !run.isRunning() && run.openTransactions() == 1; }));
    EXPECT_TRUE(has(run, u"(2 rows affected)"_s));
    QToolButton* close = main->groupsArea()->groupView(0)->strip()->closeButton(tab->id());
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !Modal::shown().empty(); }));
    settle();
    EXPECT_EQ(std::get<ModalAlert>(Modal::shown().back()).text,
              u"\u201CQuery 1\u201D has an open transaction."_s);
    EXPECT_EQ(model->tabs().size(), 1u);
    EXPECT_FALSE(wasSent(u"ROLLBACK"_s));

    // Roll Back: the server gets the ROLLBACK and, its unsaved text let go ("Close", after
    // "Save As…"), the tab closes.
    Modal::queueAnswer(ModalAnswer::firstButton + 1);
    Modal::queueAnswer(ModalAnswer::firstButton + 1);
    w.closeSelectedTab();
    ASSERT_TRUE(waitUntil([&] { return wasSent(u"ROLLBACK"_s); }));
    ASSERT_TRUE(waitUntil([&] { return model->tabs().empty(); }));
    EXPECT_EQ(w.windowTitle(), u"Orvek Riva Dovero"_s);
}

} // namespace
} // namespace orvek::testing
