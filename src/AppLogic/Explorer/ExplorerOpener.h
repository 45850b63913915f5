#pragma once
// How the explorer opens a server's catalog connection: the saved connection's settings as they
// were when the server was opened, the password read afresh at every open, the plain application
// name and a 30-second statement time-out.

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Explorer/CatalogSession.h"
#include "Persistence/SavedConnection.h"

namespace orvek::ExplorerOpener {

inline constexpr int queryTimeoutSeconds = 30;

// A password store that fails fails the open with its own error; only an absent password is empty
// (a wrong login would count toward the account's lockout).
CatalogSession::Open make(AppEnvironment env, const SavedConnection& connection);

} // namespace orvek::ExplorerOpener
