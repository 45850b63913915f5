// Runs through the real FreeTDS client against the TDS test server.

#include "RunServer.h"
#include "TextKit/ManualTimeSource.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>

namespace orvek::testing {
namespace {

// Adds nothing to the base and only gives these tests their own suite name. A test first adds
// rules that tie a SQL text to the server's scripted answer, then runs a script, then compares the
// model, the history and the texts the server received.
class QueryRun : public RunServerTest {};

// Follows one plain run through everything it touches: the grid, the messages, the timings, the
// history and the exact texts sent. A second run on the same model then shows what carries over.
TEST_F(QueryRun, SelectStreamsRowsAndRecordsTheRun) {
    addRule(QStringLiteral("SELECT n FROM t"), {intRows(12)});
    addRule(QStringLiteral("UPDATE t SET n = 1 WHERE n = 2"), {TdsDone{5}});
    auto model = makeModel();
    QStringList databases;
    QObject::connect(model.get(), &QueryRunModel::sessionMovedTo, [&](QString db) { databases.append(db); });
    int willRun = 0;
    QObject::connect(model.get(), &QueryRunModel::willRun, [&] { ++willRun; });

    runScript(*model, QStringLiteral("SELECT n FROM t"));
    ASSERT_EQ(model->results().size(), 1u);
    const ResultSetModel& set = model->results()[0];
    EXPECT_EQ(set.rows.size(), 12u);
    EXPECT_EQ(set.totalRows, 12);
    EXPECT_EQ(set.sourceSQL, QStringLiteral("SELECT n FROM t"));
    EXPECT_EQ(set.columns[0].name, QStringLiteral("n"));
    // The generated values count from 0, so the twelfth row holds 11.
    EXPECT_EQ(set.rows[11][0].intValue(), 11);
    EXPECT_EQ(texts(*model).front(), QStringLiteral("(12 rows affected)"));
    EXPECT_TRUE(texts(*model).back().startsWith(u"Completed in "));
    EXPECT_EQ(model->messages().back().kind, RunMessage::Kind::timing);
    EXPECT_EQ(model->statementTimings().size(), 1u);
    EXPECT_FALSE(model->isRunning());
    EXPECT_TRUE(model->elapsed().has_value());
    EXPECT_EQ(willRun, 1);
    ASSERT_EQ(history.entries.size(), 1u);
    EXPECT_EQ(history.entries[0].rows, 12);
    EXPECT_EQ(history.entries[0].database, QStringLiteral("Sales"));
    EXPECT_EQ(history.entries[0].error, std::nullopt);
    // The USE goes first on a new session; the login's database change is no news to the tab.
    EXPECT_EQ(sent(), (std::vector<QString>{QStringLiteral("USE [Sales]"), QStringLiteral("SELECT n FROM t"),
                                            QStringLiteral("SELECT @@TRANCOUNT AS trancount")}));
    EXPECT_TRUE(databases.isEmpty());

    // A second run on the same database sends no USE; message ids keep growing.
    const std::int64_t lastID = model->messages().back().id;
    runScript(*model, QStringLiteral("UPDATE t SET n = 1 WHERE n = 2"));
    // The list was emptied for the new run but the id counter was not, so an id never stands for
    // two different messages of one model.
    EXPECT_EQ(model->messages().front().id, lastID + 1);
    // A statement without a result set takes its count from the server's done token; the same 5
    // reaches both the message and the history.
    EXPECT_EQ(texts(*model).front(), QStringLiteral("(5 rows affected)"));
    EXPECT_EQ(history.entries.back().rows, 5);
    // Three texts from the first run, then the UPDATE and its transaction count. A repeated USE
    // would make it six.
    EXPECT_EQ(sent().size(), 5u);
}

// With a cap of 700, the first block of 500 is kept whole, the second gives only 200 rows, and the
// third, of 200, is merely counted. The run still reads to the end, so the total is the true 1200.
TEST_F(QueryRun, RowCapCutsTheCrossingBlockAndCountsTheRest) {
    TdsResultSet big = intRows(1);
    big.generatedRowCount = 1200;
    addRule(QStringLiteral("SELECT big"), {big});
    auto model = makeModel(std::nullopt, 700);
    QSignalSpy changes(model.get(), &QueryRunModel::resultsChanged);
    runScript(*model, QStringLiteral("SELECT big"));
    ASSERT_EQ(model->results().size(), 1u);
    EXPECT_EQ(model->results()[0].rows.size(), 700u);
    EXPECT_EQ(model->results()[0].totalRows, 1200);
    EXPECT_TRUE(model->results()[0].isCapped());
    // History takes the total, not the number of rows kept under the cap.
    EXPECT_EQ(history.entries.back().rows, 1200);
    // Blocks of 500 rows: the set, then three blocks.
    EXPECT_EQ(changes.count(), 4);
}

TEST_F(QueryRun, ServerErrorStopsTheScriptWithMappedLines) {
    addRule(QStringLiteral("SELECT 1"), {intRows(1)});
    addRule(QStringLiteral("SELEC 2"),
            {TdsMessage{102, 1, 15, 1, QStringLiteral("Incorrect syntax near 'SELEC'."), {}},
             TdsDone{std::nullopt, true}});
    const QString script = QStringLiteral("SELECT 1\nGO\n\nSELEC 2\nGO\nSELECT 3\n");
    auto model = makeModel(std::nullopt);
    runScript(*model, script);
    EXPECT_EQ(model->results().size(), 1u);
    const auto lines = texts(*model);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[1], QStringLiteral("Msg 102, Level 15, Line 4: Incorrect syntax near 'SELEC'."));
    EXPECT_EQ(model->messages()[1].editorLine, 3);
    EXPECT_EQ(model->errorMarks().size(), 1u);
    EXPECT_TRUE(lines.back().startsWith(u"Stopped after "));
    // No second error line: the server's message already said it.
    EXPECT_EQ(lines.size(), 3u);
    // The failed batch is timed too, from the line its statement is on rather than the blank line
    // before it. The third batch never started and has no timing.
    EXPECT_EQ(model->statementTimings().size(), 2u);
    EXPECT_EQ(model->statementTimings()[1].startLine, 3);
    for (const QString& s : sent())
        EXPECT_NE(s, QStringLiteral("SELECT 3"));
    ASSERT_EQ(history.entries.size(), 1u);
    ASSERT_TRUE(history.entries[0].error);
    EXPECT_TRUE(history.entries[0].error->contains(u"Incorrect syntax near 'SELEC'."))
        << history.entries[0].error->toStdString();
    // The whole script is recorded, including the batch that never ran, rebuilt from its batches:
    // the blank line is gone and each GO stands between two of them.
    EXPECT_EQ(history.entries[0].sql, QStringLiteral("SELECT 1\nGO\nSELEC 2\nGO\nSELECT 3"));
}

TEST_F(QueryRun, MessagesBySeverityAndNumber) {
    // The two notices about a changed database and language are dropped at level 10. The number
    // alone does not decide this, since 5701 at level 16 is still shown as an error. Plain printed
    // text appears without the Msg prefix.
    addRule(QStringLiteral("EXEC noisy"),
            {TdsMessage{5701, 1, 10, 1, QStringLiteral("Changed database context to 'x'."), {}},
             TdsMessage{0, 1, 0, 1, QStringLiteral("printed"), {}},
             TdsMessage{5703, 1, 10, 1, QStringLiteral("Changed language setting to us_english."), {}},
             TdsMessage{5701, 1, 16, 0, QStringLiteral("odd"), {}}, TdsDone{std::nullopt, true}});
    auto model = makeModel(std::nullopt);
    // A piece that starts on editor line 20: a message without a line shows line 21 and marks nothing.
    runScript(*model, QString(20, u'\n') + QStringLiteral("EXEC noisy"));
    const auto lines = texts(*model);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], QStringLiteral("printed"));
    EXPECT_EQ(lines[1], QStringLiteral("Msg 5701, Level 16, Line 21: odd"));
    EXPECT_TRUE(model->errorMarks().empty());
}

// Three passes of two sets make six results. The id runs on through the whole run, 0 to 5, while
// the batch index starts again with each pass: 0, 1, 0, 1, 0, 1.
TEST_F(QueryRun, RepeatedBatchNumbersItsResultSetsFromZeroEachTime) {
    TdsResultSet a = intRows(1, QStringLiteral("a"));
    TdsResultSet b = intRows(1, QStringLiteral("b"));
    addRule(QStringLiteral("SELECT a; SELECT b"), {a, b});
    auto model = makeModel(std::nullopt);
    runScript(*model, QStringLiteral("SELECT a; SELECT b\nGO 3\n"));
    ASSERT_EQ(model->results().size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(model->results()[i].id, std::int64_t(i));
        EXPECT_EQ(model->results()[i].batchIndex, int(i % 2));
    }
    // The repeats share one timing, and the history keeps the batch without its GO count.
    EXPECT_EQ(model->statementTimings().size(), 1u);
    EXPECT_EQ(history.entries.back().sql, QStringLiteral("SELECT a; SELECT b"));
}

TEST_F(QueryRun, ParametersAreWrappedForTheServerButRecordedAsWritten) {
    // The last argument makes the rule a pattern, since the wrapped text also carries the
    // declarations and values after the procedure name.
    addRule(QStringLiteral("^EXEC sp_executesql"), {intRows(1)}, true);
    auto model = makeModel(std::nullopt);
    runScript(*model, QStringLiteral("SELECT @p"), RunMode::script,
              {{QStringLiteral("@p"), QStringLiteral("int"), QStringLiteral("5"), false}});
    ASSERT_EQ(model->results().size(), 1u);
    // The result set remembers what was really sent, the history what the user typed; the two
    // differ only because of the wrapping.
    EXPECT_TRUE(model->results()[0].sourceSQL->startsWith(u"EXEC sp_executesql"));
    EXPECT_EQ(history.entries.back().sql, QStringLiteral("SELECT @p"));
}

TEST_F(QueryRun, NothingToRunAndDeclinedRunsLeaveNoTrace) {
    auto model = makeModel();
    int willRun = 0;
    QObject::connect(model.get(), &QueryRunModel::willRun, [&] { ++willRun; });
    // A blank text ends before any question is asked, which is why the single question counted
    // below belongs to the DELETE.
    runScript(*model, QStringLiteral("   "), RunMode::statement);
    EXPECT_EQ(texts(*model), (std::vector<QString>{QStringLiteral(
                                 "Nothing to run here. Put the cursor in a statement or select some SQL.")}));
    confirmAnswer = false;
    runScript(*model, QStringLiteral("DELETE FROM Orders"));
    EXPECT_EQ(texts(*model), (std::vector<QString>{QStringLiteral("Not run.")}));
    EXPECT_EQ(questions.size(), 1);
    // The signal, the history entry and the connection all come after the confirmation, so a
    // refusal leaves nothing but the message.
    EXPECT_EQ(willRun, 0);
    EXPECT_TRUE(history.entries.empty());
    EXPECT_TRUE(server->sessions().empty());
}

TEST_F(QueryRun, UseInTheScriptMovesTheTabAndAFailedSwitchKeepsItsState) {
    addRule(QStringLiteral("USE Other"), {TdsUseDatabase{QStringLiteral("Other")}});
    addRule(QStringLiteral("USE [Gone]"),
            {TdsMessage{911,
                        1,
                        16,
                        1,
                        QStringLiteral(
                            "Database 'Gone' does not exist. Make sure that the name is entered correctly."),
                        {}},
             TdsDone{std::nullopt, true}});
    // The closing bracket in the name must be doubled inside the quoted identifier. Undoubled it
    // would end the name early, and the server would see [Sales] followed by stray text.
    auto model = makeModel(QStringLiteral("Sales]Archive"));
    QStringList changes;
    QObject::connect(model.get(), &QueryRunModel::sessionMovedTo, [&](QString db) { changes.append(db); });
    runScript(*model, QStringLiteral("USE Other"));
    EXPECT_EQ(model->database(), QStringLiteral("Other"));
    // Only the move made by the script is announced; the USE that the model sends itself at the
    // start is not.
    EXPECT_EQ(changes, QStringList{QStringLiteral("Other")});
    EXPECT_EQ(sent().front(), QStringLiteral("USE [Sales]]Archive]"));

    // The choice takes effect with the next run, which sends its USE first. That USE fails here,
    // so the SELECT is not run and the error and the closing line are the only messages.
    model->setDatabase(QStringLiteral("Gone"));
    runScript(*model, QStringLiteral("SELECT 1"));
    const auto lines = texts(*model);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].contains(u"Database 'Gone' does not exist.")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(u"Stopped after "));
    // The chosen database and the one the session is really on are kept apart: after the failed
    // switch the tab still shows Gone while the session remains on Other.
    EXPECT_EQ(model->database(), QStringLiteral("Gone"));
    EXPECT_TRUE(model->connection());
    EXPECT_EQ(model->connectedDatabase(), QStringLiteral("Other"));
}

TEST_F(QueryRun, LostConnectionIsDroppedAndTheNextRunReconnects) {
    // The server sends two rows and then drops the line, so the loss comes in the middle of a
    // result and not between runs.
    addRule(QStringLiteral("SELECT die"), {intRows(2), TdsDisconnect{}});
    addRule(QStringLiteral("SELECT 1"), {intRows(1)});
    auto model = makeModel(std::nullopt);
    std::vector<ConnectionState> states;
    QObject::connect(model.get(), &QueryRunModel::connectionStateReported,
                     [&](ConnectionState s) { states.push_back(s); });
    runScript(*model, QStringLiteral("SELECT die"));
    EXPECT_FALSE(model->connection());
    const auto lines = texts(*model);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        QStringLiteral("The connection to the server was lost. The next run reconnects.")),
              lines.end());
    EXPECT_TRUE(lines.back().startsWith(u"Stopped after "));
    ASSERT_EQ(states.size(), 2u);
    // The loss arrives as the second report, after an earlier one from the same run.
    EXPECT_EQ(states[1].kind, ConnectionState::Kind::failed);
    runScript(*model, QStringLiteral("SELECT 1"));
    EXPECT_EQ(model->results().size(), 1u);
    // The dead session is not used again: the next run opened a second one without any call to
    // reconnect.
    EXPECT_EQ(server->sessions().size(), 2u);
}

TEST_F(QueryRun, ConnectFailureIsShownAndNothingKept) {
    // Built by hand because this connect must fail before a server is involved. The model holds
    // plain pointers to the history and toggles of the test object, which outlives this local.
    auto model = std::make_unique<QueryRunModel>(QueryRunServices{
        .connect = []() -> QCoro::Task<ConnectResult> {
            co_return std::unexpected(SQLError::loginFailed(QStringLiteral("Login failed for user 'x'.")));
        },
        .connectionName = QStringLiteral("S"),
        .rowCap = 10,
        .history = &history,
        .confirm = [](QString) -> QCoro::Task<bool> { co_return true; },
        .dmlGuard = [] { return DMLGuard::off; },
        .actualPlan = &actualPlan,
        .statistics = &statistics,
        .time = ManualTimeSource::make()});
    std::vector<ConnectionState> states;
    QObject::connect(model.get(), &QueryRunModel::connectionStateReported,
                     [&](ConnectionState s) { states.push_back(s); });
    runScript(*model, QStringLiteral("SELECT 1"));
    // Made from an equal error so that the message, the reported state and the history can all be
    // held to the same wording.
    const QString failure = SQLError::loginFailed(QStringLiteral("Login failed for user 'x'.")).description();
    EXPECT_EQ(texts(*model)[0], failure);
    // A login failure belongs to no line of the script, so there is nothing to mark in the editor.
    EXPECT_TRUE(model->errorMarks().empty());
    EXPECT_EQ(states, (std::vector<ConnectionState>{ConnectionState::failed(failure)}));
    EXPECT_EQ(history.entries.back().error, failure);
}

TEST_F(QueryRun, CancelKeepsWhatArrivedAndSwitchesTheDatabaseBeforeTurningOptionsOff) {
    TdsResultSet slow = intRows(1);
    // A hundred million rows cannot finish before the cancel, so the run can only end by being
    // stopped.
    slow.generatedRowCount = 100000000;
    slow.delayBetweenRows = std::chrono::milliseconds(0);
    addRule(QStringLiteral("SELECT forever"), {slow});
    // Turned on before the run so that the session has options to switch off again afterwards.
    statistics.setIsOn(true);
    auto model = makeModel();
    auto task = model->run(QStringLiteral("SELECT forever"), std::nullopt, 0, RunMode::script);
    // Waiting for the first rows makes the cancel hit a result already streaming, and gives the
    // later checks something that must have been kept.
    ASSERT_TRUE(waitUntil([&] { return !model->results().empty() && model->results()[0].totalRows > 0; }));
    // A second run while this one goes on changes nothing.
    const auto before = model->messages();
    QCoro::waitFor(model->run(QStringLiteral("SELECT 1"), std::nullopt, 0, RunMode::script));
    EXPECT_EQ(model->messages(), before);
    // Cancelling only asks for the stop. The task has to be awaited before the messages, the
    // history and the clean-up texts are complete.
    model->cancel();
    QCoro::waitFor(std::move(task));
    const auto lines = texts(*model);
    EXPECT_NE(std::find(lines.begin(), lines.end(), QStringLiteral("Query cancelled.")), lines.end());
    EXPECT_TRUE(lines.back().startsWith(u"Stopped after "));
    EXPECT_GT(model->results()[0].totalRows, 0);
    ASSERT_EQ(history.entries.size(), 1u);
    EXPECT_EQ(history.entries[0].error, QStringLiteral("Cancelled"));
    EXPECT_EQ(history.entries[0].rows, model->results()[0].totalRows);
    // After the attention: USE, then the options off, then the count.
    auto all = sent();
    auto at = std::find(all.begin(), all.end(), QStringLiteral("<attention>"));
    ASSERT_NE(at, all.end());
    // Compares everything sent after the attention, so an extra or reordered statement fails as
    // well. The USE is sent again although this run was on Sales from its start.
    std::vector<QString> after(at + 1, all.end());
    EXPECT_EQ(after, (std::vector<QString>{QStringLiteral("USE [Sales]"),
                                           QStringLiteral("SET STATISTICS IO, TIME OFF"),
                                           QStringLiteral("SELECT @@TRANCOUNT AS trancount")}));
    EXPECT_TRUE(model->connection());
}

TEST_F(QueryRun, ACancelThatEndsTheSessionLeavesTheNextRunWorking) {
    // Interrupting a batch the server is still working on stops it with an attention; the run says
    // so, and the next run works.
    addRule(QStringLiteral("WAITFOR DELAY '00:00:30'"), {TdsDelay{std::chrono::seconds(30)}});
    addRule(QStringLiteral("SELECT n FROM numbers"), {intRows(3)});
    auto model = makeModel();
    auto task = model->run(QStringLiteral("WAITFOR DELAY '00:00:30'"), std::nullopt, 0, RunMode::script);
    // The run connects while the event loop turns, so the cancel waits until there is a session
    // for it to interrupt.
    ASSERT_TRUE(waitUntil([&] { return model->isRunning() && model->connection(); }));
    model->cancel();
    QCoro::waitFor(std::move(task));
    EXPECT_TRUE(texts(*model).back().startsWith(u"Stopped after "));
    // After the cancel the model must not go on warning of a transaction that may be open.
    EXPECT_FALSE(model->mayHaveOpenTransaction());
    runScript(*model, QStringLiteral("SELECT n FROM numbers"));
    ASSERT_EQ(model->results().size(), 1u);
    EXPECT_EQ(model->results()[0].rows.size(), 3u);
}

TEST_F(QueryRun, ManySetsAreAppliedInSlicesWithTheEventLoopTurningBetween) {
    std::vector<TdsAction> sets;
    // Each set holds a single row with its own number, so a lost, doubled or swapped set shows up
    // in the checks below.
    for (int i = 0; i < 60; ++i) {
        TdsResultSet one = intRows(1);
        one.rows = {{QVariant(qlonglong(i))}};
        sets.push_back(std::move(one));
    }
    addRule(QStringLiteral("EXEC dbo.Many"), std::move(sets));
    auto model = makeModel();
    // In order: a change of the results announced inside a slice (R) or outside one (r), a slice
    // applied (S), a zero-timer armed at the slice's end fired (T).
    QString order;
    // Declared after the order text and therefore destroyed before it. Its connections and pending
    // timers go with it, so none of them can write to a string that is gone.
    QObject context;
    // Every change takes 3 ms: a slice of 8 ms applies three.
    stepOnEveryResultsChange(*model, *time, std::chrono::milliseconds(3), context);
    // The flag is read while the signal is being delivered, which tells a change made inside a
    // slice from one made outside.
    QObject::connect(model.get(), &QueryRunModel::resultsChanged, &context,
                     [&] { order += model->isApplyingStream() ? u'R' : u'r'; });
    QObject::connect(model.get(), &QueryRunModel::streamSliceApplied, &context, [&] {
        // The flag must already be down here, so that a listener to this signal sees the slice as
        // finished.
        EXPECT_FALSE(model->isApplyingStream());
        order += u'S';
        // A zero timer fires only once control is back in the event loop, so a T after an S proves
        // that the loop turned.
        QTimer::singleShot(0, &context, [&] { order += u'T'; });
    });
    runScript(*model, QStringLiteral("EXEC dbo.Many"));

    ASSERT_EQ(model->results().size(), 60u);
    for (std::size_t i = 0; i < 60; ++i) {
        EXPECT_EQ(model->results()[i].id, std::int64_t(i));
        // All sixty sets come from one pass of one batch, so here the batch index runs along with
        // the id.
        EXPECT_EQ(model->results()[i].batchIndex, int(i));
        ASSERT_EQ(model->results()[i].rows.size(), 1u);
        EXPECT_EQ(model->results()[i].rows[0][0].intValue(), std::int64_t(i));
    }
    EXPECT_FALSE(order.contains(u'r')) << order.toStdString();
    // Each set and its row announced on its own, a few of them in each slice...
    EXPECT_EQ(order.count(u'R'), 120) << order.toStdString();
    EXPECT_TRUE(order.contains(QStringLiteral("RR"))) << order.toStdString();
    // Three changes a slice make 40 slices out of 120 changes; the bound of 30 still allows four
    // on average.
    EXPECT_GE(order.count(u'S'), 30) << order.toStdString();
    // ...and after every slice the event loop turned before the next one began.
    EXPECT_FALSE(QRegularExpression(QStringLiteral("S[^T]*R")).match(order).hasMatch())
        << order.toStdString();
    // The last change must be followed by a slice's end, or listeners that wait for that signal
    // would miss the final rows.
    EXPECT_LT(order.lastIndexOf(u'R'), order.lastIndexOf(u'S'));
    EXPECT_TRUE(texts(*model).back().startsWith(u"Completed in "));
}

} // namespace
} // namespace orvek::testing
