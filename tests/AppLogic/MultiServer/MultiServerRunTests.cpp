/*
 * Drives the query model over real FreeTDS connections to three scripted servers running on the
 * loopback interface. The fixture starts the servers, gives each its answers as rules, and hands
 * the model a connect function, a ready answer to its question and a clock moved by hand. Checks
 * look at both ends: the outcomes and rows the model holds, and the batches each server received.
 * A test that has nothing to do during a run waits for it directly; one that must open a gate or
 * cancel starts the run, keeps the event loop turning and watches a flag.
 */
#include "AppLogic/MultiServer/MultiServerQueryModel.h"

#include "SQLClient/FreeTDSConnection.h"
#include "TextKit/ManualTimeSource.h"
#include "support/EventLoopWait.h"
#include "support/TdsTestServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::test;
using namespace std::chrono_literals;

namespace {

TdsResultSet stockRows(std::vector<std::pair<const char*, int>> rows) {
    TdsResultSet set;
    set.columns = {{QStringLiteral("name"), TdsType::NVarChar, 100}, {QStringLiteral("qty"), TdsType::Int}};
    for (const auto& [name, qty] : rows)
        set.rows.push_back({QString::fromUtf8(name), QVariant(qlonglong(qty))});
    return set;
}

// One row with one column, the answer to the query the model sends after a script that ran in the
// default database, to learn that database's name.
TdsResultSet dbName(const char* name) {
    TdsResultSet set;
    set.columns = {{QStringLiteral("d"), TdsType::NVarChar, 256}};
    set.rows = {{QString::fromUtf8(name)}};
    return set;
}

// The actions are played in the order given, so a hold placed before a result set keeps the rows
// back until its gate opens. Rules add up on a server, and a test can add its own to those of
// SetUp.
void addRule(TdsTestServer& server, const QString& pattern, std::vector<TdsAction> actions) {
    TdsRule rule;
    rule.pattern = pattern;
    rule.actions = std::move(actions);
    server.addRule(std::move(rule));
}

// GoogleTest builds a new fixture for each test, so the servers, passwords, gate, clock and
// counters start fresh. The positions in the server list are fixed: 0 is East, 1 is West, 2 is
// Slow.
class MultiServerRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The servers start before the connections are made, because make copies the port out of
        // the running server.
        for (auto* server : {&east, &west, &slow})
            ASSERT_TRUE(server->start()) << server->lastError().toStdString();
        addRule(east, QStringLiteral("SELECT name, qty FROM stock"), {stockRows({{"bolt", 3}, {"nut", 5}})});
        addRule(east, QStringLiteral("SELECT DB_NAME() AS d"), {dbName("Shop")});
        // Slow's answer waits until the test opens its gate.
        addRule(slow, QStringLiteral("SELECT name, qty FROM stock"),
                {TdsHold{slowGate}, stockRows({{"gear", 1}})});
        addRule(slow, QStringLiteral("SELECT DB_NAME() AS d"), {dbName("Depot")});
        servers = {make("East", east), make("West", west), make("Slow", slow)};
        // This replaces the right password that make has just stored, so it has to come after it.
        // West then refuses its login in the tests that use it.
        passwords[servers[1].id] = QStringLiteral("not the password");
    }

    // Stores the server's real password under the new id. Calling it several times for one server
    // gives distinct saved connections that all lead to the same port.
    SavedConnection make(const char* name, const TdsTestServer& server) {
        SavedConnection s(QUuid::createUuid(), QString::fromUtf8(name), QStringLiteral("127.0.0.1"),
                          server.port(), server.options().user, std::nullopt, false, false);
        passwords[s.id] = server.options().password;
        return s;
    }

    // The function captures the fixture itself, so a model may not outlive the test that made it.
    // The counter goes up before the connection is opened, so a refused login counts as a started
    // target too.
    MultiServerQueryModel::Connect connect() {
        return [this](SavedConnection server, std::optional<QString> database) {
            ++connects;
            // A database asked for by the run goes before the server's saved default.
            ConnectionConfig c(server.host, int(server.port), server.username, passwords[server.id],
                               database ? database : server.database, false, false,
                               QStringLiteral("OrvekTests"));
            return openShared(c);
        };
    }

    // The configuration is taken by value, so the coroutine holds its own copy. A reference would
    // point at the local of the connect function, which is gone once that has returned the task.
    static QCoro::Task<ConnectResult> openShared(ConnectionConfig c) {
        auto opened = co_await FreeTDSConnection::connect(c);
        if (!opened) co_return std::unexpected(opened.error());
        co_return SharedConnection<StreamingSQLConnection>{opened->pointer};
    }

    // The lambda is no coroutine itself; it passes its captures on as arguments, which then live
    // in the coroutine's own frame and don't depend on the lambda staying alive. The list of
    // questions must outlive the run.
    static MultiServerQueryModel::Confirm answer(bool yes, QStringList* asked) {
        return [yes, asked](MultiServerConfirmation c) -> QCoro::Task<bool> {
            return answerWith(yes, asked, c.question);
        };
    }
    static QCoro::Task<bool> answerWith(bool yes, QStringList* asked, QString question) {
        asked->append(question);
        co_return yes;
    }

    // Leaves out the requests a connection makes on its own account while it sets up its session,
    // so the tests compare just what the model sent. A cancel signal appears as "<attention>". The
    // order is by session and then by request, which is not the order in time when several
    // sessions overlap.
    static std::vector<QString> batchesOf(const TdsTestServer& server) {
        std::vector<QString> out;
        for (const auto& session : server.sessions())
            for (const auto& r : session.requests)
                if (r.text != u"SELECT @@SPID AS spid" && !r.text.startsWith(u"SET ANSI_NULLS ON;") &&
                    !r.text.startsWith(u"set textsize"))
                    out.push_back(r.kind == TdsRequest::Kind::Attention ? QStringLiteral("<attention>")
                                                                        : r.text.trimmed());
        return out;
    }

    static SQLValue text(const char* s) { return SQLValue::fromString(QString::fromUtf8(s)); }

    TdsTestServer east;
    TdsTestServer west;
    TdsTestServer slow;
    std::vector<SavedConnection> servers;
    std::map<QUuid, QString> passwords;
    QStringList asked;
    // Shared between Slow's rule and the test. Its count of held answers tells a test that a batch
    // has reached the server and is waiting there.
    std::shared_ptr<TdsGate> slowGate = std::make_shared<TdsGate>();
    // The clock the targets' times are measured on.
    std::shared_ptr<orvek::testing::ManualTimeSource> time = orvek::testing::ManualTimeSource::make();
    int connects = 0; // targets started
};

// Runs the model's script on the event loop; `*done` once it ended.
QCoro::Task<> runScript(MultiServerQueryModel* model, QString script, bool* done) {
    // Both pointers are used after the first suspension, so the caller has to keep the model and
    // the flag alive until the flag is set.
    co_await model->run(std::move(script));
    *done = true;
}

} // namespace

// West fails at login and Slow finishes last, yet the outcomes come in the order of the server
// list and the rows follow the same order.
TEST_F(MultiServerRunTest, MergesEveryServerInTheirOrderWithEveryOutcome) {
    MultiServerQueryModel model(connect(), answer(true, &asked), nullptr, 4, time);
    model.setServers(servers);
    bool finished = false;
    runScript(&model, QStringLiteral("SELECT name, qty FROM stock\nGO\nSELECT 1 AS later\n"), &finished);
    // Slow's answer takes 400 ms of the model's clock.
    ASSERT_TRUE(waitUntil([&] { return slowGate->held() == 1; }));
    // The clock moves while Slow's answer is held, so the step of 0.4 s falls inside Slow's run
    // and is reported as 400 ms. With the gate opened first the run could end before the clock had
    // moved.
    time->advance(0.4);
    slowGate->open();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_FALSE(model.isRunning());
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(model.columns(), (QStringList{QStringLiteral("Server"), QStringLiteral("Database"),
                                            QStringLiteral("name"), QStringLiteral("qty")}));
    const std::vector<std::vector<SQLValue>> expected{
        {text("East"), text("Shop"), text("bolt"), SQLValue::fromInt(3)},
        {text("East"), text("Shop"), text("nut"), SQLValue::fromInt(5)},
        {text("Slow"), text("Depot"), text("gear"), SQLValue::fromInt(1)},
    };
    EXPECT_EQ(model.rows(), expected);
    const auto& outcomes = model.outcomes();
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].server, QStringLiteral("East"));
    EXPECT_EQ(outcomes[0].rowCount, 2);
    EXPECT_EQ(outcomes[0].error, std::nullopt);
    EXPECT_EQ(outcomes[1].server, QStringLiteral("West"));
    // The login failed before any session existed, so there is no database to name, just the
    // error.
    EXPECT_EQ(outcomes[1].database, std::nullopt);
    ASSERT_TRUE(outcomes[1].error.has_value());
    EXPECT_FALSE(outcomes[1].error->isEmpty());
    EXPECT_EQ(outcomes[1].elapsedMs, 0);
    EXPECT_EQ(outcomes[2].server, QStringLiteral("Slow"));
    EXPECT_EQ(outcomes[2].database, QStringLiteral("Depot"));
    EXPECT_EQ(outcomes[2].rowCount, 1);
    EXPECT_EQ(outcomes[2].elapsedMs, 400);
    // The script went as two batches, in order, never with its GO line.
    EXPECT_EQ(batchesOf(east), (std::vector<QString>{QStringLiteral("SELECT name, qty FROM stock"),
                                                     QStringLiteral("SELECT 1 AS later"),
                                                     QStringLiteral("SELECT DB_NAME() AS d")}));
    EXPECT_TRUE(batchesOf(west).empty());
}

// The two databases fail at different points. "Bad]" can't be entered, so no batch of the script
// is sent there; "Good" is entered, runs the first batch and fails at the second, so the third is
// not sent.
TEST_F(MultiServerRunTest, ADatabaseStopsAtItsFirstFailingBatchAndTheNextDatabaseStillRuns) {
    // The bracket in the name is doubled and then closed, which gives three in a row: Bad] is
    // entered as [Bad]]]. The pattern has to spell the statement that way to match.
    addRule(east, QStringLiteral("USE [Bad]]];"),
            {TdsMessage{911, 1, 16, 1, QStringLiteral("Database does not exist."), {}}});
    addRule(east, QStringLiteral("broken"),
            {TdsMessage{208, 1, 16, 1, QStringLiteral("Invalid object name 'x'."), {}}});
    MultiServerQueryModel model(connect(), answer(true, &asked), nullptr, 4, time);
    model.setServers({servers[0]});
    MultiServerScopes::Chosen chosen;
    chosen.databases[servers[0].id] = {QStringLiteral("Bad]"), QStringLiteral("Good")};
    model.setScope(chosen);
    QCoro::waitFor(
        model.run(QStringLiteral("SELECT name, qty FROM stock\nGO\nbroken\nGO\nSELECT 'never'\n")));
    const auto& outcomes = model.outcomes();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_EQ(outcomes[0].database, QStringLiteral("Bad]"));
    ASSERT_TRUE(outcomes[0].error.has_value());
    EXPECT_TRUE(outcomes[0].error->contains(QStringLiteral("Database does not exist.")))
        << outcomes[0].error->toStdString();
    EXPECT_EQ(outcomes[1].database, QStringLiteral("Good"));
    ASSERT_TRUE(outcomes[1].error.has_value());
    EXPECT_TRUE(outcomes[1].error->contains(QStringLiteral("Invalid object name 'x'.")))
        << outcomes[1].error->toStdString();
    EXPECT_EQ(batchesOf(east), (std::vector<QString>{
                                   QStringLiteral("USE [Bad]]];"), QStringLiteral("USE [Good];"),
                                   QStringLiteral("SELECT name, qty FROM stock"), QStringLiteral("broken")}));
}

TEST_F(MultiServerRunTest, DeclinedConfirmationChangesNothing) {
    MultiServerQueryModel model(connect(), answer(false, &asked), nullptr, 0, time);
    // A limit of 0 is raised to 1, since a run that may start no target would not get anywhere.
    EXPECT_EQ(model.maxConcurrent(), 1);
    model.setServers({servers[0]});
    QCoro::waitFor(model.run(QStringLiteral("DELETE FROM stock")));
    EXPECT_EQ(asked,
              QStringList{QStringLiteral(
                  "It changes every row (an UPDATE or DELETE without WHERE). Run it on 1 server anyway?")});
    // A declined question ends the run before any server is contacted, so there is neither an
    // outcome nor a batch.
    EXPECT_TRUE(model.outcomes().empty());
    EXPECT_TRUE(batchesOf(east).empty());
}

TEST_F(MultiServerRunTest, CancelStopsTheRunAndKeepsWhatCameBack) {
    slowGate->open(); // Slow's first batch answers at once; its second never ends by itself
    // This gate is not kept anywhere else, so nothing opens it and the batch can end by the cancel
    // alone.
    addRule(slow, QStringLiteral("SELECT 'endless'"), {TdsHold{std::make_shared<TdsGate>()}});
    // The first 1 is the number of targets at a time, the last one the most rows the grid keeps.
    MultiServerQueryModel model(connect(), answer(true, &asked), nullptr, 1, time, 1);
    model.setServers({servers[0], servers[2]});
    bool finished = false;
    // A coroutine lambda without captures: the pointers are parameters and so live in its frame,
    // where captures would belong to the lambda object.
    auto runTask = [](MultiServerQueryModel* m, bool* done) -> QCoro::Task<> {
        co_await m->run(QStringLiteral("SELECT name, qty FROM stock\nGO\nSELECT 'endless'"));
        *done = true;
    };
    runTask(&model, &finished);
    QElapsedTimer timer;
    timer.start();
    // Looks at what the server received and not at the model, so the cancel comes when the first
    // batch has been answered and the second is under way.
    auto sentEndless = [&] {
        const auto b = batchesOf(slow);
        return std::find(b.begin(), b.end(), QStringLiteral("SELECT 'endless'")) != b.end();
    };
    // The run needs the event loop, so it is kept turning here. Both loops share one limit of 20
    // seconds; when it runs out, the checks below fail instead of the test hanging.
    while (!sentEndless() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    model.cancel();
    while (!finished && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(finished);
    ASSERT_EQ(model.outcomes().size(), 2u);
    // East ran to its end before Slow started (one at a time); Slow was stopped in its second batch.
    EXPECT_EQ(model.outcomes()[0].error, std::nullopt);
    EXPECT_EQ(model.outcomes()[1].error, QStringLiteral("Cancelled."));
    EXPECT_FALSE(model.isRunning());
    // The row cap keeps one row of the three that came back; the outcomes count them all.
    EXPECT_EQ(model.rows().size(), 1u);
    EXPECT_TRUE(model.truncated());
    // East's 2 rows and Slow's 1 are counted in full although the grid kept one of the three.
    EXPECT_EQ(model.outcomes()[0].rowCount, 2);
    EXPECT_EQ(model.outcomes()[1].rowCount, 1);
}

TEST_F(MultiServerRunTest, LoadsUserDatabasesPerServer) {
    TdsResultSet names;
    names.columns = {{QStringLiteral("name"), TdsType::NVarChar, 256}};
    names.rows = {{QStringLiteral("Sales")}, {QStringLiteral("Shop")}};
    // The rule uses the model's own query text, so the two can't drift apart.
    addRule(east, QString::fromUtf16(MultiServerScopeRules::userDatabasesQuery), {names});
    MultiServerQueryModel model(connect(), answer(true, &asked), nullptr, 4, time);
    QCoro::waitFor(model.loadDatabases(servers[0], false));
    QCoro::waitFor(model.loadDatabases(servers[1], false));
    EXPECT_EQ(
        model.databaseLists().at(servers[0].id),
        (DatabaseList{DatabaseList::State::loaded, {QStringLiteral("Sales"), QStringLiteral("Shop")}, {}}));
    EXPECT_EQ(model.databaseLists().at(servers[1].id).state, DatabaseList::State::failed);

    // Matching over the listed names, entered with USE.
    model.setServers({servers[0]});
    // Of Sales and Shop just the second matches, without regard to case, so the run has a single
    // outcome.
    model.setScope(MultiServerScopes::Matching{QStringLiteral("sh%")});
    QCoro::waitFor(model.run(QStringLiteral("SELECT name, qty FROM stock")));
    ASSERT_EQ(model.outcomes().size(), 1u);
    EXPECT_EQ(model.outcomes()[0].database, QStringLiteral("Shop"));
    model.setScope(MultiServerScopes::Matching{QStringLiteral("none*")});
    QCoro::waitFor(model.run(QStringLiteral("SELECT name, qty FROM stock")));
    ASSERT_EQ(model.outcomes().size(), 1u);
    // A pattern that matches nothing gives the server an outcome with an error that quotes the
    // pattern, so the server doesn't vanish from the results. There is still one outcome, as a new
    // run replaces those of the last.
    EXPECT_EQ(model.outcomes()[0].error, QStringLiteral("No user database matches “none*”."));
}

TEST_F(MultiServerRunTest, FiveTargetsRunAsAGroupOfFourThenOne) {
    std::vector<SavedConnection> five;
    // Five saved connections to the one Slow server, so a single gate holds the answers of them
    // all.
    for (const char* name : {"S1", "S2", "S3", "S4", "S5"})
        five.push_back(make(name, slow));
    MultiServerQueryModel model(connect(), answer(true, &asked), nullptr, 4, time);
    model.setServers(five);
    bool finished = false;
    runScript(&model, QStringLiteral("SELECT name, qty FROM stock"), &finished);
    const auto received = [&] {
        int n = 0;
        for (const auto& session : slow.sessions())
            for (const auto& r : session.requests)
                if (r.text == u"SELECT name, qty FROM stock") ++n;
        return n;
    };
    // While the first four answers are held, the fifth target has not even started.
    ASSERT_TRUE(waitUntil([&] { return slowGate->held() == 4; }));
    // The counter goes up as a connection is begun, so 4 shows that the fifth target has not even
    // tried to connect, and not merely that its batch is still missing.
    EXPECT_EQ(connects, 4);
    EXPECT_EQ(received(), 4);
    slowGate->open();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    EXPECT_EQ(connects, 5);
    EXPECT_EQ(received(), 5);
    ASSERT_EQ(model.outcomes().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(model.outcomes()[i].server, five[i].name);
}

TEST_F(MultiServerRunTest, GoCountRepeatsTheBatchInALoopUntilCancelled) {
    MultiServerQueryModel model(connect(), answer(true, &asked), nullptr, 1, time);
    model.setServers({servers[0]});
    QCoro::waitFor(model.run(QStringLiteral("SELECT name, qty FROM stock\nGO 3\nSELECT 1 AS later\n")));
    // The batch before "GO 3" is sent three times as separate requests, then the next batch once.
    EXPECT_EQ(batchesOf(east), (std::vector<QString>{QStringLiteral("SELECT name, qty FROM stock"),
                                                     QStringLiteral("SELECT name, qty FROM stock"),
                                                     QStringLiteral("SELECT name, qty FROM stock"),
                                                     QStringLiteral("SELECT 1 AS later"),
                                                     QStringLiteral("SELECT DB_NAME() AS d")}));
    ASSERT_EQ(model.outcomes().size(), 1u);
    // Each repetition returns 2 rows, yet the outcome says 2 and not 6: the repetitions don't add
    // up.
    EXPECT_EQ(model.outcomes()[0].rowCount, 2);

    // Two billion repetitions must neither be copied out up front nor outlive a cancel.
    bool finished = false;
    auto runTask = [](MultiServerQueryModel* m, bool* done) -> QCoro::Task<> {
        co_await m->run(QStringLiteral("SELECT 1\nGO 2000000000\n"));
        *done = true;
    };
    runTask(&model, &finished);
    QElapsedTimer timer;
    timer.start();
    // Compares the whole batch text, so "SELECT 1 AS later" from the first run, still in the
    // server's record, is not counted.
    auto repeats = [&] {
        const auto b = batchesOf(east);
        return std::count(b.begin(), b.end(), QStringLiteral("SELECT 1"));
    };
    // Waiting for three repetitions makes sure that the cancel meets a loop that is really going
    // round.
    while (repeats() < 3 && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    model.cancel();
    while (!finished && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(finished);
    // More repetitions may go out between the last look and the cancel, so three is a lower bound.
    EXPECT_GE(repeats(), 3);
    ASSERT_EQ(model.outcomes().size(), 1u);
    EXPECT_EQ(model.outcomes()[0].error, QStringLiteral("Cancelled."));
    EXPECT_FALSE(model.isRunning());
}

// A DELETE returns no rows but says how many it changed; each outcome keeps that count apart from
// the rows that came back, and a query's own count is not taken for a change.
TEST_F(MultiServerRunTest, OutcomesCountTheRowsEachServerChanged) {
    const QString script = QStringLiteral("DELETE FROM stock WHERE qty = 0");
    // Three ways a change is reported: a bare count of 7, a count of 1 followed by a result set
    // with one row, and an end without a count.
    addRule(east, script, {TdsDone{7}});
    addRule(slow, script, {TdsDone{1}, stockRows({{"gear", 1}})});
    addRule(east, QStringLiteral("SET NOCOUNT ON; DELETE FROM stock WHERE qty = 0"), {TdsDone{}});
    MultiServerQueryModel model(connect(), answer(true, &asked), nullptr, 4, time);

    struct Case {
        std::vector<SavedConnection> targets;
        QString script;
        std::vector<std::pair<qint64, std::optional<qint64>>> counts; // rows back, rows changed
    };
    // Without a count the changed rows are unknown, which is nullopt and not 0. The plain SELECT
    // brings 2 rows and leaves the changed count unset in the same way.
    const Case cases[] = {
        {{servers[0], servers[2]}, script, {{0, 7}, {1, 1}}},
        {{servers[0]}, QStringLiteral("SET NOCOUNT ON; ") + script, {{0, std::nullopt}}},
        {{servers[0]}, QStringLiteral("SELECT name, qty FROM stock"), {{2, std::nullopt}}},
    };
    for (const Case& c : cases) {
        // One model serves the cases in turn. The size check below therefore also shows that a run
        // does not keep outcomes of the run before it.
        model.setServers(c.targets);
        QCoro::waitFor(model.run(c.script));
        const auto& outcomes = model.outcomes();
        ASSERT_EQ(outcomes.size(), c.counts.size()) << c.script.toStdString();
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            EXPECT_EQ(outcomes[i].error, std::nullopt) << c.script.toStdString();
            EXPECT_EQ(outcomes[i].rowCount, c.counts[i].first) << c.script.toStdString() << " #" << i;
            EXPECT_EQ(outcomes[i].rowsAffected, c.counts[i].second) << c.script.toStdString() << " #" << i;
        }
    }
}
