#pragma once
// Whether a login may run live traces: manage Extended Events sessions and read server state.

#include "ProfilerCore/TraceError.h"
#include "SQLClient/SQLConnection.h"

#include <qcoro/qcorotask.h>

#include <expected>
#include <memory>

namespace orvek::TracePreflight {

// The full permission query, and the shorter one asked when a server rejects the full one.
QString fullQuery();
QString shortQuery();

// Succeeds when the login holds what a trace needs; otherwise TraceError::missingPermission naming
// what to grant. A failure of the full query is followed by the short one; the short one's failure
// is returned.
QCoro::Task<std::expected<void, TraceFailure>> check(std::shared_ptr<SQLConnection> connection);

// The judgement of the first row of either query.
std::expected<void, TraceError> judge(const std::vector<SQLRow>& rows);

} // namespace orvek::TracePreflight
