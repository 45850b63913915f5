#include "SQLClient/FlushTimer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace orvek;
using namespace std::chrono_literals;

namespace {

// The time as a test sets it: the steady clock reads it as it is; the coarse clock reads the last
// tick before it (ticks `resolution` apart, starting at `phase`), as the system's does.
struct FakeTime {
    std::chrono::nanoseconds now{};
    std::chrono::nanoseconds resolution{};
    std::chrono::nanoseconds phase{};
    int steadyReads = 0;
};

struct FakeClocks {
    FakeTime* time = nullptr;
    std::chrono::nanoseconds steady() const {
        ++time->steadyReads;
        return time->now;
    }
    std::chrono::nanoseconds coarse() const {
        const auto sincePhase = time->now - time->phase;
        return time->phase + sincePhase / time->resolution * time->resolution;
    }
    std::chrono::nanoseconds coarseResolution() const { return time->resolution; }
};

// Steps between rows as a stream sees them: a burst of fast rows, pauses near a tick and near the
// interval, and long gaps.
std::vector<std::chrono::nanoseconds> steps(std::uint32_t seed, int count) {
    std::vector<std::chrono::nanoseconds> result;
    std::uint32_t x = seed;
    for (int i = 0; i < count; ++i) {
        x = x * 1664525u + 1013904223u;
        switch (x >> 29) {
        case 0:
            result.push_back(std::chrono::nanoseconds(x % 5'000'000));
            break; // up to 5 ms
        case 1:
            result.push_back(std::chrono::nanoseconds(999'000 + x % 2'000));
            break; // about 1 ms
        case 2:
            result.push_back(std::chrono::nanoseconds(3'999'000 + x % 2'000));
            break; // about 4 ms
        case 3:
            result.push_back(std::chrono::nanoseconds(x % 150'000'000));
            break; // up to 150 ms
        default:
            result.push_back(std::chrono::nanoseconds(300 + x % 2'000));
            break; // a fast row
        }
    }
    return result;
}

} // namespace

// Whatever the coarse clock lets it skip, the timer answers as the steady clock alone would: due
// exactly when the interval has passed since the last restart.
TEST(FlushTimer, AnswersAsTheSteadyClockAlone) {
    struct Case {
        std::chrono::nanoseconds interval;
        std::chrono::nanoseconds resolution; // zero: no coarse clock
        std::chrono::nanoseconds phase;
    };
    const Case cases[] = {
        {0ns, 4ms, 0ns},   {1ms, 4ms, 0ns},   {8ms, 4ms, 1ns},       {8ms + 1ns, 4ms, 3ms}, {9ms, 4ms, 2ms},
        {11ms, 4ms, 0ns},  {100ms, 4ms, 0ns}, {103ms, 4ms, 3999us},  {100ms, 1ms, 500us},   {100ms, 0ns, 0ns},
        {47ms, 10ms, 7ms}, {1s, 4ms, 1ms},    {2ms + 1ns, 1ms, 0ns}, {7900us, 1ms, 0ns},
    };
    for (const Case& c : cases) {
        // Seed 0: an even walk in small steps, which meets the interval at every place within a tick.
        for (std::uint32_t seed : {0u, 1u, 7u, 42u}) {
            SCOPED_TRACE("interval " + std::to_string(c.interval.count()) + " ns, resolution " +
                         std::to_string(c.resolution.count()) + " ns, phase " +
                         std::to_string(c.phase.count()) + " ns, seed " + std::to_string(seed));
            FakeTime time{123'456'789ns, c.resolution, c.phase};
            BasicFlushTimer<FakeClocks> timer(c.interval, FakeClocks{&time});
            std::chrono::nanoseconds start = time.now;
            int dueCount = 0;
            const auto rowSteps =
                seed == 0 ? std::vector<std::chrono::nanoseconds>(200'000, 7us) : steps(seed, 3000);
            for (std::chrono::nanoseconds step : rowSteps) {
                time.now += step;
                const bool expected = time.now - start >= c.interval;
                ASSERT_EQ(timer.due(), expected) << "at " << time.now.count() << " ns";
                if (expected) {
                    ++dueCount;
                    timer.restart();
                    start = time.now;
                }
            }
            EXPECT_GT(dueCount, 0);
        }
    }
}

// Rows that come far faster than the interval are answered by the coarse clock; without one, or
// for an interval within two of its ticks, every row reads the steady clock.
TEST(FlushTimer, ReadsTheSteadyClockOnlyNearTheInterval) {
    struct Case {
        std::chrono::nanoseconds interval;
        std::chrono::nanoseconds resolution;
        bool coarseAnswers;
    };
    const int rows = 100'000;
    const Case cases[] = {
        {100ms, 4ms, true},
        {100ms, 0ns, false},
        {8ms, 4ms, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("interval " + std::to_string(c.interval.count()) + " ns, resolution " +
                     std::to_string(c.resolution.count()) + " ns");
        FakeTime time{0ns, c.resolution, 0ns};
        BasicFlushTimer<FakeClocks> timer(c.interval, FakeClocks{&time});
        for (int i = 0; i < rows; ++i) {
            time.now += 400ns; // 2.5 million rows a second
            if (timer.due()) timer.restart();
        }
        if (c.coarseAnswers) {
            EXPECT_LE(time.steadyReads, rows / 100);
        } else {
            EXPECT_GE(time.steadyReads, rows);
        }
    }
}
