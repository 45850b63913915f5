// The composed application driven offscreen as a user drives it, against the tds-test-server
// program: a connection added in the form, a query typed with completion and run into the grid,
// the estimated plan on the keymap's chord, a transaction begun from the toolbar, a file tab saved
// with Ctrl+S, a tab with an open transaction closed and answered, Quit asked over the tab whose
// transaction is open, and a second start that restores the tabs. The run-error mark and the quick
// cancel of a slow stream are a test of their own.

#include "../StudioUI/GrabPalette.h"
#include "App/Studio.h"
#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/CompletionPopup.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioTestHarness.h"
#include "StudioUI/Results/PlanTxToolbar.h"
#include "StudioUI/Results/ResultGridView.h"
#include "StudioUI/Results/ResultsPane.h"
#include "StudioUI/Sidebar/ConnectionFormSheet.h"
#include "StudioUI/Sidebar/EditorSidebar.h"
#include "StudioUI/Settings/SettingsWindow.h"
#include "StudioUI/Shell/StudioScenes.h"
#include "StudioUI/Sidebar/ObjectExplorerView.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <algorithm>
#include <QCheckBox>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

QJsonObject textColumn(const QString& name) {
    return {{u"name"_s, name}, {u"type"_s, u"nvarchar"_s}, {u"length"_s, 400}};
}

QJsonObject resultRule(const QString& pattern, const QStringList& columns, const QList<QStringList>& rows,
                       int uses = -1, bool regex = false) {
    QJsonArray cols;
    for (const QString& c : columns)
        cols.append(textColumn(c));
    QJsonArray data;
    for (const QStringList& row : rows)
        data.append(QJsonArray::fromStringList(row));
    return {{u"pattern"_s, pattern},
            {u"regex"_s, regex},
            {u"uses"_s, uses},
            {u"actions"_s, QJsonArray{QJsonObject{
                               {u"resultSet"_s, QJsonObject{{u"columns"_s, cols}, {u"rows"_s, data}}}}}}};
}

// The server as a program, on a script the test writes; the port it prints is where it listens.
class ScriptedServer {
public:
    explicit ScriptedServer(const QString& folder)
        : m_script(folder + u"/server.json"_s) {}
    ~ScriptedServer() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QJsonArray rules;
    bool start() {
        QFile file(m_script);
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write(
            QJsonDocument(QJsonObject{{u"options"_s, QJsonObject{{u"port"_s, 0}}}, {u"rules"_s, rules}})
                .toJson());
        file.close();
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QString::fromUtf8(TDS_TEST_SERVER_PROGRAM), {m_script});
        if (!m_process.waitForStarted(10000)) return false;
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(10000)) return false;
        port = QString::fromLatin1(m_process.readLine()).trimmed().toInt();
        return port > 0;
    }
    QString errors() { return QString::fromLocal8Bit(m_process.readAllStandardError()); }
    int port = 0;

private:
    QString m_script;
    QProcess m_process;
};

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
        server.rules.append(resultRule(
            u"SERVERPROPERTY\\('ProductVersion'\\)"_s,
            {u"version"_s, u"edition"_s, u"engine"_s, u"agent"_s, u"ssisdb"_s, u"distributor"_s, u"login"_s},
            {{u"16.0.1000.6"_s, u"Developer Edition (64-bit)"_s, u"3"_s, u"1"_s, u"0"_s, u"0"_s, u"orvek"_s}},
            -1, true));
        // The query's rows; under SHOWPLAN_XML the server answers with its plan instead.
        QJsonObject items = resultRule(u"SELECT id, name FROM items"_s, {u"id"_s, u"name"_s},
                                       {{u"1"_s, u"Ada"_s}, {u"2"_s, u"Grace"_s}, {u"3"_s, u"Edsger"_s}});
        items[u"plan"_s] = planFixture();
        server.rules.append(items);
    }

    EditorTabView* view() {
        EditorWindow* w = app.window();
        return w ? qobject_cast<EditorTabView*>(w->groupsArea()->groupView(0)->content()) : nullptr;
    }
    ResultsPane* pane() { return view() ? qobject_cast<ResultsPane*>(view()->results()) : nullptr; }
    QWidget* editor() { return view()->controller().textView(); }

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
        auto* sidebar = qobject_cast<EditorSidebar*>(app.window()->sidebar());
        ASSERT_NE(sidebar, nullptr);
        ObjectExplorerView* explorer = sidebar->explorerView();
        ASSERT_NE(explorer, nullptr);
        QMenu connect;
        explorer->fillConnectMenu(&connect);
        QAction* add = itemOf(connect, u"New Connection\u2026"_s);
        ASSERT_NE(add, nullptr);
        add->trigger();
        auto* sheet = qobject_cast<ConnectionFormSheet*>(explorer->presented());
        ASSERT_NE(sheet, nullptr);
        retypeField(sheet->nameField(), u"Local Test"_s);
        retypeField(sheet->serverField(), u"127.0.0.1"_s);
        retypeField(sheet->portField(), QString::number(server.port));
        retypeField(sheet->usernameField(), u"orvek"_s);
        retypeField(sheet->passwordField(), u"orvek-test-password"_s);
        // The test server speaks TLS only when asked to; encryption off, with the keyboard.
        if (sheet->encryptToggle()->isChecked()) {
            sheet->encryptToggle()->setFocus();
            QTest::keyClick(sheet->encryptToggle(), Qt::Key_Space);
        }
        ASSERT_FALSE(sheet->encryptToggle()->isChecked());
        QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
        ObjectExplorerModel& model = app.studio->explorer();
        ASSERT_TRUE(app.waitUntil([&] { return model.servers().size() == 1 && model.connecting().empty(); }))
            << "servers " << model.servers().size() << ", connecting " << model.connecting().size()
            << ", error " << model.lastError().value_or(QString()).toStdString() << ", saved "
            << app.studio->connections().connections().size() << ", form "
            << (explorer->presented() ? explorer->presented()->isVisible() : false) << ", server "
            << server.errors().toStdString();
        ASSERT_FALSE(model.servers().front().error.has_value())
            << model.lastError().value_or(QString()).toStdString();
    }

    // A new query tab on the saved connection, as the toolbar's "New Query Tab" chord opens it.
    EditorTabModel& newConnectedTab() {
        const std::size_t before = app.model().tabs().size();
        press(KeyCommand::newQueryTab);
        [&] { ASSERT_TRUE(app.waitUntil([&] { return app.model().tabs().size() == before + 1; })); }();
        EditorTabModel& tab = *app.model().selectedTab();
        [&] {
            ASSERT_TRUE(app.waitUntil([&] { return view() && view()->tab() == &tab && tab.runModel(); }));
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
            if (view()->controller().popup()->isVisible()) QTest::keyClick(editor(), Qt::Key_Escape);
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
    ASSERT_TRUE(app.waitUntil([&] { return view()->controller().popup()->isVisible(); }));
    QTest::keyClick(editor(), Qt::Key_Return);
    EXPECT_EQ(query.text(), u"SELECT"_s);
    typeText(u" id, name FROM items"_s);
    ASSERT_EQ(query.text(), u"SELECT id, name FROM items"_s);
    press(KeyCommand::runSelectionOrScript);
    QueryRunModel& run = *query.runModel();
    ASSERT_TRUE(app.waitUntil([&] { return !run.isRunning() && !run.results().empty(); }));
    ASSERT_TRUE(
        app.waitUntil([&] { return pane() && pane()->grid() && pane()->grid()->model()->rowCount() == 3; }));

    // Ctrl+Alt+L: the estimated plan in the results' plan tab.
    press(KeyCommand::estimatedPlan);
    ASSERT_TRUE(app.waitUntil([&] { return !run.isRunning() && !run.planDocuments().empty(); })) << [&] {
        QStringList lines;
        for (const RunMessage& m : run.messages())
            lines << m.text;
        for (const auto& r : run.results())
            for (const auto& c : r.columns)
                lines << u"col:"_s + c.name;
        lines << u"results "_s + QString::number(run.results().size());
        return (lines.join(u" | "_s) + u" || "_s + server.errors()).toStdString();
    }();
    ASSERT_TRUE(app.waitUntil([&] { return pane()->tab() == ResultsPane::planTag; }));

    // Manual transactions from the toolbar: the next UPDATE leaves a transaction open, and the
    // toolbar says so.
    PlanTxToolbar* planTx = app.window()->planTxToolbar();
    ASSERT_TRUE(planTx->hasContent());
    planTx->manualMode()->trigger();
    EXPECT_EQ(planTx->transactionMenu()->text(), u"Tx: Manual"_s);
    view()->controller().setSelection({0, query.text().size()});
    typeText(u"UPDATE items SET name = N'x' WHERE id = 1"_s);
    press(KeyCommand::runSelectionOrScript);
    ASSERT_TRUE(app.waitUntil([&] { return !run.isRunning() && query.hasOpenTransaction(); }));
    ASSERT_TRUE(app.waitUntil([&] { return planTx->badge()->isVisible(); }));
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
    ASSERT_TRUE(app.waitUntil([&] { return app.model().selectedTab()->fileURL() == path; }));
    EditorTabModel& notes = *app.model().selectedTab();
    ASSERT_TRUE(app.waitUntil([&] { return view() && view()->tab() == &notes; }));
    view()->controller().setSelection({0, 0});
    typeText(u"SELECT 2; "_s);
    app.press(editor(), QKeyCombination(Qt::ControlModifier, Qt::Key_S));
    ASSERT_TRUE(app.waitUntil([&] { return !notes.isDirty(); }));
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
        app.waitUntil([&] { return !second.runModel()->isRunning() && second.hasOpenTransaction(); }));
    const std::size_t before = app.model().tabs().size();
    Modal::clearShown();
    Modal::queueAnswer(ModalAnswer::firstButton + 1); // Roll Back
    Modal::queueAnswer(ModalAnswer::firstButton + 1); // Close (its text is in no file)
    app.press(editor(), QKeyCombination(Qt::ControlModifier, Qt::Key_W));
    ASSERT_TRUE(app.waitUntil([&] { return app.model().tabs().size() == before - 1; })) << [&] {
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
    ASSERT_TRUE(app.waitUntil([&] { return !query.hasOpenTransaction(); }));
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
    QJsonObject slow = resultRule(u"SELECT n FROM slow"_s, {u"n"_s}, {{u"1"_s}});
    QJsonObject set = slow[u"actions"_s].toArray()[0].toObject()[u"resultSet"_s].toObject();
    set[u"delayBetweenRowsMs"_s] = 100;
    set[u"generatedRowCount"_s] = 1000;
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
    ASSERT_TRUE(app.waitUntil([&] { return !run.isRunning(); }));
    // The failing line (the second) is marked in the editor itself. The server's own check of the
    // text may mark the same line first, depending on when it answers.
    const auto marks = view()->controller().diagnosticLines();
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
        app.waitUntil([&] { return pane() && pane()->grid() && pane()->grid()->model()->rowCount() > 0; }));
    press(KeyCommand::cancelQuery);
    ASSERT_TRUE(app.waitUntil([&] { return !run.isRunning(); }));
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
    ASSERT_TRUE(app.waitUntil([&] { return !tab.runModel()->isRunning() && tab.hasOpenTransaction(); }));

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

} // namespace
} // namespace orvek::apptest
