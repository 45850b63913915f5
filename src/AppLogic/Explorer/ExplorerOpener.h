#pragma once
// How the explorer opens a server's catalog connection: the saved connection's settings as they
// were when the server was opened, the password read afresh at every open, the plain application
// name and a 30-second statement time-out.

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Explorer/CatalogSession.h"
#include "Persistence/SavedConnection.h"

#include <memory>

namespace orvek::ExplorerOpener {

inline constexpr int queryTimeoutSeconds = 30;

// A password store that fails fails the open with its own error; only an absent password is empty
// (a wrong login would count toward the account's lockout). The password is read on the password
// thread, where a locked keyring may keep it waiting: when `stopped` is set by the time it answers
// (the user gave up on the connect), the open ends there and nothing logs in.
CatalogSession::Open make(AppEnvironment env, const SavedConnection& connection,
                          std::shared_ptr<const bool> stopped = nullptr);

} // namespace orvek::ExplorerOpener
