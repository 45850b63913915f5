#pragma once
// Which kind of background noise, if any, a captured event belongs to: connection resets, tools'
// background queries, session setup and prepare or cursor clean-up. Events are only tagged.

#include "Persistence/Trace/NoiseRule.h"
#include "ProfilerCore/TraceEvent.h"

namespace orvek::NoiseRules {

QString title(NoiseRule rule);
QString help(NoiseRule rule);

// The first rule that applies; error, warning and deadlock events have none.
std::optional<NoiseRule> match(const TraceEvent& event);
// An application name (as the event carries it) of a tool's background connection.
bool isToolBackground(QStringView applicationName);
// A folded text (trimmed, lower case) that is a prepare or cursor clean-up call.
bool isHousekeeping(QStringView folded);
// A folded text whose every piece only sets session options or reads session facts.
bool isSessionSetup(QStringView folded);

} // namespace orvek::NoiseRules
