#include "AppLogic/Async/SignalWait.h"
#include "AppLogic/Validation/ValidationSession.h"
#include "TextKit/ManualTimeSource.h"

#include "support/EventLoopWait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QObject>

#include <qcoro/qcorotask.h>

#include <memory>

using namespace orvek;

namespace {

class Bell : public QObject {
    Q_OBJECT
public:
    void ring(int n) { Q_EMIT rang(n); }
Q_SIGNALS:
    void rang(int);
};

QCoro::Task<> waitOnce(Bell* bell, int* resumed, std::optional<bool>* fired) {
    *fired = co_await nextEmission(bell, &Bell::rang);
    ++*resumed;
}

void drainEvents() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

// A signal emitted twice before the event loop runs resumes the waiter once; the second emission's
// delivery must not touch the coroutine, whose frame is gone by then (ASan reports it otherwise).
TEST(SignalWait, EmissionsBeforeDeliveryResumeOnceAndNeverAfterTheFrameIsGone) {
    Bell bell;
    int resumed = 0;
    std::optional<bool> fired;
    waitOnce(&bell, &resumed, &fired);
    bell.ring(1);
    bell.ring(2);
    EXPECT_EQ(resumed, 0) << "never resumed inside the emission";
    drainEvents();
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(fired, true);
    bell.ring(3);
    drainEvents();
    EXPECT_EQ(resumed, 1);
}

TEST(SignalWait, ASenderDestroyedWhileWaitedOnResumesTheWaiter) {
    auto bell = std::make_unique<Bell>();
    int resumed = 0;
    std::optional<bool> fired;
    waitOnce(bell.get(), &resumed, &fired);
    bell.reset();
    drainEvents();
    EXPECT_EQ(resumed, 1);
    EXPECT_EQ(fired, false);

    // A sender already gone does not suspend at all.
    Bell* none = nullptr;
    waitOnce(none, &resumed, &fired);
    EXPECT_EQ(resumed, 2);
}

// Checks queued behind one another: the first ends, the second is already cancelled and ends at once,
// so the third hears "turn ended" twice before its first wake-up is delivered. It must run once, and
// the second wake-up must not reach its finished check.
TEST(SignalWait, CancelledValidationChecksHandTheirTurnOnSafely) {
    Bell gate;
    auto session = std::make_unique<ValidationSession>(
        [&gate]() -> QCoro::Task<ConnectResult> {
            co_await nextEmission(&gate, &Bell::rang);
            co_return std::unexpected(SQLError::loginFailed(QStringLiteral("Login failed for user 'sa'.")));
        },
        orvek::testing::ManualTimeSource::make());
    std::vector<ParseCheckResult> results;
    auto collect = [](ValidationSession* s, std::stop_token token,
                      std::vector<ParseCheckResult>* out) -> QCoro::Task<> {
        out->push_back(co_await s->check(QStringLiteral("SELECT 1"), token));
    };
    std::stop_source stopped;
    stopped.request_stop();
    collect(session.get(), {}, &results);
    collect(session.get(), stopped.get_token(), &results);
    collect(session.get(), stopped.get_token(), &results);
    gate.ring(0);
    ASSERT_TRUE(orvek::test::waitUntil([&] { return results.size() == 3; }));
    drainEvents();
    EXPECT_EQ(results[0].kind, ParseCheckResult::Kind::unavailable);
    EXPECT_EQ(results[1], ParseCheckResult::unavailable(ParseCheckResult::cancelledText()));
    EXPECT_EQ(results[2], ParseCheckResult::unavailable(ParseCheckResult::cancelledText()));
}

#include "SignalWaitTests.moc"
