#pragma once
// The one place in the process that knows which live traces are running: the name of each running
// Extended Events session with the action that stops it. Main thread only.

#include "AppLogic/Trace/RunningTraces.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvek {

class TraceRegistry final : public RunningTraces {
public:
    using Stop = std::function<QCoro::Task<>()>;

    // The process's registry, made on first use.
    static TraceRegistry& shared();

    // Replaces an earlier action under the same name.
    void registerStop(const QString& sessionName, Stop stop);
    // Nothing happens for a name that isn't registered.
    void unregister(const QString& sessionName);
    // The names of the traces running now.
    QSet<QString> openSessionNames() const override;
    // Runs every registered stop at once and returns when all have returned; then the names it
    // stopped are no longer open. No time limit of its own: the caller bounds the wait.
    QCoro::Task<> stopAll();

private:
    QHash<QString, Stop> m_stoppers;
};

} // namespace orvek
