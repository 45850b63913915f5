// The composed application against a tds-test-server that knows its databases, transactions and
// procedures as SQL Server does: a database the server lacks is named in SQL Server's words in the
// connection form and in a tab's Messages, a tab that never reached its database holds no
// transaction, the transaction badge follows what the server says, and a procedure run in a batch
// shows its rows and counts.

#include "QStringPrinting.h"

#include "App/Studio.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioScriptedServer.h"
#include "StudioTestHarness.h"
#include "StudioUI/Results/PlanTxToolbar.h"
#include "StudioUI/Results/ResultGridView.h"
#include "StudioUI/Results/ResultsPane.h"
#include "StudioUI/Sidebar/ConnectionFormSheet.h"
#include "StudioUI/Sidebar/EditorSidebar.h"
#include "StudioUI/Sidebar/ObjectExplorerView.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

// A procedure run in a batch: a message, then its rows and their count.
QJsonObject reportProcedureRule() {
    const QJsonObject rows{{u"columns"_s, QJsonArray{textColumnRule(u"region"_s)}},
                           {u"rows"_s, QJsonArray{QJsonArray{u"North"_s}, QJsonArray{u"South"_s}}}};
    const QJsonObject message{{u"number"_s, 0}, {u"severity"_s, 0}, {u"text"_s, u"report done"_s}};
    return {{u"pattern"_s, u"EXEC dbo.Report @year = 2024"_s},
            {u"returnStatus"_s, 3},
            {u"actions"_s,
             QJsonArray{QJsonObject{{u"message"_s, message}}, QJsonObject{{u"resultSet"_s, rows}}}}};
}

class StudioServerAnswers : public ::testing::Test {
protected:
    void SetUp() override {
        server.databases = QStringList{u"Shop"_s};
        server.rules = {versionProbeRule(), reportProcedureRule()};
        ASSERT_TRUE(server.start()) << server.errors().toStdString();
        const SavedConnection saved(QUuid::createUuid(), u"Local"_s, u"127.0.0.1"_s, server.port, u"orvek"_s,
                                    std::nullopt, false, false);
        // Saved with a database the server has since lost.
        const SavedConnection stale(QUuid::createUuid(), u"Stale"_s, u"127.0.0.1"_s, server.port, u"orvek"_s,
                                    u"Archive"_s, false, false);
        ASSERT_TRUE(app.connections->save({saved, stale}));
        for (const SavedConnection& c : {saved, stale})
            ASSERT_TRUE(app.passwords->setPassword(u"orvek-test-password"_s, c.id));
        connection = saved.id;
        staleConnection = stale.id;
        app.start();
    }

    EditorTabView* tabView() {
        EditorWindow* w = app.window();
        return w ? qobject_cast<EditorTabView*>(w->groupsArea()->groupView(0)->content()) : nullptr;
    }
    ResultsPane* pane() { return tabView() ? qobject_cast<ResultsPane*>(tabView()->results()) : nullptr; }

    EditorTabModel* openTab(const QString& text, std::optional<QString> database = std::nullopt,
                            std::optional<QUuid> on = std::nullopt) {
        EditorTabModel* tab = app.model().newTab(on.value_or(connection), std::move(database), text);
        [&] {
            ASSERT_NE(tab, nullptr);
            ASSERT_TRUE(
                test::waitUntil([&] { return tabView() && tabView()->tab() == tab && tab->runModel(); }));
        }();
        return tab;
    }

    // Runs the tab's whole text with the keymap's chord and waits for the run to end.
    void runAll(EditorTabModel* tab) {
        const auto chord = app.window()->hub().keys().chord(KeyCommand::runScript);
        ASSERT_TRUE(chord && chord->qtKeyCombination());
        QueryRunModel& run = *tab->runModel();
        int ended = 0;
        const QMetaObject::Connection watch = QObject::connect(&run, &QueryRunModel::isRunningChanged, [&] {
            if (!run.isRunning()) ++ended;
        });
        app.press(tabView()->controller().view(), *chord->qtKeyCombination());
        const bool done = test::waitUntil([&] { return ended > 0 && !run.isRunning(); });
        QObject::disconnect(watch);
        ASSERT_TRUE(done) << server.errors().toStdString();
        QCoreApplication::processEvents();
    }

    // Replaces the editor's text as a user does: all of it selected, then typed over.
    void retypeQuery(EditorTabModel* tab, const QString& text) {
        QWidget* editor = tabView()->controller().view();
        editor->setFocus();
        tabView()->controller().setSelection({0, tab->text().size()});
        QTest::keyClicks(editor, text);
        if (tabView()->controller().isCompletionShown()) QTest::keyClick(editor, Qt::Key_Escape);
        [&] { ASSERT_EQ(tab->text(), text); }();
    }

    static std::vector<QString> messageLines(const QueryRunModel& run, RunMessage::Kind kind) {
        std::vector<QString> out;
        for (const RunMessage& m : run.messages())
            if (m.kind == kind) out.push_back(m.text);
        return out;
    }

    StudioHarness app;
    StudioScriptedServer server{app.folder()};
    QUuid connection;
    QUuid staleConnection;
};

void typeAnew(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// The form's Test button logs in to the database typed: one the server lacks is named in SQL
// Server's own words, after the form's "Login failed: ".
TEST_F(StudioServerAnswers, TheConnectionFormNamesADatabaseTheServerLacksAsSqlServerDoes) {
    auto* sidebar = qobject_cast<EditorSidebar*>(app.window()->sidebar());
    ASSERT_NE(sidebar, nullptr);
    ObjectExplorerView* explorer = sidebar->explorerView();
    ASSERT_NE(explorer, nullptr);
    QMenu menu;
    explorer->fillConnectMenu(&menu);
    QAction* add = nullptr;
    for (QAction* a : menu.actions())
        if (a->text() == u"New Connection\u2026"_s) add = a;
    ASSERT_NE(add, nullptr);
    add->trigger();
    auto* sheet = qobject_cast<ConnectionFormSheet*>(explorer->presented());
    ASSERT_NE(sheet, nullptr);
    typeAnew(sheet->nameField(), u"Local Test"_s);
    typeAnew(sheet->serverField(), u"127.0.0.1"_s);
    typeAnew(sheet->portField(), QString::number(server.port));
    typeAnew(sheet->usernameField(), u"orvek"_s);
    typeAnew(sheet->passwordField(), u"orvek-test-password"_s);
    if (sheet->encryptToggle()->isChecked()) sheet->encryptToggle()->click();

    struct Case {
        QString database;
        QString shown; // how the form's status begins
    };
    const Case cases[] = {
        {u"NoSuch"_s,
         u"Login failed: Cannot open database \"NoSuch\" requested by the login. The login failed."_s},
        {u"Shop"_s, u"Connected."_s},
        {u"shop archive"_s,
         u"Login failed: Cannot open database \"shop archive\" requested by the login. The login failed."_s},
        {u"msdb"_s, u"Connected."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database.toStdString());
        typeAnew(sheet->databaseField(), c.database);
        QTest::mouseClick(sheet->testButton(), Qt::LeftButton);
        QString shown;
        ASSERT_TRUE(test::waitUntil([&] {
            shown.clear();
            for (QLabel* label : sheet->findChildren<QLabel*>())
                if (label->isVisible() && (label->text().startsWith(u"Login failed"_s) ||
                                           label->text().startsWith(u"Connected."_s)))
                    shown = label->text();
            return shown.startsWith(c.shown);
        })) << shown.toStdString();
        EXPECT_EQ(shown.section(u'\n', 0, 0), c.shown);
    }
}

// A tab asking for a database the server lacks: the USE fails with error 911 in the server's
// words (and a login to one with 4060), the session stays where it was, and no transaction is
// thought open on it, so neither the badge nor the close of the tab asks about one.
TEST_F(StudioServerAnswers, ATabOnADatabaseTheServerLacksSaysSoAndHoldsNoTransaction) {
    struct Case {
        std::optional<QString> database;
        bool stale; // on the connection saved with a database the server lacks
        std::vector<QString> errors;
    };
    const Case cases[] = {
        {u"Gone"_s,
         false,
         {u"SQL Server error 911: Database 'Gone' does not exist. Make sure that the name is entered correctly."_s}},
        {u"Shop"_s, false, {}},
        {std::nullopt, false, {}},
        {std::nullopt,
         true,
         {u"Login failed: Cannot open database \"Archive\" requested by the login. The login failed."_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database.value_or(u"(the login's)"_s).toStdString() + (c.stale ? " on Stale" : ""));
        EditorTabModel* tab = openTab(u"SELECT @@TRANCOUNT"_s, c.database,
                                      c.stale ? std::optional(staleConnection) : std::nullopt);
        ASSERT_FALSE(HasFatalFailure());
        runAll(tab);
        ASSERT_FALSE(HasFatalFailure());
        const QueryRunModel& run = *tab->runModel();
        EXPECT_EQ(messageLines(run, RunMessage::Kind::error), c.errors);
        EXPECT_FALSE(run.transactionStateUnknown());
        EXPECT_EQ(run.openTransactions(), 0);
        EXPECT_FALSE(tab->hasOpenTransaction());
        EXPECT_FALSE(app.window()->planTxToolbar()->badge()->isVisible());
    }
}

// The badge reads the count the server keeps: nested BEGINs, an inner COMMIT, a ROLLBACK, and a
// transaction that implicit mode opens.
TEST_F(StudioServerAnswers, TheTransactionBadgeFollowsTheServersCount) {
    EditorTabModel* tab = openTab(QString());
    ASSERT_FALSE(HasFatalFailure());
    struct Step {
        QString sql;
        std::int64_t open;
        QString badge; // empty: hidden
    };
    const Step steps[] = {
        {u"BEGIN TRAN"_s, 1, u"Tx open"_s},
        {u"BEGIN TRANSACTION"_s, 2, u"Tx open (2)"_s},
        {u"COMMIT"_s, 1, u"Tx open"_s},
        {u"COMMIT"_s, 0, QString()},
        {u"BEGIN TRAN; SELECT @@TRANCOUNT"_s, 1, u"Tx open"_s},
        {u"ROLLBACK"_s, 0, QString()},
        {u"SET IMPLICIT_TRANSACTIONS ON; INSERT INTO dbo.T VALUES (1)"_s, 1, u"Tx open"_s},
        {u"WHILE @@TRANCOUNT > 0 COMMIT TRANSACTION"_s, 0, QString()},
    };
    const PlanTxToolbar* toolbar = app.window()->planTxToolbar();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.sql.toStdString());
        retypeQuery(tab, step.sql);
        ASSERT_FALSE(HasFatalFailure());
        runAll(tab);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(tab->runModel()->openTransactions(), step.open);
        EXPECT_EQ(toolbar->badge()->isVisible(), !step.badge.isEmpty());
        if (!step.badge.isEmpty()) {
            EXPECT_EQ(toolbar->badge()->text(), step.badge);
        }
        EXPECT_TRUE(messageLines(*tab->runModel(), RunMessage::Kind::error).empty());
    }
}

// EXEC of a procedure in a batch ends with its return status and DONEPROC: the procedure's rows
// reach the grid, its statement's count and message the Messages, and nothing else is counted.
TEST_F(StudioServerAnswers, AProcedureRunInABatchShowsItsRowsCountAndMessage) {
    EditorTabModel* tab = openTab(u"EXEC dbo.Report @year = 2024"_s);
    ASSERT_FALSE(HasFatalFailure());
    runAll(tab);
    ASSERT_FALSE(HasFatalFailure());
    const QueryRunModel& run = *tab->runModel();
    ASSERT_EQ(run.results().size(), 1u);
    ASSERT_TRUE(pane() && pane()->grid());
    QAbstractItemModel* grid = pane()->grid()->model();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->index(0, 0).data().toString(), u"North"_s);
    EXPECT_EQ(grid->index(1, 0).data().toString(), u"South"_s);
    EXPECT_TRUE(messageLines(run, RunMessage::Kind::error).empty());
    std::vector<QString> said;
    for (const RunMessage& m : run.messages())
        if (m.kind != RunMessage::Kind::timing) said.push_back(m.text);
    const std::vector<QString> expected{u"report done"_s, u"(2 rows affected)"_s};
    EXPECT_EQ(said, expected);
}

} // namespace
} // namespace orvek::apptest
