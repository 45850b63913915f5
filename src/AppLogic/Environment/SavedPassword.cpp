#include "AppLogic/Environment/SavedPassword.h"

#include "AppLogic/Environment/PasswordCalls.h"

namespace orvek::SavedPassword {

namespace {

std::expected<QString, SQLError> answer(std::expected<std::optional<QString>, StoreError> stored,
                                        const std::optional<QString>& given) {
    if (!stored) return std::unexpected(SQLError::driver(stored.error().description()));
    if (*stored) return std::move(**stored);
    if (given) return *given;
    return std::unexpected(SQLError::driver(QString::fromUtf16(notStoredText)));
}

} // namespace

std::expected<QString, SQLError> read(const AppEnvironment& env, const QUuid& id,
                                      const std::optional<QString>& given) {
    if (!env.passwords) return given.value_or(QString());
    return answer(env.passwords->password(id), given);
}

QCoro::Task<std::expected<QString, SQLError>> fetch(AppEnvironment env, QUuid id,
                                                    std::optional<QString> given) {
    if (!env.passwords) co_return given.value_or(QString());
    auto call = PasswordCalls::run([store = env.passwords, id] { return store->password(id); });
    auto stored = co_await call;
    co_return answer(std::move(stored), given);
}

QCoro::Task<ConnectResult> connect(AppEnvironment env, QUuid id, ConnectionConfig config, QString refusal) {
    auto fetching = fetch(env, id);
    auto password = co_await std::move(fetching);
    if (!password) co_return std::unexpected(std::move(password.error()));
    if (!env.connect) co_return std::unexpected(SQLError::driver(std::move(refusal)));
    config.password = std::move(*password);
    auto connecting = env.connect(std::move(config));
    co_return co_await std::move(connecting);
}

} // namespace orvek::SavedPassword
