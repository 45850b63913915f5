#pragma once
// Lets go of a value on the shared pool. Giving back the last share of a block of hundreds of
// megabytes is the kernel unmapping it page by page: 90 ms for 600 MB on the main thread, a turn
// the window waits for, where a worker does it unseen.

#include <QThreadPool>

#include <memory>
#include <utility>

namespace orvek {

template <typename T>
void releaseOffMainThread(T value) {
    // Through a shared pointer, as the pool takes only copyable work; moved in whole, so that the
    // worker's is the only share left.
    auto job = [held = std::make_shared<T>(std::move(value))]() mutable { held.reset(); };
    QThreadPool::globalInstance()->start(std::move(job));
}

} // namespace orvek
