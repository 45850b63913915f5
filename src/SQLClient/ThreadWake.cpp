#include "SQLClient/ThreadWake.h"

#include <atomic>
#include <csignal>
#include <mutex>

namespace orvek::ThreadWake {

namespace {

// A real-time signal nobody else in the process uses; the first ones belong to the C library.
int wakeSignal() {
    return SIGRTMIN + 6;
}

extern "C" void onWakeSignal(int) {}

std::atomic<bool>& installed() {
    static std::atomic<bool> flag{false};
    return flag;
}

} // namespace

void install() {
    static std::once_flag once;
    std::call_once(once, [] {
        struct sigaction action {};
        action.sa_handler = onWakeSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        if (sigaction(wakeSignal(), &action, nullptr) == 0) installed().store(true);
    });
}

void wake(pthread_t thread) {
    if (installed().load()) pthread_kill(thread, wakeSignal());
}

} // namespace orvek::ThreadWake
