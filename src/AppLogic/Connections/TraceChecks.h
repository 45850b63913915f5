#pragma once
// The server steps of starting a trace that the saved-connections model runs: the permission check,
// the search for leftover sessions, their drop, and the names of the traces running now.

#include "ProfilerCore/LeftoverSessions.h"
#include "ProfilerCore/TraceError.h"
#include "SQLClient/SQLConnection.h"

#include <QSet>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace orvek {

struct TraceChecks {
    using Preflight =
        std::function<QCoro::Task<std::expected<void, TraceFailure>>(std::shared_ptr<SQLConnection>)>;
    using FindLeftovers = std::function<QCoro::Task<LeftoverSessions::FindResult>(
        std::shared_ptr<SQLConnection>, QString installID, QSet<QString> excluding)>;
    using DropLeftovers = std::function<QCoro::Task<VoidResult>(std::shared_ptr<SQLConnection>, QStringList)>;

    Preflight preflight;
    FindLeftovers findLeftovers;
    DropLeftovers dropLeftovers;
    std::function<QSet<QString>()> openSessionNames; // main thread

    // The profiler's own steps and the process's trace registry.
    static TraceChecks live();
};

} // namespace orvek
