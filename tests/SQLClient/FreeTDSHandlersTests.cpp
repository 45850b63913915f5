#include "SQLClient/FreeTDSHandlers.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace orvek;

namespace {

// Slots are keyed by the handle's address; these tests never hand them to the library.
DbProcess* fakeHandle(std::uintptr_t n) {
    return reinterpret_cast<DbProcess*>(0x1000 + n * 16);
}

struct SlotGuard {
    DbProcess* handle;
    ~SlotGuard() { FreeTDSHandlers::removeSlot(handle); }
};

} // namespace

TEST(FreeTDSHandlers, FirstServerErrorWinsAndInformationIsNeverAnError) {
    DbProcess* h = fakeHandle(1);
    SlotGuard guard{h};
    FreeTDSHandlers::registerSlot(h, std::nullopt, std::make_shared<CancelGeneration>());
    std::vector<QString> sunk;
    ASSERT_TRUE(
        FreeTDSHandlers::beginQuery(h, 0, [&](int, int, int, const QString& text) { sunk.push_back(text); }));
    FreeTDSHandlers::messageHandler(h, 5701, 1, 10, "Changed database context", "S", "", 1);
    FreeTDSHandlers::messageHandler(h, 208, 1, 16, "Invalid object name 'a'.", "S", "", 2);
    FreeTDSHandlers::messageHandler(h, 207, 1, 16, "Invalid column name 'b'.", "S", "", 3);
    EXPECT_EQ(sunk.size(), 3u);
    FreeTDSHandlers::endQuery(h);
    const ErrorSlot slot = FreeTDSHandlers::take(h);
    ASSERT_TRUE(slot.serverError);
    EXPECT_EQ(*slot.serverError, (ServerErrorInfo{208, 16, QStringLiteral("Invalid object name 'a'.")}));
    // Taken: the second copy holds no errors.
    EXPECT_FALSE(FreeTDSHandlers::take(h).serverError);
}

TEST(FreeTDSHandlers, ClientErrorTexts) {
    DbProcess* h = fakeHandle(2);
    SlotGuard guard{h};
    FreeTDSHandlers::registerSlot(h, std::nullopt, nullptr);
    struct Case {
        const char* dberrstr;
        const char* oserrstr;
        QString expected;
    };
    const Case cases[] = {
        {"Write to the server failed", "Connection reset by peer",
         QStringLiteral("Write to the server failed (Connection reset by peer)")},
        {nullptr, nullptr, QStringLiteral("db-lib error 20004")},
        {"", "Broken pipe", QStringLiteral("db-lib error 20004 (Broken pipe)")},
        {"Adaptive Server connection failed", "Success", QStringLiteral("Adaptive Server connection failed")},
    };
    for (const Case& c : cases) {
        FreeTDSHandlers::beginQuery(h, 0);
        EXPECT_EQ(FreeTDSHandlers::errorHandler(h, 9, 20004, 0, c.dberrstr, c.oserrstr), 2); // INT_CANCEL
        FreeTDSHandlers::errorHandler(h, 9, 20005, 0, "second", nullptr);
        EXPECT_EQ(FreeTDSHandlers::take(h).clientError, c.expected);
    }
}

TEST(FreeTDSHandlers, ReportsWithoutASlotLandInTheLoginSlot) {
    FreeTDSHandlers::resetLoginSlot();
    DbProcess* unknown = fakeHandle(3);
    FreeTDSHandlers::messageHandler(unknown, 18456, 1, 14, "Login failed for user 'x'.", "S", "", 1);
    FreeTDSHandlers::errorHandler(nullptr, 9, 20009, 0, "Unable to connect", nullptr);
    const ErrorSlot login = FreeTDSHandlers::takeLoginSlot();
    ASSERT_TRUE(login.serverError);
    EXPECT_EQ(login.serverError->number, 18456);
    EXPECT_EQ(login.clientError, QStringLiteral("Unable to connect"));
    EXPECT_FALSE(FreeTDSHandlers::takeLoginSlot().serverError);
}

TEST(FreeTDSHandlers, CancelMarksOnlyBatchesIssuedBeforeIt) {
    DbProcess* h = fakeHandle(4);
    SlotGuard guard{h};
    auto cancels = std::make_shared<CancelGeneration>();
    FreeTDSHandlers::registerSlot(h, std::nullopt, cancels);

    // A cancel while no batch runs: a batch issued before it is stopped at once...
    const std::int64_t issuedBefore = cancels->count();
    cancels->raise();
    EXPECT_FALSE(FreeTDSHandlers::beginQuery(h, issuedBefore));
    EXPECT_TRUE(FreeTDSHandlers::peekStopped(h));
    FreeTDSHandlers::endQuery(h);
    // ...a batch issued after it runs.
    ASSERT_TRUE(FreeTDSHandlers::beginQuery(h, cancels->count()));
    EXPECT_EQ(FreeTDSHandlers::shouldInterrupt(h), 0);
    // A cancel during the batch interrupts it once.
    cancels->raise();
    EXPECT_EQ(FreeTDSHandlers::shouldInterrupt(h), 1);
    EXPECT_EQ(FreeTDSHandlers::shouldInterrupt(h), 0);
    const ErrorSlot slot = FreeTDSHandlers::take(h);
    EXPECT_TRUE(slot.cancelled);
    EXPECT_FALSE(slot.timedOut);
    FreeTDSHandlers::endQuery(h);
    // The chunk check of a stream marks a later cancel only when nothing marked it yet.
    ASSERT_TRUE(FreeTDSHandlers::beginQuery(h, cancels->count()));
    EXPECT_FALSE(FreeTDSHandlers::markCancelledIfRequested(h));
    cancels->raise();
    EXPECT_TRUE(FreeTDSHandlers::markCancelledIfRequested(h));
    EXPECT_FALSE(FreeTDSHandlers::markCancelledIfRequested(h));
    EXPECT_EQ(FreeTDSHandlers::shouldInterrupt(h), 0);
    FreeTDSHandlers::endQuery(h);
}

TEST(FreeTDSHandlers, TimeOutAtTheFirstCheckPastTheLimit) {
    DbProcess* h = fakeHandle(5);
    SlotGuard guard{h};
    auto cancels = std::make_shared<CancelGeneration>();
    FreeTDSHandlers::registerSlot(h, 5, cancels);
    const std::int64_t second = 1'000'000'000;
    ASSERT_TRUE(FreeTDSHandlers::beginQuery(h, 0));
    const std::int64_t start = FreeTDSHandlers::bootTimeNow();
    EXPECT_EQ(FreeTDSHandlers::shouldInterruptAt(h, start + 4 * second), 0);
    EXPECT_EQ(FreeTDSHandlers::shouldInterruptAt(h, start + 5 * second + 1), 1);
    EXPECT_EQ(FreeTDSHandlers::shouldInterruptAt(h, start + 9 * second), 0);
    EXPECT_TRUE(FreeTDSHandlers::take(h).timedOut);
    // Between batches no time-out is reported.
    FreeTDSHandlers::endQuery(h);
    FreeTDSHandlers::beginQuery(h, 0);
    FreeTDSHandlers::endQuery(h);
    EXPECT_EQ(FreeTDSHandlers::shouldInterruptAt(h, start + 100 * second), 0);
    // No handle, or no slot: never interrupt.
    EXPECT_EQ(FreeTDSHandlers::shouldInterrupt(nullptr), 0);
    EXPECT_EQ(FreeTDSHandlers::shouldInterrupt(fakeHandle(99)), 0);
}

TEST(FreeTDSHandlers, SinkIsDroppedAtTheEndOfTheBatch) {
    DbProcess* h = fakeHandle(6);
    SlotGuard guard{h};
    FreeTDSHandlers::registerSlot(h, std::nullopt, nullptr);
    int calls = 0;
    FreeTDSHandlers::beginQuery(h, 0, [&](int, int, int, const QString&) { ++calls; });
    FreeTDSHandlers::messageHandler(h, 0, 1, 0, "one", "", "", 1);
    FreeTDSHandlers::endQuery(h);
    FreeTDSHandlers::messageHandler(h, 0, 1, 0, "two", "", "", 1);
    EXPECT_EQ(calls, 1);
}

// The library's time-out report after a stop: the first asks for the attention to be sent and the
// session kept (INT_TIMEOUT); once the grace has passed without an acknowledgement the interrupt
// check fires once more and the next report gives the session up (INT_CANCEL).
TEST(FreeTDSHandlers, StopSendsAnAttentionAndGivesUpOnlyAfterTheGrace) {
    DbProcess* h = fakeHandle(7);
    SlotGuard guard{h};
    auto cancels = std::make_shared<CancelGeneration>();
    FreeTDSHandlers::registerSlot(h, std::nullopt, cancels);
    FreeTDSHandlers::setAttentionGrace(h, std::chrono::seconds(5));
    const std::int64_t second = 1'000'000'000;
    constexpr int sybetime = 20003, intCancel = 2, intTimeout = 3;
    ASSERT_TRUE(FreeTDSHandlers::beginQuery(h, 0));
    // A time-out report with no stop behind it is a failure like any other.
    EXPECT_EQ(FreeTDSHandlers::errorHandler(h, 6, sybetime, 0, "timed out", nullptr), intCancel);
    FreeTDSHandlers::take(h);

    cancels->raise();
    EXPECT_EQ(FreeTDSHandlers::shouldInterrupt(h), 1);
    const std::int64_t sent = FreeTDSHandlers::bootTimeNow();
    EXPECT_EQ(FreeTDSHandlers::errorHandler(h, 6, sybetime, 0, "timed out", nullptr), intTimeout);
    EXPECT_EQ(FreeTDSHandlers::shouldInterruptAt(h, sent + 4 * second), 0);
    EXPECT_EQ(FreeTDSHandlers::shouldInterruptAt(h, sent + 6 * second), 1);
    EXPECT_EQ(FreeTDSHandlers::shouldInterruptAt(h, sent + 7 * second), 0);
    EXPECT_EQ(FreeTDSHandlers::errorHandler(h, 6, sybetime, 0, "timed out", nullptr), intCancel);
    const ErrorSlot slot = FreeTDSHandlers::take(h);
    EXPECT_TRUE(slot.cancelled);
    EXPECT_EQ(slot.clientError, QStringLiteral("The server did not acknowledge the cancel"));
    FreeTDSHandlers::endQuery(h);

    // The next batch starts afresh: its own stop gets its own attention.
    ASSERT_TRUE(FreeTDSHandlers::beginQuery(h, cancels->count()));
    cancels->raise();
    EXPECT_EQ(FreeTDSHandlers::shouldInterrupt(h), 1);
    EXPECT_EQ(FreeTDSHandlers::errorHandler(h, 6, sybetime, 0, "timed out", nullptr), intTimeout);
    FreeTDSHandlers::endQuery(h);
}

// The watchdog's park for a cancel the session's thread has not acted on: only while a batch runs
// that was issued before the cancel, and only when nothing has stopped it yet (the ordinary road, or
// an earlier park); the interrupt check then stops the batch once and puts the socket back. Giving up
// holds only for a stopped batch, once.
TEST(FreeTDSHandlers, UnnoticedCancelIsParkedOnceAndGivenUpOnOnce) {
    using FreeTDSHandlers::UnnoticedStop;
    DbProcess* h = fakeHandle(8);
    SlotGuard guard{h};
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    const int socket = ends[0];
    auto cancels = std::make_shared<CancelGeneration>();
    FreeTDSHandlers::registerSlot(h, std::nullopt, cancels);
    FreeTDSHandlers::setAttentionGrace(h, std::chrono::seconds(5));

    cancels->raise(); // between batches: nothing to park, nothing to give up
    EXPECT_EQ(FreeTDSHandlers::parkForUnnoticedCancel(h, socket), UnnoticedStop::none);
    EXPECT_FALSE(FreeTDSHandlers::giveUpOnStop(h));

    ASSERT_TRUE(FreeTDSHandlers::beginQuery(h, cancels->count()));
    EXPECT_EQ(FreeTDSHandlers::parkForUnnoticedCancel(h, socket), UnnoticedStop::none)
        << "a batch issued after the cancel";
    EXPECT_FALSE(FreeTDSHandlers::giveUpOnStop(h)) << "a batch that was not stopped";
    cancels->raise();
    EXPECT_EQ(FreeTDSHandlers::parkForUnnoticedCancel(h, socket), UnnoticedStop::parked);
    EXPECT_TRUE(FreeTDSHandlers::socketParked(h));
    // The descriptor now reads as a quiet stand-in, not as the socket: what the peer sends waits,
    // and so does what the library would write.
    ASSERT_EQ(::send(ends[1], "x", 1, MSG_NOSIGNAL), 1);
    char byte = 0;
    EXPECT_LT(::recv(socket, &byte, 1, MSG_DONTWAIT), 0);
    pollfd standIn{socket, POLLIN | POLLOUT, 0};
    EXPECT_EQ(::poll(&standIn, 1, 0), 0) << "neither readable nor writable";
    EXPECT_LT(::send(socket, "y", 1, MSG_NOSIGNAL | MSG_DONTWAIT), 0);
    EXPECT_EQ(FreeTDSHandlers::parkForUnnoticedCancel(h, socket), UnnoticedStop::none);
    EXPECT_EQ(FreeTDSHandlers::shouldInterrupt(h), 1) << "the interrupt check stops the batch";
    FreeTDSHandlers::restoreSocket(h);
    EXPECT_FALSE(FreeTDSHandlers::socketParked(h));
    EXPECT_EQ(::recv(socket, &byte, 1, MSG_DONTWAIT), 1) << "the socket is back, its bytes untouched";
    EXPECT_EQ(byte, 'x');
    EXPECT_EQ(::recv(ends[1], &byte, 1, MSG_DONTWAIT), -1) << "nothing written meanwhile reached the peer";
    EXPECT_EQ(FreeTDSHandlers::parkForUnnoticedCancel(h, socket), UnnoticedStop::none);
    EXPECT_TRUE(FreeTDSHandlers::giveUpOnStop(h));
    EXPECT_FALSE(FreeTDSHandlers::giveUpOnStop(h));
    const ErrorSlot slot = FreeTDSHandlers::take(h);
    EXPECT_TRUE(slot.cancelled);
    EXPECT_TRUE(slot.gaveUpOnAttention);
    EXPECT_EQ(slot.clientError, QStringLiteral("The server did not acknowledge the cancel"));
    FreeTDSHandlers::endQuery(h);

    // A cancel the interrupt check acted on is the ordinary road's: no park.
    ASSERT_TRUE(FreeTDSHandlers::beginQuery(h, cancels->count()));
    cancels->raise();
    EXPECT_EQ(FreeTDSHandlers::shouldInterrupt(h), 1);
    EXPECT_EQ(FreeTDSHandlers::parkForUnnoticedCancel(h, socket), UnnoticedStop::none);
    EXPECT_TRUE(FreeTDSHandlers::giveUpOnStop(h));
    FreeTDSHandlers::endQuery(h);

    // A batch that ends while its socket is parked gets it back.
    ASSERT_TRUE(FreeTDSHandlers::beginQuery(h, cancels->count()));
    cancels->raise();
    EXPECT_EQ(FreeTDSHandlers::parkForUnnoticedCancel(h, socket), UnnoticedStop::parked);
    FreeTDSHandlers::endQuery(h);
    EXPECT_FALSE(FreeTDSHandlers::socketParked(h));
    ::close(ends[0]);
    ::close(ends[1]);
}
