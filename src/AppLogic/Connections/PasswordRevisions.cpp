/*
 * Keeps one process-wide table of counters behind a mutex, which bump() raises and current()
 * reads, so both may be called from any thread.
 */
#include "AppLogic/Connections/PasswordRevisions.h"

#include <QHash>

#include <mutex>

namespace orvek::PasswordRevisions {

namespace {

struct Revisions {
    std::mutex lock;
    QHash<QUuid, quint64> byConnection;
};

Revisions& revisions() {
    static Revisions instance;
    return instance;
}

} // namespace

quint64 bump(const QUuid& connectionID) {
    Revisions& r = revisions();
    std::lock_guard guard(r.lock);
    return ++r.byConnection[connectionID];
}

quint64 current(const QUuid& connectionID) {
    Revisions& r = revisions();
    std::lock_guard guard(r.lock);
    // value() is used rather than operator[], so asking never adds an entry.
    return r.byConnection.value(connectionID, 0);
}

} // namespace orvek::PasswordRevisions
