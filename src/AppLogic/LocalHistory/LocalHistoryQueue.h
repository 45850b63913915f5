#pragma once
// One worker thread running tasks in submission order, shared by every local history store of the
// process: recording happens off the main thread, and a reader can wait until every record queued
// before it has finished.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace orvek {

class LocalHistoryQueue {
public:
    LocalHistoryQueue();
    ~LocalHistoryQueue(); // runs what is queued, then stops
    LocalHistoryQueue(const LocalHistoryQueue&) = delete;
    LocalHistoryQueue& operator=(const LocalHistoryQueue&) = delete;

    void async(std::function<void()> task);
    // Returns once every task queued before the call has run. Never call it from a queued task.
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

} // namespace orvek
