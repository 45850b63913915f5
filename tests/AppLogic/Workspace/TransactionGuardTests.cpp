// Closing tabs: the open transaction first, then pending grid edits, then unsaved text.

#include "../Query/RunServer.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/TransactionGuard.h"

#include <qcoro/qcorotimer.h>

namespace orvek::testing {
namespace {

// Adds one helper to the run server fixture: a tab whose transaction was opened by running a
// script, so the guard meets the state it meets in use.
class TransactionGuardTest : public RunServerTest {
protected:
    // The caller owns the tab and must keep it alive while raw pointers to it are with the guard.
    // The last expectation checks the premise of the tests below: without an open transaction
    // there would be nothing to settle.
    std::unique_ptr<EditorTabModel> tabWithTransaction() {
        auto tab = std::make_unique<EditorTabModel>();
        // Manual mode comes before the INSERT, so that the statement leaves its transaction open
        // instead of being committed with it.
        tab->setTransactionMode(TransactionMode::manual);
        EXPECT_TRUE(QCoro::waitFor(tab->replaceRunModel(makeModel(std::nullopt), {})));
        runScript(*tab->runModel(), QStringLiteral("INSERT INTO t VALUES (1)"));
        EXPECT_TRUE(tab->hasOpenTransaction());
        return tab;
    }
};

// Hands out the scripted answers in turn and counts the questions: the post-increment makes the
// first question read index 0 and leaves `asked` at 1. There must be an answer for each question
// asked.
QCoro::Task<OpenTransactionChoice> answerFrom(std::vector<OpenTransactionChoice>* answers, int* asked) {
    co_return (*answers)[std::size_t((*asked)++)];
}

// `step` is taken by value so that the coroutine frame owns it, even if the caller's temporary is
// gone when the task ends.
QCoro::Task<bool> yes(std::vector<QString>* log, QString step) {
    log->push_back(step);
    co_return true;
}

// Logs before it answers, so a refused step shows in the log as well.
QCoro::Task<bool> answer(std::vector<QString>* log, QString step, bool value) {
    log->push_back(step);
    co_return value;
}

TEST_F(TransactionGuardTest, DecideStopsAtTheFirstCancel) {
    EditorTabModel a, b, c;
    std::vector<OpenTransactionChoice> answers{OpenTransactionChoice::commit, OpenTransactionChoice::cancel,
                                               OpenTransactionChoice::rollback};
    int asked = 0;
    auto ask = [&answers, &asked](EditorTabModel&) { return answerFrom(&answers, &asked); };
    // None of these tabs has a transaction, yet they are asked about: decide takes its list as
    // given and leaves the picking to its caller. Commit for `a`, cancel for `b`, so `c` is not
    // asked and the count stays at 2.
    EXPECT_FALSE(QCoro::waitFor(TransactionGuard::decide({&a, &b, &c}, ask)).has_value());
    EXPECT_EQ(asked, 2);
    // An empty list gives an empty set of decisions, not nullopt, which is kept for a cancel.
    // Callers can thus go on when there is nothing to decide.
    const auto none = QCoro::waitFor(TransactionGuard::decide({}, ask));
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
}

TEST_F(TransactionGuardTest, ResolveCarriesOutEveryDecisionAndReportsTheFailures) {
    // The server drops the connection when this commit text arrives, which makes a commit fail.
    // The rollback sends other text and goes through.
    addRule(QStringLiteral("WHILE @@TRANCOUNT > 0 COMMIT TRANSACTION"), {TdsDisconnect{}});
    auto failing = tabWithTransaction();
    auto rolledBack = tabWithTransaction();
    // A tab without a run model has nothing to commit, and its decision must not count as a
    // failure.
    EditorTabModel noModel;
    auto cancelled = tabWithTransaction();
    const auto failed = QCoro::waitFor(TransactionGuard::resolve({
        {failing.get(), OpenTransactionChoice::commit},
        {rolledBack.get(), OpenTransactionChoice::rollback},
        {&noModel, OpenTransactionChoice::commit},
        {cancelled.get(), OpenTransactionChoice::cancel},
    }));
    // The failures come in the order of the decisions. A cancel passed to resolve is reported too,
    // because its transaction stays open; one failure doesn't stop the decisions after it.
    EXPECT_EQ(failed, (std::vector<EditorTabModel*>{failing.get(), cancelled.get()}));
    EXPECT_FALSE(rolledBack->hasOpenTransaction());
    EXPECT_TRUE(cancelled->hasOpenTransaction());
}

TEST_F(TransactionGuardTest, CloseSettlesInOrderAndACancelStopsIt) {
    auto withTransaction = tabWithTransaction();
    EditorTabModel plain;
    std::vector<QString> log;
    // This only logs and leaves the transaction open. That close still goes on shows that it
    // relies on the answer it gets.
    auto settle = [&log](EditorTabModel&) { return yes(&log, QStringLiteral("settle")); };
    auto edits = [&log](EditorTabModel&) { return yes(&log, QStringLiteral("edits")); };
    auto confirm = [&log](EditorTabModel&) { return yes(&log, QStringLiteral("confirm")); };
    EXPECT_TRUE(QCoro::waitFor(TabClosing::close(*withTransaction, settle, edits, confirm)));
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("settle"), QStringLiteral("edits"),
                                         QStringLiteral("confirm")}));
    log.clear();
    // Without an open transaction the settle step is skipped, so the log starts at the edits.
    EXPECT_TRUE(QCoro::waitFor(TabClosing::close(plain, settle, edits, confirm)));
    EXPECT_EQ(log, (std::vector<QString>{QStringLiteral("edits"), QStringLiteral("confirm")}));

    log.clear();
    auto refuseEdits = [&log](EditorTabModel&) { return answer(&log, QStringLiteral("edits"), false); };
    // A refusal at the edits ends the close before the text is asked about. The closing mark must
    // go as well, or the tab could not be closed later.
    EXPECT_FALSE(QCoro::waitFor(TabClosing::close(plain, settle, refuseEdits, confirm)));
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("edits")});
    EXPECT_FALSE(TabClosing::isClosing(plain));
}

TEST_F(TransactionGuardTest, ASecondCloseOfTheSameTabReturnsAtOnce) {
    EditorTabModel tab;
    std::vector<QString> log;
    bool release = false;
    // A lambda coroutine reads its captures through the closure, so the closure has to outlive the
    // task.
    auto slowConfirm = [&release, &log](EditorTabModel&) -> QCoro::Task<bool> {
        log.push_back(QStringLiteral("confirm"));
        // Sleeping between looks gives the event loop its turn, which lets the test inspect the
        // tab in the middle of a close.
        while (!release)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return true;
    };
    auto edits = [&log](EditorTabModel&) { return yes(&log, QStringLiteral("edits")); };
    // The settle step may be empty here because the tab has no transaction. The task is kept, not
    // awaited, so that a second close can overlap it.
    auto first = TabClosing::close(tab, {}, edits, slowConfirm);
    ASSERT_TRUE(waitUntil([&] { return !log.empty() && log.back() == QStringLiteral("confirm"); }));
    EXPECT_TRUE(TabClosing::isClosing(tab));
    // The second call answers false without asking anything: the log still holds just the first
    // call's "edits" and "confirm".
    EXPECT_FALSE(QCoro::waitFor(TabClosing::close(tab, {}, edits, slowConfirm)));
    EXPECT_EQ(log.size(), 2u);
    // Must come before the wait below, or the first close would never finish.
    release = true;
    EXPECT_TRUE(QCoro::waitFor(std::move(first)));
    EXPECT_FALSE(TabClosing::isClosing(tab));
}

TEST_F(TransactionGuardTest, CloseEachStopsAtTheFirstTabThatStays) {
    EditorTabModel t1, t2, t3, t4;
    std::vector<QString> log;
    auto edits = [&log](EditorTabModel&) { return yes(&log, QStringLiteral("edits")); };
    EditorTabModel* third = &t3;
    // The tabs are told apart by address: t1 and t2 agree, t3 refuses, and t4 is not reached,
    // which makes three confirms out of four tabs.
    auto confirm = [&log, third](EditorTabModel& tab) {
        return answer(&log, QStringLiteral("confirm"), &tab != third);
    };
    EXPECT_FALSE(QCoro::waitFor(TabClosing::closeEach({&t1, &t2, &t3, &t4}, {}, edits, confirm)));
    EXPECT_EQ(std::count(log.begin(), log.end(), QStringLiteral("confirm")), 3);
}

TEST_F(TransactionGuardTest, UnsavedTextQuestions) {
    // With the first flag false there is no question at all. With it true, the second flag decides
    // whether saving is offered or only closing without it.
    EXPECT_EQ(TabClosing::question(false, true), std::nullopt);
    EXPECT_EQ(TabClosing::question(true, true), CloseQuestion::saveChanges);
    EXPECT_EQ(TabClosing::question(true, false), CloseQuestion::closeWithoutSaving);

    EditorTabModel tab;
    int closed = 0;
    auto close = [&closed](EditorTabModel&) { ++closed; };
    std::vector<QString> log;
    auto failingSave = [&log](EditorTabModel&) { return answer(&log, QStringLiteral("save"), false); };
    auto askSave = [](EditorTabModel&, CloseQuestion) -> QCoro::Task<CloseAnswer> {
        co_return CloseAnswer::save;
    };
    auto askDiscard = [](EditorTabModel&, CloseQuestion) -> QCoro::Task<CloseAnswer> {
        co_return CloseAnswer::discard;
    };
    auto askCancel = [](EditorTabModel&, CloseQuestion) -> QCoro::Task<CloseAnswer> {
        co_return CloseAnswer::cancel;
    };
    // The answer is to save, but the save fails, so the tab stays open and the text isn't lost.
    EXPECT_FALSE(
        QCoro::waitFor(TabClosing::confirm(tab, CloseQuestion::saveChanges, askSave, failingSave, close)));
    EXPECT_FALSE(QCoro::waitFor(
        TabClosing::confirm(tab, CloseQuestion::closeWithoutSaving, askCancel, failingSave, close)));
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(QCoro::waitFor(
        TabClosing::confirm(tab, CloseQuestion::closeWithoutSaving, askDiscard, failingSave, close)));
    // Without a question the tab closes unasked: askCancel would have kept it open. With the
    // discard above, that makes two closes, and the one save in the log is the failed one.
    EXPECT_TRUE(QCoro::waitFor(TabClosing::confirm(tab, std::nullopt, askCancel, failingSave, close)));
    EXPECT_EQ(closed, 2);
    EXPECT_EQ(log.size(), 1u);
}

} // namespace
} // namespace orvek::testing
