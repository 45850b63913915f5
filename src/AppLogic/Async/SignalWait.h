#pragma once
// Waiting in a coroutine for the next emission of a signal.
//
// QCoro's own signal awaiter resumes through a queued call that holds a pointer into the waiting
// coroutine's frame. Qt keeps delivering calls that were queued before a disconnect, so a signal
// emitted twice before the first delivery resumed the coroutine once and then jumped into the
// frame it had left (or freed). Every wait here takes the first emission only, and its resumption
// passes one guard: it runs only while the wait that asked for it still exists and is suspended.
//
// Main thread only: the signal must be emitted on the thread that waits.

#include <QMetaObject>
#include <QObject>

#include <coroutine>
#include <memory>

namespace orvek {

class SignalWait {
public:
    template <typename Sender, typename Signal>
    SignalWait(Sender* sender, Signal signal)
        : m_sender(sender)
        , m_state(std::make_shared<State>()) {
        if (!sender) return;
        std::weak_ptr<State> weak = m_state;
        // Connected now, before the caller suspends, so an emission between here and the
        // suspension is not lost; the resumption waits for the suspension either way.
        m_state->fired = QObject::connect(
            sender, signal, sender, [weak] { trigger(weak, false); }, Qt::DirectConnection);
        m_state->gone = QObject::connect(
            sender, &QObject::destroyed, contextForDestroyed(), [weak] { trigger(weak, true); },
            Qt::DirectConnection);
    }
    ~SignalWait();
    // Movable: the connections capture the shared state, never the awaiter itself.
    SignalWait(SignalWait&&) noexcept = default;
    SignalWait& operator=(SignalWait&&) = delete;

    bool await_ready() const noexcept { return !m_sender || m_state->triggered; }
    void await_suspend(std::coroutine_handle<> waiting) noexcept;
    // True when the signal was emitted, false when the sender was destroyed first.
    bool await_resume() const noexcept { return m_state->triggered && !m_state->senderGone; }

private:
    struct State {
        QMetaObject::Connection fired;
        QMetaObject::Connection gone;
        std::coroutine_handle<> waiting; // set while suspended and not yet resumed
        bool triggered = false;
        bool senderGone = false;
    };
    static QObject* contextForDestroyed(); // outlives the sender, unlike the sender itself
    static void trigger(const std::weak_ptr<State>& weak, bool senderGone);
    static void resumeLater(const std::weak_ptr<State>& weak);

    const QObject* m_sender;
    std::shared_ptr<State> m_state;
};

// `co_await nextEmission(object, &Object::signal)`: resumes after the next emission (true) or the
// object's destruction (false), always from the event loop, never twice.
template <typename Sender, typename Signal>
SignalWait nextEmission(Sender* sender, Signal signal) {
    return SignalWait(sender, signal);
}

} // namespace orvek
