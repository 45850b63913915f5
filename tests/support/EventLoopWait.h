#pragma once
// Lets a test wait for work that finishes on the main thread's event loop.

#include <QCoreApplication>
#include <QElapsedTimer>

namespace orvek::test {

// Runs the event loop until the condition holds or a generous limit passes; false on the limit.
template <typename F>
bool waitUntil(F condition) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > 20000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

} // namespace orvek::test
