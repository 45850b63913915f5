// Catalog snapshots of tabs, shared through the window's cache, and short-lived catalog connections,
// against the TDS test server.

#include "../../SQLClient/ServerFixture.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "WorkspaceTestSupport.h"

#include <QRegularExpression>

#include <atomic>

namespace orvek::testing {

using namespace Qt::Literals::StringLiterals;

namespace {

// The window's own schema loader reads the server; the server answers its object list with
// `objects` tables, or refuses it while `denied` is set.
class SchemaCacheTest : public ServerFixture {
protected:
    void SetUp() override {
        // The base class comes first, because the rule, port and login below are taken from its
        // server.
        ServerFixture::SetUp();
        TdsRule list{u"^SELECT o\\.object_id AS id"_s, true};
        // The answer is built anew for each request, so a test can change the object count or the
        // refusal between two loads without touching the rule.
        list.respond = [this](const TdsStatement&) -> std::optional<std::vector<TdsAction>> {
            if (denied)
                return std::vector<TdsAction>{
                    TdsMessage{229, 5, 14, 1, u"The SELECT permission was denied."_s}};
            TdsResultSet set;
            set.columns = {{u"id"_s, TdsType::Int},
                           {u"sch"_s, TdsType::NVarChar, 256},
                           {u"name"_s, TdsType::NVarChar, 256},
                           {u"type"_s, TdsType::Char, 2}};
            // With objects at 3 the server lists Table1 to Table3. The type column is two
            // characters wide, hence the space after the U.
            for (int n = 1; n <= objects; ++n)
                set.rows.push_back({n, u"dbo"_s, u"Table"_s + QString::number(n), u"U "_s});
            return std::vector<TdsAction>{set};
        };
        server->addRule(std::move(list));
        // The user name goes into the saved connection and the password into the store; both must
        // match the server's own for the window to get in.
        ws.passwords->stored = server->options().password;
        // The connection is saved without a database, which the test of a tab without one depends
        // on.
        saved = ws.add(u"Shop server"_s, std::nullopt, ConnectionColorTag::none, u"127.0.0.1"_s,
                       server->port(), server->options().user);
        window = ws.window(FreeTDSConnection::connectFunction());
    }
    // Closed sessions still count, so an unchanged number proves that no connection was opened in
    // between.
    int opened() const { return int(server->sessions().size()); }
    // The database of each object list the server was asked for, in order.
    std::vector<QString> loads() const {
        // The database is taken from the brackets before sys.objects. The dot has to match line
        // breaks as well, since the column list before FROM may span several lines.
        static const QRegularExpression from(
            u"^SELECT o\\.object_id AS id.*\\nFROM \\[(.*?)\\]\\.sys\\.objects o"_s,
            QRegularExpression::DotMatchesEverythingOption);
        std::vector<QString> out;
        // The order is by session and then by request within it, which is the order of loading as
        // long as loads run one after another.
        for (const auto& session : server->sessions())
            for (const auto& request : session.requests)
                if (const auto match = from.match(request.text); match.hasMatch())
                    out.push_back(match.captured(1));
        return out;
    }

    // Declared before the window, so it is destroyed after it.
    Workspace ws;
    SavedConnection saved;
    std::unique_ptr<EditorWindowModel> window;
    // Read on the server's threads.
    std::atomic<bool> denied = false;
    std::atomic<int> objects = 1;
};

} // namespace

TEST_F(SchemaCacheTest, TabsOnOneConnectionAndDatabaseShareOneSnapshot) {
    auto* a = window->newTab(saved.id, u"Sales"_s, {});
    // False accepts a snapshot from the cache; true, used further down, asks the server again.
    QCoro::waitFor(window->loadSchema(*a, false));
    ASSERT_TRUE(a->schema());
    EXPECT_EQ(a->schemaStatus(), u"Schema: 1 objects"_s) << "the plural stays";
    EXPECT_EQ(a->connectionState(), ConnectionState::connected());
    EXPECT_EQ(loads(), (std::vector<QString>{u"Sales"_s}));
    EXPECT_EQ(opened(), 1);

    // Same database in other letter case: the cache must treat it as the same entry.
    auto* b = window->newTab(saved.id, u"sales"_s, {});
    QCoro::waitFor(window->loadSchema(*b, false));
    EXPECT_TRUE(b->schema());
    EXPECT_EQ(b->connectionState(), ConnectionState::connected());
    EXPECT_EQ(opened(), 1) << "served from the cache";
    // The key is the connection's id in upper case without braces, a bar, and the database in
    // lower case, so "Sales" and "sales" meet in one entry.
    EXPECT_EQ(EditorWindowModel::schemaCacheKey(saved.id, u"Sales"_s),
              saved.id.toString(QUuid::WithoutBraces).toUpper() + u"|sales"_s);

    // Neither the tab nor the saved connection names a database, so the load goes to master.
    auto* master = window->newTab(saved.id, std::nullopt, {});
    QCoro::waitFor(window->loadSchema(*master, false));
    // Calling back() on an empty list would be undefined, so the test stops here if nothing was
    // loaded.
    ASSERT_FALSE(loads().empty());
    EXPECT_EQ(loads().back(), u"master"_s);
    // Two sessions, one for Sales and one for master; the second tab opened none. The server sees
    // a close on its own threads, so the test waits for it.
    EXPECT_TRUE(server->waitForClosedSessions(2, std::chrono::seconds(10)))
        << "catalog connections are closed";
}

TEST_F(SchemaCacheTest, ARefreshStaysConnectedAndAFailureKeepsTheOldEntry) {
    auto* tab = window->newTab(saved.id, u"Sales"_s, {});
    QCoro::waitFor(window->loadSchema(*tab, false));
    // A different count tells a fresh snapshot from the cached one.
    objects = 3;
    // Stays empty if the loading status never appears, and the comparison below then fails too.
    std::optional<ConnectionState> during;
    QObject::connect(tab, &EditorTabModel::schemaStatusChanged, [&] {
        if (tab->schemaStatus() == u"Loading schema\u2026"_s) during = tab->connectionState();
    });
    QCoro::waitFor(window->loadSchema(*tab, true));
    EXPECT_EQ(during, ConnectionState::connected()) << "a refresh keeps a connected tab connected";
    EXPECT_EQ(tab->schemaStatus(), u"Schema: 3 objects"_s);
    EXPECT_EQ(tab->connectionState(), ConnectionState::connected());

    denied = true;
    QCoro::waitFor(window->loadSchema(*tab, true));
    // The failed refresh takes the snapshot from the tab, though the cache keeps its entry.
    EXPECT_FALSE(tab->schema());
    // The error's own user text, as every status line shows it.
    EXPECT_EQ(tab->schemaStatus(),
              u"Schema not loaded: SQL Server error 229: The SELECT permission was denied."_s);
    EXPECT_EQ(tab->connectionState(),
              ConnectionState::failed(u"SQL Server error 229: The SELECT permission was denied."_s));
    const int before = opened();
    // The server still refuses the list, so three objects can only come from the cache.
    QCoro::waitFor(window->loadSchema(*tab, false));
    EXPECT_EQ(tab->schemaStatus(), u"Schema: 3 objects"_s) << "the entry before the failed refresh";
    EXPECT_EQ(opened(), before);
}

TEST_F(SchemaCacheTest, CatalogAccessAndScripts) {
    auto* tab = window->newTab(saved.id, u"Sales"_s, {});
    QString seen;
    // No database is passed, so the callback is given the tab's own. The variables it captures by
    // reference stay valid, because waitFor returns only when the coroutine has ended.
    const auto ran = QCoro::waitFor(window->withCatalog(
        *tab, std::nullopt,
        [&](SQLConnection& connection, QString database) -> QCoro::Task<std::expected<void, AppError>> {
            seen = database;
            auto asking = connection.query(u"SELECT 1 AS n"_s);
            RowsResult rows = co_await std::move(asking);
            // A failed query has to reach the caller as an error of withCatalog and not vanish in
            // the callback.
            if (!rows) co_return std::unexpected(AppError{rows.error()});
            co_return {};
        }));
    EXPECT_TRUE(ran);
    EXPECT_EQ(seen, u"Sales"_s);
    EXPECT_TRUE(server->waitForClosedSessions(1, std::chrono::seconds(10))) << "closed before it returned";
    ASSERT_FALSE(server->sessions().empty());
    // A catalog session must not carry the application name ending in " - Query".
    EXPECT_FALSE(server->sessions().back().appName.endsWith(u" - Query"_s))
        << server->sessions().back().appName.toStdString();

    // This callback would succeed if it ran, so the error shows that a tab without a connection is
    // turned away before it.
    auto* bare = window->newTab(std::nullopt, std::nullopt, {});
    const auto refused = QCoro::waitFor(window->withCatalog(
        *bare, std::nullopt,
        [](SQLConnection&, QString) -> QCoro::Task<std::expected<void, AppError>> { co_return {}; }));
    ASSERT_FALSE(refused);
    EXPECT_EQ(userMessage(refused.error()), u"Pick a connection first."_s);
    QCoro::waitFor(window->loadSchema(*bare, false));
    EXPECT_EQ(bare->schemaStatus(), std::nullopt) << "no saved connection: nothing changes";

    // The new tab takes the connection of the tab it came from and, with no database given, its
    // database as well.
    auto* script = window->openScript(u"SELECT 2"_s, u"Script of dbo.Orders"_s, *tab, std::nullopt);
    EXPECT_EQ(script->title(), u"Script of dbo.Orders"_s);
    EXPECT_EQ(script->text(), u"SELECT 2"_s);
    EXPECT_EQ(script->connectionID(), saved.id);
    EXPECT_EQ(script->database(), u"Sales"_s);
    // Opening a script also brings its tab to the front.
    EXPECT_EQ(window->selectedTabID(), script->id());
}

} // namespace orvek::testing
