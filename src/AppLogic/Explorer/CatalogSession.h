#pragma once
// One server connection that a series of catalog reads share strictly one after another. The
// connection opens on the first operation, is replaced once when an operation reports a lost
// connection or a driver failure (and the operation runs again on the new one), and every
// operation fails with "Disconnected." once the session is closed. Operations start in the order
// their `run` calls came in; each runs to its end even when its caller stops waiting. Main thread.
// A body's value that carries a lost connection (a read's own failure) counts as that failure.
// The session also tells whether its server is reachable as far as the last operation found: lost
// when the connection died and could not be opened again, reachable again once an operation reaches
// the server.

#include "AppLogic/Async/SignalWait.h"
#include "SQLClient/SQLConnection.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <concepts>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace orvek {

namespace CatalogSessionFailure {
template <typename T>
inline constexpr bool isExpected = false;
template <typename U, typename E>
inline constexpr bool isExpected<std::expected<U, E>> = true;

// The server's or the connection's error that a body's own value carries: a body may hand back a
// read's failure as its value (an expected holding an SQLError, or an error that holds one), and a
// lost connection inside it must still be noticed and retried.
template <typename T>
const SQLError* carried(const T& value) {
    if constexpr (isExpected<T>) {
        if (value) return carried(*value);
        if constexpr (std::is_same_v<typename T::error_type, SQLError>)
            return &value.error();
        else if constexpr (requires {
                               { value.error().sqlError() } -> std::convertible_to<const SQLError*>;
                           })
            return value.error().sqlError();
        else
            return nullptr;
    } else {
        return nullptr;
    }
}
} // namespace CatalogSessionFailure

class CatalogSession : public QObject, public std::enable_shared_from_this<CatalogSession> {
    Q_OBJECT
public:
    using Connection = std::shared_ptr<StreamingSQLConnection>;
    using Open = std::function<QCoro::Task<ConnectResult>()>;
    template <typename T>
    using Result = std::expected<T, SQLError>;
    template <typename T>
    using Body = std::function<QCoro::Task<Result<T>>(Connection)>;

    // Opens nothing until the first operation. Always held through std::shared_ptr.
    static std::shared_ptr<CatalogSession> make(Open open) {
        return std::shared_ptr<CatalogSession>(new CatalogSession(std::move(open)));
    }

    // Queues the body behind every earlier operation of this session and gives its outcome.
    template <typename T>
    QCoro::Task<Result<T>> run(Body<T> body);

    // Closes the session for good, without waiting for queued or running operations.
    QCoro::Task<> close();

    bool isClosed() const { return m_closed; }
    bool hasConnection() const { return bool(m_connection); }
    // Why the server could not be reached by the last operation that tried; none while it answers.
    const std::optional<SQLError>& lost() const { return m_lost; }

    static QString disconnectedText() { return QStringLiteral("Disconnected."); }
    static QString noLongerConnectedText() { return QStringLiteral("That server is no longer connected."); }

Q_SIGNALS:
    void turnEnded();
    void lostChanged();

private:
    explicit CatalogSession(Open open)
        : m_open(std::move(open)) {}

    QCoro::Task<ConnectResult> ensure();
    template <typename T>
    QCoro::Task<Result<T>> perform(Body<T>& body);
    static bool retries(const SQLError& error) {
        return error.kind == SQLError::Kind::connectionLost || error.kind == SQLError::Kind::driver;
    }
    void setLost(std::optional<SQLError> error);

    Open m_open;
    Connection m_connection;
    bool m_closed = false;
    std::optional<SQLError> m_lost;
    quint64 m_nextTicket = 0;
    quint64 m_serving = 0;
};

template <typename T>
QCoro::Task<CatalogSession::Result<T>> CatalogSession::run(Body<T> body) {
    // The operation holds the session, as a queued job holds its actor.
    std::shared_ptr<CatalogSession> self = shared_from_this();
    const quint64 ticket = m_nextTicket++;
    while (self->m_serving != ticket)
        co_await nextEmission(self.get(), &CatalogSession::turnEnded);
    auto performing = self->perform<T>(body);
    Result<T> result = co_await std::move(performing);
    ++self->m_serving;
    Q_EMIT self->turnEnded();
    co_return result;
}

template <typename T>
QCoro::Task<CatalogSession::Result<T>> CatalogSession::perform(Body<T>& body) {
    const auto failureOf = [](const Result<T>& r) -> const SQLError* {
        return r ? CatalogSessionFailure::carried(*r) : &r.error();
    };
    auto ensuring = ensure();
    ConnectResult connection = co_await std::move(ensuring);
    if (!connection) {
        if (!m_closed) setLost(connection.error());
        co_return std::unexpected(connection.error());
    }
    auto first = body(connection->pointer);
    Result<T> outcome = co_await std::move(first);
    if (const SQLError* failure = failureOf(outcome); !failure || !retries(*failure)) {
        setLost(std::nullopt); // the server answered
        co_return outcome;
    }
    // One reconnect and one more attempt; what it gives is final.
    if (m_connection == connection->pointer) m_connection.reset();
    auto closing = connection->pointer->close();
    co_await std::move(closing);
    auto reopening = ensure();
    ConnectResult again = co_await std::move(reopening);
    if (!again) {
        if (!m_closed) setLost(again.error());
        co_return std::unexpected(again.error());
    }
    auto second = body(again->pointer);
    Result<T> retried = co_await std::move(second);
    const SQLError* failure = failureOf(retried);
    setLost(failure && failure->kind == SQLError::Kind::connectionLost ? std::optional<SQLError>(*failure)
                                                                       : std::nullopt);
    co_return retried;
}

} // namespace orvek
