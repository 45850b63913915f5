#pragma once
// A delayed action on the main thread for models that take their schedule as a function, so a test
// can hand them a clock of its own.

#include <functional>

namespace orvek {

// Runs `action` once after `seconds` (negative counts as none) on the main thread's event loop.
// Calling the returned function before then cancels it; after, it does nothing.
std::function<void()> mainThreadSchedule(double seconds, std::function<void()> action);

} // namespace orvek
