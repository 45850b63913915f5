// Plans, statistics and transactions around runs, through the real client against the test server.

#include "RunServer.h"

#include <QFile>

namespace orvek::testing {
namespace {

// EXPECT is used because a gtest ASSERT can't appear in a function that returns a value. A missing
// file therefore fails the test but still returns an empty string.
QString fixture(const char* name) {
    QFile file(QStringLiteral(ORVEK_FIXTURES_DIR "/plans/") + QString::fromUtf8(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

// The one-column set SQL Server sends under SET STATISTICS XML ON and SET SHOWPLAN_XML ON.
TdsResultSet planSet(const QString& xml) {
    TdsResultSet set;
    set.columns = {{QStringLiteral("Microsoft SQL Server 2005 XML Showplan"), TdsType::NVarChar, -1}};
    set.rows = {{QVariant(xml)}};
    return set;
}

// An actual plan made larger than 64 KB with a comment the reader skips.
QString bigActualPlan() {
    QString xml = fixture("actual_parallel.sqlplan");
    // The search starts at the root element, so the '>' of an XML declaration before it isn't
    // taken for the end of the root tag. The comment then lands just inside the root.
    const qsizetype root = xml.indexOf(u"<ShowPlanXML");
    const qsizetype afterRoot = xml.indexOf(u'>', root) + 1;
    xml.insert(afterRoot, QStringLiteral("<!--") + QString(70000, u'x') + QStringLiteral("-->"));
    return xml;
}

class QueryRunSession : public RunServerTest {};

// Runs one query with both options on in manual mode, then another with both off, to show what is
// sent, what is kept apart from the grids and what the second run clears.
TEST_F(QueryRunSession, ActualPlanAndStatisticsInManualMode) {
    const QString plan = bigActualPlan();
    // The inserted comment alone is 70007 characters (70000 plus 4 and 3 for its delimiters), so
    // the limit is passed whatever the fixture's size.
    ASSERT_GT(plan.size(), 65536);
    // The server adds the plan and the statistics messages as the session's options ask.
    TdsRule orders{QStringLiteral("SELECT o FROM Orders"), false, {intRows(2, QStringLiteral("o"))}};
    orders.plan = plan;
    orders.tableReads = {{QStringLiteral("Orders"), 12}};
    server->addRule(orders);
    actualPlan.setIsOn(true);
    statistics.setIsOn(true);
    auto model = makeModel();
    model->setTransactionMode(TransactionMode::manual);
    runScript(*model, QStringLiteral("SELECT o FROM Orders"));

    // The order matters: database and transaction mode first, then the options around the query,
    // and the transaction count last. The options are turned off again after the run, but the
    // implicit transaction mode stays on.
    EXPECT_EQ(sent(),
              (std::vector<QString>{
                  QStringLiteral("USE [Sales]"), QStringLiteral("SET IMPLICIT_TRANSACTIONS ON"),
                  QStringLiteral("SET STATISTICS XML ON"), QStringLiteral("SET STATISTICS IO, TIME ON"),
                  QStringLiteral("SELECT o FROM Orders"), QStringLiteral("SET STATISTICS XML OFF"),
                  QStringLiteral("SET STATISTICS IO, TIME OFF"),
                  QStringLiteral("SELECT @@TRANCOUNT AS trancount")}));
    ASSERT_EQ(model->results().size(), 1u); // the plan is no grid
    EXPECT_EQ(model->results()[0].rows.size(), 2u);
    ASSERT_EQ(model->planDocuments().size(), 1u);
    EXPECT_TRUE(model->planDocuments()[0].isActual);
    EXPECT_EQ(model->planDocuments()[0].text(), plan);
    const auto lines = texts(*model);
    // The plan set has one row, so a "(1 row affected)" line would mean that the plan was counted
    // like a query result.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), QStringLiteral("(1 row affected)")), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), QStringLiteral("(2 rows affected)")), 1);
    EXPECT_TRUE(lines.front().startsWith(u"SQL Server parse and compile time: "));
    ASSERT_FALSE(model->statisticsReport().isEmpty());
    // The total comes from the single table read set on the rule, 12 pages of Orders.
    EXPECT_EQ(model->statisticsReport().totalLogicalReads(), 12);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
        return l.startsWith(u"Table 'Orders'. Scan count 1, logical reads 12");
    }));
    const PlanCaptureState& capture = model->planCapture();
    EXPECT_TRUE(capture.implicitTransactionsOn);
    // The capture flags follow the session: both options were turned off after the run, so only
    // the implicit transaction flag is still set.
    EXPECT_FALSE(capture.statisticsXMLOn || capture.statisticsIOOn || capture.capturing);
    EXPECT_FALSE(model->connection()->silentReopenAllowed());

    // The mode is already on: the next run sends no mode statement, and the previous plans are kept.
    actualPlan.setIsOn(false);
    statistics.setIsOn(false);
    runScript(*model, QStringLiteral("SELECT 2"));
    const auto all = sent();
    // The list also holds the first run's statements on this session, so only its tail is
    // compared.
    EXPECT_EQ(std::vector<QString>(all.end() - 2, all.end()),
              (std::vector<QString>{QStringLiteral("SELECT 2"),
                                    QStringLiteral("SELECT @@TRANCOUNT AS trancount")}));
    EXPECT_TRUE(model->planDocuments().empty());
    EXPECT_EQ(model->previousPlanDocuments().size(), 1u);
    EXPECT_TRUE(model->statisticsReport().isEmpty());
}

// A set with the plan's column name is only a candidate for a plan. Text that isn't a plan, or no
// row at all, makes it an ordinary grid again in its original place.
TEST_F(QueryRunSession, ShowplanNamedSetsAreGridsUnlessTheirFirstRowIsAPlan) {
    TdsResultSet notPlan = planSet(QStringLiteral("hello"));
    TdsResultSet empty = planSet(QString());
    empty.rows.clear();
    // The candidates sit at positions 0 and 2 with ordinary sets between them, so a candidate
    // shown late or dropped would disturb the order or the ids checked below.
    addRule(QStringLiteral("SELECT odd"),
            {notPlan, intRows(1, QStringLiteral("a")), empty, intRows(1, QStringLiteral("b"))});
    actualPlan.setIsOn(true);
    auto model = makeModel(std::nullopt);
    runScript(*model, QStringLiteral("SELECT odd"));
    ASSERT_EQ(model->results().size(), 4u);
    EXPECT_EQ(model->results()[0].rows.size(), 1u);
    // While plans are captured, a candidate that turns out to be a grid carries no source SQL.
    EXPECT_EQ(model->results()[0].sourceSQL, std::nullopt);
    EXPECT_EQ(model->results()[1].batchIndex, 0); // the candidate did not count
    EXPECT_TRUE(model->results()[2].rows.empty());
    EXPECT_EQ(model->results()[2].columns[0].name, QStringLiteral("Microsoft SQL Server 2005 XML Showplan"));
    // Ids run from 0 to 3 without a gap, in the order the server sent the sets.
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(model->results()[i].id, std::int64_t(i));
    EXPECT_TRUE(model->planDocuments().empty());

    // Without capture the same set is an ordinary grid carrying its source.
    actualPlan.setIsOn(false);
    runScript(*model, QStringLiteral("SELECT odd"));
    EXPECT_EQ(model->results()[0].sourceSQL, QStringLiteral("SELECT odd"));
}

// Explaining a script sends each batch once between the SHOWPLAN statements. The repeat count of
// GO 3 is ignored, so SELECT 1 appears once rather than three times.
TEST_F(QueryRunSession, EstimatedPlanCompilesOnceWithoutStatisticsOrHistory) {
    TdsRule one{QStringLiteral("SELECT 1"), false, {intRows(1)}};
    one.plan = fixture("estimated_scan.sqlplan");
    server->addRule(one);
    TdsRule broken{QStringLiteral("SELECT broken"), false, {intRows(1)}};
    // The truncated plan must cost only its own document: it yields one message, and the plan of
    // the first batch is still kept.
    broken.plan = fixture("truncated.sqlplan");
    server->addRule(broken);
    // Statistics are on, yet no SET STATISTICS statement is expected in the list below, since an
    // estimate runs nothing to measure.
    statistics.setIsOn(true);
    auto model = makeModel();
    QCoro::waitFor(model->explain(QStringLiteral("SELECT 1\nGO 3\nSELECT broken"), std::nullopt, 0));
    EXPECT_EQ(sent(),
              (std::vector<QString>{QStringLiteral("USE [Sales]"), QStringLiteral("SET SHOWPLAN_XML ON"),
                                    QStringLiteral("SELECT 1"), QStringLiteral("SELECT broken"),
                                    QStringLiteral("SET SHOWPLAN_XML OFF"),
                                    QStringLiteral("SELECT @@TRANCOUNT AS trancount")}));
    ASSERT_EQ(model->planDocuments().size(), 1u);
    EXPECT_FALSE(model->planDocuments()[0].isActual);
    EXPECT_EQ(model->planDocuments()[0].id, 0);
    const auto lines = texts(*model);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const QString& l) { return l.startsWith(u"A plan couldn't be read: "); }),
              1);
    EXPECT_TRUE(model->statementTimings().empty());
    EXPECT_TRUE(history.entries.empty());
    EXPECT_TRUE(model->statisticsReport().isEmpty());
    EXPECT_TRUE(model->results().empty()); // compiled, not run
    EXPECT_FALSE(model->estimatingPlan());
}

TEST_F(QueryRunSession, AnOptionThatWontTurnOffAbandonsTheSessionUnlessItHoldsATransaction) {
    // The server answers the OFF statement with an error each time, so both runs below end with an
    // option that is still on in the session.
    addRule(QStringLiteral("SET STATISTICS IO, TIME OFF"),
            {TdsMessage{50000, 1, 16, 1, QStringLiteral("nope"), {}}, TdsDone{std::nullopt, true}});
    statistics.setIsOn(true);
    auto model = makeModel(std::nullopt);
    runScript(*model, QStringLiteral("SELECT 1"));
    auto lines = texts(*model);
    // The size is unsigned, so with fewer than two lines the index size() - 2 would wrap round;
    // the test stops here instead.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[lines.size() - 2].startsWith(u"Couldn't turn STATISTICS IO, TIME off ("));
    EXPECT_TRUE(lines[lines.size() - 2].endsWith(u"). The next run reconnects."));
    EXPECT_FALSE(model->connection());
    // The flag describes the session, so it is cleared with the abandoned connection even though
    // the OFF statement failed.
    EXPECT_FALSE(model->planCapture().statisticsIOOn);

    // A session with an open transaction is kept, with its count known.
    runScript(*model, QStringLiteral("BEGIN TRAN"));
    EXPECT_TRUE(model->connection());
    // Dropping this session would roll back the user's work, so the failed option is reported and
    // the connection stays.
    EXPECT_EQ(model->openTransactions(), 1);
    lines = texts(*model);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
        return l.endsWith(u"The session is kept because a transaction is open on it.");
    }));
}

// Follows the count through a commit, a nested rollback and a rollback with nothing open, then
// returns the tab to auto-commit.
TEST_F(QueryRunSession, ManualTransactionsCommitAndRollBack) {
    auto model = makeModel(std::nullopt);
    model->setTransactionMode(TransactionMode::manual);
    runScript(*model, QStringLiteral("INSERT INTO t VALUES (1)"));
    EXPECT_EQ(model->openTransactions(), 1);
    EXPECT_TRUE(model->mayHaveOpenTransaction());
    // No database is given to makeModel, so no USE comes first and the mode statement opens the
    // session.
    EXPECT_EQ(sent().front(), QStringLiteral("SET IMPLICIT_TRANSACTIONS ON"));

    EXPECT_TRUE(QCoro::waitFor(model->commit()));
    EXPECT_EQ(model->openTransactions(), 0);
    EXPECT_EQ(texts(*model).back(), QStringLiteral("Transaction committed."));

    runScript(*model, QStringLiteral("BEGIN TRAN\nBEGIN TRAN"));
    // The first BEGIN TRAN starts the implied transaction and nests in it, giving 2; the second
    // makes 3.
    EXPECT_EQ(model->openTransactions(), 3); // nested inside the implied one
    // A single rollback ends all three levels, because ROLLBACK in SQL Server takes the count to 0
    // whatever the nesting.
    EXPECT_TRUE(QCoro::waitFor(model->rollback()));
    EXPECT_EQ(model->openTransactions(), 0);
    EXPECT_TRUE(QCoro::waitFor(model->rollback())); // nothing open: still reported
    EXPECT_EQ(texts(*model).back(), QStringLiteral("Transaction rolled back."));
    // The count is read from the server after a rollback too, not assumed to be 0.
    EXPECT_EQ(sent().back(), QStringLiteral("SELECT @@TRANCOUNT AS trancount"));
    // An auto-commit tab with nothing open may have its session silently reopened again.
    model->setTransactionMode(TransactionMode::auto_);
    EXPECT_TRUE(model->connection()->silentReopenAllowed());
}

TEST_F(QueryRunSession, CommitDuringARunIsRefused) {
    TdsResultSet slow = intRows(1);
    // So many rows keep the run busy long enough for the commit to arrive while it is still going.
    slow.generatedRowCount = 100000000;
    addRule(QStringLiteral("SELECT forever"), {slow});
    auto model = makeModel(std::nullopt);
    // The task is held rather than awaited, so the test can act during the run.
    auto task = model->run(QStringLiteral("SELECT forever"), std::nullopt, 0, RunMode::script);
    // The first result shows that the run has reached the server; a commit tried earlier might not
    // meet a running query.
    ASSERT_TRUE(waitUntil([&] { return !model->results().empty(); }));
    EXPECT_FALSE(QCoro::waitFor(model->commit()));
    const auto lines = texts(*model);
    EXPECT_EQ(
        lines.back(),
        QStringLiteral("Can't commit while a query is running. Cancel it first (Ctrl+.), then try again."));
    model->cancel();
    // The cancelled run is awaited to its end, so it no longer uses the model when the test's
    // locals are destroyed.
    QCoro::waitFor(std::move(task));
}

TEST_F(QueryRunSession, ACommitThatLosesItsConnectionReportsTheRollback) {
    // This is the statement commit() sends; it loops so that nested levels are all committed. The
    // rule drops the connection instead of answering.
    addRule(QStringLiteral("WHILE @@TRANCOUNT > 0 COMMIT TRANSACTION"), {TdsDisconnect{}});
    auto model = makeModel(std::nullopt);
    model->setTransactionMode(TransactionMode::manual);
    runScript(*model, QStringLiteral("UPDATE t SET a = 1 WHERE b = 2"));
    ASSERT_EQ(model->openTransactions(), 1);
    EXPECT_FALSE(QCoro::waitFor(model->commit()));
    const auto lines = texts(*model);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QString& l) { return l.startsWith(u"Commit failed: "); }));
    // The reset is reported as well as the failed commit, and the line that states the outcome
    // comes last.
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        QStringLiteral(
                            "The connection was reset; the open transaction was rolled back by the server.")),
              lines.end());
    EXPECT_EQ(
        lines.back(),
        QStringLiteral(
            "The transaction was not committed: the connection was lost and the server rolled it back."));
    EXPECT_FALSE(model->connection());
    // The server rolls back when a session is lost, so the count is 0 without asking, and nothing
    // is left to commit.
    EXPECT_EQ(model->openTransactions(), 0);
    EXPECT_FALSE(model->isRunning());

    // The next run opens a new session and sends the mode again.
    runScript(*model, QStringLiteral("SELECT 1"));
    // The tab learnt its database from the first session and selects it on the new one.
    EXPECT_EQ(sent(1), (std::vector<QString>{
                           QStringLiteral("USE [master]"), QStringLiteral("SET IMPLICIT_TRANSACTIONS ON"),
                           QStringLiteral("SELECT 1"), QStringLiteral("SELECT @@TRANCOUNT AS trancount")}));
}

// In auto-commit mode a transaction the user typed keeps the session from being silently reopened,
// which would lose it; the count comes from the server after each run.
TEST_F(QueryRunSession, ATypedTransactionKeepsTheSessionFromReopeningSilently) {
    auto model = makeModel(std::nullopt);
    runScript(*model, QStringLiteral("SELECT 1"));
    ASSERT_TRUE(model->connection());
    EXPECT_TRUE(model->connection()->silentReopenAllowed());

    runScript(*model, QStringLiteral("BEGIN TRAN\nUPDATE t SET x = 1 WHERE id = 1\nGO\nBEGIN TRAN"));
    // A typed BEGIN TRAN raises the count but leaves the tab in auto-commit mode.
    EXPECT_EQ(model->transactionMode(), TransactionMode::auto_);
    // Each of the two batches split by GO opens one level on the same session, so the count is 1 +
    // 1 = 2.
    EXPECT_EQ(model->openTransactions(), 2);
    EXPECT_FALSE(model->connection()->silentReopenAllowed());

    runScript(*model, QStringLiteral("COMMIT"));
    // COMMIT closes one level only, from 2 to 1, so the transaction is still open and a silent
    // reopen stays forbidden.
    EXPECT_EQ(model->openTransactions(), 1);
    EXPECT_FALSE(model->connection()->silentReopenAllowed());

    runScript(*model, QStringLiteral("COMMIT TRANSACTION"));
    EXPECT_EQ(model->openTransactions(), 0);
    EXPECT_FALSE(model->mayHaveOpenTransaction());
    // At 0 there is nothing to lose, so the session may be silently reopened again.
    EXPECT_TRUE(model->connection()->silentReopenAllowed());
}

} // namespace
} // namespace orvek::testing
