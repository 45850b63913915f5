#pragma once
// The text lines of a deadlock graph's nodes: a process by its session id, login and application;
// a lock resource by its kind ("Page Lock"), object and index.

#include "ProfilerCore/DeadlockGraph.h"

#include <QString>
#include <QStringList>

namespace orvek::DeadlockLabels {

// "SPID 57" (or the process id), the login, the client application; absent and empty values left out.
QStringList process(const DeadlockProcess& process);
// The kind's display name, the object, the index; absent and empty values left out.
QStringList resource(const DeadlockResource& resource);
// "keylock" → "Key Lock", "allocunitlock" → "Allocation Unit Lock", "xactlock" → "Xact Lock"; a
// kind that isn't a lock ("exchangeEvent", "lock" itself) stays as it is.
QString kindName(const QString& kind);

} // namespace orvek::DeadlockLabels
