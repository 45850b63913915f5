#pragma once
// The one way time reaches the code: the wall clock, a clock that never steps back, and delayed
// actions on the main thread. The application gives its models the live one through their
// environment; a test gives a manual one whose time moves only when the test moves it.

#include <QDateTime>

#include <chrono>
#include <concepts>
#include <functional>
#include <memory>
#include <utility>

class QObject;

namespace orvek {

class TimeSource {
public:
    // Cancels a scheduled action; after the action ran, or once its context is gone, it does nothing.
    using Cancel = std::function<void()>;

    virtual ~TimeSource() = default;

    // The wall clock, in local time. Any thread.
    virtual QDateTime now() const = 0;
    // A clock that never steps back, for measuring intervals; only differences mean anything.
    // Any thread.
    virtual std::chrono::nanoseconds monotonic() const = 0;
    double monotonicSeconds() const { return std::chrono::duration<double>(monotonic()).count(); }

    // Runs `action` once after `seconds` (negative or not finite counts as none) on the main
    // thread's event loop. With a context, it never runs after the context is gone.
    virtual Cancel schedule(double seconds, std::function<void()> action, QObject* context = nullptr) = 0;

    // The process's clocks and timers, shared by every caller.
    static std::shared_ptr<TimeSource> live();
};

// A time source that has to be named where it is given: a struct holding one cannot be built
// without it, so a forgotten source fails to compile instead of reading the live clocks unseen.
class RequiredTimeSource {
public:
    // Implicit, so that `.time = source` reads as any other field.
    template <std::derived_from<TimeSource> Source>
    RequiredTimeSource(std::shared_ptr<Source> source)
        : m_source(std::move(source)) {}

    const std::shared_ptr<TimeSource>& shared() const { return m_source; }
    TimeSource* operator->() const { return m_source.get(); }

private:
    std::shared_ptr<TimeSource> m_source;
};

} // namespace orvek
