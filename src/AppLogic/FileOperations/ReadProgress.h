#pragma once
// How far a long read of a file has come, and whether the user called it off: the reader sets the
// size and adds what it read as it goes; the window reads both to show the progress, and its Cancel
// asks the reader to stop at its next slice. Any thread.

#include <QtGlobal>

#include <atomic>

namespace orvek {

class ReadProgress {
public:
    void setTotal(qint64 bytes) { m_total.store(bytes, std::memory_order_relaxed); }
    qint64 total() const { return m_total.load(std::memory_order_relaxed); }
    void add(qint64 bytes) { m_done.fetch_add(bytes, std::memory_order_relaxed); }
    qint64 done() const { return m_done.load(std::memory_order_relaxed); }

    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }

private:
    std::atomic<qint64> m_total = 0;
    std::atomic<qint64> m_done = 0;
    std::atomic<bool> m_cancelled = false;
};

} // namespace orvek
