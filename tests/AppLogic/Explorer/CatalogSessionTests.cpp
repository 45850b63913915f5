#include "AppLogic/Catalog/CatalogReader.h"
#include "AppLogic/Explorer/CatalogSession.h"
#include "AppLogic/Explorer/ExplorerOpener.h"
#include "ExplorerServer.h"

using namespace orvek;
using namespace orvek::testing;
using namespace std::chrono_literals;

namespace {

QCoro::Task<CatalogSession::Result<QString>> firstCell(CatalogSession::Connection connection, QString sql) {
    auto querying = connection->query(sql);
    RowsResult rows = co_await std::move(querying);
    if (!rows) co_return std::unexpected(rows.error());
    if (rows->empty()) co_return QString();
    co_return rows->front().values.front().stringValue().value_or(QString());
}

CatalogSession::Body<QString> asking(QString sql, int* calls = nullptr) {
    return [sql, calls](CatalogSession::Connection c) {
        if (calls) ++*calls;
        return firstCell(std::move(c), sql);
    };
}

QCoro::Task<> collect(std::shared_ptr<CatalogSession> session, QString sql,
                      std::vector<CatalogSession::Result<QString>>* out) {
    auto running = session->run<QString>(asking(sql));
    auto result = co_await std::move(running);
    out->push_back(std::move(result));
}

class CatalogSessionTest : public ExplorerServerTest {
protected:
    std::shared_ptr<CatalogSession> makeSession() {
        return CatalogSession::make([this]() -> QCoro::Task<ConnectResult> {
            ++opens;
            ConnectionConfig c(QStringLiteral("127.0.0.1"), server->port(), server->options().user,
                               server->options().password, std::nullopt, false, false, QStringLiteral("OrvekTests"));
            return FreeTDSConnection::connectFunction()(c);
        });
    }
    int opens = 0;
};

} // namespace

TEST_F(CatalogSessionTest, OperationsRunInStartOrderAndAFailureDoesNotBreakTheChain) {
    server->addRule(containing(QStringLiteral("SELECT 'one'"),
                               {TdsDelay{150ms}, textResult({QStringLiteral("v")}, {{QStringLiteral("one")}})}));
    server->addRule(containing(QStringLiteral("SELECT 'two'"),
                               {TdsMessage{208, 1, 16, 1, QStringLiteral("Invalid object name 'two'."), {}}}));
    server->addRule(containing(QStringLiteral("SELECT 'three'"),
                               {textResult({QStringLiteral("v")}, {{QStringLiteral("three")}})}));
    auto session = makeSession();
    std::vector<CatalogSession::Result<QString>> results;
    collect(session, QStringLiteral("SELECT 'one'"), &results);
    collect(session, QStringLiteral("SELECT 'two'"), &results);
    collect(session, QStringLiteral("SELECT 'three'"), &results);
    ASSERT_TRUE(waitUntil([&] { return results.size() == 3; }));
    EXPECT_EQ(results[0], QStringLiteral("one"));
    ASSERT_FALSE(results[1].has_value());
    // A server error is no reason to reconnect: the connection stays in use.
    EXPECT_EQ(results[1].error().kind, SQLError::Kind::server);
    EXPECT_EQ(results[2], QStringLiteral("three"));
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(server->sessions().size(), 1u);
    EXPECT_EQ(sent(*server), (std::vector<QString>{QStringLiteral("SELECT 'one'"), QStringLiteral("SELECT 'two'"),
                                                  QStringLiteral("SELECT 'three'")}));
}

TEST_F(CatalogSessionTest, ALostConnectionIsRetriedOnceOnANewConnection) {
    server->addRule(containing(QStringLiteral("SELECT 'flaky'"), {TdsDisconnect{}}, 1));
    server->addRule(containing(QStringLiteral("SELECT 'flaky'"),
                               {textResult({QStringLiteral("v")}, {{QStringLiteral("back")}})}));
    server->addRule(containing(QStringLiteral("SELECT 'dead'"), {TdsDisconnect{}}));
    auto session = makeSession();
    int calls = 0;
    auto flaky = QCoro::waitFor(session->run<QString>(asking(QStringLiteral("SELECT 'flaky'"), &calls)));
    EXPECT_EQ(flaky, QStringLiteral("back"));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(opens, 2);

    // The retry fails too: its error reaches the caller, and there is no third attempt.
    calls = 0;
    auto dead = QCoro::waitFor(session->run<QString>(asking(QStringLiteral("SELECT 'dead'"), &calls)));
    ASSERT_FALSE(dead.has_value());
    EXPECT_EQ(dead.error().kind, SQLError::Kind::connectionLost);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(opens, 3); // the first attempt ran on the connection the retry above opened
    EXPECT_EQ(countSent(*server, QStringLiteral("SELECT 'dead'")), 2);
}

TEST_F(CatalogSessionTest, AClosedSessionRefusesWorkWithoutOpening) {
    auto session = makeSession();
    EXPECT_EQ(QCoro::waitFor(session->run<QString>(asking(QStringLiteral("SELECT 1")))), QString());
    QCoro::waitFor(session->close());
    EXPECT_TRUE(session->isClosed());
    EXPECT_FALSE(session->hasConnection());
    auto refused = QCoro::waitFor(session->run<QString>(asking(QStringLiteral("SELECT 2"))));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), SQLError::connectionLost(QStringLiteral("Disconnected.")));
    EXPECT_EQ(opens, 1);
    EXPECT_TRUE(server->waitForClosedSessions(1, 5s));
}

TEST_F(CatalogSessionTest, AFailedOpenFailsThatOperationAndTheNextTriesAgain) {
    bool refuse = true;
    auto session = CatalogSession::make([&]() -> QCoro::Task<ConnectResult> {
        ++opens;
        ConnectionConfig c(QStringLiteral("127.0.0.1"), server->port(), server->options().user,
                           refuse ? QStringLiteral("wrong") : server->options().password, std::nullopt, false, false,
                           QStringLiteral("OrvekTests"));
        return FreeTDSConnection::connectFunction()(c);
    });
    int calls = 0;
    auto failed = QCoro::waitFor(session->run<QString>(asking(QStringLiteral("SELECT 1"), &calls)));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().kind, SQLError::Kind::loginFailed);
    EXPECT_EQ(calls, 0);
    refuse = false;
    EXPECT_TRUE(QCoro::waitFor(session->run<QString>(asking(QStringLiteral("SELECT 1")))).has_value());
    EXPECT_EQ(opens, 2);
}

TEST_F(CatalogSessionTest, TheExplorersOpenerReadsThePasswordAtEveryOpen) {
    server->addRule(containing(QStringLiteral("SELECT 'drop'"), {TdsDisconnect{}}, 1));
    auto session = CatalogSession::make(ExplorerOpener::make(env, saved));
    EXPECT_TRUE(QCoro::waitFor(session->run<QString>(asking(QStringLiteral("SELECT 1")))).has_value());
    ASSERT_EQ(server->sessions().size(), 1u);
    // The plain application name: catalog reads are no user queries.
    EXPECT_FALSE(server->sessions()[0].appName.endsWith(QStringLiteral(" - Query")));
    EXPECT_EQ(passwords->reads, 1);

    // A changed password takes effect at the next open, without touching the open connection.
    passwords->passwords.insert(saved.id, QStringLiteral("changed"));
    EXPECT_TRUE(QCoro::waitFor(session->run<QString>(asking(QStringLiteral("SELECT 2")))).has_value());
    EXPECT_EQ(passwords->reads, 1);
    auto reopened = QCoro::waitFor(session->run<QString>(asking(QStringLiteral("SELECT 'drop'"))));
    ASSERT_FALSE(reopened.has_value());
    EXPECT_EQ(reopened.error().kind, SQLError::Kind::loginFailed);
    EXPECT_EQ(passwords->reads, 2);
}

// A keyring that can't be read must not turn into a login with an empty password, which the server
// would count toward the account's lockout.
TEST_F(CatalogSessionTest, AFailingPasswordStoreFailsTheOpenWithItsOwnError) {
    passwords->failing = true;
    auto session = CatalogSession::make(ExplorerOpener::make(env, saved));
    auto failed = QCoro::waitFor(session->run<QString>(asking(QStringLiteral("SELECT 1"))));
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error().description(), QStringLiteral("The keyring is locked."));
    EXPECT_TRUE(server->sessions().empty());
}

TEST_F(CatalogSessionTest, TheSessionTellsWhenItsServerCanNoLongerBeReached) {
    auto session = makeSession();
    int changes = 0;
    QObject::connect(session.get(), &CatalogSession::lostChanged, [&] { ++changes; });
    EXPECT_TRUE(QCoro::waitFor(session->run<QString>(asking(QStringLiteral("SELECT 1")))).has_value());
    EXPECT_EQ(session->lost(), std::nullopt);

    // The server goes away: the retry can't open a connection, and the session says so.
    const quint16 port = server->port();
    server->stop();
    auto failed = QCoro::waitFor(session->run<QString>(asking(QStringLiteral("SELECT 1"))));
    ASSERT_FALSE(failed.has_value());
    ASSERT_TRUE(session->lost().has_value());
    EXPECT_EQ(*session->lost(), failed.error());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(opens, 2);

    // A server error still means the server answered.
    TdsServerOptions options = server->options();
    options.port = port;
    server = std::make_unique<TdsTestServer>(options);
    server->addRule(
        containing(QStringLiteral("SELECT 'missing'"),
                   {TdsMessage{208, 1, 16, 1, QStringLiteral("Invalid object name 'missing'."), {}}}));
    ASSERT_TRUE(server->start()) << server->lastError().toStdString();
    auto answered = QCoro::waitFor(session->run<QString>(asking(QStringLiteral("SELECT 'missing'"))));
    ASSERT_FALSE(answered.has_value());
    EXPECT_EQ(answered.error().kind, SQLError::Kind::server);
    EXPECT_EQ(session->lost(), std::nullopt);
    EXPECT_EQ(changes, 2);

    // Closing is not losing the server.
    QCoro::waitFor(session->close());
    EXPECT_FALSE(QCoro::waitFor(session->run<QString>(asking(QStringLiteral("SELECT 1")))).has_value());
    EXPECT_EQ(session->lost(), std::nullopt);
}

TEST_F(CatalogSessionTest, AReadThatHandsBackALostConnectionAsItsValueIsRetriedToo) {
    // Script and table-detail actions hand a catalog read's failure back as the body's value.
    using Read = CatalogResult<QString>;
    const auto reading = [](QString sql, int* calls) {
        return [sql, calls](CatalogSession::Connection c) -> QCoro::Task<CatalogSession::Result<Read>> {
            ++*calls;
            auto asked = firstCell(std::move(c), sql);
            CatalogSession::Result<QString> cell = co_await std::move(asked);
            if (!cell) co_return Read(std::unexpected(CatalogReadError{cell.error()}));
            co_return Read(*cell);
        };
    };
    server->addRule(containing(QStringLiteral("SELECT 'flaky'"), {TdsDisconnect{}}, 1));
    server->addRule(containing(QStringLiteral("SELECT 'flaky'"),
                               {textResult({QStringLiteral("v")}, {{QStringLiteral("back")}})}));
    server->addRule(
        containing(QStringLiteral("SELECT 'missing'"),
                   {TdsMessage{208, 1, 16, 1, QStringLiteral("Invalid object name 'missing'."), {}}}));
    auto session = makeSession();
    int calls = 0;
    auto flaky = QCoro::waitFor(session->run<Read>(reading(QStringLiteral("SELECT 'flaky'"), &calls)));
    ASSERT_TRUE(flaky.has_value());
    EXPECT_EQ(*flaky, Read(QStringLiteral("back")));
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(opens, 2);

    // A server error carried the same way is final at once, on the same connection.
    calls = 0;
    auto missing = QCoro::waitFor(session->run<Read>(reading(QStringLiteral("SELECT 'missing'"), &calls)));
    ASSERT_TRUE(missing.has_value());
    ASSERT_FALSE(missing->has_value());
    EXPECT_EQ(missing->error().sqlError()->kind, SQLError::Kind::server);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(opens, 2);
}
