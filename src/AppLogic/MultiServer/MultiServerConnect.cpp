#include "AppLogic/MultiServer/MultiServerConnect.h"

namespace orvek::MultiServerConnect {

MultiServerQueryModel::Connect fromEnvironment(AppEnvironment environment) {
    return [environment = std::move(environment)](SavedConnection server, std::optional<QString> database) {
        QString password;
        if (environment.passwords)
            if (auto stored = environment.passwords->password(server.id); stored && *stored)
                password = **stored;
        ConnectionConfig config = server.config(password, environment.installID, true);
        if (database) config.database = database;
        return environment.connect(std::move(config));
    };
}

} // namespace orvek::MultiServerConnect
