/*
 * Takes the explorer model through the life of a connection: restore, connect, refresh, reveal,
 * reconnect, disconnect, and the loss and return of the server. Results are judged by the model's
 * states and expanded ids, by the bytes of the two remembered files and by the statements the test
 * server received. QCoro::waitFor runs the event loop until a task ends; where a task is kept in a
 * variable instead, another operation is meant to overlap it. Tests of timing put a manual clock
 * into env and then make the model anew.
 */
#include "AppLogic/Catalog/CatalogReader.h"
#include "ExplorerModelFixture.h"
#include "TextKit/ManualTimeSource.h"
#include "support/EventLoopWait.h"

#include <QFile>

#include <algorithm>

using namespace orvek;
using namespace orvek::testing;
using namespace std::chrono_literals;

namespace {

// A file that can't be opened gives empty bytes, so a comparison with `[]` also proves that the
// file was written.
QByteArray storedBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// A fresh server with the explorer's catalog where a stopped one listened, as after a restart.
std::unique_ptr<TdsTestServer> restartOnTheSamePort(const TdsTestServer& stopped) {
    // The options carry over user and password and the port is the one the stopped server listened
    // on, so a saved connection fits the new server unchanged. The rules go in before the start,
    // so the first request already finds its answers.
    TdsServerOptions options = stopped.options();
    options.port = stopped.port();
    auto restarted = std::make_unique<TdsTestServer>(options);
    restarted->addRule(
        containing(QStringLiteral("CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)) AS version"),
                   {probeResult()}));
    addExplorerCatalog(*restarted);
    if (!restarted->start()) {
        // ASSERT macros work only in functions returning void, so this one records the failure and
        // returns null; callers assert on the pointer before using it.
        ADD_FAILURE() << restarted->lastError().toStdString();
        return nullptr;
    }
    return restarted;
}

// A failed ASSERT leaves only this helper; the calling test goes on with the failure recorded. The
// bytes reach the disk when `file` is destroyed on return.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

TEST_F(ExplorerModelTest, RestoreBringsBackServersAndReloadsExpandedFoldersShallowestFirst) {
    SavedConnection gone(QUuid::createUuid(), QStringLiteral("Deleted"), QStringLiteral("127.0.0.1"), 1,
                         QStringLiteral("x"), std::nullopt, false, false);
    SavedConnection unreachable(QUuid::createUuid(), QStringLiteral("Down"), QStringLiteral("127.0.0.1"), 1,
                                QStringLiteral("x"), std::nullopt, false, false);
    ASSERT_TRUE(env.connectionStore->save({saved, unreachable}));
    // `gone` is named here but was not saved to the connection store, which makes it a deleted
    // connection. `unreachable` is saved there, but its connection attempt fails.
    ASSERT_TRUE(store->save({unreachable.id, gone.id, saved.id}));
    const QString downKey = ExplorerIds::server(unreachable.id);
    // Tables stands before its own ancestors, so reopening in file order would ask for a folder
    // whose parents aren't loaded yet. The last id belongs to no remembered server and has to be
    // gone after the restore.
    ASSERT_TRUE(store->saveExpanded({tablesID(), serverKey(), databasesID(), salesID(), downKey,
                                     downKey + QStringLiteral("/f:databases"),
                                     QStringLiteral("s:00000000-0000-0000-0000-000000000000")}));
    QCoro::waitFor(model->restore());

    ASSERT_EQ(model->servers().size(), 2u);
    EXPECT_EQ(model->servers()[0].id(), unreachable.id);
    EXPECT_TRUE(model->servers()[0].error.has_value());
    EXPECT_EQ(model->servers()[1].id(), saved.id);
    ASSERT_TRUE(model->lastError());
    EXPECT_TRUE(model->lastError()->startsWith(QStringLiteral("Couldn't connect to Down: ")));
    EXPECT_FALSE(model->lastError()->contains(u'\n'));
    EXPECT_EQ(model->connectionState(unreachable.id).kind, ConnectionState::Kind::failed);
    // The deleted connection leaves the file; the unreachable one stays with its expanded ids.
    EXPECT_EQ(store->load(), (std::vector<QUuid>{unreachable.id, saved.id}));
    const QStringList expanded = *store->loadExpanded();
    EXPECT_TRUE(expanded.contains(downKey + QStringLiteral("/f:databases")));
    EXPECT_FALSE(expanded.contains(QStringLiteral("s:00000000-0000-0000-0000-000000000000")));
    // A parent's id is a prefix of its children's ids, so sorting also puts each parent ahead of
    // what lies below it.
    EXPECT_TRUE(std::is_sorted(expanded.begin(), expanded.end()));
    EXPECT_TRUE(model->states().value(tablesID()).isLoaded());
    const auto statements = sent(*server);
    // Gives the index of the first statement with the fragment, or the size of the list when there
    // is none. A missing databases query therefore fails the comparison below; that the tables
    // query took place follows from the loaded state checked above.
    const auto at = [&](const QString& fragment) {
        return std::find_if(statements.begin(), statements.end(),
                            [&](const QString& s) { return s.contains(fragment); }) -
               statements.begin();
    };
    EXPECT_LT(at(QStringLiteral("WHERE source_database_id IS NULL")), at(tablesFragment()));

    // restore() runs once per model.
    QCoro::waitFor(model->restore());
    EXPECT_EQ(server->sessions().size(), 1u);
}

TEST_F(ExplorerModelTest, AFirstLaunchWritesBothFilesEmpty) {
    QCoro::waitFor(model->restore());
    EXPECT_EQ(storedBytes(store->url()), QByteArray("[]"));
    EXPECT_EQ(storedBytes(store->expandedURL()), QByteArray("[]"));
    EXPECT_EQ(model->lastError(), std::nullopt);
}

TEST_F(ExplorerModelTest, AnUnreadableServersFileIsNeverWrittenInThatRun) {
    write(store->url(), "{not json");
    ASSERT_TRUE(store->saveExpanded({serverKey()}));
    QCoro::waitFor(model->restore());
    ASSERT_TRUE(model->lastError());
    EXPECT_TRUE(model->lastError()->startsWith(QStringLiteral("Couldn't read the remembered servers: ")));
    // Connecting and disconnecting both change the list of servers and would normally save it. The
    // bytes must stay as they were through all three steps, so the failed read has to be
    // remembered for the life of the model, not just during restore().
    connectLocal();
    QCoro::waitFor(model->disconnect(saved.id));
    connectLocal();
    EXPECT_EQ(storedBytes(store->url()), QByteArray("{not json"));
    // The expanded file wasn't read, so the next change of expansion writes it afresh.
    model->setExpanded(node(serverKey()), true, false);
    EXPECT_EQ(*store->loadExpanded(), QStringList{serverKey()});
}

TEST_F(ExplorerModelTest, UnreadableSavedConnectionsOrExpandedIdsStopTheRestore) {
    ASSERT_TRUE(store->save({saved.id}));
    // Valid JSON again, but numbers are not ids, so the file counts as unreadable. The servers
    // still come back; only the expansion is lost, and a later change of expansion leaves the file
    // alone.
    write(store->expandedURL(), "[1, 2]");
    QCoro::waitFor(model->restore());
    EXPECT_EQ(model->servers().size(), 1u);
    EXPECT_TRUE(model->expanded().isEmpty());
    model->setExpanded(node(serverKey()), true, false);
    EXPECT_EQ(storedBytes(store->expandedURL()), QByteArray("[1, 2]"));

    // A second model is needed because restore() does its work once per model. Both models use the
    // same folder, so this one meets the broken connections file.
    auto second = makeModel();
    write(dir.path() + QStringLiteral("/connections.json"), "oops");
    QCoro::waitFor(second->restore());
    ASSERT_TRUE(second->lastError());
    EXPECT_TRUE(second->lastError()->startsWith(QStringLiteral("Couldn't read the saved connections: ")));
    EXPECT_TRUE(second->servers().empty());
}

TEST_F(ExplorerModelTest, DisconnectForgetsTheServersStateAndWritesBothFiles) {
    openDownToOrdersColumns();
    // Fetched before the disconnect, because the model no longer hands the session out afterwards.
    // Holding on to it lets the test see that it was closed and not merely dropped.
    const auto session = model->session(saved.id);
    QCoro::waitFor(model->disconnect(saved.id));
    EXPECT_TRUE(model->servers().empty());
    EXPECT_TRUE(model->states().isEmpty());
    EXPECT_TRUE(model->expanded().isEmpty());
    EXPECT_FALSE(model->hasSession(saved.id));
    EXPECT_TRUE(session->isClosed());
    EXPECT_EQ(storedBytes(store->url()), QByteArray("[]"));
    EXPECT_EQ(storedBytes(store->expandedURL()), QByteArray("[]"));
    // The server notices the closed socket on its own time, hence the wait of up to five seconds.
    EXPECT_TRUE(server->waitForClosedSessions(1, 5s));
}

TEST_F(ExplorerModelTest, DisconnectingDuringALoadLeavesNoState) {
    server->clearRules();
    addProbe(*server);
    // The delay keeps the listing under way while the disconnect runs. The rule is added ahead of
    // the catalog's own, which would answer the same query at once.
    server->addRule(
        inDatabase(QStringLiteral("Sales"), tablesFragment(), {TdsDelay{300ms}, objectRows({}, {})}));
    addExplorerCatalog(*server);
    connectLocal();
    for (const QString& id : {serverKey(), databasesID(), salesID()})
        open(id);
    // A QCoro task starts running when it is called, so the listing is already requested here
    // without being awaited.
    auto loading = model->expand(node(tablesID()));
    QCoro::waitFor(model->disconnect(saved.id));
    // The load has to end before the check: its late result could put a state back for a server
    // that is gone, and that is what must not happen.
    QCoro::waitFor(std::move(loading));
    EXPECT_FALSE(model->states().contains(tablesID()));
}

TEST_F(ExplorerModelTest, ReconnectingDropsTheOldResultAndReopensTheSubtree) {
    server->clearRules();
    addProbe(*server);
    // One use only: the first listing gets `Old` after 300 ms, while the listing after the
    // reconnect falls through to the catalog's rule and its four tables.
    server->addRule(
        inDatabase(QStringLiteral("Sales"), tablesFragment(),
                   {TdsDelay{300ms}, objectRows({{QStringLiteral("dbo"), QStringLiteral("Old")}}, {})}, 1));
    addExplorerCatalog(*server);
    connectLocal();
    for (const QString& id : {serverKey(), databasesID(), salesID()})
        open(id);
    // Marks the folder as expanded, which is what makes the reconnect open it again; the expand()
    // after it starts the read that goes stale.
    model->setExpanded(node(tablesID()), true, false);
    auto stale = model->expand(node(tablesID()));
    auto reconnecting = model->reconnect(saved.id);
    // Checked before anything is awaited, so reconnect() has to set this state ahead of its first
    // suspension. Views then show the change at once and not after the login.
    EXPECT_EQ(model->connectionState(saved.id), ConnectionState::connecting());
    EXPECT_EQ(model->server(saved.id)->error, QStringLiteral("Reconnecting\u2026"));
    QCoro::waitFor(std::move(reconnecting));
    // Awaited after the reconnect, so that the old answer has had its chance to overwrite the new
    // listing.
    QCoro::waitFor(std::move(stale));
    EXPECT_EQ(model->connectionState(saved.id), ConnectionState::connected());
    // The old session's answer never lands; the reopened folder lists what the new session read.
    EXPECT_EQ(model->title(node(tablesID())), QStringLiteral("Tables (4)"));
    EXPECT_FALSE(model->find(tablesID() + QStringLiteral("/i:table:dbo.Old")));
}

TEST_F(ExplorerModelTest, EditsOfSavedConnectionsAreFollowed) {
    connectLocal();
    const auto session = model->session(saved.id);
    SavedConnection renamed = saved;
    renamed.name = QStringLiteral("Renamed");
    renamed.colorTag = ConnectionColorTag::production;
    // A name or a colour has no bearing on the login, so the model takes over the new values and
    // keeps the same session.
    QCoro::waitFor(model->connectionsChanged({renamed}));
    EXPECT_EQ(model->server(saved.id)->connection.name, QStringLiteral("Renamed"));
    EXPECT_EQ(model->session(saved.id), session);

    SavedConnection moved = renamed;
    moved.username = QStringLiteral("nobody");
    // The user name is part of the login, so the old session can't stand for the edited
    // connection. The model replaces it at once, and the failed login leaves the server listed
    // with an error and without a session.
    QCoro::waitFor(model->connectionsChanged({moved}));
    EXPECT_NE(model->session(saved.id), session);
    EXPECT_TRUE(model->server(saved.id)->error.has_value()); // the new user can't log in
    EXPECT_EQ(model->server(saved.id)->connection.username, QStringLiteral("nobody"));
    EXPECT_FALSE(model->session(saved.id));
    // With no session the task is not run: the caller gets an error in the result instead of the 1
    // it would return.
    auto refused = QCoro::waitFor(model->withSession<int>(
        saved.id,
        [](CatalogSession::Connection) -> QCoro::Task<CatalogSession::Result<int>> { co_return 1; }));
    EXPECT_EQ(refused.error().description(), QStringLiteral("That server is no longer connected."));

    // connect() of a failed server reconnects it with the connection given.
    QCoro::waitFor(model->connect(renamed));
    EXPECT_TRUE(model->server(saved.id)->isConnected());

    // The list passed in is the whole set of saved connections, so a server missing from it counts
    // as deleted and leaves the explorer.
    QCoro::waitFor(model->connectionsChanged({}));
    EXPECT_TRUE(model->servers().empty());
}

TEST_F(ExplorerModelTest, RefreshingADatabaseListsItsFolderAgainAndReopensWhatWasOpen) {
    openDownToOrdersColumns();
    const int databases = countSent(*server, QStringLiteral("WHERE source_database_id IS NULL"));
    const int columns = countSent(*server, QStringLiteral("FROM sys.columns c"));
    // A database's row comes from the listing of its parent folder, so refreshing it runs the
    // databases query once more. The open folders below are then read again one time each, which
    // the exact counts show.
    QCoro::waitFor(model->refresh(node(salesID())));
    EXPECT_EQ(countSent(*server, QStringLiteral("WHERE source_database_id IS NULL")), databases + 1);
    EXPECT_EQ(countSent(*server, QStringLiteral("FROM sys.columns c")), columns + 1);
    EXPECT_TRUE(model->states().value(ordersColumnsID()).isLoaded());
    EXPECT_TRUE(model->expanded().contains(ordersColumnsID()));

    // Refreshing the server probes it again and takes the new version.
    server->clearRules();
    addProbe(*server, probeResult(QStringLiteral("17.0.1.1"), QStringLiteral("admin")));
    addExplorerCatalog(*server);
    QCoro::waitFor(model->refresh(node(serverKey())));
    // The number is the leading part of 17.0.1.1. The title takes its login from the probe's
    // answer, so it shows `admin` and not the user of the saved connection.
    EXPECT_EQ(model->server(saved.id)->info.version, 17);
    EXPECT_TRUE(node(serverKey()).title.endsWith(QStringLiteral("(SQL Server 17.0.1.1 \u2013 admin)")));
    EXPECT_TRUE(model->states().value(ordersColumnsID()).isLoaded());
}

TEST_F(ExplorerModelTest, ExpandAllAndCollapseAll) {
    connectLocal();
    QCoro::waitFor(model->expandAll(node(serverKey())));
    // The server, its catalog folders one level down, every database and the fixed folders below.
    EXPECT_TRUE(model->expanded().contains(databasesID()));
    EXPECT_TRUE(model->expanded().contains(salesID()));
    EXPECT_TRUE(model->expanded().contains(salesID() + QStringLiteral("/f:programmability")));
    EXPECT_TRUE(model->expanded().contains(serverKey() + QStringLiteral("/f:security/f:logins")) == false);
    // Tables stays closed because its content takes a query per database. Opening it everywhere
    // would send one such query for each database on the server, so the count of tables queries
    // has to stay at zero.
    EXPECT_FALSE(model->expanded().contains(tablesID()));
    EXPECT_EQ(countSent(*server, tablesFragment()), 0);
    // The model's set has no order of its own, so its ids are sorted before they are compared with
    // the file.
    EXPECT_EQ(*store->loadExpanded(), [&] {
        QStringList ids(model->expanded().begin(), model->expanded().end());
        std::sort(ids.begin(), ids.end());
        return ids;
    }());

    // With a node, it and everything below it close while its ancestors stay open; without one,
    // the whole tree closes. The file has to follow the change.
    model->collapseAll(node(salesID()));
    EXPECT_FALSE(model->expanded().contains(salesID()));
    EXPECT_FALSE(model->expanded().contains(salesID() + QStringLiteral("/f:programmability")));
    EXPECT_TRUE(model->expanded().contains(databasesID()));
    model->collapseAll();
    EXPECT_TRUE(model->expanded().isEmpty());
    EXPECT_EQ(storedBytes(store->expandedURL()), QByteArray("[]"));
}

TEST_F(ExplorerModelTest, RevealOpensEachLevelAndFindsNamesIgnoringCase) {
    connectLocal();
    // The names are given in another case than the catalog's. The id returned has the catalog's
    // spelling, since an id built from the names as typed would match no row.
    const auto found = QCoro::waitFor(model->reveal(saved.id, QStringLiteral("sales"), QStringLiteral("DBO"),
                                                    QStringLiteral("orders"), ExplorerItemKind::table));
    EXPECT_EQ(found, ordersID());
    for (const QString& id : {serverKey(), databasesID(), salesID(), tablesID()})
        EXPECT_TRUE(model->expanded().contains(id)) << id.toStdString();
    // Only the ancestors are opened; the object itself is found but stays closed.
    EXPECT_FALSE(model->expanded().contains(ordersID()));

    // All levels loaded: nothing more is sent.
    const auto before = sent(*server).size();
    EXPECT_EQ(QCoro::waitFor(model->reveal(saved.id, QStringLiteral("Sales"), QStringLiteral("dbo"),
                                           QStringLiteral("Orders"), ExplorerItemKind::table)),
              ordersID());
    EXPECT_EQ(sent(*server).size(), before);

    model->setGroupBySchema(true);
    EXPECT_EQ(QCoro::waitFor(model->reveal(saved.id, QStringLiteral("Sales"), QStringLiteral("HR"),
                                           QStringLiteral("staff"), ExplorerItemKind::table)),
              tablesID() + QStringLiteral("/i:table:HR.Staff"));
    // Grouping adds a row to open, yet the table's id above has no group segment. Ids of objects
    // are thus the same with grouping on or off, and selection and expansion survive the switch.
    EXPECT_TRUE(model->expanded().contains(tablesID() + QStringLiteral("/g:HR")));

    // Three ways to find nothing: no object of that name, a kind that has no path of its own, and
    // a server the model doesn't know. Each gives nullopt.
    EXPECT_EQ(QCoro::waitFor(model->reveal(saved.id, QStringLiteral("Sales"), QStringLiteral("dbo"),
                                           QStringLiteral("Missing"), ExplorerItemKind::table)),
              std::nullopt);
    EXPECT_EQ(QCoro::waitFor(model->reveal(saved.id, QStringLiteral("Sales"), QStringLiteral("dbo"),
                                           QStringLiteral("Orders"), ExplorerItemKind::trigger)),
              std::nullopt);
    EXPECT_EQ(
        QCoro::waitFor(model->reveal(QUuid::createUuid(), QStringLiteral("Sales"), QStringLiteral("dbo"),
                                     QStringLiteral("Orders"), ExplorerItemKind::table)),
        std::nullopt);
    EXPECT_EQ(QCoro::waitFor(model->revealDatabase(saved.id, QStringLiteral("SALES"))), salesID());
    // Without a database the server's own row is the target.
    EXPECT_EQ(QCoro::waitFor(model->revealDatabase(saved.id, std::nullopt)), serverKey());
    EXPECT_EQ(QCoro::waitFor(model->revealDatabase(QUuid::createUuid(), QStringLiteral("Sales"))),
              std::nullopt);
}

// revealPath is static and works from its arguments alone, so these cases need neither a server
// nor a model. The path lists the id of each level down to the object, and an empty path means
// that the kind can't be revealed.
TEST(ExplorerReveal, PathsByKind) {
    const QUuid id = QUuid::fromString(QStringLiteral("{0f8fad5b-d9cb-469f-a165-70867728950e}"));
    const auto path = [&](const QString& database, ExplorerItemKind kind,
                          const QString& name = QStringLiteral("T")) {
        return ObjectExplorerModel::revealPath(id, database, QStringLiteral("dbo"), name, kind);
    };
    for (ExplorerItemKind kind :
         {ExplorerItemKind::trigger, ExplorerItemKind::column, ExplorerItemKind::database,
          ExplorerItemKind::login, ExplorerItemKind::userDefinedTableType})
        EXPECT_TRUE(path(QStringLiteral("Sales"), kind).isEmpty());
    // Five levels are the server, Databases, Sales, one folder and the synonym. A sequence lies
    // one folder deeper and an aggregate function two.
    EXPECT_EQ(path(QStringLiteral("Sales"), ExplorerItemKind::synonym).size(), 5);
    EXPECT_EQ(path(QStringLiteral("Sales"), ExplorerItemKind::sequence).size(), 6);
    EXPECT_EQ(path(QStringLiteral("Sales"), ExplorerItemKind::aggregateFunction).size(), 7);
    // System databases sit in a folder of their own, which adds a level: seven here against six
    // for msdb2. The name is matched whole and without regard to case, so `MSDB` counts and
    // `msdb2` doesn't.
    EXPECT_EQ(path(QStringLiteral("MSDB"), ExplorerItemKind::procedure).size(), 7);
    EXPECT_EQ(path(QStringLiteral("msdb2"), ExplorerItemKind::procedure).size(), 6);
    EXPECT_EQ(path(QStringLiteral("msdb"), ExplorerItemKind::scalarFunction, QStringLiteral("Fn")).back(),
              QStringLiteral(
                  "s:0F8FAD5B-D9CB-469F-A165-70867728950E/f:databases/f:systemDatabases/i:database:.msdb/"
                  "f:programmability/f:functions/f:scalarValuedFunctions/i:scalarFunction:dbo.Fn"));
    // The name is escaped as in the ids of loaded nodes; otherwise the last step would match no
    // row.
    EXPECT_TRUE(path(QStringLiteral("Sales"), ExplorerItemKind::table, QStringLiteral("a/b"))
                    .back()
                    .endsWith(QStringLiteral("i:table:dbo.a%2Fb")));
}

TEST_F(ExplorerModelTest, AnActionAfterAServerRestartReconnectsOnceAndSucceeds) {
    connectLocal();
    for (const QString& id : {serverKey(), databasesID()})
        open(id);
    // The model isn't told of the stop. It still holds the old session and learns of the loss from
    // the next read.
    server->stop();
    const auto restarted = restartOnTheSamePort(*server);
    ASSERT_TRUE(restarted);

    // First a script action's read, which hands its failure back as its value: it reconnects too.
    using Read = CatalogResult<CatalogObjectID>;
    // Two results are nested: the outer one is withSession's own, the inner one the reader's. A
    // lost connection arrives in the inner one, inside an outer success, so withSession has to
    // look there too before it decides to reconnect.
    auto read = QCoro::waitFor(model->withSession<Read>(
        saved.id, [](CatalogSession::Connection c) -> QCoro::Task<CatalogSession::Result<Read>> {
            auto looking = CatalogReader::objectID(*c, QStringLiteral("Sales"), QStringLiteral("dbo"),
                                                   QStringLiteral("Orders"));
            Read found = co_await std::move(looking);
            co_return found;
        }));
    ASSERT_TRUE(read.has_value()) << read.error().description().toStdString();
    // The lookup may fail for some other reason without harm to this test. Only connectionLost
    // would show that the read ended on the dead session.
    if (!read->has_value() && read->error().sqlError()) {
        EXPECT_NE(read->error().sqlError()->kind, SQLError::Kind::connectionLost)
            << read->error().description().toStdString();
    }
    open(salesID());
    open(tablesID());
    EXPECT_TRUE(model->states().value(tablesID()).isLoaded())
        << model->states().value(tablesID()).error.toStdString();
    EXPECT_EQ(model->connectionState(saved.id), ConnectionState::connected());
    EXPECT_EQ(restarted->sessions().size(), 1u) << "one reconnect serves every later action";
}

TEST_F(ExplorerModelTest, AServerThatWentAwayShowsItsSessionLost) {
    connectLocal();
    open(serverKey());
    server->stop();
    // The server is still down, so a reconnect can't help. The failure has to show twice, on the
    // folder that was being read and on the server's connection state.
    open(databasesID());
    const NodeState state = model->states().value(databasesID());
    EXPECT_FALSE(state.isLoaded());
    EXPECT_FALSE(state.error.isEmpty());
    const ConnectionState now = model->connectionState(saved.id);
    EXPECT_EQ(now.kind, ConnectionState::Kind::failed) << now.message.toStdString();
    EXPECT_FALSE(now.message.isEmpty());

    // The server is back: the next action reconnects and the state follows.
    const auto restarted = restartOnTheSamePort(*server);
    ASSERT_TRUE(restarted);
    QCoro::waitFor(model->refresh(node(databasesID())));
    EXPECT_TRUE(model->states().value(databasesID()).isLoaded())
        << model->states().value(databasesID()).error.toStdString();
    EXPECT_EQ(model->connectionState(saved.id), ConnectionState::connected());
}

TEST_F(ExplorerModelTest, ACheckFindsAServerThatWentAwayWithoutWaitingForARead) {
    connectLocal();
    // Created after connecting, so the signals of the connect itself aren't counted.
    QSignalSpy states(model.get(), &ObjectExplorerModel::connectionStatesChanged);
    // Each check asks the server and reports what it found; nothing else is read.
    const struct {
        bool serverUp;
        ConnectionState::Kind state;
    } rounds[] = {
        {true, ConnectionState::Kind::connected},
        {false, ConnectionState::Kind::failed},
        {false, ConnectionState::Kind::failed},
        {true, ConnectionState::Kind::connected},
    };
    std::unique_ptr<TdsTestServer> restarted;
    bool up = true;
    for (const auto& round : rounds) {
        TdsTestServer& current = restarted ? *restarted : *server;
        // `up` holds the state left by the round before, so the third round checks a server that
        // is already down without stopping it again.
        if (!round.serverUp && up) current.stop();
        if (round.serverUp && !up) {
            // `current` may refer to the server that `restarted` owns; it is read before the
            // assignment destroys that server.
            restarted = restartOnTheSamePort(current);
            ASSERT_TRUE(restarted);
        }
        up = round.serverUp;
        QCoro::waitFor(model->checkServers());
        const ConnectionState now = model->connectionState(saved.id);
        EXPECT_EQ(now.kind, round.state) << now.message.toStdString();
        if (now.kind == ConnectionState::Kind::failed) {
            EXPECT_FALSE(now.message.isEmpty());
        }
    }
    // Lost once and found once: a check that finds what the last one found says nothing.
    EXPECT_EQ(states.count(), 2);

    // The interval is the composition's to set; zero asks nothing.
    EXPECT_EQ(model->serverCheckInterval(), 0ms);
    model->setServerCheckInterval(30s);
    EXPECT_EQ(model->serverCheckInterval(), 30s);
    model->setServerCheckInterval(0ms);
    EXPECT_EQ(model->serverCheckInterval(), 0ms);
}

TEST_F(ExplorerModelTest, TheServerCheckComesEveryIntervalOfTheEnvironmentsClock) {
    const auto time = ManualTimeSource::make();
    env.time = time;
    // The fixture's model was made with the former clock, so a new one has to be made once
    // env.time is replaced.
    model = makeModel();
    connectLocal();
    const QString check = QStringLiteral("SELECT 1");
    const auto checks = [&] {
        int n = 0;
        for (const QString& text : sent(*server))
            if (text.trimmed() == check) ++n;
        return n;
    };
    model->setServerCheckInterval(30s);
    // The two steps add up to the interval of 30 seconds: at 29.9 nothing has been sent, and the
    // last tenth makes the check due.
    time->advance(29.9);
    EXPECT_EQ(checks(), 0);
    time->advance(0.1);
    // Advancing the clock only makes the check due. Its request crosses a real socket, so its
    // arrival is awaited in real time.
    ASSERT_TRUE(test::waitUntil([&] { return checks() == 1; }));
    // And again an interval on (one still under way when it falls due lets it pass).
    ASSERT_TRUE(test::waitUntil([&] {
        time->advance(30);
        return checks() >= 2;
    }));
    // A new interval replaces the waiting check; zero stops the checks.
    const auto waitingChecks = [&](double delay) {
        const auto pending = time->pending();
        return std::count_if(pending.begin(), pending.end(),
                             [delay](const auto& item) { return item->delay == delay; });
    };
    model->setServerCheckInterval(60s);
    EXPECT_EQ(waitingChecks(30), 0);
    EXPECT_EQ(waitingChecks(60), 1);
    model->setServerCheckInterval(0ms);
    EXPECT_EQ(waitingChecks(60), 0);
    // Lets a check still under way end before the model goes: a check of the test's own asks only
    // once none is.
    ASSERT_TRUE(test::waitUntil([&] {
        const int before = checks();
        QCoro::waitFor(model->checkServers());
        return checks() > before;
    }));
}

TEST_F(ExplorerModelTest, ChangesReachTheViewsOnceAnIntervalOfTheEnvironmentsClock) {
    const auto time = ManualTimeSource::make();
    env.time = time;
    model = makeModel();
    QSignalSpy changes(model.get(), &ObjectExplorerModel::changed);
    model->setFilter(QStringLiteral("first"));
    EXPECT_EQ(changes.count(), 0); // on the next turn, not inside the setter
    // The first change has no earlier one to keep a distance from, so it is due without moving the
    // clock.
    time->fireDue();
    EXPECT_EQ(changes.count(), 1);
    model->setFilter(QStringLiteral("second"));
    model->setFilter(QStringLiteral("third")); // coalesced with the second
    // The interval is a tenth of a second from the last delivery: at 0.099 the two edits still
    // wait, and at 0.1 they arrive as one signal, taking the count from 1 to 2.
    time->advance(0.099);
    EXPECT_EQ(changes.count(), 1);
    time->advance(0.001);
    EXPECT_EQ(changes.count(), 2);
    time->advance(5);
    model->setFilter(QString()); // long after the last one: at once
    time->fireDue();
    EXPECT_EQ(changes.count(), 3);
}
