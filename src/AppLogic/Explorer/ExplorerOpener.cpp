/*
 * Prepares a function that opens a catalog connection each time it is called. The settings are
 * copied once; every call then fetches the password, checks for a stop and connects.
 */
#include "AppLogic/Explorer/ExplorerOpener.h"

#include "AppLogic/Environment/SavedPassword.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::ExplorerOpener {

namespace {

// Parameters are taken by value because the coroutine still uses them after it has been suspended.
QCoro::Task<ConnectResult> openWithPassword(AppEnvironment env, QUuid id, ConnectionConfig config,
                                            std::shared_ptr<const bool> stopped) {
    auto fetching = SavedPassword::fetch(env, id);
    auto password = co_await std::move(fetching);
    // Comes before the password check, so a stopped open reports the stop even if the fetch
    // failed. A null pointer means it can't be stopped.
    if (stopped && *stopped) co_return std::unexpected(SQLError::driver(u"Connecting was stopped."_s));
    if (!password) co_return std::unexpected(std::move(password.error()));
    if (!env.connect) co_return std::unexpected(SQLError::driver(u"No connection available."_s));
    // Only this call's copy receives the password.
    config.password = std::move(*password);
    auto connecting = env.connect(std::move(config));
    co_return co_await std::move(connecting);
}

} // namespace

CatalogSession::Open make(AppEnvironment env, const SavedConnection& connection,
                          std::shared_ptr<const bool> stopped) {
    ConnectionConfig config = connection.config(QString(), env.installID, false);
    config.queryTimeout = queryTimeoutSeconds;
    return [env = std::move(env), config = std::move(config), id = connection.id,
            stopped = std::move(stopped)]() { return openWithPassword(env, id, config, stopped); };
}

} // namespace orvek::ExplorerOpener
