#pragma once
// Time sources for tests. The manual one: its clocks move only when the test moves them: `advance` runs the
// actions that fall due on the way, in the order they fall due, each while the clocks read its due time (so
// an action scheduled from inside one counts from there). Never sleeps.

#include "TextKit/TimeSource.h"

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

namespace orvek::testing {

class ManualTimeSource final : public TimeSource {
public:
    struct Item {
        double due = 0;
        double delay = 0;
        std::function<void()> action;
        QPointer<QObject> context;
        bool owned = false; // given a context: runs only while it lives
        bool cancelled = false;
        bool ran = false;
    };

    explicit ManualTimeSource(QDateTime wall = QDateTime(QDate(2024, 1, 1), QTime(12, 0)),
                              double monotonic = 0)
        : m_wall(std::move(wall))
        , m_seconds(monotonic) {}

    static std::shared_ptr<ManualTimeSource> make() { return std::make_shared<ManualTimeSource>(); }

    QDateTime now() const override {
        std::lock_guard lock(m_mutex);
        return m_wall;
    }
    std::chrono::nanoseconds monotonic() const override {
        std::lock_guard lock(m_mutex);
        return std::chrono::nanoseconds(std::llround(m_seconds * 1e9));
    }
    // The monotonic clock in seconds.
    double seconds() const { return monotonicSeconds(); }

    Cancel schedule(double delay, std::function<void()> action, QObject* context = nullptr) override {
        const double wait = std::isfinite(delay) ? std::max(0.0, delay) : 0.0;
        auto item = std::make_shared<Item>(
            Item{m_seconds + wait, delay, std::move(action), context, context != nullptr});
        m_items.push_back(item);
        return [item] { item->cancelled = true; };
    }

    // Sets the wall clock alone (the monotonic clock never steps).
    void setNow(QDateTime wall) {
        std::lock_guard lock(m_mutex);
        m_wall = std::move(wall);
    }

    void advance(double seconds) {
        const double target = m_seconds + seconds;
        for (;;) {
            std::shared_ptr<Item> next;
            for (const auto& item : m_items)
                if (waiting(*item) && item->due <= target + 1e-9 && (!next || item->due < next->due))
                    next = item;
            if (!next) break;
            moveTo(std::max(m_seconds, next->due));
            next->ran = true;
            next->action();
        }
        moveTo(target);
    }
    // Runs what is due now.
    void fireDue() { advance(0); }

    // Actions still waiting to run.
    std::vector<std::shared_ptr<Item>> pending() const {
        std::vector<std::shared_ptr<Item>> result;
        for (const auto& item : m_items)
            if (waiting(*item)) result.push_back(item);
        return result;
    }
    std::size_t scheduledCount() const { return m_items.size(); }
    const std::vector<std::shared_ptr<Item>>& all() const { return m_items; }

private:
    static bool waiting(const Item& item) {
        return !item.cancelled && !item.ran && (!item.owned || item.context);
    }

    void moveTo(double seconds) {
        std::lock_guard lock(m_mutex);
        m_wall = m_wall.addMSecs(std::llround((seconds - m_seconds) * 1000.0));
        m_seconds = seconds;
    }

    mutable std::mutex m_mutex;
    QDateTime m_wall;
    double m_seconds = 0;
    std::vector<std::shared_ptr<Item>> m_items;
};

// A wall clock the test reads from a function it holds (a field it moves by hand, or a clock that
// steps on every reading), over the live monotonic clock and timers: for compositions whose other
// delays still run on the event loop.
class WallClockSource final : public TimeSource {
public:
    // With no monotonic clock of the test's: the process's.
    explicit WallClockSource(std::function<QDateTime()> wall, std::function<double()> monotonicSeconds = {})
        : m_wall(std::move(wall))
        , m_monotonic(std::move(monotonicSeconds)) {}

    QDateTime now() const override { return m_wall(); }
    std::chrono::nanoseconds monotonic() const override {
        if (!m_monotonic) return TimeSource::live()->monotonic();
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::duration<double>(m_monotonic()));
    }
    Cancel schedule(double seconds, std::function<void()> action, QObject* context = nullptr) override {
        return TimeSource::live()->schedule(seconds, std::move(action), context);
    }

private:
    std::function<QDateTime()> m_wall;
    std::function<double()> m_monotonic;
};

} // namespace orvek::testing
