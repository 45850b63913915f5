#pragma once
// The job an awaitable hands to a worker: it runs the work, keeps the result for the awaiting side
// and resumes the waiting coroutine on the thread that awaits, through that thread's event loop.

#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <memory>
#include <optional>

namespace orvek {

// Made on the awaiting thread, in await_suspend.
template <typename Work, typename Result>
auto resumingJob(Work work, std::shared_ptr<std::optional<Result>> result, std::coroutine_handle<> waiter) {
    auto* context = new QObject(); // lives in the awaiting thread; gone after the resume
    return [work = std::move(work), result = std::move(result), context, waiter]() mutable {
        result->emplace(work());
        QMetaObject::invokeMethod(
            context,
            [context, waiter] {
                delete context;
                waiter.resume();
            },
            Qt::QueuedConnection);
    };
}

} // namespace orvek
