#pragma once
// A time source whose wall and monotonic clocks move only when the benchmark moves them (type-select
// pauses, versions minutes apart, with nothing slept); delayed actions still run on the live timers.

#include "TextKit/TimeSource.h"

#include <QDateTime>

#include <chrono>
#include <cmath>
#include <mutex>
#include <utility>

namespace orvek::bench {

class HandTimeSource final : public TimeSource {
public:
    explicit HandTimeSource(QDateTime wall)
        : m_wall(std::move(wall)) {}

    QDateTime now() const override {
        std::lock_guard lock(m_mutex);
        return m_wall;
    }
    std::chrono::nanoseconds monotonic() const override {
        std::lock_guard lock(m_mutex);
        return m_monotonic;
    }
    Cancel schedule(double seconds, std::function<void()> action, QObject* context = nullptr) override {
        return TimeSource::live()->schedule(seconds, std::move(action), context);
    }

    void advance(double seconds) {
        std::lock_guard lock(m_mutex);
        m_wall = m_wall.addMSecs(std::llround(seconds * 1000.0));
        m_monotonic += std::chrono::nanoseconds(std::llround(seconds * 1e9));
    }

private:
    mutable std::mutex m_mutex;
    QDateTime m_wall;
    std::chrono::nanoseconds m_monotonic{0};
};

} // namespace orvek::bench
