#pragma once
// Closing a session nobody waits for: the run models and the connections list start it and move on.

#include "SQLClient/SQLConnection.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace orvek {

// Starts the close and returns at once; the coroutine keeps the connection alive until it ends.
QCoro::Task<> closeDetached(std::shared_ptr<SQLConnection> connection);

} // namespace orvek
