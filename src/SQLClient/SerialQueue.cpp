#include "SQLClient/SerialQueue.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include <pthread.h>

namespace orvek {

struct SerialQueue::Shared {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<std::move_only_function<void()>> jobs;
    bool stopping = false;
    std::thread thread;
};

namespace {

// The thread keeps the shared state alive on its own, so it can outlive the queue object.
void workerLoop(std::shared_ptr<SerialQueue::Shared> shared);

} // namespace

SerialQueue::SerialQueue(QString label)
    : m_label(std::move(label))
    , m_shared(std::make_shared<Shared>()) {
    m_shared->thread = std::thread([shared = m_shared] { workerLoop(shared); });
    // Thread names are limited to 15 bytes; the label's start is enough to spot it in a debugger.
    pthread_setname_np(m_shared->thread.native_handle(), m_label.left(15).toUtf8().constData());
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard guard(m_shared->lock);
        m_shared->stopping = true;
    }
    m_shared->wake.notify_all();
    if (isCurrent())
        m_shared->thread.detach(); // never join a thread from itself
    else
        m_shared->thread.join();
}

void SerialQueue::submit(std::move_only_function<void()> job) {
    {
        std::lock_guard guard(m_shared->lock);
        m_shared->jobs.push_back(std::move(job));
    }
    m_shared->wake.notify_one();
}

bool SerialQueue::isCurrent() const {
    return m_shared->thread.get_id() == std::this_thread::get_id();
}

pthread_t SerialQueue::nativeHandle() const {
    return m_shared->thread.native_handle();
}

namespace {

void workerLoop(std::shared_ptr<SerialQueue::Shared> shared) {
    for (;;) {
        std::move_only_function<void()> job;
        {
            std::unique_lock guard(shared->lock);
            shared->wake.wait(guard, [&] { return shared->stopping || !shared->jobs.empty(); });
            if (shared->jobs.empty()) return; // stopping, and nothing left to run
            job = std::move(shared->jobs.front());
            shared->jobs.pop_front();
        }
        job();
        job = nullptr; // release what the job holds here, before waiting again
    }
}

} // namespace

} // namespace orvek
