// Tabs and saved connections: the run model a connection gives a tab, the database following the
// session, the validation key, and the connector end to end against the TDS test server.

#include "../Query/RunServer.h"
#include "AppLogic/Connections/PasswordRevisions.h"
#include "AppLogic/Environment/SavedPassword.h"
#include "AppLogic/Settings/AppSettings.h"
#include "AppLogic/Validation/ValidationSession.h"
#include "AppLogic/Validation/ValidationSessionKey.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/HistoryStore.h"
#include "WorkspaceTestSupport.h"
#include "support/EventLoopWait.h"

#include <QPointer>
#include <QSignalSpy>

namespace orvek::testing {
namespace {

// A missing id and an id that matches no saved connection must end the same way: no run model, no
// connection id, no schema and no validation key, but the database name kept. "Prod" is saved so
// that the random id fails against a list that has an entry.
TEST(EditorWindowConnections, NoOrAnUnknownConnectionDetachesAndKeepsTheDatabase) {
    Workspace ws;
    ws.add(QStringLiteral("Prod"));
    auto window = ws.window();
    for (const std::optional<QUuid>& id :
         {std::optional<QUuid>(), std::optional<QUuid>(QUuid::createUuid())}) {
        auto* tab = window->newTab(id, QStringLiteral("Sales"), {});
        // An empty snapshot still counts as a loaded schema, so there is something for
        // setConnection to clear.
        SchemaSnapshot snapshot;
        tab->setSchema(snapshot, QStringLiteral("Loaded"));
        ASSERT_TRUE(QCoro::waitFor(window->setConnection(id, QStringLiteral("Sales"), *tab)));
        EXPECT_EQ(tab->connectionID(), std::nullopt);
        EXPECT_EQ(tab->runModel(), nullptr);
        EXPECT_EQ(tab->database(), QStringLiteral("Sales"));
        EXPECT_FALSE(tab->schema().has_value());
        EXPECT_EQ(tab->connectionState(), ConnectionState::notConnected());
        EXPECT_EQ(window->connection(*tab), std::nullopt);
        EXPECT_EQ(window->validationKey(*tab), std::nullopt);
        EXPECT_FALSE(window->validationOpener(*tab).has_value());
    }
}

// Database, environment, name and row cap are taken over when the run model is made. A later
// settings change reaches the next tab's model and leaves existing ones as they are.
TEST(EditorWindowConnections, RunModelsTakeTheSavedConnectionsSettings) {
    Workspace ws;
    const SavedConnection prod =
        ws.add(QStringLiteral("Prod"), QStringLiteral("Main"), ConnectionColorTag::production);
    const SavedConnection test = ws.add(QStringLiteral("Test"), std::nullopt, ConnectionColorTag::test);
    // The stored 0 is not handed on as a cap: the run model below reports 100, while the stored
    // 5000 later passes through unchanged.
    ws.defaults->setInteger(AppSettings::editorRowCapKey(), 0);
    auto window = ws.window();

    // No database is given here, so the tab falls back to the saved connection's "Main". Tab b
    // names "Sales" itself, and tab c finds no database in either place and stays without one.
    auto* a = window->newTab(prod.id, std::nullopt, {});
    ASSERT_NE(a->runModel(), nullptr);
    EXPECT_EQ(a->database(), QStringLiteral("Main"));
    EXPECT_EQ(a->runModel()->database(), QStringLiteral("Main"));
    EXPECT_TRUE(a->runModel()->isProduction());
    EXPECT_EQ(a->runModel()->environment(), ConnectionColorTag::production);
    EXPECT_EQ(a->runModel()->connectionName(), QStringLiteral("Prod"));
    EXPECT_EQ(a->runModel()->rowCap(), 100);

    ws.defaults->setInteger(AppSettings::editorRowCapKey(), 5000);
    EXPECT_EQ(a->runModel()->rowCap(), 100); // fixed when attached
    auto* b = window->newTab(test.id, QStringLiteral("Sales"), {});
    EXPECT_FALSE(b->runModel()->isProduction());
    EXPECT_EQ(b->runModel()->environment(), ConnectionColorTag::test);
    EXPECT_EQ(b->runModel()->rowCap(), 5000);
    EXPECT_EQ(b->database(), QStringLiteral("Sales"));

    auto* c = window->newTab(test.id, std::nullopt, {});
    EXPECT_EQ(c->database(), std::nullopt); // the saved connection has none either

    QueryRunModel* first = b->runModel();
    QSignalSpy runModel(b, &EditorTabModel::runModelChanged);
    // The same connection and database are chosen again, and the tab still gets a new run model.
    // The single notice shows that the old model is replaced in one step, without the tab passing
    // through a state with none.
    ASSERT_TRUE(QCoro::waitFor(window->setConnection(test.id, QStringLiteral("Sales"), *b)));
    EXPECT_NE(b->runModel(), first);
    EXPECT_EQ(runModel.count(), 1);
    EXPECT_EQ(window->connections().size(), 2u);
}

TEST(EditorWindowConnections, TheTabsDatabaseFollowsTheSession) {
    Workspace ws;
    const SavedConnection prod = ws.add(QStringLiteral("Prod"));
    auto window = ws.window();
    QSignalSpy loads(window.get(), &EditorWindowModel::schemaLoadRequested);
    auto* tab = window->newTab(prod.id, QStringLiteral("Sales"), {});
    SchemaSnapshot snapshot;
    tab->setSchema(snapshot, QStringLiteral("Loaded"));
    // Taken as a starting point, because creating the tab with a connection may already have
    // counted versions.
    const int version = tab->schemaVersion();

    // The name differs from the tab's in letter case alone, so it counts as the same database: the
    // tab keeps its own spelling and its loaded schema.
    Q_EMIT tab->runModel()->sessionMovedTo(QStringLiteral("sales"));
    EXPECT_EQ(tab->database(), QStringLiteral("Sales"));
    EXPECT_TRUE(tab->schema().has_value());

    // A really different database replaces the name, drops the schema that described the old one,
    // which counts one version, and asks for a new load.
    Q_EMIT tab->runModel()->sessionMovedTo(QStringLiteral("Archive"));
    EXPECT_EQ(tab->database(), QStringLiteral("Archive"));
    EXPECT_FALSE(tab->schema().has_value());
    EXPECT_EQ(tab->schemaVersion(), version + 1);
    EXPECT_EQ(loads.count(), 0); // started, not awaited
    // The load request arrives once the event loop runs, which wait provides. Its arguments are
    // the tab's id and false.
    ASSERT_TRUE(loads.wait(1000));
    EXPECT_EQ(loads.at(0).at(0).value<QUuid>(), tab->id());
    EXPECT_EQ(loads.at(0).at(1).toBool(), false);

    auto* none = window->newTab(prod.id, std::nullopt, {});
    // A tab that had no database takes the one the session reports.
    Q_EMIT none->runModel()->sessionMovedTo(QStringLiteral("master"));
    EXPECT_EQ(none->database(), QStringLiteral("master"));
}

// Without a connection the switch changes the tab's name and clears schema and status. With one,
// the run model has to move as well, or the next run would go to the old database.
TEST(EditorWindowConnections, SetDatabaseSwitchesTheRunModelAndClearsTheSchema) {
    Workspace ws;
    const SavedConnection prod = ws.add(QStringLiteral("Prod"));
    auto window = ws.window();
    auto* bare = window->newTab({}, {}, {});
    bare->setSchema(SchemaSnapshot{}, QStringLiteral("Loaded"));
    window->setDatabase(QStringLiteral("Sales"), *bare);
    EXPECT_EQ(bare->database(), QStringLiteral("Sales"));
    EXPECT_FALSE(bare->schema().has_value());
    EXPECT_FALSE(bare->schemaStatus().has_value());

    auto* tab = window->newTab(prod.id, QStringLiteral("Sales"), {});
    window->setDatabase(QStringLiteral("Archive"), *tab);
    EXPECT_EQ(tab->runModel()->database(), QStringLiteral("Archive"));
}

// The run model's hooks reach back into the window for history and confirmations. While the window
// lives they record and ask; a hook kept beyond the window's end must answer false by itself, so
// that a destructive statement is refused and not let through.
TEST(EditorWindowConnections, HooksOfAGoneWindowAnswerFalseAndRecordNothing) {
    Workspace ws;
    const SavedConnection prod = ws.add(QStringLiteral("Prod"));
    auto window = ws.window();
    int asked = 0;
    window->setConfirm([&asked](QString) -> QCoro::Task<bool> {
        ++asked;
        co_return true;
    });
    auto* tab = window->newTab(prod.id, {}, QStringLiteral("SELECT 1"));
    std::unique_ptr<EditorTabModel> kept;
    window->recordLocalHistory(*tab, QStringLiteral(" \n "), LocalHistoryReason::auto_);
    EXPECT_FALSE(window->historyMarks.contains(tab->id())); // blank text is not kept
    // The signal a run sends before it starts is enough to record a version of the tab's text;
    // nothing is executed here.
    Q_EMIT tab->runModel()->willRun();
    EXPECT_TRUE(window->historyMarks.contains(tab->id()));

    DestructiveConfirmation confirmation;
    EXPECT_TRUE(QCoro::waitFor(tab->runModel()->confirmDestructive()(confirmation))); // through confirm
    EXPECT_EQ(asked, 1);

    // The hook is held in a variable of its own because its run model is about to be destroyed,
    // and the call after that has to work without it.
    const auto confirm = tab->runModel()->confirmDestructive();
    QPointer<QueryRunModel> run(tab->runModel());
    window.reset(); // the tabs go with it
    EXPECT_FALSE(QCoro::waitFor(confirm(confirmation)));
    EXPECT_TRUE(run.isNull()) << "the run model went with its tab";
    // Still 1: the late call was answered without reaching the window's confirm callback.
    EXPECT_EQ(asked, 1);
}

TEST(EditorWindowConnections, ValidationKeyFollowsThePasswordRevisionNotTheName) {
    Workspace ws;
    SavedConnection& prod = ws.add(QStringLiteral("Prod"), QStringLiteral("Main"));
    const QUuid id = prod.id;
    auto window = ws.window();
    auto* tab = window->newTab(id, QStringLiteral("Sales"), {});
    const auto key = window->validationKey(*tab);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->database, QStringLiteral("Main")); // the saved connection's, not the tab's

    // The tab's database, the connection's name and its color are changed together. None of them
    // is part of the key, so the key compares equal to the one taken before.
    window->setDatabase(QStringLiteral("Archive"), *tab);
    ws.saved[0].name = QStringLiteral("Renamed");
    ws.saved[0].colorTag = ConnectionColorTag::staging;
    ws.resave();
    EXPECT_EQ(window->validationKey(*tab), key);

    PasswordRevisions::bump(id);
    const auto bumped = window->validationKey(*tab);
    ASSERT_TRUE(bumped.has_value());
    EXPECT_NE(bumped, key);
    // Putting the old revision into a copy of the new key makes it equal to the old key, which
    // proves that the revision is the one field the bump changed.
    ValidationSessionKey same = *bumped;
    same.passwordRevision = key->passwordRevision;
    EXPECT_EQ(same, key);
}

// --- Against the TDS test server.

class TabConnectionsOnServer : public RunServerTest {
protected:
    // Saves a connection that points at the running test server, with its port and user but
    // without a database or password. A test that wants the login to succeed must also put the
    // server's password into the store. The result is a reference to the workspace's entry.
    SavedConnection& saveServer(Workspace& ws) {
        return ws.add(QStringLiteral("Local"), std::nullopt, ConnectionColorTag::development,
                      QStringLiteral("127.0.0.1"), server->port(), server->options().user);
    }
};

TEST_F(TabConnectionsOnServer, ATabRunsThroughItsConnectorAndFollowsUse) {
    Workspace ws;
    const SavedConnection local = saveServer(ws);
    // A wrong password at first: if it were read while the tab is being made, the login below
    // would fail.
    ws.passwords->stored = QStringLiteral("not yet");
    TdsResultSet set = intRows(3);
    addRule(QStringLiteral("SELECT n FROM numbers"), {set});
    auto window = ws.window(FreeTDSConnection::connectFunction());
    // GO splits the script into two batches. The first moves the session to Archive, the second
    // matches the server's rule and returns the three rows, so one result set is expected for the
    // two batches.
    auto* tab =
        window->newTab(local.id, std::nullopt, QStringLiteral("USE [Archive]\nGO\nSELECT n FROM numbers"));
    EXPECT_EQ(ws.passwords->reads, 0); // nothing is opened before the first run

    ws.passwords->stored = server->options().password; // changed in the store: read when connecting
    QCoro::waitFor(tab->runModel()->run(tab->text(), std::nullopt, 0, RunMode::script));
    ASSERT_EQ(tab->runModel()->results().size(), 1u);
    EXPECT_EQ(tab->runModel()->results()[0].rows.size(), 3u);
    EXPECT_EQ(tab->connectionState(), ConnectionState::connected());
    EXPECT_EQ(tab->database(), QStringLiteral("Archive"));
    EXPECT_TRUE(window->historyMarks.contains(tab->id())); // a version before the run

    const auto recorded = window->history()->search(QStringLiteral("numbers"), 300);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].connectionName, QStringLiteral("Local"));

    // The session's database moved twice (the login's master, then Archive), and each move loads the
    // tab's schema on a catalog connection of its own: every connection read the password afresh.
    ASSERT_TRUE(orvek::test::waitUntil([&] {
        return tab->schema() && tab->schema()->database == QStringLiteral("Archive") &&
               ws.passwords->reads >= 3;
    }));
    // One read for the run's connection and one for each of the two schema loads. The wait above
    // accepts more than 3; this line does not.
    EXPECT_EQ(ws.passwords->reads, 3);
    EXPECT_EQ(tab->connectionState(), ConnectionState::connected());
}

TEST_F(TabConnectionsOnServer, AFailingPasswordStoreFailsTheConnectWithoutALogin) {
    Workspace ws;
    const SavedConnection local = saveServer(ws);
    ws.passwords->failure =
        StoreError{StoreError::Kind::keychain, QStringLiteral("The keyring is locked."), 2};
    auto window = ws.window(FreeTDSConnection::connectFunction());
    auto* tab = window->newTab(local.id, std::nullopt, QStringLiteral("SELECT 1"));
    // The connector is called directly first, to see the error it returns, and then through a run,
    // to see the same message become the tab's connection state.
    const auto opened = QCoro::waitFor(window->connector(local)());
    ASSERT_FALSE(opened.has_value());
    // The store's error arrives as a driver error with its message unchanged, so the user reads
    // the reason given by the keyring.
    EXPECT_EQ(opened.error(), SQLError::driver(QStringLiteral("The keyring is locked.")));
    QCoro::waitFor(tab->runModel()->run(tab->text(), std::nullopt, 0, RunMode::script));
    EXPECT_EQ(tab->connectionState(), ConnectionState::failed(QStringLiteral("The keyring is locked.")));
    EXPECT_TRUE(server->sessions().empty()); // no login was tried, so none was charged

    // No password stored at all: the connect asks for it, and still no login was tried.
    ws.passwords->failure.reset();
    ws.passwords->stored.reset();
    const auto refused = QCoro::waitFor(window->connector(local)());
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), SQLError::driver(QString::fromUtf16(SavedPassword::notStoredText)));
    EXPECT_TRUE(server->sessions().empty());
}

// Changing the connection ends the session, and an open transaction would end with it. So the
// window first asks for it to be settled and leaves the tab untouched when that does not succeed.
TEST_F(TabConnectionsOnServer, AnotherConnectionSettlesTheOpenTransactionFirst) {
    Workspace ws;
    const SavedConnection local = saveServer(ws);
    ws.passwords->stored = server->options().password;
    auto window = ws.window(FreeTDSConnection::connectFunction());
    auto* tab = window->newTab(local.id, std::nullopt, QStringLiteral("INSERT INTO t VALUES (1)"));
    // Manual mode keeps the transaction of the INSERT open after the run, which the rest of the
    // test depends on.
    tab->setTransactionMode(TransactionMode::manual);
    QCoro::waitFor(tab->runModel()->run(tab->text(), std::nullopt, 0, RunMode::script));
    ASSERT_TRUE(tab->hasOpenTransaction());
    QueryRunModel* first = tab->runModel();

    // Without a way to settle it, the tab keeps its session and its connection.
    EXPECT_FALSE(QCoro::waitFor(window->setConnection(std::nullopt, std::nullopt, *tab)));
    EXPECT_EQ(tab->runModel(), first);
    EXPECT_EQ(tab->connectionID(), local.id);

    int asked = 0;
    // The answer of commit is passed on as the answer of the callback, so a failed commit would
    // hold the connection change back too.
    window->setSettleTransaction([&asked](EditorTabModel& t) -> QCoro::Task<bool> {
        ++asked;
        co_return co_await t.runModel()->commit();
    });
    // The saved connection stays the same and just the database differs, yet the transaction is
    // settled first, because the run model and its session are replaced all the same.
    EXPECT_TRUE(QCoro::waitFor(window->setConnection(local.id, QStringLiteral("Sales"), *tab)));
    EXPECT_EQ(asked, 1);
    EXPECT_NE(tab->runModel(), first);
    EXPECT_EQ(tab->database(), QStringLiteral("Sales"));
    // The new run model takes manual mode over from the tab, not from the model it replaces.
    EXPECT_EQ(tab->runModel()->transactionMode(), TransactionMode::manual);
    const auto batches = sent();
    EXPECT_TRUE(std::any_of(batches.begin(), batches.end(),
                            [](const QString& b) { return b.contains(QStringLiteral("COMMIT")); }));
}

TEST_F(TabConnectionsOnServer, TheValidationOpenerOpensItsOwnSession) {
    Workspace ws;
    const SavedConnection local = saveServer(ws);
    ws.passwords->stored = server->options().password;
    auto window = ws.window(FreeTDSConnection::connectFunction());
    auto* tab = window->newTab(local.id, std::nullopt, {});
    // The opener is a function that connects when it is called; asking the window for it opens
    // nothing.
    const auto open = window->validationOpener(*tab);
    ASSERT_TRUE(open.has_value());
    const auto opened = QCoro::waitFor((*open)());
    ASSERT_TRUE(opened.has_value()) << opened.error().message.toStdString();
    QCoro::waitFor((*opened)->close());
    // The tab's run model has not run, so the one session on the server is the opener's. It is
    // still listed after being closed.
    EXPECT_EQ(server->sessions().size(), 1u);
    // The live validation opens its checking session with it.
    ValidationSession session(*open, ManualTimeSource::make());
    // Creating the validation session with the opener does not call it, so no connection is open
    // at this point.
    EXPECT_FALSE(session.isOpen());
}

} // namespace
} // namespace orvek::testing
