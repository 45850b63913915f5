/*
 * Drives an ObjectExplorerModel against a scripted TDS test server and checks it through row ids,
 * titles, node states and the statements the server recorded. A test connects, then works from the
 * server node down, because an item can be looked up by id only after the list holding it has
 * loaded. Showing and loading are separate steps: setExpanded marks a node open, expand fetches
 * its list. Server rules are tried in the order they were added and a rule with a count is used
 * up, so a rule meant to override a catalog answer goes in first. The KeptRowsTest cases compare
 * the rows the model keeps between reads with rows built anew from the same state.
 */
#include "ExplorerModelFixture.h"
#include "../TestDefaults.h"

#include <QFile>
#include <QTimer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>

using namespace orvek;
using namespace orvek::testing;
using namespace std::chrono_literals;

TEST_F(ExplorerModelTest, ConnectingProbesTheServerAndRemembersIt) {
    // The spy has to exist before the connect, since it counts only signals sent after it is
    // attached.
    QSignalSpy serversChanged(model.get(), &ObjectExplorerModel::serversChanged);
    connectLocal();
    const auto s = *model->server(saved.id);
    EXPECT_EQ(s.info.version, 16);
    EXPECT_EQ(s.info.login, QStringLiteral("orvek"));
    EXPECT_EQ(s.node().title, QStringLiteral("127.0.0.1,") + QString::number(server->port()) +
                                  QStringLiteral(" (SQL Server 16.0.1000.6 \u2013 orvek)"));
    EXPECT_TRUE(model->hasSession(saved.id));
    EXPECT_EQ(model->connectionState(saved.id), ConnectionState::connected());
    EXPECT_EQ(model->lastError(), std::nullopt);
    // At least one signal is required, not an exact count, so the model may announce the connect
    // in several steps.
    EXPECT_GE(serversChanged.count(), 1);
    EXPECT_EQ(store->load(), std::vector<QUuid>{saved.id});
    ASSERT_EQ(server->sessions().size(), 1u);
    // The probe is the only statement a connect may send. Any list fetched early would show up
    // here as a second entry.
    EXPECT_EQ(sent(*server), std::vector<QString>{ServerInfo::query()});

    // A second connect of a connected server does nothing.
    QCoro::waitFor(model->connect(saved));
    EXPECT_EQ(server->sessions().size(), 1u);
    EXPECT_EQ(model->servers().size(), 1u);
}

TEST_F(ExplorerModelTest, ServerAndDatabaseFoldersLoadLazily) {
    connectLocal();
    EXPECT_EQ(rowIDs(), QStringList{QStringLiteral("~")});
    // The last argument starts the load in the background, unlike the fixture's open(), which
    // passes false and waits on expand itself.
    model->setExpanded(node(serverKey()), true, true);
    // Server folders are fixed: no statement; SSIS is hidden without SSISDB, and replication's
    // folders say why they can't open.
    EXPECT_EQ(rowIDs(), (QStringList{QStringLiteral("~"), QStringLiteral("~/f:databases"), QStringLiteral("~/f:security"),
                                     QStringLiteral("~/f:serverObjects"), QStringLiteral("~/f:replication"),
                                     QStringLiteral("~/f:alwaysOn"), QStringLiteral("~/f:management"),
                                     QStringLiteral("~/f:agent"), QStringLiteral("~/f:xeventProfiler")}));
    model->setExpanded(node(databasesID()), true, true);
    // The loading row must be there as soon as setExpanded returns, before the event loop has had
    // a turn to bring in the reply.
    EXPECT_TRUE(rowIDs().contains(QStringLiteral("~/f:databases#loading")));
    // A background load hands back no task to wait on, so the state is polled while events run.
    ASSERT_TRUE(waitUntil([&] { return model->states().value(databasesID()).isLoaded(); }));
    EXPECT_EQ(childTitles(databasesID()), (QStringList{QStringLiteral("System Databases"),
                                                       QStringLiteral("Database Snapshots"), QStringLiteral("Sales"),
                                                       QStringLiteral("Archive")}));
    // The count covers databases only. Four children are shown, but System Databases and Database
    // Snapshots are fixed folders, which leaves Sales and Archive: 2.
    EXPECT_EQ(model->title(node(databasesID())), QStringLiteral("Databases (2)"));
    const ExplorerNode archive = node(databasesID() + QStringLiteral("/i:database:.Archive"));
    EXPECT_EQ(archive.note, QStringLiteral("OFFLINE"));
    EXPECT_FALSE(archive.isExpandable);
    // A node that can't be expanded reports an empty loaded list, not an unloaded one, so nothing
    // waits for a fetch that will never start.
    EXPECT_EQ(model->children(archive), NodeState::loaded({}));

    const ExplorerNode sales = node(salesID());
    EXPECT_EQ(sales.database, QStringLiteral("Sales"));
    // Sales names itself as the database its folders work in, but it isn't a parent object. Parent
    // is filled in below an object such as a table, as the Columns folder of Orders shows in the
    // next test.
    EXPECT_EQ(sales.parent, std::nullopt);
    const auto folders = model->children(sales).children();
    ASSERT_FALSE(folders.empty());
    EXPECT_EQ(folders.front().id, salesID() + QStringLiteral("/f:databaseDiagrams"));
    EXPECT_EQ(folders.front().database, QStringLiteral("Sales"));
    // Graph tables show from version 14 on; external resources from 13.
    open(serverKey() + QStringLiteral("/f:replication"));
    EXPECT_EQ(node(serverKey() + QStringLiteral("/f:replication/f:localPublications")).note,
              QStringLiteral("Not configured"));
    // The user database list was asked for once in the whole test, although its folder was looked
    // up, titled and walked several times after loading.
    EXPECT_EQ(countSent(*server, QStringLiteral("WHERE source_database_id IS NULL")), 1);
}

TEST_F(ExplorerModelTest, TablesColumnsAndTitles) {
    // Each step down needs the list above it: Orders can't be found until Tables has loaded, nor
    // its Columns folder's items until that folder has.
    openDownToOrdersColumns();
    // Fixed folders come ahead of the listed tables, and the title's count of 4 leaves them out.
    EXPECT_EQ(childTitles(tablesID()).mid(0, 3),
              (QStringList{QStringLiteral("System Tables"), QStringLiteral("FileTables"), QStringLiteral("External Tables")}));
    EXPECT_EQ(model->title(node(tablesID())), QStringLiteral("Tables (4)"));
    const ExplorerNode columns = node(ordersColumnsID());
    EXPECT_EQ(columns.parent->name, QStringLiteral("Orders"));
    EXPECT_EQ(columns.database, QStringLiteral("Sales"));
    EXPECT_EQ(childTitles(ordersColumnsID()), (QStringList{QStringLiteral("Id"), QStringLiteral("Note")}));
    const ExplorerNode note = node(ordersColumnsID() + QStringLiteral("/i:column:dbo.Note"));
    EXPECT_EQ(note.item()->detail.value(QStringLiteral("data_type")), QStringLiteral("nvarchar(100)"));
    // A column carries the name of its table in its details, so it can be described without
    // walking back up the tree.
    EXPECT_EQ(note.item()->detail.value(QStringLiteral("parent_name")), QStringLiteral("Orders"));
    EXPECT_FALSE(note.isExpandable);
    EXPECT_EQ(model->title(columns), QStringLiteral("Columns (2)"));
    // A listed folder with nothing in it counts 0; a container shows its plain title.
    open(ordersID() + QStringLiteral("/f:keys"));
    EXPECT_EQ(model->title(node(ordersID() + QStringLiteral("/f:keys"))), QStringLiteral("Keys (0)"));
    EXPECT_TRUE(rowIDs().contains(QStringLiteral("~/f:databases/i:database:.Sales/f:tables/i:table:dbo.Orders/f:keys#empty")));
    EXPECT_EQ(model->title(node(salesID() + QStringLiteral("/f:programmability"))), QStringLiteral("Programmability"));

    // The count is taken after the first load, so the comparison shows that expanding a loaded
    // folder again sends nothing.
    const int before = countSent(*server, QStringLiteral("FROM sys.columns c"));
    QCoro::waitFor(model->expand(columns));
    EXPECT_EQ(countSent(*server, QStringLiteral("FROM sys.columns c")), before);
}

TEST_F(ExplorerModelTest, TreeAndFolderFilters) {
    openDownToOrdersColumns();
    open(salesID() + QStringLiteral("/f:views"));
    // The spaces, the tab and the capitals are deliberate: the filter must be trimmed and compared
    // without regard to case for this to find Orders.
    model->setFilter(QStringLiteral("  ORD\t"));
    // Sales stays: a loaded table below it matches; Archive doesn't.
    const QStringList rows = rowIDs();
    EXPECT_TRUE(rows.contains(QStringLiteral("~/f:databases/i:database:.Sales")));
    EXPECT_FALSE(rows.contains(QStringLiteral("~/f:databases/i:database:.Archive")));
    EXPECT_TRUE(rows.contains(QStringLiteral("~/f:databases/i:database:.Sales/f:tables/i:table:dbo.Orders")));
    EXPECT_FALSE(rows.contains(QStringLiteral("~/f:databases/i:database:.Sales/f:tables/i:table:dbo.Customers")));
    // Folders stay; the view that doesn't match goes.
    EXPECT_EQ(childTitles(salesID() + QStringLiteral("/f:views")), QStringList{QStringLiteral("System Views")});
    // Both numbers appear once a filter hides something: Orders is the one match among Customers,
    // Orders, Staff and Crème, giving 1 of 4.
    EXPECT_EQ(model->title(node(tablesID())), QStringLiteral("Tables (1 of 4)"));
    // The columns of a matching table show only where they match themselves.
    EXPECT_TRUE(rows.contains(QStringLiteral("~/f:databases/i:database:.Sales/f:tables/i:table:dbo.Orders/f:columns#empty")));

    // Plain letters must find accented ones, so "creme" matches Crème.
    model->setFilter(QStringLiteral("creme"));
    EXPECT_TRUE(rowIDs().contains(QStringLiteral("~/f:databases/i:database:.Sales/f:tables/i:table:Sales.Crème")));
    // A filter of blanks trims to nothing and counts as no filter, which brings back the plain
    // count.
    model->setFilter(QStringLiteral("   "));
    EXPECT_EQ(model->title(node(tablesID())), QStringLiteral("Tables (4)"));

    // A folder filter touches only that folder's items.
    model->setFolderFilter(QStringLiteral("cust"), node(tablesID()));
    EXPECT_EQ(model->title(node(tablesID())), QStringLiteral("Tables (1 of 4)"));
    EXPECT_EQ(model->title(node(salesID() + QStringLiteral("/f:views"))), QStringLiteral("Views (1)"));
    // A blank folder filter hides nothing, yet it is handed back as it was typed. Trimming happens
    // when the filter is applied, not when it is stored, so an edit field bound to it keeps the
    // user's space.
    model->setFolderFilter(QStringLiteral(" "), node(tablesID()));
    EXPECT_EQ(model->folderFilter(node(tablesID())), QStringLiteral(" "));
    EXPECT_EQ(model->title(node(tablesID())), QStringLiteral("Tables (4)"));
    model->setFolderFilter(QString(), node(tablesID()));
    EXPECT_EQ(model->folderFilter(node(tablesID())), QString());
}

// A folder's title counts its items and those shown in one walk of its list; the counts must be those
// of the shown children, read through the plain filtering of the list, for every mix of filters,
// grouped by schema or not.
TEST_F(ExplorerModelTest, FolderTitlesCountTheChildrenShown) {
    using namespace Qt::Literals::StringLiterals;
    // The model made in SetUp is replaced by one that uses these temporary defaults, so the
    // grouping switched below is stored there.
    TempDefaults defaults;
    model = makeModel(defaults.get());
    openDownToOrdersColumns();
    // Counts the slow way, by walking children. With grouping on, tables sit one level lower
    // inside schema groups, so the walk goes into each group. Fixed folders are neither items nor
    // groups and add nothing.
    const auto countOf = [&](const QString& id, bool shownOnly) {
        const ExplorerNode folder = node(id);
        // visibleChildren applies the filters and children doesn't, so the same walk yields either
        // the shown count or the full one.
        std::vector<ExplorerNode> children =
            shownOnly ? model->visibleChildren(folder) : model->children(folder).children();
        qsizetype n = 0;
        for (const ExplorerNode& child : children) {
            if (child.item()) ++n;
            if (child.schemaGroup())
                for (const ExplorerNode& item :
                     shownOnly ? model->visibleChildren(child) : model->children(child).children())
                    if (item.item()) ++n;
        }
        return n;
    };
    // Builds the title from the two walks. With "cust" on Tables, n is 4 and s is 1, giving
    // "Tables (1 of 4)"; with no filter both are 4, giving "Tables (4)". A filter matching nothing
    // still shows both numbers, as in "Tables (0 of 4)".
    const auto expected = [&](const QString& id, const QString& title) {
        const qsizetype n = countOf(id, false);
        const qsizetype s = countOf(id, true);
        const QString count = s == n ? QString::number(n) : u"%1 of %2"_s.arg(s).arg(n);
        return title + u" ("_s + count + u")"_s;
    };
    // The values range from no filter through one match and several matches to none: "id" names a
    // column but no table, "zzz" names nothing, and "creme" needs the accent ignored.
    const char* const treeFilters[] = {"", "ord", "o", "id", "zzz", "creme"};
    const char* const folderFilters[] = {"", "cust", "o"};
    // Two groupings, three folder filters and six tree filters make 36 combinations on one model.
    // Each title is read right after a change, so a count left over from the previous combination
    // would fail.
    for (const bool grouped : {false, true}) {
        model->setGroupBySchema(grouped);
        for (const char* folder : folderFilters) {
            model->setFolderFilter(QString::fromUtf8(folder), node(tablesID()));
            for (const char* tree : treeFilters) {
                model->setFilter(QString::fromUtf8(tree));
                const std::string what = std::string(grouped ? "grouped" : "flat") + ", folder filter '" +
                                         folder + "', tree filter '" + tree + "'";
                EXPECT_EQ(model->title(node(tablesID())), expected(tablesID(), u"Tables"_s)) << what;
                // The Columns folder must still be found by id when the filter hides it, because
                // lookup goes by what is loaded, not by what is shown. The folder filter set above
                // belongs to Tables and must leave this title to the tree filter alone.
                EXPECT_EQ(model->title(node(ordersColumnsID())), expected(ordersColumnsID(), u"Columns"_s))
                    << what;
            }
        }
    }
}

TEST_F(ExplorerModelTest, GroupingBySchemaIsAViewOverTheLoadedList) {
    TempDefaults defaults;
    model = makeModel(defaults.get());
    openDownToOrdersColumns();
    model->setGroupBySchema(true);
    // The switch is written to the defaults at once, so a later model reading them can start with
    // the same grouping.
    EXPECT_EQ(defaults->boolean(QStringLiteral("explorerGroupBySchema")), true);
    // Skips the four fixed folders, which stay in front of the groups. The group counts, 2 + 1 +
    // 1, add up to the folder's 4.
    EXPECT_EQ(childTitles(tablesID()).mid(4),
              (QStringList{QStringLiteral("dbo (2)"), QStringLiteral("HR (1)"), QStringLiteral("Sales (1)")}));
    EXPECT_EQ(model->title(node(tablesID())), QStringLiteral("Tables (4)"));
    // Items keep their folder-based ids inside a group, so expansion and lookup still hold.
    EXPECT_EQ(node(ordersID()).id, ordersID());
    EXPECT_TRUE(model->states().value(ordersColumnsID()).isLoaded());
    // Looks up the group that holds an item from the item's own id, since that id says nothing
    // about grouping. A column has no group, as only the items of a grouped folder do.
    const auto group = model->schemaGroup(ordersID());
    ASSERT_TRUE(group);
    EXPECT_EQ(group->id, tablesID() + QStringLiteral("/g:dbo"));
    EXPECT_EQ(model->schemaGroup(ordersColumnsID() + QStringLiteral("/i:column:dbo.Id")), std::nullopt);
    // Groups start closed. Orders was opened before grouping and keeps that state under its
    // unchanged id, so opening the dbo group alone is enough to bring its Columns folder back into
    // view.
    model->setExpanded(*group, true, false);
    EXPECT_TRUE(rowIDs().contains(QStringLiteral("~/f:databases/i:database:.Sales/f:tables/i:table:dbo.Orders/f:columns")));
    model->setFilter(QStringLiteral("staff"));
    // A group with no matching item disappears, while the fixed folders ahead of it stay.
    EXPECT_EQ(childTitles(tablesID()).mid(4), (QStringList{QStringLiteral("HR (1)")}));
    EXPECT_EQ(model->title(node(tablesID())), QStringLiteral("Tables (1 of 4)"));
    model->setFilter(QString());
    // One schema only (the views) stays flat.
    open(salesID() + QStringLiteral("/f:views"));
    EXPECT_EQ(childTitles(salesID() + QStringLiteral("/f:views")),
              (QStringList{QStringLiteral("System Views"), QStringLiteral("dbo.vCustomers")}));
    model->setGroupBySchema(false);
    EXPECT_EQ(defaults->boolean(QStringLiteral("explorerGroupBySchema")), false);
    EXPECT_EQ(model->schemaGroup(ordersID()), std::nullopt);
}

TEST_F(ExplorerModelTest, AFailedFolderShowsItsErrorAndLoadsAgainOnTheNextExpand) {
    server->clearRules();
    addProbe(*server);
    addExplorerCatalog(*server);
    // The count of 1 makes the refusal happen once. The next login listing no longer meets this
    // rule and comes back empty, which lets the same folder fail first and then load.
    server->addRule(containing(QStringLiteral("FROM sys.server_principals p"),
                               {TdsMessage{229, 5, 14, 1, QStringLiteral("The SELECT permission was denied."), {}}}, 1));
    connectLocal();
    open(serverKey());
    open(serverKey() + QStringLiteral("/f:security"));
    const QString logins = serverKey() + QStringLiteral("/f:security/f:logins");
    open(logins);
    // The folder's state keeps the error text, and the row below it must carry the same text for
    // the tree to show.
    EXPECT_EQ(model->states().value(logins),
              NodeState::failed(QStringLiteral("SQL Server error 229: The SELECT permission was denied.")));
    const auto rows = model->rows();
    const auto error = std::find_if(rows.begin(), rows.end(), [&](const ExplorerRow& r) { return r.id == logins + QStringLiteral("#error"); });
    ASSERT_NE(error, rows.end());
    EXPECT_EQ(error->kind, ExplorerRow::Kind::error);
    EXPECT_EQ(error->error, QStringLiteral("SQL Server error 229: The SELECT permission was denied."));
    // A failed state doesn't count as loaded, so expand sends the statement again. That makes two
    // sends in all, where a loaded folder would have stayed at one.
    QCoro::waitFor(model->expand(node(logins)));
    EXPECT_EQ(model->states().value(logins), NodeState::loaded({}));
    EXPECT_EQ(countSent(*server, QStringLiteral("FROM sys.server_principals p")), 2);
    // Still one session: a server error keeps the connection.
    EXPECT_EQ(server->sessions().size(), 1u);
}

TEST_F(ExplorerModelTest, AStatementMeetingALostConnectionRunsAgainOnANewOne) {
    server->clearRules();
    addProbe(*server);
    // This has to come before the catalog, whose own table listing would otherwise answer first.
    // It drops the connection once, so the repeated statement falls through to the catalog.
    server->addRule(inDatabase(QStringLiteral("Sales"), tablesFragment(), {TdsDisconnect{}}, 1));
    addExplorerCatalog(*server);
    connectLocal();
    for (const QString& id : {serverKey(), databasesID(), salesID(), tablesID()})
        open(id);
    // The caller sees only the finished list. The loss shows in the counts alone: two sessions,
    // and the table statement sent twice.
    EXPECT_EQ(model->title(node(tablesID())), QStringLiteral("Tables (4)"));
    EXPECT_EQ(server->sessions().size(), 2u);
    EXPECT_EQ(countSent(*server, tablesFragment()), 2);
}

TEST_F(ExplorerModelTest, ExpandingTwiceSendsOneStatement) {
    connectLocal();
    open(serverKey());
    const ExplorerNode databases = node(databasesID());
    // Neither task is awaited yet, so the second call meets a load already under way and must join
    // it instead of sending its own statement.
    auto first = model->expand(databases);
    auto second = model->expand(databases);
    // Waiting for the second task first checks that it finishes by itself, whether or not anyone
    // is waiting for the first.
    QCoro::waitFor(std::move(second));
    QCoro::waitFor(std::move(first));
    EXPECT_TRUE(model->states().value(databasesID()).isLoaded());
    EXPECT_EQ(countSent(*server, QStringLiteral("WHERE source_database_id IS NULL")), 1);
    // Nothing to load for servers, objects and groups.
    const auto revision = model->statesRevision();
    QCoro::waitFor(model->expand(node(serverKey())));
    QCoro::waitFor(model->expand(node(salesID())));
    EXPECT_EQ(model->statesRevision(), revision);
}

TEST_F(ExplorerModelTest, ARefusedLoginLeavesANewServerOut) {
    // Passwords are looked up by connection id, so replacing this entry makes the server refuse
    // the login without touching the saved connection.
    passwords->passwords.insert(saved.id, QStringLiteral("wrong"));
    QCoro::waitFor(model->connect(saved));
    EXPECT_TRUE(model->servers().empty());
    ASSERT_TRUE(model->lastError());
    // Only the start is compared, as the rest of the message is the server's own wording.
    EXPECT_TRUE(model->lastError()->startsWith(QStringLiteral("Couldn't connect to Local: Login failed")))
        << model->lastError()->toStdString();
    EXPECT_EQ(model->failedConnectionID(), saved.id);
    // The remembered list is written only after a connect succeeds, so a refused first server must
    // not even create the file.
    EXPECT_FALSE(QFile::exists(store->url()));
    EXPECT_EQ(model->connectionState(saved.id), ConnectionState::notConnected());
    // The callback would return 1 if it ran. An error result therefore shows that withSession
    // turns the call away before handing out a connection.
    auto refused = QCoro::waitFor(model->withSession<int>(saved.id, [](CatalogSession::Connection) -> QCoro::Task<CatalogSession::Result<int>> { co_return 1; }));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().description(), QStringLiteral("That server is no longer connected."));

    // Connecting again with the right password clears the message.
    passwords->passwords.insert(saved.id, server->options().password);
    connectLocal();
    EXPECT_EQ(model->lastError(), std::nullopt);
    EXPECT_EQ(model->failedConnectionID(), std::nullopt);
}

TEST_F(ExplorerModelTest, AConnectWhileOpeningReturnsAtOnce) {
    // The quick probe rule from SetUp has to go, as it would answer ahead of the delayed one and
    // the connect would be over too soon.
    server->clearRules();
    server->addRule(containing(QStringLiteral("SERVERPROPERTY"), {TdsDelay{200ms}, probeResult()}));
    // The connect is left running while the probe waits out its 200 ms, which gives the second
    // call something to run into.
    auto first = model->connect(saved);
    EXPECT_EQ(model->connectionState(saved.id), ConnectionState::connecting());
    // This returns without opening a session of its own. The first task, awaited next, is the one
    // that finishes the connect.
    QCoro::waitFor(model->connect(saved));
    QCoro::waitFor(std::move(first));
    EXPECT_EQ(server->sessions().size(), 1u);
    EXPECT_EQ(model->servers().size(), 1u);
    EXPECT_TRUE(model->connecting().empty());
}

TEST_F(ExplorerModelTest, TwoServersWorkApart) {
    TdsTestServer other;
    ASSERT_TRUE(other.start());
    addProbe(other, probeResult(QStringLiteral("15.0.4360.2"), QStringLiteral("reader")));
    // The 300 ms delay keeps this server's list pending long enough for the first server's list to
    // arrive in between.
    other.addRule(containing(QStringLiteral("WHERE source_database_id IS NULL AND name NOT IN"),
                             {TdsDelay{300ms}, databaseRows({{QStringLiteral("Billing"), QStringLiteral("ONLINE")}})}));
    SavedConnection second = savedConnection(other, QStringLiteral("Other"));
    passwords->passwords.insert(second.id, other.options().password);
    connectLocal();
    QCoro::waitFor(model->connect(second));
    ASSERT_EQ(model->servers().size(), 2u);
    EXPECT_EQ(model->servers()[1].info.version, 15);
    const QString otherDatabases = ExplorerIds::server(second.id) + QStringLiteral("/f:databases");
    // Server folders are fixed, so the Databases node can be found as soon as the server is
    // connected, without opening the server node. The task is started and left pending on purpose.
    auto slow = model->expand(node(otherDatabases));
    QCoro::waitFor(model->expand(node(databasesID())));
    // The first server's list is in while the second server still works on its own.
    EXPECT_TRUE(model->states().value(databasesID()).isLoaded());
    // This is the real check: a model that sent both servers' statements through one queue would
    // have finished the slow list before the quick one.
    EXPECT_EQ(model->states().value(otherDatabases).kind, NodeState::Kind::loading);
    QCoro::waitFor(std::move(slow));
    EXPECT_EQ(node(otherDatabases + QStringLiteral("/i:database:.Billing")).title, QStringLiteral("Billing"));
    // Servers are remembered in the order they were connected.
    EXPECT_EQ(store->load(), (std::vector<QUuid>{saved.id, second.id}));
}

namespace orvek::testing {

using namespace Qt::Literals::StringLiterals;

// The rows are kept per subtree between reads; every kind of change must still show at once.
TEST_F(ExplorerModelTest, KeptRowsFollowEveryChangeBetweenReads) {
    openDownToOrdersColumns();
    const QString columns = u"~/f:databases/i:database:.Sales/f:tables/i:table:dbo.Orders/f:columns"_s;
    const QString id = columns + u"/i:column:dbo.Id"_s;
    // This list is the reference: each change below that is undone must bring the Id column back,
    // and collapsing and reopening must give exactly these rows.
    const QStringList first = rowIDs();
    EXPECT_TRUE(first.contains(id));
    EXPECT_EQ(rowIDs(), first) << "read again unchanged";

    // Collapsing a node deep inside drops its rows; expanding brings them back.
    model->setExpanded(node(ordersColumnsID()), false, false);
    EXPECT_FALSE(rowIDs().contains(id));
    model->setExpanded(node(ordersColumnsID()), true, false);
    EXPECT_EQ(rowIDs(), first);

    // A folder opened below a kept subtree shows its loading row, then its rows.
    const QString keys = ordersID() + u"/f:keys"_s;
    // With the background load off, no statement goes out, yet an open folder that hasn't loaded
    // shows a loading row. The expand that follows replaces it with the empty row.
    model->setExpanded(node(keys), true, false);
    EXPECT_TRUE(rowIDs().contains(QString(keys).replace(serverKey(), u"~"_s) + u"#loading"_s));
    QCoro::waitFor(model->expand(node(keys)));
    EXPECT_TRUE(rowIDs().contains(QString(keys).replace(serverKey(), u"~"_s) + u"#empty"_s));

    // A refresh forgets the folder's rows, then lists them again.
    QCoro::waitFor(model->refresh(node(ordersColumnsID())));
    EXPECT_TRUE(rowIDs().contains(id));

    // Filters and grouping change what every kept subtree shows.
    model->setFilter(u"note"_s);
    EXPECT_FALSE(rowIDs().contains(id));
    EXPECT_TRUE(rowIDs().contains(columns + u"/i:column:dbo.Note"_s));
    model->setFilter(QString());
    EXPECT_TRUE(rowIDs().contains(id));
    model->setFolderFilter(u"note"_s, node(ordersColumnsID()));
    EXPECT_FALSE(rowIDs().contains(id));
    model->setFolderFilter(QString(), node(ordersColumnsID()));
    EXPECT_TRUE(rowIDs().contains(id));
    model->setGroupBySchema(true);
    // Orders is still marked open, but its new dbo group is closed and hides everything beneath
    // it. Switching grouping off makes the column visible again with no reload.
    const QStringList grouped = rowIDs();
    EXPECT_TRUE(grouped.contains(u"~/f:databases/i:database:.Sales/f:tables/g:dbo"_s));
    EXPECT_FALSE(grouped.contains(id)) << "the group is closed";
    model->setGroupBySchema(false);
    EXPECT_TRUE(rowIDs().contains(id));

    // Depths follow the rows' places.
    for (const ExplorerRow& row : model->rows())
        EXPECT_EQ(row.depth, row.nodeID.count(u'/') + (row.kind == ExplorerRow::Kind::node ? 0 : 1))
            << row.id.toStdString();
}

} // namespace orvek::testing

namespace orvek::testing {

// A title with a count is kept between paints: it follows a list listed again with another table and
// each change of the filter.
TEST_F(ExplorerModelTest, AKeptTitleFollowsItsListAndTheFilter) {
    server->clearRules();
    addProbe(*server);
    // The first listing has three tables and is served once. The next request falls through to the
    // catalog, which lists four, including Crème.
    server->addRule(inDatabase(QStringLiteral("Sales"), tablesFragment(),
                               {objectRows({{QStringLiteral("dbo"), QStringLiteral("Customers")},
                                            {QStringLiteral("dbo"), QStringLiteral("Orders")},
                                            {QStringLiteral("HR"), QStringLiteral("Staff")}},
                                           QStringLiteral("USER_TABLE"))},
                               1));
    addExplorerCatalog(*server);
    connectLocal();
    for (const QString& id : {serverKey(), databasesID(), salesID(), tablesID()})
        open(id);
    // "cr" occurs in none of Customers, Orders and Staff, so the title starts at 0 of 3 and can
    // change only when the new list arrives.
    model->setFilter(QStringLiteral("cr"));
    EXPECT_EQ(model->title(node(tablesID())), QStringLiteral("Tables (0 of 3)"));
    // The second read takes the title already kept, which must equal the one just worked out.
    EXPECT_EQ(model->title(node(tablesID())), QStringLiteral("Tables (0 of 3)"));
    // Listed again: Crème came.
    QCoro::waitFor(model->refresh(node(tablesID())));
    EXPECT_EQ(model->title(node(tablesID())), QStringLiteral("Tables (1 of 4)"));
    // "o" matches Customers and Orders, giving 2 of 4. The folder filter "ord" is then applied on
    // top of it and leaves Orders alone, 1 of 4.
    model->setFilter(QStringLiteral("o"));
    EXPECT_EQ(model->title(node(tablesID())), QStringLiteral("Tables (2 of 4)"));
    model->setFolderFilter(QStringLiteral("ord"), node(tablesID()));
    EXPECT_EQ(model->title(node(tablesID())), QStringLiteral("Tables (1 of 4)"));
    model->setFolderFilter(QString(), node(tablesID()));
    model->setFilter(QString());
    EXPECT_EQ(model->title(node(tablesID())), QStringLiteral("Tables (4)"));
}

} // namespace orvek::testing

namespace orvek::testing {

namespace {

// Tables in two schemas, named in listing order.
std::vector<QStringList> someTables(const QStringList& names) {
    // The schema follows from the first letter: H0 becomes HR.H0 and T0 becomes dbo.T0. tableID
    // uses the same rule, and the two must agree or the ids built there name no listed table.
    std::vector<QStringList> rows;
    for (const QString& name : names)
        rows.push_back({name.startsWith(u'H') ? QStringLiteral("HR") : QStringLiteral("dbo"), name});
    return rows;
}

// The H tables are scattered among the T tables, so the listing order differs from the order by
// schema and grouping has to gather them. With twelve names, a slice of 5 lands as 5, 5 and 2.
const QStringList firstTables = {u"T0"_s, u"H0"_s, u"T1"_s, u"T2"_s, u"H1"_s, u"T3"_s,
                                 u"T4"_s, u"H2"_s, u"T5"_s, u"T6"_s, u"H3"_s, u"T7"_s};
// The second listing: T2 dropped, T8 come.
const QStringList secondTables = {u"T0"_s, u"H0"_s, u"T1"_s, u"H1"_s, u"T3"_s, u"T4"_s,
                                  u"H2"_s, u"T5"_s, u"T6"_s, u"H3"_s, u"T7"_s, u"T8"_s};

} // namespace

// The rows kept between reads, and those of a list landing a share per turn, against the rows made
// afresh from the same state.
class KeptRowsTest : public ExplorerModelTest {
protected:
    void SetUp() override {
        ExplorerModelTest::SetUp();
        serveCatalog();
    }

    // The first listing of the tables once, the second from then on.
    void serveCatalog() {
        // Clearing first also brings back the rule that is served once, so a test can call this
        // again and start over with the first listing.
        server->clearRules();
        addProbe(*server);
        server->addRule(inDatabase(u"Sales"_s, tablesFragment(),
                                   {objectRows(someTables(firstTables), u"USER_TABLE"_s)}, 1));
        server->addRule(inDatabase(u"Sales"_s, tablesFragment(),
                                   {objectRows(someTables(secondTables), u"USER_TABLE"_s)}));
        // Answers for the columns of any table, so each one lists Id and Name. The catalog's own
        // rules come later and don't get to answer this statement.
        server->addRule(
            inDatabase(u"Sales"_s, u"FROM sys.columns c WHERE c.object_id = OBJECT_ID("_s,
                       {textResult({u"n"_s, u"type"_s, u"max_length"_s, u"precision"_s, u"scale"_s},
                                   {{u"Id"_s, u"int"_s, u"4"_s, u"10"_s, u"0"_s},
                                    {u"Name"_s, u"nvarchar"_s, u"200"_s, u"0"_s, u"0"_s}})}));
        addExplorerCatalog(*server);
    }

    QString tableID(const QString& name) const {
        return ExplorerIds::item(tablesID(), ExplorerItemKind::table,
                                 name.startsWith(u'H') ? u"HR"_s : u"dbo"_s, name);
    }
    QString columnsID(const QString& name) const { return tableID(name) + u"/f:columns"_s; }

    // Marks an id expanded without loading it, as a restore does for nodes not listed yet.
    void markExpanded(const QString& id) {
        // A node with nothing but an id is enough, because the open state is kept by id. That is
        // what lets a table be marked before any list has named it.
        ExplorerNode n;
        n.id = id;
        model->setExpanded(n, true, false);
    }

    void expectKeptRowsFresh(const std::string& when) {
        // The kept rows are read before the fresh ones are made, so that building the fresh rows
        // can't influence what is being checked.
        const std::vector<ExplorerRow> kept = model->rows();
        const std::vector<ExplorerRow> fresh = model->rowsMadeAfresh();
        // The sizes must match before the loop, which indexes both lists with the same counter. A
        // failed ASSERT leaves only this helper, and the calling test goes on.
        ASSERT_EQ(kept.size(), fresh.size()) << when;
        for (std::size_t k = 0; k < kept.size(); ++k)
            ASSERT_EQ(kept[k], fresh[k]) << when << ": row " << k << " " << fresh[k].id.toStdString();
        // Reads once more to see that neither the first read nor the fresh build disturbed what is
        // kept.
        EXPECT_EQ(model->rows().size(), fresh.size()) << when << ": read again";
    }
};

TEST_F(KeptRowsTest, RowsOfAListLandingInSharesAndOfColumnsLandingInAnyOrderAreTheRowsMadeAfresh) {
    struct Case {
        const char* name;
        // The number of objects that land in one event loop turn. At 1 the twelve tables take a
        // turn each; at 1000 they land together.
        int slice;
        bool grouped;
        QString filter;
        QString folderFilter;
        QStringList collapsed;   // tables left closed
        QStringList columnOrder; // tables whose columns are listed, in this order
        // Reading between the shares makes the model extend rows it has already kept. Without it
        // the first read comes after the whole list is in.
        bool readWhileLanding;
    };
    const Case cases[] = {
        {"one object a turn, all open", 1, false, {}, {}, {}, {u"T0"_s, u"T7"_s, u"H1"_s, u"T3"_s}, true},
        {"one turn, all open", 1000, false, {}, {}, {}, {u"T7"_s, u"T0"_s, u"H3"_s}, false},
        {"five a turn, some closed",
         5,
         false,
         {},
         {},
         {u"T1"_s, u"H2"_s, u"T7"_s},
         {u"T1"_s, u"T0"_s, u"T6"_s},
         true},
        {"grouped by schema", 1, true, {}, {}, {u"T4"_s}, {u"H0"_s, u"T5"_s, u"T4"_s}, true},
        {"tree filter", 2, false, u"t"_s, {}, {u"T3"_s}, {u"T2"_s, u"H1"_s}, true},
        {"tree filter naming a column", 1, false, u"name"_s, {}, {}, {u"T5"_s, u"T0"_s}, true},
        {"folder filter", 3, false, {}, u"t1"_s, {}, {u"T1"_s, u"T2"_s}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs the first listing again, and the case before it has used that rule up.
        serveCatalog();
        model = makeModel();
        // Has to be set before the Tables folder loads, since it decides how that list is cut into
        // shares.
        model->setLandingSlice(c.slice);
        connectLocal();
        for (const QString& id : {serverKey(), databasesID(), salesID()})
            open(id);
        model->setGroupBySchema(c.grouped);
        // The folder and its tables are marked open before they are listed, so they must appear
        // already open as they land, with a loading row where columns aren't in yet.
        markExpanded(tablesID());
        for (const QString& name : firstTables)
            if (!c.collapsed.contains(name)) {
                markExpanded(tableID(name));
                markExpanded(columnsID(name));
            }
        if (!c.filter.isEmpty()) model->setFilter(c.filter);
        if (!c.folderFilter.isEmpty()) model->setFolderFilter(c.folderFilter, node(tablesID()));
        expectKeptRowsFresh("before the tables land");

        // The load is started but not awaited, which leaves the wait below free to look at the
        // rows between turns.
        auto landing = model->expand(node(tablesID()));
        int reads = 0;
        // The condition is checked again as events are handled, so a read placed inside it sees
        // the list partly landed.
        ASSERT_TRUE(waitUntil([&] {
            if (c.readWhileLanding) {
                expectKeptRowsFresh("while the tables land");
                ++reads;
            }
            return model->states().value(tablesID()).isLoaded();
        }));
        QCoro::waitFor(std::move(landing));
        if (c.readWhileLanding) {
            // More than one read shows the check ran before the load was complete; a single read
            // could mean that it saw only the finished list.
            EXPECT_GT(reads, 1) << "read between the shares";
        }
        expectKeptRowsFresh("once the tables landed");

        // Columns arrive in an order unlike that of the rows, for instance T7 before T0, so new
        // rows have to be inserted both above and below subtrees already kept.
        for (const QString& name : c.columnOrder) {
            QCoro::waitFor(model->expand(node(columnsID(name))));
            expectKeptRowsFresh("columns of " + name.toStdString());
        }
        const QString closed = c.columnOrder.front();
        // The direction depends on the case: T1 in the third case starts closed and is opened
        // here, while T7 in the second starts open and is closed. The second toggle restores it.
        model->setExpanded(node(tableID(closed)), !model->isExpanded(node(tableID(closed))), false);
        expectKeptRowsFresh("a table toggled");
        model->setExpanded(node(tableID(closed)), !model->isExpanded(node(tableID(closed))), false);
        expectKeptRowsFresh("toggled back");
        model->setFilter(QString());
        model->setFolderFilter(QString(), node(tablesID()));
        expectKeptRowsFresh("filters cleared");
        // Switching to the other grouping moves every table to another place, so rows kept under
        // the old layout can't be reused as they stand.
        model->setGroupBySchema(!c.grouped);
        expectKeptRowsFresh("grouping switched");
    }
}

namespace {

// Between two shares of a landing list: held until the gate goes off, or the next turn.
QCoro::Task<> landingPause(QTimer* gate, bool held) {
    // The gate isn't running when this is awaited, so a held list stays suspended until the test
    // starts the timer. Otherwise the zero sleep merely gives up the current turn.
    if (held)
        co_await qCoro(gate, &QTimer::timeout);
    else
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

} // namespace

// A folder listed again while its first list still lands a share per turn: only the latest list
// lands, and the rows are those made afresh from it.
TEST_F(KeptRowsTest, AListListedAgainWhileItLandsGivesWayToTheLatest) {
    // One table per share gives twelve shares, so holding after the third leaves most of the first
    // list still to land.
    model->setLandingSlice(1);
    // The first list is held after its third share until it has been listed again. Waiting for it
    // turn by turn would not do: the shares of a list come one a zero-timer turn, and one call to
    // processEvents runs such turns until none is left, so a small list lands in one call or not at all.
    constexpr int heldAt = 3;
    int pauses = 0;
    QTimer gate;
    gate.setSingleShot(true);
    model->setLandingPause([&](const QString& folderID) {
        // Only pauses of the Tables folder count, and the count goes up before the comparison. The
        // third pause is held, while those of the second listing start at 4 or later and run
        // freely.
        if (folderID == tablesID()) ++pauses;
        return landingPause(&gate, folderID == tablesID() && pauses == heldAt);
    });
    connectLocal();
    for (const QString& id : {serverKey(), databasesID(), salesID()})
        open(id);
    markExpanded(tablesID());
    // Tables from both listings are marked, so T2, which is dropped, and T8, which is new, are
    // each open if they show. Marking a name twice changes nothing.
    for (const QString& name : firstTables + secondTables) {
        markExpanded(tableID(name));
        markExpanded(columnsID(name));
    }
    expectKeptRowsFresh("before");
    auto first = model->expand(node(tablesID()));
    // The first list comes back and begins to land.
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<QString> statements = sent(*server);
        return std::any_of(statements.begin(), statements.end(),
                           [](const QString& text) { return text.contains(u"FROM sys.tables"_s); });
    }));
    ASSERT_TRUE(waitUntil([&] { return pauses >= heldAt; }));
    // Gives the first list further chances to move on. If the hold didn't work, the pause count
    // would pass 3 here.
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(pauses, heldAt) << "held after its third share";
    EXPECT_FALSE(model->states().value(tablesID()).isLoaded()) << "still landing";
    // The second listing must be asked for before the gate opens. In the other order the first
    // list could land completely, and nothing would be overtaken.
    auto second = model->refresh(node(tablesID()));
    gate.start(0);
    QCoro::waitFor(std::move(second));
    QCoro::waitFor(std::move(first));
    QStringList listed;
    // Fixed folders aren't items and are skipped, leaving the table names in listing order.
    for (const ExplorerNode& child : model->states().value(tablesID()).children())
        if (child.item()) listed << child.item()->name;
    // An exact match rules out a mixture: T2 from the first list must be gone, T8 must come last,
    // and no name may appear twice.
    EXPECT_EQ(listed, secondTables);
    expectKeptRowsFresh("after both");
    QCoro::waitFor(model->expand(node(columnsID(u"T8"_s))));
    expectKeptRowsFresh("a new table's columns");
    model->setLandingPause({}); // it holds this test's gate, gone before the model
}

// Folders remembered open are listed again shallowest first and, within a depth, in the order of their
// ids, whatever order they were remembered in: the same order at every launch, each table's Columns
// after the Tables folder and in the order the tables' ids sort.
TEST_F(KeptRowsTest, RememberedFoldersReopenShallowestFirstThenInIdOrder) {
    connectLocal();
    for (const QString& id : {serverKey(), databasesID(), salesID()})
        open(id);
    const QStringList remembered = {u"T5"_s, u"H2"_s, u"T0"_s, u"T7"_s, u"H0"_s, u"T3"_s};
    // Each Columns folder is marked before its own table, and Tables comes last of all, so
    // reopening in the order of marking would give a different result.
    for (const QString& name : remembered) {
        markExpanded(columnsID(name));
        markExpanded(tableID(name));
    }
    markExpanded(tablesID());
    // Remembers where the statements stood, so that only those caused by the refresh are looked
    // at.
    const std::size_t before = sent(*server).size();
    // Refreshing Sales lists again the open folders beneath it, and the wait covers these too: the
    // checks below expect every one of them to be loaded.
    QCoro::waitFor(model->refresh(node(salesID())));

    QStringList listed; // "tables", then each table whose columns were asked for
    const std::vector<QString> statements = sent(*server);
    for (std::size_t k = before; k < statements.size(); ++k) {
        const QString& text = statements[k];
        if (text.contains(tablesFragment())) listed << u"tables"_s;
        // The name is matched with its brackets and the separator before them, as in "].[T5]", so
        // it counts only as the object part of the quoted table name.
        for (const QString& name : remembered)
            if (text.contains(u"FROM sys.columns c WHERE c.object_id = OBJECT_ID("_s) &&
                text.contains(u"].["_s + name + u"]"_s))
                listed << name;
    }
    // "HR" sorts before "dbo": ids compare by code point.
    EXPECT_EQ(listed, (QStringList{u"tables"_s, u"H0"_s, u"H2"_s, u"T0"_s, u"T3"_s, u"T5"_s, u"T7"_s}));
    for (const QString& name : remembered)
        EXPECT_TRUE(model->states().value(columnsID(name)).isLoaded()) << name.toStdString();
    expectKeptRowsFresh("reopened");
}

} // namespace orvek::testing
