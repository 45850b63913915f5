// A tab's run of a result that comes slowly, through the real FreeTDS client against the TDS test
// server: the grid fills while the rows stream, and Cancel stops it at once on the same session.

#include "RunServer.h"

namespace orvek::testing {
namespace {

class QueryRunStreaming : public RunServerTest {
protected:
    // Ten rows a second for a hundred seconds, unless cancelled, each sent as it is made.
    static TdsResultSet tenRowsASecond() {
        TdsResultSet set = intRows(5);
        set.generatedRowCount = 1000;
        set.delayBetweenRows = std::chrono::milliseconds(100);
        set.flushBetweenRows = true;
        return set;
    }
};

TEST_F(QueryRunStreaming, SlowRowsReachTheGridAndCancelStopsThemAtOnceKeepingTheTransaction) {
    addRule(QStringLiteral("SELECT n FROM slow"), {tenRowsASecond()});
    auto model = makeModel(std::nullopt);
    runScript(*model, QStringLiteral("BEGIN TRAN"));
    ASSERT_EQ(model->openTransactions(), 1);
    ASSERT_TRUE(model->connection());
    const int session = model->connection()->sessionID();

    auto task = model->run(QStringLiteral("SELECT n FROM slow"), std::nullopt, 0, RunMode::script);
    // Rows show while the run goes on: long before a block of 500 could have filled.
    ASSERT_TRUE(waitUntil([&] { return !model->results().empty() && model->results()[0].rows.size() >= 3; }));
    EXPECT_TRUE(model->isRunning());
    EXPECT_LT(model->results()[0].totalRows, 500);

    // The rows would go on for far longer than a wait lasts: the cancel alone ends the run.
    model->cancel();
    ASSERT_TRUE(waitUntil([&] { return !model->isRunning(); })) << "the cancel waited for the rows to end";
    QCoro::waitFor(std::move(task));

    const auto lines = texts(*model);
    EXPECT_NE(std::find(lines.begin(), lines.end(), QStringLiteral("Query cancelled.")), lines.end());
    EXPECT_LT(model->results()[0].totalRows, 100);
    // The server acknowledged the attention: the same session, with its transaction, goes on.
    const auto all = sent();
    EXPECT_NE(std::find(all.begin(), all.end(), QStringLiteral("<attention>")), all.end());
    ASSERT_TRUE(model->connection());
    EXPECT_EQ(model->connection()->sessionID(), session);
    EXPECT_EQ(model->connection()->resetCount(), 0);
    EXPECT_EQ(model->openTransactions(), 1);
    EXPECT_EQ(server->sessions().size(), 1u);
}

} // namespace
} // namespace orvek::testing
