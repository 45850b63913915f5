#include "AppLogic/Environment/AppEnvironment.h"

#include "AppLogic/Settings/AppDefaults.h"

#include "Persistence/AppPaths.h"
#include "Persistence/InstallID.h"
#include "Persistence/PasswordStoreChoice.h"
#include "Persistence/UserDefaults.h"
#include "SQLClient/FreeTDSConnection.h"

namespace orvek {

namespace {

AppEnvironment build() {
    AppEnvironment env{.time = TimeSource::live()};
    env.installID = InstallID::current(AppDefaults::shared()); // made and stored on the first launch
    env.passwords = PasswordStoreChoice::live();
    // Neither store touches the disk until it is loaded or saved.
    env.connectionStore = std::make_shared<ConnectionStore>(AppPaths::supportDirectory(), env.time);
    env.setupStore = std::make_shared<SetupStore>(AppPaths::supportDirectory(), env.time);
    env.connect = FreeTDSConnection::connectFunction();
    env.makeTrace = [](ConnectionConfig config, TraceSetup setup, QString installID) {
        return std::make_shared<TraceSession>(std::move(config), std::move(setup), installID,
                                              AppEnvironment::liveTuning(),
                                              FreeTDSConnection::connectFunction());
    };
    return env;
}

} // namespace

AppEnvironment AppEnvironment::live() {
    static const AppEnvironment instance = build();
    return instance;
}

TraceTuning AppEnvironment::liveTuning() {
    using namespace std::chrono_literals;
    return TraceTuning{300ms, 10, 5, 2000ms};
}

} // namespace orvek
