#pragma once
// One server connection that a series of catalog reads share strictly one after another. The
// connection opens on the first operation, is replaced once when an operation reports a lost
// connection or a driver failure (and the operation runs again on the new one), and every
// operation fails with "Disconnected." once the session is closed. Operations start in the order
// their `run` calls came in; each runs to its end even when its caller stops waiting. Main thread.

#include "AppLogic/Async/SignalWait.h"
#include "SQLClient/SQLConnection.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>

namespace orvek {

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

    static QString disconnectedText() { return QStringLiteral("Disconnected."); }
    static QString noLongerConnectedText() { return QStringLiteral("That server is no longer connected."); }

Q_SIGNALS:
    void turnEnded();

private:
    explicit CatalogSession(Open open)
        : m_open(std::move(open)) {}

    QCoro::Task<ConnectResult> ensure();
    template <typename T>
    QCoro::Task<Result<T>> perform(Body<T>& body);
    static bool retries(const SQLError& error) {
        return error.kind == SQLError::Kind::connectionLost || error.kind == SQLError::Kind::driver;
    }

    Open m_open;
    Connection m_connection;
    bool m_closed = false;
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
    auto ensuring = ensure();
    ConnectResult connection = co_await std::move(ensuring);
    if (!connection) co_return std::unexpected(connection.error());
    auto first = body(connection->pointer);
    Result<T> outcome = co_await std::move(first);
    if (outcome || !retries(outcome.error())) co_return outcome;
    // One reconnect and one more attempt; what it gives is final.
    m_connection.reset();
    auto closing = connection->pointer->close();
    co_await std::move(closing);
    auto reopening = ensure();
    ConnectResult again = co_await std::move(reopening);
    if (!again) co_return std::unexpected(again.error());
    auto second = body(again->pointer);
    Result<T> retried = co_await std::move(second);
    co_return retried;
}

} // namespace orvek
