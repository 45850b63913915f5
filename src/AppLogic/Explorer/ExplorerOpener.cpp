#include "AppLogic/Explorer/ExplorerOpener.h"

#include "AppLogic/Environment/SavedPassword.h"

namespace orvek::ExplorerOpener {

CatalogSession::Open make(AppEnvironment env, const SavedConnection& connection) {
    ConnectionConfig config = connection.config(QString(), env.installID, false);
    config.queryTimeout = queryTimeoutSeconds;
    return [env = std::move(env), config = std::move(config), id = connection.id]() {
        return SavedPassword::connect(env, id, config);
    };
}

} // namespace orvek::ExplorerOpener
