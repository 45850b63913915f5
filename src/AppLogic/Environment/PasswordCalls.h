#pragma once
// The one thread on which the models call the password store. A keyring call can wait as long as the
// keyring's unlock prompt stays open, so none runs on the main thread; and all of them run on this one
// thread, one after the other in the order they were asked, so that a password set, read back and
// removed again reaches the keyring in that order whoever asked.
//
// `auto call = PasswordCalls::run(work); auto result = co_await call;` (named first, as every
// off-main-thread job is). The coroutine resumes on its own thread once the call has returned.

#include "AppLogic/Async/OffMainThread.h"

#include <QThreadPool>

#include <functional>

namespace orvek::PasswordCalls {

// The thread's queue. Made on first use and never torn down, so that the end of the process never
// waits for a keyring prompt nobody answers.
QThreadPool& queue();

template <typename F>
OffMainThread<F> run(F work) {
    return offMainThread(queue(), std::move(work));
}

// Queues a call whose answer nobody waits for (an undo, a removal after the fact).
void post(std::function<void()> work);

} // namespace orvek::PasswordCalls
