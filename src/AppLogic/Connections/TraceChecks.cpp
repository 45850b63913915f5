/*
 * Fills the set of trace steps with the profiler's functions and a lambda that asks the shared
 * registry afresh on every call.
 */
#include "AppLogic/Connections/TraceChecks.h"

#include "AppLogic/Trace/TraceRegistry.h"
#include "ProfilerCore/TracePreflight.h"

namespace orvek {

TraceChecks TraceChecks::live() {
    return TraceChecks{
        &TracePreflight::check,
        &LeftoverSessions::find,
        &LeftoverSessions::drop,
        [] { return TraceRegistry::shared().openSessionNames(); },
    };
}

} // namespace orvek
