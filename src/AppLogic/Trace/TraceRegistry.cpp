#include "AppLogic/Trace/TraceRegistry.h"
#include "AppLogic/Async/MainThread.h"

#include <QCoreApplication>
#include <QThread>

#include <vector>

namespace orvek {

TraceRegistry& TraceRegistry::shared() {
    static TraceRegistry registry;
    return registry;
}

void TraceRegistry::registerStop(const QString& sessionName, Stop stop) {
    assertMainThread();
    m_stoppers.insert(sessionName, std::move(stop));
}

void TraceRegistry::unregister(const QString& sessionName) {
    assertMainThread();
    m_stoppers.remove(sessionName);
}

QSet<QString> TraceRegistry::openSessionNames() const {
    assertMainThread();
    QSet<QString> names;
    for (auto it = m_stoppers.cbegin(); it != m_stoppers.cend(); ++it)
        names.insert(it.key());
    return names;
}

QCoro::Task<> TraceRegistry::stopAll() {
    assertMainThread();
    // The entries as they are now; each stop starts at once (and runs to its first wait) before
    // any is awaited, so the stops of several traces overlap.
    const QHash<QString, Stop> snapshot = m_stoppers;
    std::vector<QCoro::Task<>> running;
    running.reserve(std::size_t(snapshot.size()));
    for (const Stop& stop : snapshot)
        running.push_back(stop());
    for (QCoro::Task<>& task : running)
        co_await task;
    // By name: also a name its trace registered again while stopping. Later names stay.
    for (auto it = snapshot.cbegin(); it != snapshot.cend(); ++it)
        m_stoppers.remove(it.key());
}

} // namespace orvek
