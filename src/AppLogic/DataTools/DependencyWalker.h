#pragma once
// The breadth-first walk out from one object: every object is read at most once, at the depth of
// its shortest chain from the root; nodes at the depth limit are marked truncated and not read; a
// failing visit marks its node and the walk goes on. A stop request ends the walk with the graph
// read so far.

#include "AppLogic/DataTools/DependencyReading.h"
#include "SQLKit/Dependencies/DependencyGraph.h"

#include <QStringView>

#include <stop_token>

namespace orvek::DependencyWalker {

// The unresolved text of an object that is not there.
inline constexpr QStringView doesNotExist = u"doesn't exist";

QCoro::Task<DependencyGraph> walk(DBObjectName root, DependencyDirection direction, int depth,
                                  DependencyReading& reader, std::stop_token stop = {});

} // namespace orvek::DependencyWalker
