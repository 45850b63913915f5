#pragma once
// Blocking file work run on the shared thread pool, awaited by a coroutine on the main thread:
// `auto job = offMainThread(work); auto result = co_await job;` (named first: g++ 12 destroys a
// capturing lambda twice when it is a temporary of the co_await expression). The work starts only once the
// coroutine is suspended, and the coroutine resumes exactly once, through its own thread's event loop. (An
// awaited QFuture can report "finished" twice when it finishes while the watcher attaches, which would resume
// a coroutine that has already ended.)

#include "AppLogic/Async/ResumingJob.h"

#include <QThreadPool>

#include <coroutine>
#include <memory>
#include <optional>
#include <type_traits>

namespace orvek {

template <typename F>
class OffMainThread {
public:
    using Result = std::invoke_result_t<F>;

    explicit OffMainThread(F work, QThreadPool* pool = QThreadPool::globalInstance())
        : m_work(std::make_shared<std::optional<F>>(std::move(work)))
        , m_pool(pool) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiter) {
        // The work goes to the worker whole: nothing of what it holds stays behind (a share of a
        // text would be kept until the awaiting coroutine ends).
        F work = std::move(**m_work);
        m_work->reset();
        m_pool->start(resumingJob(std::move(work), m_result, waiter));
    }

    Result await_resume() { return std::move(**m_result); }

private:
    // Held once for every copy: g++ 12 copies an awaitable named in a co_await expression and
    // suspends the copy, so a work held by value stayed whole in the named one, captures and all.
    std::shared_ptr<std::optional<F>> m_work;
    QThreadPool* m_pool;
    std::shared_ptr<std::optional<Result>> m_result = std::make_shared<std::optional<Result>>();
};

template <typename F>
OffMainThread<F> offMainThread(F work) {
    return OffMainThread<F>(std::move(work));
}

// The same on a pool of the caller's (one that runs its jobs in order, for instance).
template <typename F>
OffMainThread<F> offMainThread(QThreadPool& pool, F work) {
    return OffMainThread<F>(std::move(work), &pool);
}

} // namespace orvek
