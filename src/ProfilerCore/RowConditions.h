#pragma once
// How a row condition tests a captured event. A condition keeps its value as typed and reads it
// only when testing, so an unfinished or wrong condition is inert: it lets every event through.

#include "Persistence/Trace/RowCondition.h"
#include "ProfilerCore/TraceEvent.h"

namespace orvek::RowConditions {

// Whether the event passes; a disabled or invalid condition passes every event.
bool matches(const RowCondition& condition, const TraceEvent& event);

// A condition read once for testing many events: its value's number parsed a single time.
struct Prepared {
    RowCondition condition;
    bool inert = false; // disabled or invalid: every event passes
    std::optional<double> number;
};
Prepared prepare(const RowCondition& condition);
// The same answer as matches() on the condition prepared.
bool matches(const Prepared& condition, const TraceEvent& event);

} // namespace orvek::RowConditions
