#include "AppLogic/Environment/PasswordCalls.h"

namespace orvek::PasswordCalls {

QThreadPool& queue() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(1); // one call at a time, in the order queued
        made->setExpiryTimeout(-1);
        return made;
    }();
    return *pool;
}

void post(std::function<void()> work) {
    queue().start(std::move(work));
}

} // namespace orvek::PasswordCalls
