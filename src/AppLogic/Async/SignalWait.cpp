#include "AppLogic/Async/SignalWait.h"

#include <QCoreApplication>
#include <QThread>

namespace orvek {

SignalWait::~SignalWait() {
    // A resumption still queued finds the state gone and does nothing.
    if (!m_state) return; // moved from
    QObject::disconnect(m_state->fired);
    QObject::disconnect(m_state->gone);
}

void SignalWait::await_suspend(std::coroutine_handle<> waiting) noexcept {
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    m_state->waiting = waiting;
    if (m_state->triggered) resumeLater(m_state); // the signal came before the suspension
}

QObject* SignalWait::contextForDestroyed() {
    return QCoreApplication::instance();
}

void SignalWait::trigger(const std::weak_ptr<State>& weak, bool senderGone) {
    const std::shared_ptr<State> state = weak.lock();
    if (!state || state->triggered) return;
    Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
    state->triggered = true;
    state->senderGone = senderGone;
    QObject::disconnect(state->fired);
    QObject::disconnect(state->gone);
    if (state->waiting) resumeLater(state);
}

void SignalWait::resumeLater(const std::weak_ptr<State>& weak) {
    // Never resume inside the emission: the emitter's own code runs on after it.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak] {
            const std::shared_ptr<State> state = weak.lock();
            if (!state) return;
            if (const std::coroutine_handle<> waiting = std::exchange(state->waiting, {})) waiting.resume();
        },
        Qt::QueuedConnection);
}

} // namespace orvek
