#pragma once
// How the editor window opens its tabs' connections: apart from what the window is built from, so
// that the files naming it need neither the environment nor the window.

#include "SQLClient/SQLConnection.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvek {

// Opens one connection of a tab; safe to call from any thread, each call a new connection.
using TabConnector = std::function<QCoro::Task<ConnectResult>()>;

} // namespace orvek
