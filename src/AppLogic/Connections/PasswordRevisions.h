#pragma once
// The process-wide revision of each saved connection's password. Whatever keeps a server connection
// for a saved connection remembers the revision it opened with and reopens after a bump.

#include <QUuid>

namespace orvek::PasswordRevisions {

// The connection's revision after one more change; a connection never seen before starts from 0.
// Any thread.
quint64 bump(const QUuid& connectionID);
// The current revision, 0 for a connection never bumped. Any thread.
quint64 current(const QUuid& connectionID);

} // namespace orvek::PasswordRevisions
