#include "AppLogic/Explorer/ExplorerOpener.h"

namespace orvek::ExplorerOpener {

namespace {

QCoro::Task<ConnectResult> refused(SQLError error) {
    co_return std::unexpected(std::move(error));
}

} // namespace

CatalogSession::Open make(AppEnvironment env, const SavedConnection& connection) {
    ConnectionConfig config = connection.config(QString(), env.installID, false);
    return [env = std::move(env), config = std::move(config), id = connection.id]() {
        ConnectionConfig opening = config;
        if (env.passwords) {
            auto stored = env.passwords->password(id);
            if (!stored) return refused(SQLError::driver(stored.error().description()));
            opening.password = stored->value_or(QString());
        }
        opening.queryTimeout = queryTimeoutSeconds;
        return env.connect(std::move(opening));
    };
}

} // namespace orvek::ExplorerOpener
