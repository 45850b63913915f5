#include "AppLogic/MultiServer/MultiServerConnect.h"

namespace orvek::MultiServerConnect {

namespace {

QCoro::Task<ConnectResult> refused(SQLError error) {
    co_return std::unexpected(std::move(error));
}

} // namespace

MultiServerQueryModel::Connect fromEnvironment(AppEnvironment environment) {
    return [environment = std::move(environment)](SavedConnection server, std::optional<QString> database) {
        QString password;
        if (environment.passwords) {
            // A failing store fails the connect with its own error: an empty password instead would
            // show a login failure and count toward the account's lockout.
            auto stored = environment.passwords->password(server.id);
            if (!stored) return refused(SQLError::driver(stored.error().description()));
            password = stored->value_or(QString());
        }
        ConnectionConfig config = server.config(password, environment.installID, true);
        if (database) config.database = database;
        return environment.connect(std::move(config));
    };
}

} // namespace orvek::MultiServerConnect
