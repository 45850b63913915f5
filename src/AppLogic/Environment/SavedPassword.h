#pragma once
// The password of a saved connection, read when a session opens. A password store that fails stops the
// open with its own error: sending an empty password instead would show a login failure and charge the
// account one more strike toward its lockout. For the same reason a connection whose password was never
// stored (saved while the keyring failed, or brought over from another computer) asks for it instead of
// logging in with an empty one; an empty password the user saved is sent as it is.

#include "AppLogic/Environment/AppEnvironment.h"

#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>

namespace orvek::SavedPassword {

// What the user is told when the store holds no password for the connection.
inline constexpr char16_t notStoredText[] =
    u"No password is saved for this connection. Type it in Edit Connection\u2026 and save the connection.";

// The stored password of the saved connection `id`, the empty one included, read on the caller's
// thread (which waits as long as the keyring does). Fails with the store's own
// error when it fails, and with `notStoredText` when it holds none, unless the caller was handed a
// password read from the store earlier (`given`: a window opened with it keeps it). An environment
// without a password store (a tool or test that keeps none) gives `given`, else the empty password.
std::expected<QString, SQLError> read(const AppEnvironment& env, const QUuid& id,
                                      const std::optional<QString>& given = std::nullopt);

// The same read on the password thread (`PasswordCalls`): a keyring that waits for its unlock prompt
// holds up only the caller, never the window.
QCoro::Task<std::expected<QString, SQLError>> fetch(AppEnvironment env, QUuid id,
                                                    std::optional<QString> given = std::nullopt);

// Opens `config` with the password of `id` fetched now. A failing store, or one holding no password for
// it, fails the open before anything reaches the server; so does an environment that can't connect,
// with `refusal`.
QCoro::Task<ConnectResult> connect(AppEnvironment env, QUuid id, ConnectionConfig config,
                                   QString refusal = QStringLiteral("No connection available."));

} // namespace orvek::SavedPassword
