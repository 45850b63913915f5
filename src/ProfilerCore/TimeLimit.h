#pragma once
// A bounded wait for clean-ups: the caller resumes when the operation has finished or the limit has
// passed, whichever comes first, exactly once. Neither side is cancelled: an operation that outlives
// its budget runs on to its end in the background.

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace orvek {

using CleanUp = std::function<QCoro::Task<>()>;

// Call from a thread with a running Qt event loop (the limit is a timer of that thread).
QCoro::Task<> withTimeLimit(std::chrono::milliseconds limit, CleanUp operation);

} // namespace orvek
