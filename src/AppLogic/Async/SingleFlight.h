#pragma once
// One background pass that runs at most once at a time. A request made while a run is under way
// waits, and a newer request replaces the one waiting: only the newest starts once the run ends.
// A pure pass cannot be stopped half-way, so without this every pause in typing started another
// whole-text run beside the stale ones still going, and the pool's threads took the cores the
// window needed to show the next keystroke. Used on one thread only.

#include <functional>
#include <utility>

namespace orvek {

class SingleFlight {
public:
    // Starts a run and says so; false when it found nothing to run after all (its request was
    // overtaken), which leaves the pass idle.
    using Begin = std::function<bool()>;

    // Calls `begin` now when no run is under way, else keeps it for when the run ends.
    void start(Begin begin) {
        if (m_running) {
            m_waiting = std::move(begin);
            return;
        }
        m_running = begin();
    }
    // The run under way ended, its result shown or dropped: the waiting request, if any, starts.
    void finished() {
        m_running = false;
        if (!m_waiting) return;
        const Begin next = std::exchange(m_waiting, nullptr);
        m_running = next();
    }
    bool running() const { return m_running; }
    bool waiting() const { return bool(m_waiting); }

private:
    bool m_running = false;
    Begin m_waiting;
};

} // namespace orvek
