/*
 * Awaits the close in a coroutine frame that owns a share of the connection, hence the by-value
 * parameter.
 */
#include "AppLogic/Async/DetachedClose.h"

namespace orvek {

QCoro::Task<> closeDetached(std::shared_ptr<SQLConnection> connection) {
    co_await connection->close();
}

} // namespace orvek
