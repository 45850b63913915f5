#include "AppLogic/Validation/ValidationSession.h"

#include "AppLogic/Async/SignalWait.h"
#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Validation/ParseOnly.h"

#include <QPointer>

namespace orvek {

ValidationSession::ValidationSession(Open open, QObject* parent)
    : QObject(parent)
    , m_open(std::move(open)) {}

QCoro::Task<ParseCheckResult> ValidationSession::check(QString text, std::stop_token token) {
    QPointer<ValidationSession> self(this);
    const quint64 ticket = m_nextTicket++;
    // Checks run strictly one after another, in the order they were asked for.
    while (self && self->m_serving != ticket)
        co_await nextEmission(self.data(), &ValidationSession::turnEnded);
    if (!self) co_return ParseCheckResult::unavailable(ParseCheckResult::cancelledText());
    ParseCheckResult result = co_await self->perform(std::move(text), token);
    if (self) {
        ++self->m_serving;
        Q_EMIT self->turnEnded();
    }
    co_return result;
}

QCoro::Task<ParseCheckResult> ValidationSession::perform(QString text, std::stop_token token) {
    QPointer<ValidationSession> self(this);
    if (token.stop_requested()) co_return ParseCheckResult::unavailable(ParseCheckResult::cancelledText());
    if (!m_connection) {
        ConnectResult opened = co_await m_open();
        if (!self) co_return ParseCheckResult::unavailable(ParseCheckResult::cancelledText());
        if (!opened) co_return ParseCheckResult::unavailable(userMessage(AppError(opened.error())));
        // A session that came back silently after a cancel would have parse-only mode off and run
        // what the user is still typing; it must fail instead.
        opened->pointer->setSilentReopenAllowed(false);
        self->m_connection = opened->pointer;
    }
    std::shared_ptr<StreamingSQLConnection> connection = m_connection;
    auto checked = co_await ParseOnly::check(std::move(text), connection, token);
    if (checked) co_return ParseCheckResult::checked(std::move(*checked));
    if (checked.error().kind == SQLError::Kind::cancelled)
        co_return ParseCheckResult::unavailable(ParseCheckResult::cancelledText());
    if (self && self->m_connection == connection) self->m_connection.reset();
    co_await connection->close();
    co_return ParseCheckResult::unavailable(userMessage(AppError(checked.error())));
}

QCoro::Task<> ValidationSession::close() {
    if (!m_connection) co_return;
    auto connection = std::exchange(m_connection, nullptr);
    co_await connection->close();
}

} // namespace orvek
