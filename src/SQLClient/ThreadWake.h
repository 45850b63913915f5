#pragma once
// Wakes a connection's thread out of the library's socket wait. The library polls with a one-second
// period and asks the interrupt check only when a poll ends without data; a signal ends the poll at
// once, so a cancel is acted on without waiting out that second.

#include <pthread.h>

namespace orvek::ThreadWake {

// Installs, once per process, the do-nothing handler of the wake signal. It restarts the calls that
// can be restarted, so only waits that are never restarted (poll) see the interruption.
void install();
// Sends the wake signal to `thread`, which must be running; does nothing before install().
void wake(pthread_t thread);

} // namespace orvek::ThreadWake
