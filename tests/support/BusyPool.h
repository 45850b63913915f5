#pragma once
// Every worker of the global thread pool held until `release`, so that work started meanwhile waits
// its turn: a test sees what the code does while its background runs are still under way.

#include <QSemaphore>
#include <QThreadPool>

namespace orvek::test {

class BusyPool {
public:
    // A test that stopped before `release` lets the workers go before they outlive what they wait on.
    ~BusyPool() {
        if (m_held) {
            release();
            QThreadPool::globalInstance()->waitForDone();
        }
    }
    bool hold() {
        m_held = true;
        for (int k = 0; k < m_workers; ++k)
            QThreadPool::globalInstance()->start([this] {
                m_started.release();
                m_released.acquire();
            });
        return m_started.tryAcquire(m_workers, 10'000);
    }
    void release() {
        m_held = false;
        m_released.release(m_workers);
    }

private:
    bool m_held = false;
    const int m_workers = QThreadPool::globalInstance()->maxThreadCount();
    QSemaphore m_started, m_released;
};

} // namespace orvek::test
