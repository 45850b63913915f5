#pragma once
// The local history's queue held busy until `release`, as a record of a long text holds it: a test
// sees that the window goes on answering meanwhile and that what it asked the history comes after.

#include "AppLogic/LocalHistory/LocalHistoryQueue.h"

#include <QSemaphore>

namespace orvek::test {

class BusyHistoryQueue {
public:
    // A test that stopped before `release` lets the queue go and waits for what was queued behind it.
    ~BusyHistoryQueue() {
        if (!m_held) return;
        release();
        LocalHistoryQueue::shared().sync();
    }
    // True once the queue is running the holding task.
    bool hold() {
        m_held = true;
        LocalHistoryQueue::shared().async([this] {
            m_started.release();
            m_released.acquire();
        });
        return m_started.tryAcquire(1, 10'000);
    }
    void release() {
        m_held = false;
        m_released.release();
    }

private:
    bool m_held = false;
    QSemaphore m_started, m_released;
};

} // namespace orvek::test
