/*
 * Carries updates from the producer to the consumer through one shared channel: a queue, two end
 * flags and the handle of the waiting coroutine. The producer's calls change the channel and then
 * post a wake-up to the event loop; the channel has no lock and belongs to one thread.
 */
#include "ProfilerCore/TraceUpdate.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace orvek {

namespace {

// Never resume the consumer inside the producer's call: the producer's own code runs on after it.
void wakeLater(const std::shared_ptr<detail::TraceUpdateChannel>& channel) {
    // With nobody waiting no call is posted; the change stays in the channel, where the next
    // await_ready() sees it.
    if (!channel->waiting) return;
    std::weak_ptr<detail::TraceUpdateChannel> weak = channel;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak] {
            const auto live = weak.lock();
            if (!live) return;
            if (const auto handle = std::exchange(live->waiting, {})) handle.resume();
        },
        Qt::QueuedConnection);
}

} // namespace

void TraceUpdateProducer::send(TraceUpdate update) const {
    if (!m_channel || m_channel->finished || m_channel->abandoned) return;
    m_channel->items.push_back(std::move(update));
    wakeLater(m_channel);
}

void TraceUpdateProducer::finish() const {
    if (!m_channel || m_channel->finished) return;
    // Buffered updates stay readable after this; only further sends are refused.
    m_channel->finished = true;
    wakeLater(m_channel);
}

std::optional<TraceUpdate> TraceUpdateStream::Awaiter::await_resume() {
    if (!m_channel || m_channel->items.empty()) return std::nullopt;
    TraceUpdate update = std::move(m_channel->items.front());
    m_channel->items.pop_front();
    return update;
}

TraceUpdateStream& TraceUpdateStream::operator=(TraceUpdateStream&& other) noexcept {
    if (this != &other) {
        release();
        m_channel = std::exchange(other.m_channel, {});
    }
    return *this;
}

void TraceUpdateStream::release() {
    if (const auto channel = std::exchange(m_channel, {})) {
        channel->abandoned = true;
        channel->items.clear();
        // A wake-up already posted reads the handle when it runs, so clearing it keeps that call
        // from resuming a consumer that has let go.
        channel->waiting = {};
    }
}

std::pair<TraceUpdateStream, TraceUpdateProducer> TraceUpdateStream::make() {
    auto channel = std::make_shared<detail::TraceUpdateChannel>();
    return {TraceUpdateStream(channel), TraceUpdateProducer(channel)};
}

} // namespace orvek
