/*
 * Opens the shared connection on demand, records whether the server is lost, and closes the
 * session for good. The perform template calls ensure before each attempt, while close may come in
 * during any suspension.
 */
#include "AppLogic/Explorer/CatalogSession.h"

namespace orvek {

QCoro::Task<ConnectResult> CatalogSession::ensure() {
    if (m_closed) co_return std::unexpected(SQLError::connectionLost(disconnectedText()));
    if (m_connection) co_return SharedConnection<StreamingSQLConnection>{m_connection};
    // Keeps the session alive while the opening is awaited.
    std::shared_ptr<CatalogSession> self = shared_from_this();
    auto opening = m_open();
    ConnectResult opened = co_await std::move(opening);
    if (!opened) co_return std::unexpected(opened.error());
    // A close() during the opening doesn't stop it: this operation runs on the new connection.
    self->m_connection = opened->pointer;
    co_return SharedConnection<StreamingSQLConnection>{self->m_connection};
}

void CatalogSession::setLost(std::optional<SQLError> error) {
    if (m_lost == error) return;
    m_lost = std::move(error);
    Q_EMIT lostChanged();
}

QCoro::Task<> CatalogSession::close() {
    std::shared_ptr<CatalogSession> self = shared_from_this();
    m_closed = true;
    // The member is emptied before the wait, so nothing can pick up a connection that is closing.
    Connection connection = std::exchange(m_connection, nullptr);
    if (!connection) co_return;
    auto closing = connection->close();
    co_await std::move(closing);
}

} // namespace orvek
