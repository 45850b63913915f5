#pragma once
// Lets a test wait for work that finishes on the main thread's event loop.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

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

// Lays out what a change left pending, as the event loop does before a user could click.
// A layout request travels up one parent per pass (content, viewport, scroll area), so a few
// passes settle a nested view; a click sent before that lands on a squeezed widget.
inline void settleLayouts() {
    for (int pass = 0; pass < 8; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

} // namespace orvek::test
