#include "AppLogic/Environment/SavedPassword.h"

namespace orvek::SavedPassword {

std::expected<QString, SQLError> read(const AppEnvironment& env, const QUuid& id, const QString& absent) {
    if (!env.passwords) return absent;
    const auto stored = env.passwords->password(id);
    if (!stored) return std::unexpected(SQLError::driver(stored.error().description()));
    return stored->value_or(absent);
}

QCoro::Task<ConnectResult> connect(AppEnvironment env, QUuid id, ConnectionConfig config, QString refusal) {
    auto password = read(env, id);
    if (!password) co_return std::unexpected(std::move(password.error()));
    if (!env.connect) co_return std::unexpected(SQLError::driver(std::move(refusal)));
    config.password = std::move(*password);
    auto connecting = env.connect(std::move(config));
    co_return co_await std::move(connecting);
}

} // namespace orvek::SavedPassword
