#pragma once
// The password of a saved connection, read when a session opens. A password store that fails stops the
// open with its own error: sending an empty password instead would show a login failure and charge the
// account one more strike toward its lockout. Only a password the store doesn't hold is empty.

#include "AppLogic/Environment/AppEnvironment.h"

#include <qcoro/qcorotask.h>

#include <expected>

namespace orvek::SavedPassword {

// The stored password of the saved connection `id`; `absent` when the store holds none or the
// environment has no store; the store's own error when it fails.
std::expected<QString, SQLError> read(const AppEnvironment& env, const QUuid& id,
                                      const QString& absent = QString());

// Opens `config` with the password of `id` read now. A failing store fails the open before anything
// reaches the server; so does an environment that can't connect, with `refusal`.
QCoro::Task<ConnectResult> connect(AppEnvironment env, QUuid id, ConnectionConfig config,
                                   QString refusal = QStringLiteral("No connection available."));

} // namespace orvek::SavedPassword
