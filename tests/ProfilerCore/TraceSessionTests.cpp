// Live traces end to end: TraceSession through FreeTDS against the TDS test server with its Extended
// Events stand-in.
#include "ProfilerCore/LeftoverSessions.h"
#include "ProfilerCore/SessionSQL.h"
#include "ProfilerCore/TimeLimit.h"
#include "ProfilerCore/TraceSession.h"
#include "ProfilerCore/XEventFileReader.h"
#include "TraceServer.h"
#include "XEventsStandIn.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <qcoro/qcorotimer.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString install = u"0a1b2c3d"_s;

QString batchXML(int n) {
    return u"<event name=\"sql_batch_completed\" package=\"sqlserver\" timestamp=\"2024-01-15T10:20:3"_s +
           QString::number(n % 10) +
           u".123Z\"><data name=\"duration\"><value>1500</value></data><data name=\"batch_text\"><value>SELECT "_s +
           QString::number(n) +
           u"</value></data><action name=\"session_id\" package=\"sqlserver\"><value>61</value></action></event>"_s;
}

QCoro::Task<std::vector<TraceUpdate>> readUntil(TraceUpdateStream& stream,
                                                std::function<bool(const std::vector<TraceUpdate>&)> enough) {
    std::vector<TraceUpdate> seen;
    while (!enough(seen)) {
        auto update = co_await stream.next();
        if (!update) break;
        seen.push_back(std::move(*update));
    }
    co_return seen;
}

// Runs the event loop until the stand-in has seen what a test waits for.
void spinUntil(const std::function<bool()>& done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

std::vector<TraceUpdate> readAll(TraceUpdateStream& stream) {
    return QCoro::waitFor(readUntil(stream, [](const auto&) { return false; }));
}

int eventCount(const std::vector<TraceUpdate>& updates) {
    int count = 0;
    for (const auto& update : updates)
        count += int(update.events.size());
    return count;
}

std::vector<QString> texts(const std::vector<TraceUpdate>& updates) {
    std::vector<QString> all;
    for (const auto& update : updates)
        for (const auto& event : update.events)
            all.push_back(event.text.value_or(QString()));
    return all;
}

class TraceSessionTest : public TraceServerTest {
protected:
    void SetUp() override {
        TraceServerTest::SetUp();
        server.addRule(xe.rule());
    }

    std::shared_ptr<TraceSession> makeSession(TraceSetup setup = TraceSetup::defaultSetup()) {
        ConnectionConfig config(u"127.0.0.1"_s, server.port(), server.options().user,
                                server.options().password, std::nullopt, false, false,
                                u"Orvek Riva Dovero 0a1b2c3d"_s);
        // No real pauses: poll on every event-loop turn, count dropped events on every pass.
        return std::make_shared<TraceSession>(config, setup, install, TraceTuning{0ms, 10, 5, 0ms},
                                              FreeTDSConnection::connectFunction(),
                                              TraceBudgets{5000ms, 5000ms});
    }

    void addRows(std::initializer_list<int> numbers,
                 const QString& file = u"/var/opt/mssql/log/x_0_1.xel"_s) {
        xe.with([&](XEventsState& s) {
            for (int n : numbers)
                s.rows.push_back({file, qint64(n / 2) * 4096, batchXML(n)}); // two events per block
        });
    }

    void expectNoServerSession() {
        server.waitForClosedSessions(int(server.sessions().size()), 5000ms);
        EXPECT_TRUE(xe.snapshot().sessions.empty());
    }

    XEventsStandIn xe;
};

} // namespace

TEST_F(TraceSessionTest, CaptureSendsLocationEventsAndDropsThenStopsAfterOneLastRead) {
    xe.with([](XEventsState& s) { s.logFolder = u"/var/opt/mssql/log"_s; });
    auto session = makeSession();
    // The stand-in's file name follows the session name.
    const QString file = u"/var/opt/mssql/log/"_s + session->sessionName() + u"_0_133497.xel"_s;
    addRows({0, 1}, file);
    auto started = QCoro::waitFor(session->start());
    ASSERT_TRUE(started) << description(started.error()).toStdString();
    auto first = QCoro::waitFor(readUntil(*started, [](const auto& seen) { return eventCount(seen) >= 2; }));
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(),
              TraceUpdate::location(u"/var/opt/mssql/log/"_s + session->sessionName() + u"*.xel"_s));
    EXPECT_EQ(texts(first), (std::vector<QString>{u"SELECT 0"_s, u"SELECT 1"_s}));
    EXPECT_TRUE(xe.snapshot().sessions.at(session->sessionName()).running);
    EXPECT_TRUE(xe.snapshot()
                    .sessions.at(session->sessionName())
                    .createStatement.contains(u"[sqlserver].[session_id] <> ("_s));

    xe.with([&](XEventsState& s) {
        s.sessions[session->sessionName()].dropped = 7;
        s.rows.push_back({file, 4096, batchXML(2)});
    });
    QCoro::waitFor(session->stop());
    QCoro::waitFor(session->stop()); // a second stop does nothing
    auto rest = readAll(*started);
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.back(), TraceUpdate::stopped());
    EXPECT_EQ(std::count(rest.begin(), rest.end(), TraceUpdate::stopped()), 1);
    EXPECT_EQ(texts(rest), std::vector<QString>{u"SELECT 2"_s}); // no event twice, none lost
    expectNoServerSession();

    // The statements of the capture's connection, without the polls: create, start, then the clean-up.
    std::vector<QString> managing;
    const auto recorded = server.sessions();
    for (const auto& request : recorded.front().requests)
        if (request.text.contains(u"EVENT SESSION ["_s)) managing.push_back(request.text.left(40));
    ASSERT_EQ(managing.size(), 4u);
    EXPECT_TRUE(managing[0].startsWith(u"CREATE EVENT SESSION"_s));
    EXPECT_TRUE(managing[1].startsWith(u"ALTER EVENT SESSION"_s));
    EXPECT_EQ(managing[2], SessionSQL::stop(session->sessionName()).left(40));
    EXPECT_EQ(managing[3], SessionSQL::drop(session->sessionName()).left(40));
}

TEST_F(TraceSessionTest, EventsOfAReadUnderWayWhenTheStopComesStillReachTheStream) {
    auto session = makeSession();
    auto started = QCoro::waitFor(session->start());
    ASSERT_TRUE(started) << description(started.error()).toStdString();
    spinUntil([&] { return xe.snapshot().reads >= 2; });

    // The next poll's answer holds one event and is held back on the server, so the stop comes while
    // the read is under way; the stop's own last read then finds nothing after it.
    test::TdsResultSet answer;
    answer.columns = {{u"event_data"_s, test::TdsType::NVarChar, -1},
                      {u"file_name"_s, test::TdsType::NVarChar, 520},
                      {u"file_offset"_s, test::TdsType::BigInt}};
    answer.rows = {{batchXML(4), u"/var/opt/mssql/log/x_0_1.xel"_s, qlonglong(8192)}};
    int readsBefore = 0;
    xe.with([&](XEventsState& s) {
        readsBefore = s.reads;
        s.readAnswers = {{test::TdsDelay{200ms}, answer}};
    });
    spinUntil([&] { return xe.snapshot().readAnswers.empty(); });
    ASSERT_GT(xe.snapshot().reads, readsBefore);
    QCoro::waitFor(session->stop());
    const auto updates = readAll(*started);
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.back(), TraceUpdate::stopped());
    EXPECT_EQ(texts(updates), std::vector<QString>{u"SELECT 4"_s});
    expectNoServerSession();
}

TEST_F(TraceSessionTest, DroppedCountsAreSentOnlyWhenTheyChange) {
    auto session = makeSession();
    auto started = QCoro::waitFor(session->start());
    ASSERT_TRUE(started);
    const QString name = session->sessionName();
    xe.with([&](XEventsState& s) { s.sessions[name].dropped = 3; });
    auto seen = QCoro::waitFor(readUntil(*started, [](const auto& seen) {
        return !seen.empty() && seen.back().kind == TraceUpdate::Kind::serverDropped;
    }));
    EXPECT_EQ(seen.back(), TraceUpdate::dropped(3));
    // Several more passes with the same count, then a change.
    xe.with([&](XEventsState& s) { s.reads = 0; });
    spinUntil([&] { return xe.snapshot().reads >= 3; });
    xe.with([&](XEventsState& s) { s.sessions[name].dropped = 4; });
    QCoro::waitFor(session->stop());
    auto rest = readAll(*started);
    int counts = 0;
    for (const auto& update : rest)
        if (update.kind == TraceUpdate::Kind::serverDropped) {
            ++counts;
            EXPECT_EQ(update.serverDropped, 4);
        }
    EXPECT_LE(counts, 1);
}

TEST_F(TraceSessionTest, StopDuringStartDropsTheSessionAndReturnsAStreamOfStoppedOnly) {
    auto session = makeSession();
    auto starting = session->start(); // runs up to its first wait on the server
    QCoro::waitFor(session->stop());
    auto started = QCoro::waitFor(std::move(starting));
    ASSERT_TRUE(started);
    EXPECT_EQ(readAll(*started), std::vector<TraceUpdate>{TraceUpdate::stopped()});
    QCoro::waitFor(session->stop());
    expectNoServerSession();
}

TEST_F(TraceSessionTest, FailingStartsLeaveNoSessionBehind) {
    struct Case {
        const char* what;
        std::function<void(XEventsState&)> script;
        QString message;
    };
    const Case cases[] = {
        {"missing permissions", [](XEventsState& s) { s.grantPermissions = false; },
         u"This login can't create traces. Ask a DBA to grant ALTER ANY EVENT SESSION and VIEW SERVER STATE "
         u"to "
         u"tracer."_s},
        {"create refused",
         [](XEventsState& s) {
             s.createError = XEventsStandIn::serverError(
                 25623,
                 u"The event name, \"sqlserver.rpc_starting\", is invalid, or the object could not be found"_s);
         },
         u"The trace could not be created: The event name, \"sqlserver.rpc_starting\", is invalid, or the "
         u"object "
         u"could not be found"_s},
        {"start refused",
         [](XEventsState& s) {
             s.startError =
                 XEventsStandIn::serverError(25602, u"The target, \"event_file\", could not start."_s);
         },
         u"The trace could not be created: The target, \"event_file\", could not start."_s},
    };
    for (const auto& c : cases) {
        xe.with([&](XEventsState& s) {
            s = XEventsState();
            c.script(s);
        });
        auto session = makeSession();
        auto started = QCoro::waitFor(session->start());
        ASSERT_FALSE(started) << c.what;
        EXPECT_EQ(description(started.error()), c.message) << c.what;
        expectNoServerSession();
    }

    // The server names no event file: the locator's text, and the session is dropped.
    server.clearRules();
    test::TdsResultSet noTarget;
    noTarget.columns = {{u"target_data"_s, test::TdsType::NVarChar, -1}};
    server.addRule({u"FROM sys.dm_xe_session_targets"_s, true, {noTarget}});
    server.addRule(xe.rule());
    xe.with([](XEventsState& s) { s = XEventsState(); });
    auto session = makeSession();
    auto started = QCoro::waitFor(session->start());
    ASSERT_FALSE(started);
    EXPECT_EQ(description(started.error()),
              u"Could not find the trace file location for "_s + session->sessionName());
    expectNoServerSession();
}

TEST_F(TraceSessionTest, PollingToleratesOneFailedReadAndEndsOnTheSecondOrALostConnection) {
    const auto busy = std::vector<test::TdsAction>{
        XEventsStandIn::serverError(1222, u"Lock request time out period exceeded."_s),
        test::TdsDone{{}, true}};
    struct Case {
        const char* what;
        std::deque<std::vector<test::TdsAction>> reads;
        bool ends;
    };
    const Case cases[] = {
        {"one failure, then success", {busy}, false},
        {"two failures in a row", {busy, busy}, true},
        {"lost connection", {{test::TdsDisconnect{}}}, true},
    };
    for (const auto& c : cases) {
        const std::size_t before = server.sessions().size();
        auto session = makeSession();
        auto started = QCoro::waitFor(session->start());
        ASSERT_TRUE(started) << c.what;
        const QString name = session->sessionName();
        xe.with([&](XEventsState& s) {
            s.readAnswers = c.reads;
            s.reads = 0;
        });
        // Enough passes for the scripted answers and two good ones, or the end of the capture.
        spinUntil([&] {
            return xe.snapshot().reads >= int(c.reads.size()) + 2 || server.sessions().size() >= before + 2;
        });
        QCoro::waitFor(session->stop());
        auto rest = readAll(*started);
        ASSERT_FALSE(rest.empty()) << c.what;
        // After a failure the session is dropped through a fresh connection.
        expectNoServerSession();
        if (!c.ends) {
            EXPECT_EQ(rest.back(), TraceUpdate::stopped()) << c.what;
            continue;
        }
        // The stream had already ended with the reason when stop() came.
        ASSERT_TRUE(rest.back().message) << c.what;
        EXPECT_FALSE(rest.back().message->isEmpty()) << c.what;
    }
}

TEST_F(TraceSessionTest, ASessionRemovedOnTheServerEndsTheCaptureWithItsReason) {
    auto session = makeSession();
    auto started = QCoro::waitFor(session->start());
    ASSERT_TRUE(started);
    xe.with([&](XEventsState& s) { s.sessions.clear(); });
    auto seen = readAll(*started);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), TraceUpdate::stopped(TraceSession::sessionGoneText()));
    QCoro::waitFor(session->stop()); // nothing more reaches the stream
}

TEST_F(TraceSessionTest, AStopPastItsBudgetEndsTheStreamWhileTheCleanUpRunsOnUnseen) {
    ConnectionConfig config(u"127.0.0.1"_s, server.port(), server.options().user, server.options().password,
                            std::nullopt, false, false, u"Orvek Riva Dovero 0a1b2c3d"_s);
    auto session = std::make_shared<TraceSession>(
        config, TraceSetup::defaultSetup(), install, TraceTuning{0ms, 10, 5, 0ms},
        FreeTDSConnection::connectFunction(), TraceBudgets{20ms, 20ms});
    auto started = QCoro::waitFor(session->start());
    ASSERT_TRUE(started);
    const QString name = session->sessionName();
    spinUntil([&] { return xe.snapshot().reads >= 2; });

    // From now on the server answers each read only after a long pause, with one late event.
    test::TdsResultSet late;
    late.columns = {{u"event_data"_s, test::TdsType::NVarChar, -1},
                    {u"file_name"_s, test::TdsType::NVarChar, 520},
                    {u"file_offset"_s, test::TdsType::BigInt}};
    late.rows = {{batchXML(9), u"/var/opt/mssql/log/late_0_1.xel"_s, qlonglong(0)}};
    xe.with([&](XEventsState& s) {
        s.readAnswers = {{test::TdsDelay{800ms}, late}, {test::TdsDelay{800ms}, late}};
    });
    QCoro::waitFor(session->stop());
    // The budget passed first: the stream has ended while the server session still exists.
    EXPECT_TRUE(xe.snapshot().sessions.contains(name));
    const auto updates = readAll(*started);
    ASSERT_FALSE(updates.empty());
    EXPECT_EQ(updates.back(), TraceUpdate::stopped());
    EXPECT_EQ(std::count(updates.begin(), updates.end(), TraceUpdate::stopped()), 1);

    // The clean-up was not cancelled: it reads, drops and closes in the background, and what it
    // reads no longer reaches the finished stream.
    QDeadlineTimer patience(20s);
    while (!xe.snapshot().sessions.empty() && !patience.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    EXPECT_TRUE(xe.snapshot().sessions.empty());
    EXPECT_EQ(started->buffered(), 0u);
    EXPECT_TRUE(readAll(*started).empty());
    std::vector<QString> sent;
    const auto recorded = server.sessions();
    for (const auto& request : recorded.front().requests)
        sent.push_back(request.text);
    EXPECT_TRUE(std::find(sent.begin(), sent.end(), SessionSQL::drop(name)) != sent.end());
}

TEST_F(TraceServerTest, FileReaderMovesItsCursorOnlyFromACompleteLastRowAndRestartsOnce) {
    XEventsStandIn xe;
    server.addRule(xe.rule());
    const QString file = u"/srv/log/s_0_1.xel"_s;
    xe.with([&](XEventsState& s) {
        s.rows = {{file, 0, batchXML(0)}, {file, 0, QVariant()}, {file, 4096, batchXML(2)}};
    });
    auto connection = connect();
    ASSERT_TRUE(connection);
    XEventFileReader reader(connection, u"/srv/log/s*.xel"_s);

    auto first = QCoro::waitFor(reader.readNew());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->events.size(), 2); // the NULL event is skipped
    EXPECT_FALSE(first->lostTrack);
    EXPECT_EQ(reader.cursor(), (XEFileCursor{file, 4096}));

    auto empty = QCoro::waitFor(reader.readNew());
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->events.isEmpty());
    EXPECT_EQ(reader.cursor(), (XEFileCursor{file, 4096}));

    // The remembered position is rejected and the fresh read fails too: the loss stays pending.
    xe.with([&](XEventsState& s) {
        s.readAnswers = {{XEventsStandIn::serverError(
                              25717, u"The offset 4096 is invalid for log file \"/srv/log/s_0_1.xel\". "
                                     u"Specify an offset that exists in the log file and retry."_s),
                          test::TdsDone{{}, true}},
                         {XEventsStandIn::serverError(1222, u"Lock request time out period exceeded."_s),
                          test::TdsDone{{}, true}}};
    });
    auto failed = QCoro::waitFor(reader.readNew());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().number, 1222);
    EXPECT_EQ(reader.cursor(), std::nullopt);

    xe.with([&](XEventsState& s) { s.rows.push_back({u"/srv/log/s_0_2.xel"_s, 0, batchXML(3)}); });
    auto restarted = QCoro::waitFor(reader.readNew());
    ASSERT_TRUE(restarted);
    EXPECT_TRUE(restarted->lostTrack);
    EXPECT_EQ(restarted->events.size(), 3);
    EXPECT_EQ(reader.cursor(), (XEFileCursor{u"/srv/log/s_0_2.xel"_s, 0}));

    // 25717 straight from the server's state: the restart succeeds within the same call.
    xe.with([&](XEventsState& s) { s.rolledFiles = {u"/srv/log/s_0_2.xel"_s}; });
    auto again = QCoro::waitFor(reader.readNew());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->lostTrack);
    xe.with([&](XEventsState& s) { s.rolledFiles.clear(); });
    auto next = QCoro::waitFor(reader.readNew());
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->lostTrack);

    // Any other error leaves the cursor where it was.
    const auto before = reader.cursor();
    xe.with([&](XEventsState& s) {
        s.readAnswers = {{XEventsStandIn::serverError(9001, u"The log for database is not available."_s),
                          test::TdsDone{{}, true}}};
    });
    auto other = QCoro::waitFor(reader.readNew());
    ASSERT_FALSE(other);
    EXPECT_EQ(reader.cursor(), before);
}

TEST(XEFileLocation, PatternsFollowTheServersPathStyle) {
    const QString name = u"orvek_0a1b2c3d_00ff00ff"_s;
    struct Case {
        const char* targetData;
        std::optional<QString> pattern;
    };
    const Case cases[] = {
        {R"(<EventFileTarget><File name="/srv/log/s_0_1.xel" /></EventFileTarget>)",
         u"/srv/log/"_s + name + u"*.xel"_s},
        {R"(<EventFileTarget><File name="D:\Log\s_0_1.xel" /></EventFileTarget>)",
         u"D:\\Log\\"_s + name + u"*.xel"_s},
        {R"(<File name="/srv/a\b/s_0_1.xel")", u"/srv/a\\b/"_s + name + u"*.xel"_s},
        {R"(<File name="/srv/R&amp;D&amp;lt;/s.xel")", u"/srv/R&D&lt;/"_s + name + u"*.xel"_s},
        {R"(<EventFileTarget truncated="0"></EventFileTarget>)", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XEFileLocation::patternFromTargetData(QString::fromUtf8(c.targetData), name), c.pattern)
            << c.targetData;
    EXPECT_EQ(XEFileLocation::directory(u"noseparator"_s), u"noseparator"_s);
}

TEST(TimeLimit, ReturnsWhenTheOperationEndsOrTheLimitPassesAndResumesOnce) {
    int finished = 0;
    CleanUp quick = [&]() -> QCoro::Task<> {
        ++finished;
        co_return;
    };
    QCoro::waitFor(withTimeLimit(std::chrono::hours(1), quick)); // would hang if it waited for the limit
    EXPECT_EQ(finished, 1);

    // An operation that outlives a zero budget: the caller goes on; the operation ends later, once.
    auto gate = std::make_shared<bool>(false);
    int resumed = 0;
    CleanUp slow = [&]() -> QCoro::Task<> {
        while (!*gate)
            co_await QCoro::sleepFor(1ms);
        ++finished;
    };
    auto waiting = [&]() -> QCoro::Task<> {
        co_await withTimeLimit(0ms, slow);
        ++resumed;
    };
    QCoro::waitFor(waiting());
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(finished, 1);
    *gate = true;
    while (finished < 2)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    EXPECT_EQ(resumed, 1);
}

TEST_F(TraceSessionTest, LeftoverSessionsOfThisInstallAreFoundAndDroppedOnTheServer) {
    // A capture that is killed without its clean-up leaves its session running on the server.
    auto crashed = makeSession();
    auto started = QCoro::waitFor(crashed->start());
    ASSERT_TRUE(started);
    const QString leftover = crashed->sessionName();
    auto running = makeSession();
    ASSERT_TRUE(QCoro::waitFor(running->start()));
    xe.with([](XEventsState& s) {
        s.sessions[u"orvek_0a1b2c3d_0000000A"_s] = {};  // upper-case digits: not one of ours
        s.sessions[u"orvek_99999999_00000001"_s] = {};  // another install
        s.sessions[u"orvek_0a1b2c3d_00000001x"_s] = {}; // a longer tail
    });
    auto connection = connect();
    ASSERT_TRUE(connection);
    auto found = QCoro::waitFor(LeftoverSessions::find(connection, install, {running->sessionName()}));
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, QStringList{leftover});
    ASSERT_TRUE(QCoro::waitFor(LeftoverSessions::drop(connection, *found)));
    EXPECT_FALSE(xe.snapshot().sessions.contains(leftover));
    EXPECT_TRUE(xe.snapshot().sessions.contains(running->sessionName()));
    QCoro::waitFor(running->stop());
    // Its server session is gone: the capture notices or the stop's clean-up runs; either way it ends.
    QCoro::waitFor(crashed->stop());
    EXPECT_EQ(readAll(*started).back().kind, TraceUpdate::Kind::stopped);
}
