#pragma once
// How the several-server window's model reaches servers in the running application.

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/MultiServer/MultiServerQueryModel.h"

namespace orvek::MultiServerConnect {

// The alert's message before a risky run; the model's question is its informative text, and the
// buttons are "Run" and "Cancel".
inline constexpr char16_t confirmMessage[] = u"Run on several servers?";

// Opens a query connection of the saved server with its stored password, in the given database when
// one is given. A store that fails or holds no password for the server fails that server's connect
// with the reason, before any login.
MultiServerQueryModel::Connect fromEnvironment(AppEnvironment environment);

} // namespace orvek::MultiServerConnect
