/*
 * Makes a connect callback that owns its copy of the environment, so it can outlive the caller's;
 * with no database given, the one in the server's config stands.
 */
#include "AppLogic/MultiServer/MultiServerConnect.h"

#include "AppLogic/Environment/SavedPassword.h"

namespace orvek::MultiServerConnect {

MultiServerQueryModel::Connect fromEnvironment(AppEnvironment environment) {
    return [environment = std::move(environment)](SavedConnection server, std::optional<QString> database) {
        ConnectionConfig config = server.config(QString(), environment.installID, true);
        if (database) config.database = database;
        return SavedPassword::connect(environment, server.id, std::move(config));
    };
}

} // namespace orvek::MultiServerConnect
