#include "AppLogic/LocalHistory/LocalHistoryQueue.h"

#include <future>

namespace orvek {

LocalHistoryQueue::LocalHistoryQueue()
    : m_thread([this] { work(); }) {}

LocalHistoryQueue::~LocalHistoryQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void LocalHistoryQueue::async(std::function<void()> task) {
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

void LocalHistoryQueue::sync() {
    std::promise<void> done;
    auto finished = done.get_future();
    async([&done] { done.set_value(); });
    finished.wait();
}

LocalHistoryQueue& LocalHistoryQueue::shared() {
    // The one queue of the process, as the history's writes must run one at a time across stores.
    static LocalHistoryQueue queue;
    return queue;
}

void LocalHistoryQueue::work() {
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
            if (m_tasks.empty()) return;
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
}

} // namespace orvek
