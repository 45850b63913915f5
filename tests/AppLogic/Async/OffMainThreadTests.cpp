#include "AppLogic/Async/OffMainThread.h"

#include "support/EventLoopWait.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

using namespace orvek;

namespace {

// A save's work, as it is written: named, then awaited. It takes what it captured for its own,
// lets it go, and waits until the test has looked.
QCoro::Task<qsizetype> measure(QString text, QSemaphore* letGo, QSemaphore* looked) {
    auto job = offMainThread([text = std::move(text), letGo, looked]() mutable {
        const qsizetype size = text.size();
        text = QString();
        letGo->release();
        looked->acquire();
        return size;
    });
    co_return co_await job;
}

} // namespace

// Once the work has let go of what it captured, nothing on the awaiting side still shares it: a share
// kept until the coroutine ended made the editor's next key copy all of a text being saved.
TEST(OffMainThread, TheWorkTakesItsCapturesWholeToTheWorker) {
    const QString text = QStringLiteral("SELECT 1;\n").repeated(1000);
    QSemaphore letGo;
    QSemaphore looked;
    std::optional<qsizetype> result;
    auto run = [&]() -> QCoro::Task<> { result = co_await measure(text, &letGo, &looked); };
    auto task = run();
    letGo.acquire();
    EXPECT_TRUE(text.isDetached());
    looked.release();
    ASSERT_TRUE(test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, text.size());
}
