#pragma once
// The ordered, unbounded hand-over of stream events from a connection's thread to the main thread.
// Nothing is dropped; the main thread takes everything pending at once and is woken by a queued
// call whenever something new arrived since its last take.

#include "SQLClient/SQLConnection.h"

#include <QObject>

#include <memory>
#include <mutex>
#include <vector>

namespace orvek {

// Main thread: emits `woke` when the channel has news.
class RunWaker : public QObject {
    Q_OBJECT
public:
    void fire() { Q_EMIT woke(); }
Q_SIGNALS:
    void woke();
};

// One event as handed over. Rows past the kept-row cap are not copied across, only counted.
struct ChannelEvent {
    StreamEvent event;
    std::int64_t uncopiedRows = 0; // rows of a block beyond the cap, counted but not carried
};

struct RunChannel : std::enable_shared_from_this<RunChannel> {
    struct Taken {
        std::vector<ChannelEvent> events;
        bool closed = false;
    };

    // Any thread.
    void push(ChannelEvent event);
    void close(StreamResult result);
    void wake();
    // Main thread: everything pending, and whether the stream had ended before this take.
    Taken take();
    StreamResult result();

    RunWaker* waker = nullptr; // main thread only; set while the run task waits on the channel

private:
    void postWakeLocked();
    std::mutex m_lock;
    std::vector<ChannelEvent> m_pending;
    bool m_closed = false;
    bool m_wakePosted = false;
    StreamResult m_result;
};

} // namespace orvek
