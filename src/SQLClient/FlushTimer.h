#pragma once
// Whether a flush interval has passed since the last hand-over of a stream that asks after every
// row. The steady clock costs a streamed row several percent of its time (it reads the time stamp
// counter); the coarse clock, the time of the last tick, a quarter of that. The coarse clock trails
// the steady one by less than its resolution, so while it shows less than the interval minus two
// resolutions, the interval cannot have passed and the steady clock is not read: the answers are the
// steady clock's own.

#include <chrono>
#include <ctime>

namespace orvek {

// The process's clocks behind the flush interval, an algorithm deadline of the stream; tests give
// clocks of their own.
struct SystemFlushClocks {
    static std::chrono::nanoseconds steady() { return std::chrono::steady_clock::now().time_since_epoch(); }
#ifdef CLOCK_MONOTONIC_COARSE
    static std::chrono::nanoseconds coarse() {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
        return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    }
    // Zero when there is no coarse clock.
    static std::chrono::nanoseconds coarseResolution() {
        timespec ts{};
        if (clock_getres(CLOCK_MONOTONIC_COARSE, &ts) != 0) return {};
        return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    }
#else
    static std::chrono::nanoseconds coarse() {
        return {};
    }
    static std::chrono::nanoseconds coarseResolution() {
        return {};
    }
#endif
};

template <typename Clocks>
class BasicFlushTimer {
public:
    BasicFlushTimer(std::chrono::nanoseconds interval, Clocks clocks = {})
        : m_clocks(clocks)
        , m_interval(interval) {
        const std::chrono::nanoseconds resolution = m_clocks.coarseResolution();
        // Twice the resolution, for a tick that comes a little late; an interval within that of
        // zero is always asked of the steady clock.
        if (resolution > std::chrono::nanoseconds::zero() && m_interval > 2 * resolution) {
            m_coarseBelow = m_interval - 2 * resolution;
            m_useCoarse = true;
        }
        restart();
    }

    // A hand-over happened now.
    void restart() {
        m_steadyStart = m_clocks.steady();
        if (m_useCoarse) m_coarseStart = m_clocks.coarse();
    }

    // Whether the interval has passed since the last restart, by the steady clock.
    bool due() {
        if (m_useCoarse && m_clocks.coarse() - m_coarseStart < m_coarseBelow) return false;
        return m_clocks.steady() - m_steadyStart >= m_interval;
    }

private:
    Clocks m_clocks;
    std::chrono::nanoseconds m_interval;
    std::chrono::nanoseconds m_coarseBelow{};
    bool m_useCoarse = false;
    std::chrono::nanoseconds m_steadyStart{};
    std::chrono::nanoseconds m_coarseStart{};
};

using FlushTimer = BasicFlushTimer<SystemFlushClocks>;

} // namespace orvek
