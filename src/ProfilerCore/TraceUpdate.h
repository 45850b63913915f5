#pragma once
// What a live trace hands its consumer, and the stream that carries it: unbounded, one producer, one
// consumer, both on the thread of the session. `while (auto update = co_await stream.next()) ...`
// ends after `stopped`, the stream's last value.

#include "ProfilerCore/TraceEvent.h"

#include <QString>

#include <coroutine>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace orvek {

struct TraceUpdate {
    enum class Kind { events, serverDropped, fileLocation, stopped, readerLostEvents };

    Kind kind = Kind::stopped;
    std::vector<TraceEvent> events; // events: one poll's events in file order, never empty
    qint64 serverDropped = 0;       // serverDropped: the server's running count
    QString fileLocation;           // fileLocation: the event file pattern, sent first
    std::optional<QString> message; // stopped: the failure text; absent for a stop on request

    static TraceUpdate eventsOf(std::vector<TraceEvent> events) {
        TraceUpdate update;
        update.kind = Kind::events;
        update.events = std::move(events);
        return update;
    }
    static TraceUpdate dropped(qint64 count) {
        TraceUpdate update;
        update.kind = Kind::serverDropped;
        update.serverDropped = count;
        return update;
    }
    static TraceUpdate location(QString pattern) {
        TraceUpdate update;
        update.kind = Kind::fileLocation;
        update.fileLocation = std::move(pattern);
        return update;
    }
    static TraceUpdate stopped(std::optional<QString> message = std::nullopt) {
        TraceUpdate update;
        update.message = std::move(message);
        return update;
    }
    static TraceUpdate lostEvents() {
        TraceUpdate update;
        update.kind = Kind::readerLostEvents;
        return update;
    }

    bool operator==(const TraceUpdate&) const = default;
};

namespace detail {
struct TraceUpdateChannel {
    std::deque<TraceUpdate> items;
    bool finished = false;
    bool abandoned = false; // the consumer let go: further updates are dropped
    std::coroutine_handle<> waiting;
};
} // namespace detail

// The producer's end; copies share the stream. Nothing is sent after finish().
class TraceUpdateProducer {
public:
    TraceUpdateProducer() = default;
    explicit TraceUpdateProducer(std::shared_ptr<detail::TraceUpdateChannel> channel)
        : m_channel(std::move(channel)) {}

    void send(TraceUpdate update) const;
    void finish() const;
    bool isFinished() const { return !m_channel || m_channel->finished; }

private:
    std::shared_ptr<detail::TraceUpdateChannel> m_channel;
};

// The consumer's end. Move-only; letting go of it drops what is buffered and what comes later.
class TraceUpdateStream {
public:
    TraceUpdateStream() = default;
    explicit TraceUpdateStream(std::shared_ptr<detail::TraceUpdateChannel> channel)
        : m_channel(std::move(channel)) {}
    TraceUpdateStream(TraceUpdateStream&& other) noexcept
        : m_channel(std::exchange(other.m_channel, {})) {}
    TraceUpdateStream& operator=(TraceUpdateStream&& other) noexcept;
    TraceUpdateStream(const TraceUpdateStream&) = delete;
    TraceUpdateStream& operator=(const TraceUpdateStream&) = delete;
    ~TraceUpdateStream() { release(); }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<detail::TraceUpdateChannel> channel)
            : m_channel(std::move(channel)) {}
        bool await_ready() const noexcept {
            return !m_channel || !m_channel->items.empty() || m_channel->finished;
        }
        void await_suspend(std::coroutine_handle<> handle) noexcept { m_channel->waiting = handle; }
        std::optional<TraceUpdate> await_resume();

    private:
        std::shared_ptr<detail::TraceUpdateChannel> m_channel;
    };

    // The next update; none once the stream has finished and been read to its end.
    Awaiter next() const { return Awaiter(m_channel); }
    // Buffered updates not read yet.
    std::size_t buffered() const { return m_channel ? m_channel->items.size() : 0; }

    static std::pair<TraceUpdateStream, TraceUpdateProducer> make();

private:
    void release();
    std::shared_ptr<detail::TraceUpdateChannel> m_channel;
};

} // namespace orvek
