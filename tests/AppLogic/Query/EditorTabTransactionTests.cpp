// A tab given another connection settles the open transaction of its old session first.

#include "AppLogic/Workspace/EditorTabModel.h"
#include "RunServer.h"

namespace orvek::testing {
namespace {

class EditorTabTransactions : public RunServerTest {};

// Walks one open transaction through a refusal, a missing callback and a commit; only the commit
// lets the run model be replaced.
TEST_F(EditorTabTransactions, AnotherConnectionAsksAboutTheOpenTransactionFirst) {
    EditorTabModel tab;
    tab.setTransactionMode(TransactionMode::manual);
    // An empty callback is enough here because no transaction is open. The new model takes over
    // the manual mode set on the tab beforehand.
    ASSERT_TRUE(QCoro::waitFor(tab.replaceRunModel(makeModel(std::nullopt), {})));
    EXPECT_EQ(tab.runModel()->transactionMode(), TransactionMode::manual);
    runScript(*tab.runModel(), QStringLiteral("INSERT INTO t VALUES (1)"));
    ASSERT_TRUE(tab.hasOpenTransaction());
    QueryRunModel* first = tab.runModel();

    int asked = 0;
    auto refuse = [&](EditorTabModel&) -> QCoro::Task<bool> {
        ++asked;
        co_return false;
    };
    EXPECT_FALSE(QCoro::waitFor(tab.replaceRunModel(makeModel(std::nullopt), refuse)));
    EXPECT_EQ(tab.runModel(), first);
    // With a transaction open, an empty callback counts as a refusal: nobody can settle it, so the
    // replacement fails.
    EXPECT_FALSE(QCoro::waitFor(tab.replaceRunModel(makeModel(std::nullopt), {})));

    auto commit = [&](EditorTabModel& t) -> QCoro::Task<bool> {
        ++asked;
        co_return co_await t.runModel()->commit();
    };
    EXPECT_TRUE(QCoro::waitFor(tab.replaceRunModel(makeModel(std::nullopt), commit)));
    // One call from refuse and one from commit; the attempt with the empty callback adds nothing.
    EXPECT_EQ(asked, 2);
    EXPECT_NE(tab.runModel(), first);
    EXPECT_FALSE(tab.hasOpenTransaction());
    EXPECT_EQ(tab.runModel()->transactionMode(), TransactionMode::manual);
}

} // namespace
} // namespace orvek::testing
