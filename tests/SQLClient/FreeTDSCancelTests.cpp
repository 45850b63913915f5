#include "ServerFixture.h"

#include <QRegularExpression>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <optional>
#include <thread>

using namespace orvek;
using namespace orvek::testing;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

using CancelTest = ServerFixture;

namespace {

SQLError::Kind cancelKindOf(const StreamResult& r) {
    return std::get<SQLError>(r.error()).kind;
}

// What a cancelled stream whose server sends a value on regardless tells the user: the bound is 32 MB
// and twice the session's receive buffer, which the machine sizes.
const QString sentOnPattern = QStringLiteral(
    "The server went on sending after the cancel, more than (3[2-9]|[4-9][0-9]|[1-9][0-9]{2,}) MB without "
    "finishing a row, so the connection was closed\\. The next run reconnects\\.");

// Rows that come one at a time: the first at once, each next one only after `gap` (each flushed as it
// is made, where a server would keep it in a partial packet).
TdsResultSet tricklingRows(std::chrono::milliseconds gap) {
    TdsResultSet set = intRows(2);
    set.generatedRowCount = 1000;
    set.delayBetweenRows = gap;
    set.flushBetweenRows = true;
    return set;
}

} // namespace

// Rows that come slowly reach the caller while they stream, and a cancel while the next row is
// awaited stops the batch at once, in band: the session stays.
TEST_F(CancelTest, SlowStreamShowsItsRowsAndStopsAtOnceOnCancel) {
    addRule(QStringLiteral("trickle"), {tricklingRows(30s)});
    addRule(QStringLiteral("after"), {intRows(1)});
    auto connection = connect();
    ASSERT_TRUE(connection);
    connection->setStreamFlushInterval(0ms);
    const int session = connection->sessionID();

    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::size_t> blocks;
    bool batchDone = false;
    auto onEvent = [&](StreamEvent&& e) {
        std::lock_guard g(lock);
        if (auto* rows = std::get_if<StreamEvents::Rows>(&e)) blocks.push_back(rows->rows.size());
        if (std::holds_alternative<StreamEvents::BatchDone>(e)) batchDone = true;
        arrived.notify_all();
    };
    std::thread canceller([&] {
        std::unique_lock g(lock);
        // The first row is handed over while the server still holds the rest back.
        arrived.wait_for(g, 10s, [&] { return !blocks.empty(); });
        g.unlock();
        connection->cancel();
    });
    const auto r = QCoro::waitFor(connection->stream(QStringLiteral("trickle"), 500, onEvent));
    canceller.join();

    // Stopped before the next row was due: one row reached the caller and the batch never ended.
    // How soon after the cancel it stops is measured in bench/stream_bench.
    ASSERT_FALSE(r);
    EXPECT_EQ(cancelKindOf(r), SQLError::Kind::cancelled);
    EXPECT_EQ(blocks, std::vector<std::size_t>{1});
    EXPECT_FALSE(batchDone);
    EXPECT_TRUE(newestSessionReceived(*server, QString()));
    EXPECT_EQ(attentionsReceived(*server), 1);
    const auto after = QCoro::waitFor(connection->query(QStringLiteral("after")));
    EXPECT_TRUE(after) << errorText(after).toStdString();
    EXPECT_EQ(connection->sessionID(), session);
    EXPECT_EQ(connection->resetCount(), 0);
    EXPECT_EQ(server->sessions().size(), 1u);
}

// Rows held back for the interval are handed over once the library has waited on a pausing server
// (its wait ends every second), not only when the next row comes. This one waits about a second.
TEST_F(CancelTest, RowsHeldWhileTheServerPausesAreHandedOver) {
    addRule(QStringLiteral("pausing"), {tricklingRows(30s)});
    auto connection = connect();
    ASSERT_TRUE(connection);
    connection->setStreamFlushInterval(std::chrono::hours(1));
    std::atomic<std::size_t> handedOver{0};
    auto onEvent = [&](StreamEvent&& e) {
        if (auto* rows = std::get_if<StreamEvents::Rows>(&e)) {
            handedOver += rows->rows.size();
            connection->cancel(); // seen: stop the rest
        }
    };
    const auto r = QCoro::waitFor(connection->stream(QStringLiteral("pausing"), 500, onEvent));
    ASSERT_FALSE(r);
    EXPECT_EQ(cancelKindOf(r), SQLError::Kind::cancelled);
    EXPECT_EQ(handedOver.load(), 1u);
}

// Rows handed over as they come: a block of the rows that arrived within the interval, never more
// than the batch size, and nothing held back until the result ends.
TEST_F(CancelTest, RowsAreHandedOverByTimeAsWellAsBySize) {
    TdsResultSet paced = intRows(3);
    paced.generatedRowCount = 6;
    paced.delayBetweenRows = 40ms;
    paced.flushBetweenRows = true;
    addRule(QStringLiteral("paced"), {paced});
    addRule(QStringLiteral("bulk"), {intRows(10)});
    auto connection = connect();
    ASSERT_TRUE(connection);

    struct Case {
        const char* sql;
        std::chrono::milliseconds interval;
        std::vector<std::size_t> blocks;
    };
    const Case cases[] = {
        {"paced", 0ms, {1, 1, 1, 1, 1, 1}}, // each row goes as it comes
        {"paced", 1h, {4, 2}},              // only full blocks, then the rest
        {"bulk", 0ms, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"bulk", 1h, {4, 4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sql) + " every " + std::to_string(c.interval.count()) + " ms");
        connection->setStreamFlushInterval(c.interval);
        EventLog log;
        ASSERT_TRUE(QCoro::waitFor(connection->stream(QString::fromUtf8(c.sql), 4, log.handler())));
        std::vector<std::size_t> sizes;
        for (const auto& block : log.all<StreamEvents::Rows>())
            sizes.push_back(block.rows.size());
        EXPECT_EQ(sizes, c.blocks);
        EXPECT_EQ(log.all<StreamEvents::BatchDone>().size(), 1u);
    }
}

// A cancel of a statement the server is still working on (WAITFOR) sends an attention the server
// acknowledges: the same session goes on, and the transaction it had open is still open.
TEST_F(CancelTest, CancelledWaitKeepsTheSessionAndItsTransaction) {
    const QString waitFor = QStringLiteral("WAITFOR DELAY '00:00:30'");
    server->addRule({waitFor, false, {TdsDelay{30s}}});
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "stream" : "query");
        auto connection = connect();
        ASSERT_TRUE(connection);
        connection->setSilentReopenAllowed(false); // an open transaction must not be lost quietly
        const int session = connection->sessionID();
        ASSERT_TRUE(QCoro::waitFor(connection->execute(QStringLiteral("BEGIN TRAN"))));
        const int attentionsBefore = attentionsReceived(*server);

        std::thread canceller([&] {
            if (newestSessionReceived(*server, waitFor)) connection->cancel();
        });
        std::optional<SQLError> error;
        if (streamed) {
            EventLog log;
            const auto r = QCoro::waitFor(connection->stream(waitFor, 500, log.handler()));
            if (!r) error = std::get<SQLError>(r.error());
        } else {
            const auto r = QCoro::waitFor(connection->query(waitFor));
            if (!r) error = r.error();
        }
        canceller.join();
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(*error, SQLError::cancelled());
        // The server records the attention once it has answered it.
        EXPECT_TRUE(newestSessionReceived(*server, QString()));
        EXPECT_EQ(attentionsReceived(*server), attentionsBefore + 1);

        const auto count = QCoro::waitFor(connection->query(QStringLiteral("SELECT @@TRANCOUNT AS n")));
        ASSERT_TRUE(count) << errorText(count).toStdString();
        ASSERT_EQ(count->size(), 1u);
        EXPECT_EQ(count->front().value(u"n").intValue(), 1);
        EXPECT_EQ(connection->sessionID(), session);
        EXPECT_EQ(connection->resetCount(), 0);
        ASSERT_TRUE(QCoro::waitFor(connection->execute(QStringLiteral("ROLLBACK"))));
        // One session per connection, and this one was never dropped.
        const auto sessions = server->sessions();
        EXPECT_EQ(sessions.size(), streamed ? 2u : 1u);
        EXPECT_FALSE(sessions.back().closed.has_value());
    }
}

// A query time-out stops the batch the same way: attention, acknowledgement, same session.
TEST_F(CancelTest, TimeOutKeepsTheSessionTheServerAcknowledged) {
    addRule(QStringLiteral("slow"), {TdsDelay{20s}});
    addRule(QStringLiteral("USE tempdb"), {TdsUseDatabase{QStringLiteral("tempdb")}});
    addRule(QStringLiteral("quick"), {intRows(2)});
    auto connection = connect(1);
    ASSERT_TRUE(connection);
    const int session = connection->sessionID();
    ASSERT_TRUE(QCoro::waitFor(connection->execute(QStringLiteral("USE tempdb"))));
    EXPECT_EQ(QCoro::waitFor(connection->query(QStringLiteral("slow"))),
              std::unexpected(SQLError::timedOut()));
    const auto next = QCoro::waitFor(connection->query(QStringLiteral("quick")));
    ASSERT_TRUE(next) << errorText(next).toStdString();
    EXPECT_EQ(next->size(), 2u);
    EXPECT_EQ(connection->sessionID(), session);
    EXPECT_EQ(connection->resetCount(), 0);
    EXPECT_EQ(connection->currentDatabase(), QStringLiteral("tempdb"));
    EXPECT_TRUE(newestSessionReceived(*server, QString()));
    EXPECT_EQ(attentionsReceived(*server), 1);
}

// A server that does not acknowledge the attention within the grace loses the session: the batch
// still reports the cancel, and what follows is a lost connection or, where allowed, a new session.
TEST_F(CancelTest, UnacknowledgedAttentionGivesUpTheSession) {
    const QString stuck = QStringLiteral("stuck");
    server->addRule({stuck, false, {TdsDelay{20s, false}}});
    addRule(QStringLiteral("ok"), {intRows(1)});
    for (const bool reopenAllowed : {true, false}) {
        SCOPED_TRACE(reopenAllowed);
        auto connection = connect();
        ASSERT_TRUE(connection);
        connection->setAttentionGrace(0ms);
        connection->setSilentReopenAllowed(reopenAllowed);
        const int session = connection->sessionID();
        std::thread canceller([&] {
            if (newestSessionReceived(*server, stuck)) connection->cancel();
        });
        EXPECT_EQ(QCoro::waitFor(connection->query(stuck)), std::unexpected(SQLError::cancelled()));
        canceller.join();
        const auto next = QCoro::waitFor(connection->query(QStringLiteral("ok")));
        if (reopenAllowed) {
            EXPECT_TRUE(next) << errorText(next).toStdString();
            EXPECT_EQ(connection->resetCount(), 1);
            EXPECT_NE(connection->sessionID(), session);
        } else {
            ASSERT_FALSE(next);
            EXPECT_EQ(next.error().kind, SQLError::Kind::connectionLost);
            EXPECT_EQ(connection->resetCount(), 0);
        }
    }
}

// Answers that never end keep the library reading without ever asking the interrupt check: one
// nvarchar(max) value whose chunks keep coming, or packets without payload that never end the
// message. A cancel still reaches the server; a server that acknowledges it keeps the session, and
// one that goes on regardless has its connection closed, with the user told so, once more has come
// than a stopping server still sends or else once the cancel time-out is over, and the next batch
// runs on a new session.
TEST_F(CancelTest, CancelEndsAnswersThatNeverEnd) {
    struct Case {
        const char* name;
        TdsEndless::Kind kind;
        bool answersAttention;
        std::chrono::milliseconds grace;
        QString said; // a pattern for what the user is told; empty: nothing
        std::optional<std::int64_t> longestRow = std::nullopt;
    };
    // A server that acknowledges is given time to, whatever the machine's load, and keeps its
    // session under a bound of a few times what it still has under way when the attention comes
    // (so the attention must go out at once, beside a library that holds back what it writes until
    // a message of its own ends); the value sent on regardless is cut off by what arrives, long
    // before its time-out; the packets that carry nothing are waited for only as long as the short
    // time-out, which still leaves a busy machine's server thread the time to read the attention
    // before its connection goes.
    const Case cases[] = {
        {"endless value, acknowledged", TdsEndless::Kind::value, true, 10s, {}},
        {"endless value, acknowledged under a tight bound", TdsEndless::Kind::value, true, 10s, {}, 16 << 20},
        {"endless value, ignored", TdsEndless::Kind::value, false, 60s, sentOnPattern},
        {"empty packets, acknowledged", TdsEndless::Kind::emptyPackets, true, 10s, {}},
        {"empty packets, ignored", TdsEndless::Kind::emptyPackets, false, 2s,
         QRegularExpression::escape(u"The server did not answer the cancel within 2 seconds, so the "
                                    u"connection was closed. The next run reconnects."_s)},
    };
    addRule(QStringLiteral("after"), {intRows(1)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = QStringLiteral("endless ") + QString::fromUtf8(c.name);
        addRule(text, {TdsEndless{c.kind, c.answersAttention}});
        auto connection = connect();
        ASSERT_TRUE(connection);
        connection->setAttentionGrace(c.grace);
        if (c.longestRow) connection->setLongestRow(*c.longestRow);
        const int session = connection->sessionID();
        const int attentionsBefore = attentionsReceived(*server);
        std::thread canceller([&] {
            if (newestSessionReceived(*server, text)) connection->cancel();
        });
        EventLog log;
        const auto r = QCoro::waitFor(connection->stream(text, 100, log.handler()));
        canceller.join();

        ASSERT_FALSE(r);
        EXPECT_EQ(cancelKindOf(r), SQLError::Kind::cancelled);
        EXPECT_GT(attentionsReceived(*server), attentionsBefore) << "the cancel never reached the server";
        std::vector<QString> said;
        for (const auto& m : log.all<StreamEvents::Message>())
            said.push_back(m.text);
        const auto after = QCoro::waitFor(connection->query(QStringLiteral("after")));
        EXPECT_TRUE(after) << errorText(after).toStdString();
        if (c.answersAttention) {
            EXPECT_TRUE(said.empty()) << said.front().toStdString();
            EXPECT_EQ(connection->sessionID(), session);
            EXPECT_EQ(connection->resetCount(), 0);
        } else {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_TRUE(QRegularExpression(u'^' + c.said + u'$').match(said.front()).hasMatch())
                << said.front().toStdString();
            EXPECT_NE(connection->sessionID(), session);
            EXPECT_EQ(connection->resetCount(), 1);
        }
    }
}

// Without a cancel, a stream that takes more than its longest row from the server without a row
// ending is stopped the same way, so the library's memory stays bounded: the batch fails saying
// why, the attention reaches the server, and a server that goes on regardless loses the session,
// which the next batch reopens.
TEST_F(CancelTest, AStreamStopsAnAnswerPastItsLongestRow) {
    // Above what the sockets may still hold when the attention goes out (tens of megabytes).
    constexpr int longestRow = 64 << 20;
    const QString stopped =
        QStringLiteral("The server sent more than 64 MB without finishing a row, so the batch was stopped.");
    const QString closed =
        QStringLiteral("The server sent more than 64 MB without finishing a row and went on "
                       "after the attention, so the connection was closed.");
    addRule(QStringLiteral("after"), {intRows(1)});
    for (const bool answersAttention : {true, false}) {
        SCOPED_TRACE(answersAttention);
        const QString text = QStringLiteral("endless row ") + (answersAttention ? u"kept"_s : u"ignored"_s);
        addRule(text, {TdsEndless{TdsEndless::Kind::value, answersAttention}});
        auto connection = connect();
        ASSERT_TRUE(connection);
        connection->setAttentionGrace(answersAttention ? 10s : 60s);
        connection->setLongestRow(longestRow);
        const int session = connection->sessionID();
        const int attentionsBefore = attentionsReceived(*server);
        EventLog log;
        const auto r = QCoro::waitFor(connection->stream(text, 100, log.handler()));
        ASSERT_FALSE(r);
        const SQLError error = std::get<SQLError>(r.error());
        EXPECT_EQ(error.kind, answersAttention ? SQLError::Kind::driver : SQLError::Kind::connectionLost);
        EXPECT_EQ(error.message, answersAttention ? stopped : closed);
        EXPECT_GT(attentionsReceived(*server), attentionsBefore);
        const auto after = QCoro::waitFor(connection->query(QStringLiteral("after")));
        EXPECT_TRUE(after) << errorText(after).toStdString();
        EXPECT_EQ(connection->resetCount(), answersAttention ? 0 : 1);
        EXPECT_EQ(connection->sessionID() == session, answersAttention);
    }
}

// A cancelled stream whose server goes on sending is cut off, well before the cancel time-out, as
// soon as more has come after the cancel than the longest row, or, where the longest row is more,
// than what a stopping server still sends (32 MB and what the sockets hold), and says so.
TEST_F(CancelTest, ACancelledStreamWhoseServerSendsOnIsCutOffAtItsLongestRow) {
    const QString text = QStringLiteral("endless after cancel");
    addRule(text, {intRows(1), TdsEndless{TdsEndless::Kind::value, false}});
    addRule(QStringLiteral("after"), {intRows(1)});
    const struct {
        std::optional<std::int64_t> longestRow;
        QString said;
    } cases[] = {
        {4 << 20, QRegularExpression::escape(u"The server went on sending after the cancel, more than 4 MB "
                                             u"without finishing a row, so the connection was closed. The "
                                             u"next run reconnects."_s)},
        {std::nullopt, sentOnPattern}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said.toStdString());
        auto connection = connect();
        ASSERT_TRUE(connection);
        connection->setAttentionGrace(60s);
        if (c.longestRow) connection->setLongestRow(*c.longestRow);
        std::atomic<bool> cancelled{false};
        EventLog log;
        auto onEvent = [&](StreamEvent&& e) {
            if (std::holds_alternative<StreamEvents::Rows>(e) && !cancelled.exchange(true))
                connection->cancel();
            log.handler()(std::move(e));
        };
        const auto r = QCoro::waitFor(connection->stream(text, 1, onEvent));
        ASSERT_FALSE(r);
        EXPECT_EQ(cancelKindOf(r), SQLError::Kind::cancelled);
        std::vector<QString> said;
        for (const auto& m : log.all<StreamEvents::Message>())
            said.push_back(m.text);
        ASSERT_EQ(said.size(), 1u);
        EXPECT_TRUE(QRegularExpression(u'^' + c.said + u'$').match(said.front()).hasMatch())
            << said.front().toStdString();
        const auto after = QCoro::waitFor(connection->query(QStringLiteral("after")));
        EXPECT_TRUE(after) << errorText(after).toStdString();
    }
}
