#pragma once
// Sleeping on the clock that keeps counting while the computer is suspended, so a refresh interval
// that spans a suspend ends on time after it.

#include <qcoro/qcorotask.h>

#include <chrono>

namespace orvek::BootClock {
// Main thread. Returns at once for a duration of zero or less, or when the timer can't be made.
QCoro::Task<> sleep(std::chrono::milliseconds duration);
} // namespace orvek::BootClock
