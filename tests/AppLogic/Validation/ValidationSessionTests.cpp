/*
 * Tests ValidationSession, which runs checks in turn on a connection it opens when needed, and the
 * pool that keeps such sessions by key. The session tests start checks as coroutines, wait for the
 * server to reach a known state, then stop the check, move a manual clock or change the login.
 * They judge the outcome by the results, by whether the session is still open, and by the server's
 * own record of requests. The pool test needs no server, since its sessions are plain integers.
 */
#include "AppLogic/Validation/ValidationSession.h"
#include "AppLogic/Validation/ValidationSessionPool.h"
#include "TextKit/ManualTimeSource.h"
#include "ValidationServer.h"

#include <QPointer>

using namespace orvek;
using namespace orvek::testing;
using namespace std::chrono_literals;

namespace {

class ValidationSessionTest : public ValidationServerTest {
protected:
    // Opens with the current password and timeout, and keeps every connection it hands out.
    std::unique_ptr<ValidationSession> makeSession() {
        // The lambda reads timeout and password each time a connection is opened, so a test can
        // change them between checks. It is not a coroutine itself: it passes the finished config
        // by value to openAndKeep, whose frame keeps it alive while the login is awaited.
        return std::make_unique<ValidationSession>(
            [this]() -> QCoro::Task<ConnectResult> {
                ConnectionConfig c = config(timeout);
                c.password = password;
                return openAndKeep(c);
            },
            time);
    }

    // The extra shared pointer lets a test examine a connection after its session has dropped it.
    // A failed login adds nothing to the list.
    QCoro::Task<ConnectResult> openAndKeep(ConnectionConfig c) {
        auto opened = co_await FreeTDSConnection::connect(c);
        if (!opened) co_return std::unexpected(opened.error());
        opening.push_back(opened->pointer);
        co_return SharedConnection<StreamingSQLConnection>{opened->pointer};
    }

    QString password = QStringLiteral("orvek-test-password");
    std::optional<int> timeout;
    std::vector<std::shared_ptr<StreamingSQLConnection>> opening;
    // The clock the sessions' time limits are counted on.
    std::shared_ptr<ManualTimeSource> time =
        std::make_shared<ManualTimeSource>(QDateTime(QDate(2026, 3, 2), QTime(9, 0), Qt::UTC));
};

// Callers discard the task; a QCoro task starts at once and runs on without its handle. The text
// and token are copied into the coroutine, but session and out are plain pointers and must outlive
// it. Results are appended in the order the checks finish.
QCoro::Task<> collect(ValidationSession* session, QString text, std::stop_token token,
                      std::vector<std::pair<QString, ParseCheckResult>>* out) {
    ParseCheckResult result = co_await session->check(text, token);
    out->emplace_back(text, std::move(result));
}

} // namespace

TEST_F(ValidationSessionTest, ChecksRunOneAfterAnotherOnOneConnection) {
    // The delay keeps the first check under way while the other two are queued behind it.
    addRule(QStringLiteral("^slow$"), {TdsDelay{300ms}});
    addRule(QStringLiteral("^bad$"), {syntaxError(102, 1, QStringLiteral("Incorrect syntax near 'bad'."))});
    auto session = makeSession();
    std::vector<std::pair<QString, ParseCheckResult>> results;
    std::stop_source stopThird;
    collect(session.get(), QStringLiteral("slow"), {}, &results);
    collect(session.get(), QStringLiteral("SELECT 1\nGO\nbad"), {}, &results);
    collect(session.get(), QStringLiteral("never sent"), stopThird.get_token(), &results);
    // Cancelled while it waits its turn: it ends without touching the server.
    stopThird.request_stop();
    ASSERT_TRUE(waitUntil([&] { return results.size() == 3; }));
    EXPECT_EQ(results[0].second, ParseCheckResult::checked({}));
    EXPECT_EQ(results[0].first, QStringLiteral("slow"));
    EXPECT_EQ(results[1].second,
              ParseCheckResult::checked({{102, 15, 2, QStringLiteral("Incorrect syntax near 'bad'.")}}));
    // The stopped check still reports last, after the two ahead of it.
    EXPECT_EQ(results[2].second, ParseCheckResult::unavailable(QStringLiteral("Cancelled.")));
    ASSERT_EQ(server->sessions().size(), 1u);
    // Parse-only mode is switched off after the first check and on again for the second, although
    // both share one connection.
    std::vector<QString> expected = wrapped({QStringLiteral("slow")});
    const auto second = wrapped({QStringLiteral("SELECT 1"), QStringLiteral("bad")});
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(sent(0), expected);
    EXPECT_TRUE(session->isOpen());
}

// A check the server answers without end: a stop reaches the statement under way (the server is
// sent an attention and the session stays for the next check), and the time limit, on the clock the
// session is given, ends it too, saying so, with its connection dropped.
TEST_F(ValidationSessionTest, AStopOrTheTimeLimitEndsTheStatementTheServerIsAnswering) {
    addRule(QStringLiteral("^endless$"), {TdsEndless{TdsEndless::Kind::emptyPackets, true}});
    auto session = makeSession();
    // The limit is counted on the manual clock, so it is reached only through advance() and not by
    // the real time the test takes.
    session->setTimeLimit(2s);
    const auto attentions = [&] {
        int n = 0;
        for (const auto& s : server->sessions())
            for (const auto& request : s.requests)
                n += request.kind == TdsRequest::Kind::Attention;
        return n;
    };
    // Waiting for this count makes sure the statement has reached the server before the test stops
    // it or moves the clock.
    const auto asked = [&] {
        int n = 0;
        for (const auto& s : server->sessions())
            for (const auto& request : s.requests)
                n += request.text == QStringLiteral("endless");
        return n;
    };
    std::vector<std::pair<QString, ParseCheckResult>> results;
    std::stop_source stop;
    collect(session.get(), QStringLiteral("endless"), stop.get_token(), &results);
    ASSERT_TRUE(waitUntil([&] { return asked() == 1; }));
    // This stays under the 2 second limit, so the result must come from the stop and not from the
    // limit.
    time->advance(1.5);
    stop.request_stop();
    ASSERT_TRUE(waitUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(results[0].second, ParseCheckResult::unavailable(QStringLiteral("Cancelled.")));
    EXPECT_EQ(attentions(), 1);
    EXPECT_TRUE(session->isOpen());

    collect(session.get(), QStringLiteral("endless"), {}, &results);
    ASSERT_TRUE(waitUntil([&] { return asked() == 2; }));
    // The limit starts anew with each check: the clock has moved 3 seconds in all by now, but only
    // 1.5 since this check began. The next half second brings it to exactly 2, which is enough to
    // end it.
    time->advance(1.5);
    // Gives a limit that expired too early the chance to show itself before the results are
    // counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(results.size(), 1u) << "ended before its limit";
    time->advance(0.5);
    ASSERT_TRUE(waitUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(results[1].second, ParseCheckResult::unavailable(QStringLiteral(
                                     "The server did not finish checking the SQL within 2 seconds.")));
    EXPECT_EQ(attentions(), 2);
    EXPECT_FALSE(session->isOpen());
    // Still a single session: the second statement ran on the connection that had survived the
    // stop.
    ASSERT_EQ(server->sessions().size(), 1u);
    EXPECT_TRUE(waitUntil([&] { return server->sessions().front().closed.has_value(); }));
}

TEST_F(ValidationSessionTest, FailedLoginIsUnavailableAndTheNextCheckTriesAgain) {
    auto session = makeSession();
    // The session was created before this change, yet the wrong password is used, because the
    // connection is opened by the first check.
    password = QStringLiteral("wrong");
    const auto failed = QCoro::waitFor(session->check(QStringLiteral("SELECT 1"), {}));
    EXPECT_EQ(failed.kind, ParseCheckResult::Kind::unavailable);
    EXPECT_FALSE(failed.reason.isEmpty());
    EXPECT_FALSE(session->isOpen());
    password = QStringLiteral("orvek-test-password");
    EXPECT_EQ(QCoro::waitFor(session->check(QStringLiteral("SELECT 1"), {})), ParseCheckResult::checked({}));
    EXPECT_TRUE(session->isOpen());
}

// A session that a time-out killed must not come back silently: the new one would have parse-only
// mode off and run what the user is typing.
TEST_F(ValidationSessionTest, ResetSessionFailsInsteadOfExecuting) {
    addRule(QStringLiteral("^slow$"), {TdsDelay{3s}});
    // The server answers after 3 seconds, so a query timeout of 1 second expires first. It must be
    // set before the check, since the config is built when the connection opens.
    timeout = 1;
    auto session = makeSession();
    const auto timedOut = QCoro::waitFor(session->check(QStringLiteral("slow"), {}));
    EXPECT_EQ(timedOut.kind, ParseCheckResult::Kind::unavailable);
    EXPECT_FALSE(session->isOpen());
    ASSERT_EQ(opening.size(), 1u);
    const auto& killed = opening[0];
    EXPECT_FALSE(killed->silentReopenAllowed());
    // The connection object is still held by opening, so it can be used directly after the session
    // gave it up. It must report a lost connection and not log in again.
    const auto reused = QCoro::waitFor(killed->execute(QStringLiteral("DELETE FROM Orders")));
    ASSERT_FALSE(reused.has_value());
    EXPECT_EQ(reused.error().kind, SQLError::Kind::connectionLost);
    EXPECT_EQ(killed->resetCount(), 0);
    // Searches the requests of all sessions, since a silent reopening would show up as a new one.
    for (const auto& record : server->sessions())
        for (const auto& request : record.requests)
            EXPECT_NE(request.text, QStringLiteral("DELETE FROM Orders"));

    // The next check opens a new session and switches parse-only mode on before anything else.
    timeout.reset();
    EXPECT_EQ(QCoro::waitFor(session->check(QStringLiteral("SELECT 1"), {})), ParseCheckResult::checked({}));
    const auto sessions = server->sessions();
    EXPECT_EQ(sent(sessions.size() - 1), wrapped({QStringLiteral("SELECT 1")}));
}

TEST(ValidationSessionPool, OneSessionPerSavedConnection) {
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    SavedConnection saved(a, QStringLiteral("Prod"), QStringLiteral("db1"), 1433, QStringLiteral("sa"),
                          QStringLiteral("Sales"), true, false);
    SavedConnection other(b, QStringLiteral("Test"), QStringLiteral("db2"), 1433, QStringLiteral("sa"),
                          std::nullopt, true, false);
    // Each call of make returns the next number, so the number that comes back tells whether a
    // session was reused or newly made.
    ValidationSessionPool<int> pool;
    int made = 0;
    auto make = [&] { return ++made; };
    EXPECT_EQ(pool.session(ValidationSessionKey(saved, 0), make).session, 1);
    EXPECT_EQ(pool.session(ValidationSessionKey(other, 0), make).session, 2);

    // The name and colour tag are not part of the key, so editing them keeps the session.
    SavedConnection renamed = saved;
    renamed.name = QStringLiteral("Production");
    renamed.colorTag = ConnectionColorTag::production;
    const auto same = pool.session(ValidationSessionKey(renamed, 0), make);
    EXPECT_EQ(same.session, 1);
    EXPECT_TRUE(same.stale.empty());

    SavedConnection moved = saved;
    moved.database = QStringLiteral("Archive");
    // A changed database needs a new session for the same saved connection. The pool hands the
    // replaced one back as stale, so the caller can deal with it.
    const auto replaced = pool.session(ValidationSessionKey(moved, 0), make);
    EXPECT_EQ(replaced.session, 3);
    EXPECT_EQ(replaced.stale, std::vector<int>{1});
    // Raising the key's second argument from 0 to 1 replaces the session even though the
    // connection settings are the same.
    const auto newPassword = pool.session(ValidationSessionKey(moved, 1), make);
    EXPECT_EQ(newPassword.stale, std::vector<int>{3});
    // Four sessions were made, but two were replaced, leaving one for each saved connection.
    EXPECT_EQ(pool.count(), 2);

    // An empty database name and an absent one mean the same key. Their hashes must agree as well,
    // or a hash lookup could miss an equal key.
    SavedConnection empty = other;
    empty.database = QString();
    EXPECT_EQ(ValidationSessionKey(empty, 0), ValidationSessionKey(other, 0));
    EXPECT_EQ(qHash(ValidationSessionKey(empty, 0)), qHash(ValidationSessionKey(other, 0)));
}
