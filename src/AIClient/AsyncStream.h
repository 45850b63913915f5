#pragma once
// A one-producer, one-consumer stream of values on the main thread, awaited by a coroutine:
// `while (auto item = co_await stream.next()) { if (!*item) /* failed */; ... }`. It ends normally
// (next() gives none), or with one failure after every value pushed before it. Buffering is
// unbounded. Destroying or cancelling the consumer's end runs the producer's cancel hook (which
// stops the work behind it) and drops whatever is still buffered.

#include "AIClient/AIError.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <coroutine>
#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace orvek {

namespace detail {

template <typename T>
struct StreamChannel {
    std::deque<T> items;
    std::optional<AIError> failure;
    bool ended = false;     // the producer finished or failed
    bool cancelled = false; // the consumer let go
    std::function<void()> onCancel;
    std::coroutine_handle<> waiting;
    quint64 waitToken = 0;

    bool ready() const { return !items.empty() || ended || cancelled; }

    // Never resume inside the producer's call: its own code (a network handler) runs on after it.
    static void wakeLater(const std::shared_ptr<StreamChannel>& self) {
        if (!self->waiting) return;
        std::weak_ptr<StreamChannel> weak = self;
        const quint64 token = self->waitToken;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, token] {
                const auto channel = weak.lock();
                if (!channel || channel->waitToken != token) return;
                if (const auto handle = std::exchange(channel->waiting, {})) handle.resume();
            },
            Qt::QueuedConnection);
    }

    void cancel() {
        if (cancelled) return;
        cancelled = true;
        items.clear();
        if (auto hook = std::exchange(onCancel, {})) hook();
    }
};

} // namespace detail

// The producer's end; copies share the stream. Pushing after the end or after the consumer let go
// does nothing.
template <typename T>
class StreamProducer {
public:
    StreamProducer() = default;
    explicit StreamProducer(std::shared_ptr<detail::StreamChannel<T>> channel)
        : m_channel(std::move(channel)) {}

    void push(T value) const {
        if (!live()) return;
        m_channel->items.push_back(std::move(value));
        detail::StreamChannel<T>::wakeLater(m_channel);
    }
    void finish() const {
        if (!live()) return;
        m_channel->ended = true;
        detail::StreamChannel<T>::wakeLater(m_channel);
    }
    void fail(AIError error) const {
        if (!live()) return;
        m_channel->ended = true;
        m_channel->failure = std::move(error);
        detail::StreamChannel<T>::wakeLater(m_channel);
    }
    // Run once when the consumer lets go before the end; replaces an earlier hook.
    void setOnCancel(std::function<void()> hook) const {
        if (m_channel) m_channel->onCancel = std::move(hook);
    }
    bool isCancelled() const { return !m_channel || m_channel->cancelled; }
    bool isEnded() const { return !m_channel || m_channel->ended; }

private:
    bool live() const { return m_channel && !m_channel->ended && !m_channel->cancelled; }
    std::shared_ptr<detail::StreamChannel<T>> m_channel;
};

// Cancels a stream from outside the coroutine that reads it; the reader's next() then gives none.
template <typename T>
class StreamCanceller {
public:
    StreamCanceller() = default;
    explicit StreamCanceller(std::weak_ptr<detail::StreamChannel<T>> channel)
        : m_channel(std::move(channel)) {}
    void cancel() const {
        if (const auto channel = m_channel.lock()) {
            channel->cancel();
            detail::StreamChannel<T>::wakeLater(channel);
        }
    }

private:
    std::weak_ptr<detail::StreamChannel<T>> m_channel;
};

// The consumer's end. Move-only; destroying it before the end cancels the stream.
template <typename T>
class AsyncStream {
public:
    using Item = std::optional<std::expected<T, AIError>>;

    AsyncStream() = default;
    explicit AsyncStream(std::shared_ptr<detail::StreamChannel<T>> channel)
        : m_channel(std::move(channel)) {}
    AsyncStream(AsyncStream&& other) noexcept
        : m_channel(std::exchange(other.m_channel, {})) {}
    AsyncStream& operator=(AsyncStream&& other) noexcept {
        if (this != &other) {
            release();
            m_channel = std::exchange(other.m_channel, {});
        }
        return *this;
    }
    AsyncStream(const AsyncStream&) = delete;
    AsyncStream& operator=(const AsyncStream&) = delete;
    ~AsyncStream() { release(); }

    // A stream that has already ended with a failure.
    static AsyncStream failed(AIError error) {
        auto channel = std::make_shared<detail::StreamChannel<T>>();
        channel->ended = true;
        channel->failure = std::move(error);
        return AsyncStream(std::move(channel));
    }

    class Awaiter {
    public:
        explicit Awaiter(std::shared_ptr<detail::StreamChannel<T>> channel)
            : m_channel(std::move(channel)) {}
        Awaiter(Awaiter&&) noexcept = default;
        Awaiter& operator=(Awaiter&&) = delete;
        ~Awaiter() {
            // A coroutine destroyed while it waited: a queued wake-up must not resume it.
            if (m_channel && m_suspended && m_channel->waitToken == m_token) m_channel->waiting = {};
        }
        bool await_ready() const noexcept { return !m_channel || m_channel->ready(); }
        void await_suspend(std::coroutine_handle<> handle) noexcept {
            Q_ASSERT(QThread::currentThread() == QCoreApplication::instance()->thread());
            m_suspended = true;
            m_token = ++m_channel->waitToken;
            m_channel->waiting = handle;
        }
        Item await_resume() {
            m_suspended = false;
            if (!m_channel || m_channel->cancelled) return std::nullopt;
            if (!m_channel->items.empty()) {
                T value = std::move(m_channel->items.front());
                m_channel->items.pop_front();
                return std::expected<T, AIError>(std::move(value));
            }
            if (m_channel->failure) {
                AIError error = *std::exchange(m_channel->failure, std::nullopt);
                return std::expected<T, AIError>(std::unexpect, std::move(error));
            }
            return std::nullopt;
        }

    private:
        std::shared_ptr<detail::StreamChannel<T>> m_channel;
        quint64 m_token = 0;
        bool m_suspended = false;
    };

    // The next value, the failure (once), or none at the end or after a cancel.
    Awaiter next() const { return Awaiter(m_channel); }

    StreamCanceller<T> canceller() const { return StreamCanceller<T>(m_channel); }
    // Lets go of the stream now: the producer's cancel hook runs unless it has ended.
    void cancel() { release(); }

private:
    void release() {
        if (const auto channel = std::exchange(m_channel, {}); channel && !channel->ended) channel->cancel();
    }
    std::shared_ptr<detail::StreamChannel<T>> m_channel;
};

// A new stream and its producer.
template <typename T>
std::pair<AsyncStream<T>, StreamProducer<T>> makeStream() {
    auto channel = std::make_shared<detail::StreamChannel<T>>();
    return {AsyncStream<T>(channel), StreamProducer<T>(channel)};
}

} // namespace orvek
