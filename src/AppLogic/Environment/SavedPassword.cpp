#include "AppLogic/Environment/SavedPassword.h"

namespace orvek::SavedPassword {

std::expected<QString, SQLError> read(const AppEnvironment& env, const QUuid& id,
                                      const std::optional<QString>& given) {
    if (!env.passwords) return given.value_or(QString());
    auto stored = env.passwords->password(id);
    if (!stored) return std::unexpected(SQLError::driver(stored.error().description()));
    if (*stored) return std::move(**stored);
    if (given) return *given;
    return std::unexpected(SQLError::driver(QString::fromUtf16(notStoredText)));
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
