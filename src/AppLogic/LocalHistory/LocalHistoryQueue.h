#pragma once
// One worker thread running tasks in submission order, shared by every local history store of the
// process: recording happens off the main thread, and a reader is answered once every record queued
// before it has finished. The main thread never waits for the queue: a record of a long text can
// keep it busy for a while, and a window that waited for it froze with keys typed meanwhile landing
// in whatever tab opened next. It awaits a LocalHistoryRead instead.

#include "AppLogic/Async/ResumingJob.h"

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace orvek {

class LocalHistoryQueue {
public:
    LocalHistoryQueue();
    ~LocalHistoryQueue(); // runs what is queued, then stops
    LocalHistoryQueue(const LocalHistoryQueue&) = delete;
    LocalHistoryQueue& operator=(const LocalHistoryQueue&) = delete;

    void async(std::function<void()> task);
    // Returns once every task queued before the call has run. Blocks: never from a queued task, nor
    // from the main thread of a window (tests and worker threads only).
    void sync();

    // The process's queue, made on first use.
    static LocalHistoryQueue& shared();

private:
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_tasks;
    bool m_stopping = false;
    std::thread m_thread;
};

// `co_await` on a thread with an event loop (the main thread): runs the work on the queue once every
// task queued before it has run, then resumes the awaiting coroutine on its own thread, through its
// event loop, with the work's result. Made by the store's readers; awaited once.
template <typename T>
class LocalHistoryRead {
public:
    LocalHistoryRead(LocalHistoryQueue& queue, std::function<T()> work)
        : m_queue(queue)
        , m_work(std::move(work)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) {
        m_queue.async(resumingJob(std::move(m_work), m_result, waiter));
    }
    T await_resume() { return std::move(**m_result); }

private:
    LocalHistoryQueue& m_queue;
    std::function<T()> m_work;
    std::shared_ptr<std::optional<T>> m_result = std::make_shared<std::optional<T>>();
};

} // namespace orvek
