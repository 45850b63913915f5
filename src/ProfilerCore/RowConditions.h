#pragma once
// How a row condition tests a captured event. A condition keeps its value as typed and reads it
// only when testing, so an unfinished or wrong condition is inert: it lets every event through.

#include "Persistence/Trace/RowCondition.h"
#include "ProfilerCore/TraceEvent.h"

namespace orvek::RowConditions {

// Whether the event passes; a disabled or invalid condition passes every event.
bool matches(const RowCondition& condition, const TraceEvent& event);

} // namespace orvek::RowConditions
