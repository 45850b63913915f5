/*
 * Collects stream events under one mutex and wakes the main thread with at most one queued call at
 * a time. Adding events, closing and waking all go through the same posting step, and taking the
 * events arms it again. A burst of a thousand pushes between two takes therefore costs one wake,
 * not a thousand.
 */
#include "AppLogic/Query/RunChannel.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace orvek {

// The caller must hold m_lock: it guards m_wakePosted, and the mutex isn't recursive.
void RunChannel::postWakeLocked() {
    if (m_wakePosted) return;
    m_wakePosted = true;
    // Delivered on the main thread; the channel may be gone by then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak = weak_from_this()] {
            // With no waker set the wake passes without effect; the events stay pending for the
            // next take.
            if (auto self = weak.lock(); self && self->waker) self->waker->fire();
        },
        Qt::QueuedConnection);
}

void RunChannel::push(ChannelEvent event) {
    std::lock_guard guard(m_lock);
    m_pending.push_back(std::move(event));
    postWakeLocked();
}

void RunChannel::close(StreamResult result) {
    std::lock_guard guard(m_lock);
    m_result = std::move(result);
    m_closed = true;
    postWakeLocked();
}

void RunChannel::wake() {
    std::lock_guard guard(m_lock);
    postWakeLocked();
}

RunChannel::Taken RunChannel::take() {
    std::lock_guard guard(m_lock);
    // Events and the closed flag are read under one lock, so an end reported here covers
    // everything pushed before the close.
    Taken taken{std::move(m_pending), m_closed};
    m_pending.clear();
    // Rearmed under the same lock that emptied the list, so an event pushed right after this take
    // posts a new wake.
    m_wakePosted = false;
    return taken;
}

StreamResult RunChannel::result() {
    std::lock_guard guard(m_lock);
    return m_result;
}

} // namespace orvek
