// The composed application driven offscreen as a user drives it, against the tds-test-server
// program: a connection added in the form, a query typed with completion and run into the grid,
// the estimated plan on the keymap's chord, a transaction begun from the toolbar, a file tab saved
// with Ctrl+S, a tab with an open transaction closed and answered, Quit asked over the tab whose
// transaction is open, and a second start that restores the tabs. The run-error mark and the quick
// cancel of a slow stream are a test of their own.

#include "../StudioUI/GrabPalette.h"
#include "../StudioUI/Support/RecordingDesktop.h"
#include "App/Studio.h"
#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/AppDefaults.h"
#include "AppLogic/Settings/AppSettings.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Settings/LastFolder.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "Persistence/UserDefaults.h"
#include "StudioScriptedServer.h"
#include "StudioTestHarness.h"
#include "StudioUI/Results/PlanTxToolbar.h"
#include "StudioUI/Results/ResultExporter.h"
#include "StudioUI/Results/ResultGridView.h"
#include "StudioUI/Results/ResultsPane.h"
#include "StudioUI/Settings/SettingsWindow.h"
#include "StudioUI/Sidebar/ConnectionFormSheet.h"
#include "StudioUI/Sidebar/EditorSidebar.h"
#include "StudioUI/Sidebar/ObjectExplorerView.h"
#include "StudioUI/Studio/StudioScenes.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "StudioUI/Window/ConnectionPickers.h"
#include "StudioUI/Window/EditorToolbar.h"
#include "TextKit/TimeSource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QThreadPool>
#include <QToolButton>
#include <algorithm>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

using ScriptedServer = StudioScriptedServer;

QString planFixture() {
    QFile file(QString::fromUtf8(ORVEK_SOURCE_DIR) + u"/tests/fixtures/plans/estimated_scan.sqlplan"_s);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

QAction* itemOf(QMenu& menu, const QString& title) {
    for (QAction* a : menu.actions())
        if (a->text() == title) return a;
    return nullptr;
}

void retypeField(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

class StudioEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        server.rules.append(textResultRule(
            u"SERVERPROPERTY\\('ProductVersion'\\)"_s,
            {u"version"_s, u"edition"_s, u"engine"_s, u"agent"_s, u"ssisdb"_s, u"distributor"_s, u"login"_s},
            {{u"16.0.1000.6"_s, u"Developer Edition (64-bit)"_s, u"3"_s, u"1"_s, u"0"_s, u"0"_s, u"orvek"_s}},
            true));
        // The query's rows; under SHOWPLAN_XML the server answers with its plan instead.
        QJsonObject items = textResultRule(u"SELECT id, name FROM items"_s, {u"id"_s, u"name"_s},
                                           {{u"1"_s, u"Ada"_s}, {u"2"_s, u"Grace"_s}, {u"3"_s, u"Edsger"_s}});
        items[u"plan"_s] = planFixture();
        server.rules.append(items);
    }

    EditorTabView* view() {
        EditorWindow* w = app.window();
        return w ? qobject_cast<EditorTabView*>(w->groupsArea()->groupView(0)->content()) : nullptr;
    }
    ResultsPane* pane() { return view() ? qobject_cast<ResultsPane*>(view()->results()) : nullptr; }
    QWidget* editor() { return view()->controller().view(); }

    // With ORVEK_GRAB_DIR set: the window and its File and Plan menus as PNGs, light and dark.
    void grabWindow(const QString& name) {
        const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR");
        if (out.isEmpty()) return;
        const QPalette before = QApplication::palette();
        for (const auto& [look, palette] :
             {std::pair{u"light"_s, before}, std::pair{u"dark"_s, orvek::testing::grabDarkPalette()}}) {
            QApplication::setPalette(palette);
            QCoreApplication::processEvents();
            app.window()->grab().toImage().save(out + u"/"_s + name + u"-"_s + look + u".png"_s);
            for (const QString& menu : {u"File"_s, u"Plan"_s}) {
                for (QAction* top : app.window()->menuBar()->actions()) {
                    if (!top->menu() || top->text().remove(u'&') != menu) continue;
                    top->menu()->adjustSize();
                    top->menu()->grab().toImage().save(out + u"/"_s + name + u"-"_s + menu.toLower() +
                                                       u"-menu-"_s + look + u".png"_s);
                }
            }
        }
        QApplication::setPalette(before);
        QCoreApplication::processEvents();
    }

    void press(KeyCommand command) {
        const auto chord = app.window()->hub().keys().chord(command);
        ASSERT_TRUE(chord && chord->qtKeyCombination());
        app.press(editor(), *chord->qtKeyCombination());
    }

    // New Connection… from the explorer's Connect menu, filled in and saved with a click.
    void addConnectionInTheForm() {
        fillConnectionForm(false);
        if (HasFatalFailure()) return;
        ObjectExplorerView* explorer = explorerView();
        ObjectExplorerModel& model = app.studio->explorer();
        ASSERT_TRUE(test::waitUntil([&] {
            return model.servers().size() == 1 && model.connecting().empty();
        })) << "servers "
            << model.servers().size() << ", connecting " << model.connecting().size() << ", error "
            << model.lastError().value_or(QString()).toStdString() << ", saved "
            << app.studio->connections().connections().size() << ", form "
            << (explorer->presented() ? explorer->presented()->isVisible() : false) << ", server "
            << server.errors().toStdString();
        ASSERT_FALSE(model.servers().front().error.has_value())
            << model.lastError().value_or(QString()).toStdString();
    }

    ObjectExplorerView* explorerView() {
        auto* sidebar = qobject_cast<EditorSidebar*>(app.window()->sidebar());
        return sidebar ? sidebar->explorerView() : nullptr;
    }

    // New Connection… filled in for the test server and saved with a click; encryption as asked
    // (the test server speaks TLS only when asked to), Trust server certificate as `trust`.
    ConnectionFormSheet* fillConnectionForm(bool encrypt, bool trust = false) {
        ObjectExplorerView* explorer = explorerView();
        [&] { ASSERT_NE(explorer, nullptr); }();
        if (!explorer) return nullptr;
        QMenu connect;
        explorer->fillConnectMenu(&connect);
        QAction* add = itemOf(connect, u"New Connection\u2026"_s);
        [&] { ASSERT_NE(add, nullptr); }();
        if (!add) return nullptr;
        add->trigger();
        auto* sheet = qobject_cast<ConnectionFormSheet*>(explorer->presented());
        [&] { ASSERT_NE(sheet, nullptr); }();
        if (!sheet) return nullptr;
        retypeField(sheet->nameField(), u"Local Test"_s);
        retypeField(sheet->serverField(), u"127.0.0.1"_s);
        retypeField(sheet->portField(), QString::number(server.port));
        retypeField(sheet->usernameField(), u"orvek"_s);
        retypeField(sheet->passwordField(), u"orvek-test-password"_s);
        // The toggles with the keyboard, as a user sets them.
        for (const auto& [toggle, on] :
             {std::pair{sheet->encryptToggle(), encrypt}, std::pair{sheet->trustToggle(), trust}}) {
            if (toggle->isChecked() == on || !toggle->isEnabled()) continue;
            toggle->setFocus();
            QTest::keyClick(toggle, Qt::Key_Space);
        }
        [&] { ASSERT_EQ(sheet->encryptToggle()->isChecked(), encrypt); }();
        QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
        return sheet;
    }

    // What the completion list would still do has been done: the list's work in the pool is
    // through and its answer delivered.
    void settleCompletion() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QThreadPool::globalInstance()->waitForDone();
        }
        QCoreApplication::processEvents();
    }

    // A new query tab on the saved connection, as the toolbar's "New Query Tab" chord opens it.
    EditorTabModel& newConnectedTab() {
        const std::size_t before = app.model().tabs().size();
        press(KeyCommand::newQueryTab);
        [&] { ASSERT_TRUE(test::waitUntil([&] { return app.model().tabs().size() == before + 1; })); }();
        EditorTabModel& tab = *app.model().selectedTab();
        [&] {
            ASSERT_TRUE(test::waitUntil([&] { return view() && view()->tab() == &tab && tab.runModel(); }));
        }();
        return tab;
    }

    // Types as a user does, line by line; a completion list still open is dismissed with Escape.
    void typeText(const QString& text) {
        editor()->setFocus();
        const QStringList lines = text.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) QTest::keyClick(editor(), Qt::Key_Return);
            QTest::keyClicks(editor(), lines[i]);
            if (view()->controller().isCompletionShown()) QTest::keyClick(editor(), Qt::Key_Escape);
        }
    }

    StudioHarness app;
    ScriptedServer server{app.folder()};
};

TEST_F(StudioEndToEnd, AUsersRoadFromANewConnectionToASecondStart) {
    ASSERT_FALSE(planFixture().isEmpty());
    ASSERT_TRUE(server.start()) << server.errors().toStdString();
    app.start();
    addConnectionInTheForm();
    ASSERT_EQ(app.studio->connections().connections().size(), 1u);

    // A query typed with completion ("SELEC" and Return give SELECT), run into the grid.
    EditorTabModel& query = newConnectedTab();
    ASSERT_FALSE(HasFatalFailure());
    editor()->setFocus();
    QTest::keyClicks(editor(), u"SELEC"_s);
    ASSERT_TRUE(test::waitUntil([&] { return view()->controller().isCompletionShown(); }));
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(query.text(), u"SELECT"_s);
    typeText(u" id, name FROM items"_s);
    ASSERT_EQ(query.text(), u"SELECT id, name FROM items"_s);
    press(KeyCommand::runSelectionOrScript);
    QueryRunModel& run = *query.runModel();
    ASSERT_TRUE(test::waitUntil([&] { return !run.isRunning() && !run.results().empty(); }));
    ASSERT_TRUE(test::waitUntil(
        [&] { return pane() && pane()->grid() && pane()->grid()->model()->rowCount() == 3; }));

    // Ctrl+Alt+L: the estimated plan in the results' plan tab.
    press(KeyCommand::estimatedPlan);
    ASSERT_TRUE(test::waitUntil([&] { return !run.isRunning() && !run.planDocuments().empty(); })) << [&] {
        QStringList lines;
        for (const RunMessage& m : run.messages())
            lines << m.text;
        for (const auto& r : run.results())
            for (const auto& c : r.columns)
                lines << u"col:"_s + c.name;
        lines << u"results "_s + QString::number(run.results().size());
        return (lines.join(u" | "_s) + u" || "_s + server.errors()).toStdString();
    }();
    ASSERT_TRUE(test::waitUntil([&] { return pane()->tab() == ResultsPane::planTag; }));

    // Manual transactions from the toolbar: the next UPDATE leaves a transaction open, and the
    // toolbar says so.
    PlanTxToolbar* planTx = app.window()->planTxToolbar();
    ASSERT_TRUE(planTx->hasContent());
    planTx->manualMode()->trigger();
    EXPECT_EQ(planTx->transactionMenu()->text(), u"Tx: Manual"_s);
    view()->controller().setSelection({0, query.text().size()});
    typeText(u"UPDATE items SET name = N'x' WHERE id = 1"_s);
    press(KeyCommand::runSelectionOrScript);
    ASSERT_TRUE(test::waitUntil([&] { return !run.isRunning() && query.hasOpenTransaction(); }));
    ASSERT_TRUE(test::waitUntil([&] { return planTx->badge()->isVisible(); }));
    EXPECT_EQ(planTx->badge()->text(), u"Tx open"_s);
    EXPECT_TRUE(planTx->commit()->isVisible());
    grabWindow(u"studio-transaction"_s);

    // A file tab saved with Ctrl+S: the text is on disk.
    const QString path = app.folder() + u"/notes.sql"_s;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("-- notes\n");
    }
    Modal::setChosenPaths({path});
    Modal::queueAnswer(ModalAnswer::ok);
    app.press(editor(), QKeyCombination(Qt::ControlModifier, Qt::Key_O));
    ASSERT_TRUE(test::waitUntil([&] { return app.model().selectedTab()->fileURL() == path; }));
    EditorTabModel& notes = *app.model().selectedTab();
    ASSERT_TRUE(test::waitUntil([&] { return view() && view()->tab() == &notes; }));
    view()->controller().setSelection({0, 0});
    typeText(u"SELECT 2; "_s);
    app.press(editor(), QKeyCombination(Qt::ControlModifier, Qt::Key_S));
    ASSERT_TRUE(test::waitUntil([&] { return !notes.isDirty(); }));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(file.readAll()), u"SELECT 2; -- notes\n"_s);
    }

    // A second connected tab with a transaction of its own, closed with Ctrl+W: asked about the
    // transaction first (Roll Back), then about its unsaved text (Close), the tab goes.
    EditorTabModel& second = newConnectedTab();
    ASSERT_FALSE(HasFatalFailure());
    typeText(u"BEGIN TRAN"_s);
    press(KeyCommand::runSelectionOrScript);
    ASSERT_TRUE(
        test::waitUntil([&] { return !second.runModel()->isRunning() && second.hasOpenTransaction(); }));
    const std::size_t before = app.model().tabs().size();
    Modal::clearShown();
    Modal::queueAnswer(ModalAnswer::firstButton + 1); // Roll Back
    Modal::queueAnswer(ModalAnswer::firstButton + 1); // Close (its text is in no file)
    app.press(editor(), QKeyCombination(Qt::ControlModifier, Qt::Key_W));
    ASSERT_TRUE(test::waitUntil([&] { return app.model().tabs().size() == before - 1; })) << [&] {
        QStringList asked;
        for (const auto& shown : Modal::shown())
            if (const auto* alert = std::get_if<ModalAlert>(&shown))
                asked << alert->text + u": "_s + alert->informativeText;
        return (asked.join(u" | "_s) + u" selected "_s + app.model().selectedTab()->title()).toStdString();
    }();
    ASSERT_EQ(Modal::shown().size(), 2u);
    EXPECT_TRUE(
        std::get<ModalAlert>(Modal::shown().front()).text.endsWith(u"\u201D has an open transaction."_s));

    // Quit from another tab: the question comes over the tab whose transaction is open. Cancel
    // keeps everything; Commit ends it and the application.
    const QString queryTitle = query.title();
    ASSERT_NE(app.model().selectedTab(), &query);
    Modal::clearShown();
    app.press(editor(), QKeyCombination(Qt::ControlModifier, Qt::Key_Q));
    ASSERT_EQ(Modal::shown().size(), 1u);
    EXPECT_EQ(std::get<ModalAlert>(Modal::shown().front()).text,
              u"\u201C"_s + queryTitle + u"\u201D has an open transaction."_s);
    EXPECT_EQ(app.model().selectedTab(), &query);
    EXPECT_TRUE(query.hasOpenTransaction());

    QStringList texts;
    for (EditorTabModel* tab : app.model().tabs())
        texts << tab->text();
    Modal::clearShown();
    Modal::queueAnswer(ModalAnswer::firstButton); // Commit
    app.press(editor(), QKeyCombination(Qt::ControlModifier, Qt::Key_Q));
    ASSERT_TRUE(test::waitUntil([&] { return !query.hasOpenTransaction(); }));
    QTest::qWait(0);
    app.stop();

    // The second start restores the tabs as they were.
    app.start();
    QStringList restored;
    for (EditorTabModel* tab : app.model().tabs())
        restored << tab->text();
    EXPECT_EQ(restored, texts);
}

TEST_F(StudioEndToEnd, AServerErrorMarksItsLineAndCancelStopsASlowStreamLongBeforeItEnds) {
    QJsonObject error{{u"message"_s, QJsonObject{{u"number"_s, 208},
                                                 {u"state"_s, 1},
                                                 {u"severity"_s, 16},
                                                 {u"line"_s, 2},
                                                 {u"text"_s, u"Invalid object name 'missing'."_s},
                                                 {u"procedure"_s, u""_s}}}};
    server.rules.append(QJsonObject{
        {u"pattern"_s, u"SELECT \\* FROM missing"_s},
        {u"regex"_s, true},
        {u"uses"_s, -1},
        {u"actions"_s,
         QJsonArray{error, QJsonObject{{u"done"_s, QJsonObject{{u"rowCount"_s, 0}, {u"error"_s, true}}}}}}});
    QJsonObject slow = textResultRule(u"SELECT n FROM slow"_s, {u"n"_s}, {{u"1"_s}});
    QJsonObject set = slow[u"actions"_s].toArray()[0].toObject()[u"resultSet"_s].toObject();
    set[u"delayBetweenRowsMs"_s] = 100;
    set[u"generatedRowCount"_s] = 1000;
    set[u"flushBetweenRows"_s] = true; // each row reaches the client as it comes
    slow[u"actions"_s] = QJsonArray{QJsonObject{{u"resultSet"_s, set}}};
    server.rules.append(slow);
    ASSERT_TRUE(server.start()) << server.errors().toStdString();
    app.start();
    addConnectionInTheForm();
    ASSERT_FALSE(HasFatalFailure());

    EditorTabModel& tab = newConnectedTab();
    ASSERT_FALSE(HasFatalFailure());
    typeText(u"SELECT 1\nSELECT * FROM missing"_s);
    press(KeyCommand::runScript);
    QueryRunModel& run = *tab.runModel();
    ASSERT_TRUE(test::waitUntil([&] { return !run.isRunning(); }));
    // The failing line (the second) is marked in the editor itself. The server's own check of the
    // text may mark the same line first, depending on when it answers.
    const auto marks = SQLEditorControllerPrivate::of(view()->controller()).problems().lines();
    const auto runMark = std::find_if(marks.begin(), marks.end(), [](const auto& mark) {
        return mark.first.source == SQLDiagnostic::Source::run;
    });
    ASSERT_NE(runMark, marks.end());
    EXPECT_EQ(runMark->second, 1);
    EXPECT_TRUE(runMark->first.message.endsWith(u"Invalid object name 'missing'."_s));

    // A slow stream (a row every 100 ms, 1000 rows: 100 s in all) cancelled with the keymap's
    // chord: rows reach the grid while they come, and the run ends long before the stream would.
    view()->controller().setSelection({0, tab.text().size()});
    typeText(u"SELECT n FROM slow"_s);
    press(KeyCommand::runSelectionOrScript);
    ASSERT_TRUE(
        test::waitUntil([&] { return pane() && pane()->grid() && pane()->grid()->model()->rowCount() > 0; }));
    press(KeyCommand::cancelQuery);
    ASSERT_TRUE(test::waitUntil([&] { return !run.isRunning(); }));
    EXPECT_LT(pane()->grid()->model()->rowCount(), 500);
}

TEST_F(StudioEndToEnd, QuitFromTheSettingsWindowAsksWhatQuitFromTheEditorAsks) {
    ASSERT_TRUE(server.start()) << server.errors().toStdString();
    app.start();
    addConnectionInTheForm();
    ASSERT_FALSE(HasFatalFailure());
    EditorTabModel& tab = newConnectedTab();
    ASSERT_FALSE(HasFatalFailure());
    typeText(u"BEGIN TRAN"_s);
    press(KeyCommand::runSelectionOrScript);
    ASSERT_TRUE(test::waitUntil([&] { return !tab.runModel()->isRunning() && tab.hasOpenTransaction(); }));

    // Settings… from the editor, then Ctrl+Q in the settings window, which has no menu bar.
    app.press(editor(), QKeyCombination(Qt::ControlModifier, Qt::Key_Comma));
    QWidget* settings = app.studio->scenes().settingsWindow();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(settings->isVisible());
    settings->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    Modal::clearShown();
    QTest::keyClick(settings, Qt::Key_Q, Qt::ControlModifier);
    QCoreApplication::processEvents();
    ASSERT_EQ(Modal::shown().size(), 1u);
    EXPECT_EQ(std::get<ModalAlert>(Modal::shown().front()).text,
              u"\u201C"_s + tab.title() + u"\u201D has an open transaction."_s);
    EXPECT_TRUE(tab.hasOpenTransaction()); // unanswered is Cancel: nothing ends
}

// The first connection made in the form is offered where the window points: the tab that was open
// without one takes it, its picker lists it, the pane offers results, and the tab runs at once.
TEST_F(StudioEndToEnd, TheFirstConnectionMadeIsTakenByTheTabWithoutOne) {
    ASSERT_TRUE(server.start()) << server.errors().toStdString();
    app.start();
    ASSERT_EQ(app.model().tabs().size(), 1u);
    EditorTabModel& first = *app.model().selectedTab();
    ASSERT_FALSE(first.connectionID().has_value());
    ConnectionPickers* pickers = app.window()->editorToolbar()->pickers();
    ASSERT_NE(pickers, nullptr);
    EXPECT_EQ(pickers->connectionPicker()->count(), 1); // "No connection" alone
    const auto noteShown = [&] {
        for (QLabel* label : view()->findChildren<QLabel*>())
            if (label->isVisible() && label->text().startsWith(u"Choose a connection in the toolbar"_s))
                return true;
        return false;
    };
    EXPECT_TRUE(noteShown());

    addConnectionInTheForm();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(app.studio->connections().connections().size(), 1u);
    const QUuid made = app.studio->connections().connections().front().id;
    ASSERT_TRUE(test::waitUntil([&] { return first.connectionID() == made && first.runModel(); }));
    ASSERT_TRUE(test::waitUntil([&] { return pickers->connectionPicker()->count() == 2; }));
    EXPECT_EQ(pickers->connectionPicker()->itemText(1), u"Local Test"_s);
    EXPECT_EQ(pickers->connectionPicker()->currentText(), u"Local Test"_s);
    EXPECT_TRUE(pickers->databasePicker()->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return pane() != nullptr; }));
    EXPECT_FALSE(noteShown());

    typeText(u"SELECT id, name FROM items"_s);
    press(KeyCommand::runSelectionOrScript);
    ASSERT_TRUE(test::waitUntil(
        [&] { return !first.runModel()->isRunning() && !first.runModel()->results().empty(); }));
    ASSERT_TRUE(test::waitUntil(
        [&] { return pane() && pane()->grid() && pane()->grid()->model()->rowCount() == 3; }));
    grabWindow(u"studio-first-connection"_s);
}

// The menus open with their access keys and F10 instead of typing into the SQL, and the keys of
// every tabbed editor move between the tabs, wrapping at either end, without touching the text.
TEST_F(StudioEndToEnd, AccessKeysOpenTheMenusAndTabKeysMoveBetweenTabs) {
    app.start();
    for (const QString& title :
         {u"File"_s, u"Edit"_s, u"View"_s, u"Query"_s, u"Plan"_s, u"Tools"_s, u"Window"_s, u"Help"_s}) {
        const QList<QAction*> tops = app.window()->menuBar()->actions();
        const auto top = std::find_if(tops.begin(), tops.end(), [&](QAction* a) {
            return a->menu() && a->text().remove(u'&') == title;
        });
        if (top == tops.end()) continue; // a menu this build leaves out
        EXPECT_EQ((*top)->text(), u"&"_s + title);
    }
    EditorTabModel& first = *app.model().selectedTab();
    first.setText(u"SELECT 1"_s);
    const struct {
        QKeyCombination keys;
        QString menu;
    } menuKeys[] = {
        {QKeyCombination(Qt::AltModifier, Qt::Key_F), u"File"_s},
        {QKeyCombination(Qt::AltModifier, Qt::Key_V), u"View"_s},
        {QKeyCombination(Qt::AltModifier, Qt::Key_Q), u"Query"_s},
        {QKeyCombination(Qt::AltModifier, Qt::Key_P), u"Plan"_s},
        {QKeyCombination(Qt::Key_F10), u"File"_s},
    };
    for (const auto& k : menuKeys) {
        SCOPED_TRACE(k.menu.toStdString());
        editor()->setFocus();
        app.press(editor(), k.keys);
        QAction* active = app.window()->menuBar()->activeAction();
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(active->text().remove(u'&'), k.menu);
        ASSERT_TRUE(test::waitUntil([&] { return active->menu()->isVisible(); }));
        active->menu()->close();
        app.window()->menuBar()->setActiveAction(nullptr);
        QCoreApplication::processEvents();
        EXPECT_EQ(first.text(), u"SELECT 1"_s);
    }

    EditorTabModel* second = app.model().newTab(std::nullopt, std::nullopt, u"SELECT 2"_s);
    EditorTabModel* third = app.model().newTab(std::nullopt, std::nullopt, u"SELECT 3"_s);
    ASSERT_TRUE(test::waitUntil([&] { return view() && view()->tab() == third; }));
    const struct {
        QKeyCombination keys;
        EditorTabModel* shown;
    } steps[] = {
        {QKeyCombination(Qt::ControlModifier, Qt::Key_Tab), &first}, // wraps past the end
        {QKeyCombination(Qt::ControlModifier, Qt::Key_PageDown), second},
        {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Backtab), &first},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_PageUp), third}, // wraps past the start
        {QKeyCombination(Qt::ControlModifier, Qt::Key_PageUp), second},
    };
    for (const auto& step : steps) {
        editor()->setFocus();
        app.press(editor(), step.keys);
        ASSERT_EQ(app.model().selectedTab(), step.shown) << step.shown->title().toStdString();
        ASSERT_TRUE(test::waitUntil([&] { return view() && view()->tab() == step.shown; }));
    }
    EXPECT_EQ(first.text(), u"SELECT 1"_s);
    EXPECT_EQ(second->text(), u"SELECT 2"_s);
    EXPECT_EQ(third->text(), u"SELECT 3"_s);
}

// The server says Line 2 of a statement that starts on line 1: the mark (gutter icon and fill) is
// on line 2, the line the message names.
TEST_F(StudioEndToEnd, AServerErrorMarksTheLineTheServerNamed) {
    QJsonObject error{{u"message"_s, QJsonObject{{u"number"_s, 208},
                                                 {u"state"_s, 1},
                                                 {u"severity"_s, 16},
                                                 {u"line"_s, 2},
                                                 {u"text"_s, u"Invalid object name 'missing'."_s},
                                                 {u"procedure"_s, u""_s}}}};
    server.rules.append(QJsonObject{
        {u"pattern"_s, u"FROM missing"_s},
        {u"regex"_s, true},
        {u"uses"_s, -1},
        {u"actions"_s,
         QJsonArray{error, QJsonObject{{u"done"_s, QJsonObject{{u"rowCount"_s, 0}, {u"error"_s, true}}}}}}});
    ASSERT_TRUE(server.start()) << server.errors().toStdString();
    app.start();
    addConnectionInTheForm();
    ASSERT_FALSE(HasFatalFailure());
    EditorTabModel& tab = newConnectedTab();
    ASSERT_FALSE(HasFatalFailure());
    typeText(u"SELECT id,\n  name\nFROM missing"_s);
    // The server counts from the batch's first line, which is the statement's.
    press(KeyCommand::runScript);
    QueryRunModel& run = *tab.runModel();
    ASSERT_TRUE(test::waitUntil([&] { return !run.isRunning(); }));
    const auto marks = SQLEditorControllerPrivate::of(view()->controller()).problems().lines();
    const auto runMark = std::find_if(marks.begin(), marks.end(), [](const auto& mark) {
        return mark.first.source == SQLDiagnostic::Source::run;
    });
    ASSERT_NE(runMark, marks.end());
    EXPECT_EQ(runMark->second, 1);
    EXPECT_EQ(tab.text().mid(runMark->first.range.start, runMark->first.range.length()), u"name"_s);
    bool said = false;
    for (const RunMessage& m : run.messages())
        said = said || m.text.contains(u"Line 2:"_s);
    EXPECT_TRUE(said);
    grabWindow(u"studio-run-error-line"_s);
}

// "Export complete" over the composed window: Escape closes it, and Return closes it too, opening
// nothing in another program; "Open" still opens when chosen.
TEST_F(StudioEndToEnd, ExportCompleteClosesOnEscapeAndReturnOpensNothing) {
    app.start();
    UserDefaults defaults(app.folder() + u"/defaults.json"_s, TimeSource::live());
    testing::RecordingDesktop desktop;
    const QString path = app.folder() + u"/rows.csv"_s;
    // The real box, as a user meets it.
    Modal::setTestHost(false);
    struct Restore {
        ~Restore() { Modal::setTestHost(true); }
    } restore;
    const auto answer = [&](auto press) {
        QCoro::Task<> showing = ExportDoneDialog::show(path, app.window(), &defaults, &desktop);
        QMessageBox* box = nullptr;
        [&] {
            ASSERT_TRUE(test::waitUntil([&] {
                for (QMessageBox* b : app.window()->findChildren<QMessageBox*>())
                    if (b->isVisible()) box = b;
                return box != nullptr;
            }));
        }();
        if (!box) return;
        if (qEnvironmentVariableIsSet("ORVEK_GRAB_DIR"))
            box->grab().save(qEnvironmentVariable("ORVEK_GRAB_DIR") + u"/export-complete.png"_s);
        const QPointer<QMessageBox> shown(box);
        press(box);
        // A key the box ignores leaves it open: the test says so rather than waiting for ever.
        const bool closed = test::waitUntil([&] { return !shown || !shown->isVisible(); });
        if (!closed && shown) shown->done(QDialog::Rejected);
        EXPECT_TRUE(closed);
        QCoro::waitFor(std::move(showing));
    };
    answer([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_TRUE(desktop.openedURLs.empty() && desktop.shownInFolder.isEmpty());
    answer([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); });
    EXPECT_TRUE(desktop.openedURLs.empty() && desktop.shownInFolder.isEmpty());
    answer([](QMessageBox* box) {
        for (QAbstractButton* b : box->buttons())
            if (b->text() == u"Open"_s) QTest::mouseClick(b, Qt::LeftButton);
    });
    EXPECT_EQ(desktop.openedURLs, std::vector<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_TRUE(desktop.shownInFolder.isEmpty());
}

// A result cut at the grid's cap (100 rows kept of the 250 the query returned), exported from the
// pane's Export menu: the user is told before choosing a file and again after, the file holds the
// rows the grid kept, and nothing calls it complete. Cancel at the question writes nothing. The
// next export's chooser starts in the folder the last file went to.
TEST_F(StudioEndToEnd, ExportingACutResultSaysHowManyRowsTheFileHolds) {
    QJsonObject many = textResultRule(u"SELECT n FROM many"_s, {u"n"_s}, {{u"7"_s}});
    QJsonObject set = many[u"actions"_s].toArray()[0].toObject()[u"resultSet"_s].toObject();
    set[u"generatedRowCount"_s] = 250;
    many[u"actions"_s] = QJsonArray{QJsonObject{{u"resultSet"_s, set}}};
    server.rules.append(many);
    ASSERT_TRUE(server.start()) << server.errors().toStdString();
    // The settings the tab's run reads its cap from; the test process shares them, so they go back.
    UserDefaults& settings = AppDefaults::shared();
    struct Restore {
        UserDefaults& settings;
        ~Restore() {
            settings.remove(AppSettings::editorRowCapKey());
            settings.remove(LastFolder::key());
        }
    } restore{settings};
    settings.setInteger(AppSettings::editorRowCapKey(), 100);
    settings.remove(LastFolder::key());
    app.start();
    addConnectionInTheForm();
    ASSERT_FALSE(HasFatalFailure());
    EditorTabModel& tab = newConnectedTab();
    ASSERT_FALSE(HasFatalFailure());
    typeText(u"SELECT n FROM many"_s);
    press(KeyCommand::runSelectionOrScript);
    QueryRunModel& run = *tab.runModel();
    ASSERT_TRUE(test::waitUntil([&] { return !run.isRunning() && !run.results().empty(); }));
    ASSERT_TRUE(test::waitUntil([&] { return pane() && pane()->grid()->model()->rowCount() == 100; }));
    EXPECT_TRUE(pane()->statusLabel()->text().startsWith(u"Showing first 100 of 250 rows"_s))
        << pane()->statusLabel()->text().toStdString();

    const auto exportItem = [&](const QString& title) -> QAction* {
        QMenu* menu = pane()->exportButton()->menu();
        return menu ? itemOf(*menu, title) : nullptr;
    };
    const auto alerts = [] {
        std::vector<ModalAlert> out;
        for (const auto& shown : Modal::shown())
            if (const auto* a = std::get_if<ModalAlert>(&shown)) out.push_back(*a);
        return out;
    };
    const auto choosers = [] {
        std::vector<ModalFileRequest> out;
        for (const auto& shown : Modal::shown())
            if (const auto* r = std::get_if<ModalFileRequest>(&shown)) out.push_back(*r);
        return out;
    };
    const QString question = u"The file will hold the first 100 of 250 rows."_s;
    const QString folder = app.folder() + u"/exports"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + u"/many.csv"_s;
    struct Case {
        const char* what;
        int answer;  // to the question
        bool writes; // the chooser shown, answered with `path`, and the file written
    };
    const Case cases[] = {{"Cancel at the question", ModalAnswer::firstButton + 1, false},
                          {"Export", ModalAnswer::firstButton, true}};
    for (const Case& c : cases) {
        Modal::clearShown();
        Modal::clearAnswers();
        Modal::queueAnswer(c.answer);
        Modal::setChosenPaths({path});
        Modal::queueAnswer(ModalAnswer::ok);
        Modal::queueAnswer(ModalAnswer::firstButton + 2); // Done
        QAction* csv = exportItem(u"Export as CSV…"_s);
        ASSERT_NE(csv, nullptr);
        csv->trigger();
        ASSERT_TRUE(test::waitUntil([&] { return alerts().size() == (c.writes ? 2u : 1u); })) << c.what;
        QCoreApplication::processEvents();
        const auto shown = alerts();
        EXPECT_EQ(shown[0].text, question) << c.what;
        EXPECT_TRUE(shown[0].informativeText.contains(u"“Rows kept per result”"_s)) << c.what;
        EXPECT_EQ(shown[0].buttons, (QStringList{u"Export"_s, u"Cancel"_s})) << c.what;
        EXPECT_EQ(choosers().size(), c.writes ? 1u : 0u) << c.what;
        EXPECT_EQ(QFileInfo::exists(path), c.writes) << c.what;
        if (!c.writes) continue;
        // Nothing remembered yet: the home folder, never the folder the program started in.
        EXPECT_EQ(choosers()[0].directory, QDir::homePath());
        EXPECT_EQ(shown[1].text, u"Export finished: the first 100 of 250 rows"_s);
        EXPECT_EQ(shown[1].informativeText, u"Saved “many.csv” to "_s + folder + u"."_s);
        EXPECT_TRUE(shown[1].checkBoxText.isEmpty()) << "a cut file is always told";
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        EXPECT_EQ(lines.size(), 1 + 100 + 1) << "the header, the kept rows and the end of the last line";
        EXPECT_EQ(lines[0], "\xEF\xBB\xBFn\r");
    }
    for (const ModalAlert& a : alerts())
        EXPECT_FALSE(a.text.contains(u"complete"_s)) << a.text.toStdString();

    // The next export starts where the last file went, and offers its own kind of file.
    Modal::clearShown();
    Modal::clearAnswers();
    Modal::queueAnswer(ModalAnswer::firstButton); // Export; the chooser is then cancelled
    exportItem(u"Export as Excel (.xlsx)…"_s)->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return choosers().size() == 1u; }));
    EXPECT_EQ(choosers()[0].directory, folder);
    EXPECT_EQ(choosers()[0].nameFilters, QStringList{u"Excel workbooks (*.xlsx)"_s});
    EXPECT_EQ(choosers()[0].suggestedName, u"results.xlsx"_s);
}

// A completion list asked for while typing opens no more once the user moved on (Escape, a run),
// and none opens by itself inside a number or after a statement's end, where a quick Return would
// take a snippet into the script. The delay is the editor's own interval, set to nothing here.
TEST_F(StudioEndToEnd, ACompletionListAskedForBeforeTheUserMovedOnNeverOpens) {
    app.start();
    SQLEditorController& controller = view()->controller();
    EditorDelays delays = controller.delays();
    delays.completionMs = 0;
    controller.setDelays(delays);
    editor()->setFocus();

    // Typing alone opens it: the interval works.
    QTest::keyClicks(editor(), u"SEL"_s);
    settleCompletion();
    ASSERT_TRUE(controller.isCompletionShown());
    QTest::keyClick(editor(), Qt::Key_Escape);
    ASSERT_FALSE(controller.isCompletionShown());

    // Keys faster than the list: Escape, then a run's chord, come before the list would open.
    for (const QKeyCombination& moveOn :
         {QKeyCombination(Qt::Key_Escape), QKeyCombination(Qt::ControlModifier, Qt::Key_Return)}) {
        controller.setText(QString());
        QTest::keyClicks(editor(), u"SEL"_s);
        QTest::keyClick(editor(), moveOn.key(), moveOn.keyboardModifiers());
        settleCompletion();
        EXPECT_FALSE(controller.isCompletionShown()) << moveOn.toCombined();
    }

    // Inside a number, after a statement's end and the blank after it: no list; Return is a new line.
    controller.setText(QString());
    for (const QString& typed : {u"SELECT 1"_s, u"2"_s, u";"_s, u" "_s}) {
        QTest::keyClicks(editor(), typed);
        settleCompletion();
        EXPECT_FALSE(controller.isCompletionShown()) << typed.toStdString();
    }
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(controller.text(), u"SELECT 12; \n"_s);
}

// Encryption asked of a server that speaks no TLS: the form says the server could not be reached
// or refused the encrypted connection, never that a login failed.
TEST_F(StudioEndToEnd, TheFormSaysTheServerRefusedEncryptionNotThatALoginFailed) {
    ASSERT_TRUE(server.start()) << server.errors().toStdString();
    app.start();
    ConnectionFormSheet* sheet = fillConnectionForm(true, false);
    ASSERT_NE(sheet, nullptr);
    ASSERT_FALSE(HasFatalFailure());
    const QPointer<ConnectionFormSheet> form(sheet);
    // Verified first, then with the certificate trusted: the server refuses the secure connection
    // either way, before any login.
    for (const bool trust : {false, true}) {
        SCOPED_TRACE(trust);
        ASSERT_TRUE(form);
        if (trust) {
            sheet->trustToggle()->setFocus();
            QTest::keyClick(sheet->trustToggle(), Qt::Key_Space);
            ASSERT_TRUE(sheet->trustToggle()->isChecked());
            QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
        }
        const QString expected = trust ? u"could not be reached, or it refused the encrypted connection."_s
                                       : u"could not be reached, refused the encrypted connection, or sent a "
                                         u"certificate this computer does not trust."_s;
        QString shown;
        ASSERT_TRUE(test::waitUntil([&] {
            shown.clear();
            if (!form) return false;
            for (QLabel* label : sheet->findChildren<QLabel*>())
                if (label->isVisible() && label->text().contains(u"127.0.0.1,"_s)) shown = label->text();
            return shown.contains(expected);
        })) << shown.toStdString();
        EXPECT_FALSE(shown.contains(u"Login failed"_s)) << shown.toStdString();
        if (qEnvironmentVariableIsSet("ORVEK_GRAB_DIR"))
            sheet->grab().save(qEnvironmentVariable("ORVEK_GRAB_DIR") + u"/form-encryption-refused-"_s +
                               (trust ? u"trusted"_s : u"verified"_s) + u".png"_s);
    }
}

} // namespace
} // namespace orvek::apptest
