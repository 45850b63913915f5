#pragma once
// The one value through which models reach the outside world: server connections, trace sessions,
// the install identifier, the stores of the connection layer and time. Models keep their own copy; only
// the view layer takes `live` and hands it on.

#include "Persistence/ConnectionStore.h"
#include "Persistence/PasswordStore.h"
#include "Persistence/SetupStore.h"
#include "ProfilerCore/TraceSession.h"
#include "ProfilerCore/TraceTuning.h"
#include "SQLClient/SQLConnection.h"
#include "TextKit/TimeSource.h"

#include <functional>
#include <memory>

namespace orvek {

// Creates one server-side trace session, not yet started. Any thread.
using MakeTraceFunction =
    std::function<std::shared_ptr<TraceSessionProtocol>(ConnectionConfig, TraceSetup, QString installID)>;

struct AppEnvironment {
    // The clocks and timers every model reads. Named wherever an environment is built, so none
    // reads the live clocks unseen: the application gives the live ones, a test its own.
    RequiredTimeSource time;
    ConnectFunction connect = {}; // any thread
    MakeTraceFunction makeTrace = {};
    QString installID = {};
    // Copies share the stores.
    std::shared_ptr<PasswordStore> passwords = {};
    std::shared_ptr<ConnectionStore> connectionStore = {};
    std::shared_ptr<SetupStore> setupStore = {};

    const std::shared_ptr<TimeSource>& timeSource() const { return time.shared(); }

    // The process's environment, built once on first use; each read is a copy. Any thread.
    static AppEnvironment live();
    // The timings and file sizes the live environment gives every trace session.
    static TraceTuning liveTuning();
};

} // namespace orvek
