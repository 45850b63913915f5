/*
 * Compares two snapshots of ever-growing wait counters and reports how much each category of wait
 * grew between them. categories drives the work: it matches the samples by wait type, drops the
 * background types with isBenign, keeps those whose wait time rose, and sums them into one row for
 * each category that category names. The names from rawValue then settle the order of rows with
 * equal time. Nothing is remembered between calls except constant name sets, so the caller keeps
 * the earlier snapshot and measures the seconds.
 */
#include "AppLogic/ActivityMonitor/WaitDeltas.h"

#include <QHash>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace WaitCategories {

// The text is more than a label: WaitCategoryRow uses it as its id, fromRawValue matches against
// it, and the row sort breaks ties with it.
QString rawValue(WaitCategory category) {
    switch (category) {
    case WaitCategory::cpu:
        return u"CPU"_s;
    case WaitCategory::lock:
        return u"Lock"_s;
    case WaitCategory::latch:
        return u"Latch"_s;
    case WaitCategory::bufferIO:
        return u"Buffer IO"_s;
    case WaitCategory::network:
        return u"Network"_s;
    case WaitCategory::memory:
        return u"Memory"_s;
    case WaitCategory::other:
        return u"Other"_s;
    }
    // Reached only by a value outside the enumerators, as each case above returns.
    return u"Other"_s;
}

// Goes through `all` and compares exactly, so "Lock" is found and "lock" gives nullopt. A new
// category must be listed in `all` to be found here.
std::optional<WaitCategory> fromRawValue(const QString& raw) {
    for (WaitCategory c : all)
        if (rawValue(c) == raw) return c;
    return std::nullopt;
}

} // namespace WaitCategories

namespace WaitClassifier {

// Entries are whole names, not prefixes, and must be upper case, because isBenign raises its
// argument before the lookup.
const QSet<QString>& benign() {
    // Built once; a function-local static is initialised once even when threads race for it.
    static const QSet<QString> names = {
        u"BROKER_EVENTHANDLER"_s,
        u"BROKER_RECEIVE_WAITFOR"_s,
        u"BROKER_TASK_STOP"_s,
        u"BROKER_TO_FLUSH"_s,
        u"BROKER_TRANSMITTER"_s,
        u"CHECKPOINT_QUEUE"_s,
        u"CHKPT"_s,
        u"CLR_AUTO_EVENT"_s,
        u"CLR_MANUAL_EVENT"_s,
        u"CLR_SEMAPHORE"_s,
        u"CXCONSUMER_IDLE"_s,
        u"DBMIRROR_DBM_EVENT"_s,
        u"DBMIRROR_EVENTS_QUEUE"_s,
        u"DBMIRROR_WORKER_QUEUE"_s,
        u"DBMIRRORING_CMD"_s,
        u"DIRTY_PAGE_POLL"_s,
        u"DISPATCHER_QUEUE_SEMAPHORE"_s,
        u"EXECSYNC"_s,
        u"FSAGENT"_s,
        u"FT_IFTS_SCHEDULER_IDLE_WAIT"_s,
        u"FT_IFTSHC_MUTEX"_s,
        u"HADR_CLUSAPI_CALL"_s,
        u"HADR_FILESTREAM_IOMGR_IOCOMPLETION"_s,
        u"HADR_LOGCAPTURE_WAIT"_s,
        u"HADR_NOTIFICATION_DEQUEUE"_s,
        u"HADR_TIMER_TASK"_s,
        u"HADR_WORK_QUEUE"_s,
        u"KSOURCE_WAKEUP"_s,
        u"LAZYWRITER_SLEEP"_s,
        u"LOGMGR_QUEUE"_s,
        u"MEMORY_ALLOCATION_EXT"_s,
        u"ONDEMAND_TASK_QUEUE"_s,
        u"PARALLEL_REDO_DRAIN_WORKER"_s,
        u"PARALLEL_REDO_LOG_CACHE"_s,
        u"PARALLEL_REDO_TRAN_LIST"_s,
        u"PARALLEL_REDO_WORKER_SYNC"_s,
        u"PARALLEL_REDO_WORKER_WAIT_WORK"_s,
        u"PREEMPTIVE_OS_FLUSHFILEBUFFERS"_s,
        u"PREEMPTIVE_XE_GETTARGETSTATE"_s,
        u"PVS_PREALLOCATE"_s,
        u"PWAIT_ALL_COMPONENTS_INITIALIZED"_s,
        u"PWAIT_DIRECTLOGCONSUMER_GETNEXT"_s,
        u"PWAIT_EXTENSIBILITY_CLEANUP_TASK"_s,
        u"QDS_PERSIST_TASK_MAIN_LOOP_SLEEP"_s,
        u"QDS_ASYNC_QUEUE"_s,
        u"QDS_CLEANUP_STALE_QUERIES_TASK_MAIN_LOOP_SLEEP"_s,
        u"QDS_SHUTDOWN_QUEUE"_s,
        u"REDO_THREAD_PENDING_WORK"_s,
        u"REQUEST_FOR_DEADLOCK_SEARCH"_s,
        u"RESOURCE_QUEUE"_s,
        u"SERVER_IDLE_CHECK"_s,
        u"SLEEP_BPOOL_FLUSH"_s,
        u"SLEEP_DBSTARTUP"_s,
        u"SLEEP_DCOMSTARTUP"_s,
        u"SLEEP_MASTERDBREADY"_s,
        u"SLEEP_MASTERMDREADY"_s,
        u"SLEEP_MASTERUPGRADED"_s,
        u"SLEEP_MSDBSTARTUP"_s,
        u"SLEEP_SYSTEMTASK"_s,
        u"SLEEP_TASK"_s,
        u"SLEEP_TEMPDBSTARTUP"_s,
        u"SNI_HTTP_ACCEPT"_s,
        u"SOS_WORK_DISPATCHER"_s,
        u"SP_SERVER_DIAGNOSTICS_SLEEP"_s,
        u"SQLTRACE_BUFFER_FLUSH"_s,
        u"SQLTRACE_INCREMENTAL_FLUSH_SLEEP"_s,
        u"SQLTRACE_WAIT_ENTRIES"_s,
        u"VDI_CLIENT_OTHER"_s,
        u"WAIT_FOR_RESULTS"_s,
        u"WAITFOR"_s,
        u"WAITFOR_TASKSHUTDOWN"_s,
        u"WAIT_XTP_RECOVERY"_s,
        u"WAIT_XTP_HOST_WAIT"_s,
        u"WAIT_XTP_OFFLINE_CKPT_NEW_LOG"_s,
        u"WAIT_XTP_CKPT_CLOSE"_s,
        u"XE_DISPATCHER_JOIN"_s,
        u"XE_DISPATCHER_WAIT"_s,
        u"XE_TIMER_EVENT"_s,
        u"XE_LIVE_TARGET_TVF"_s,
    };
    return names;
}

// "waitfor" matches WAITFOR, while a longer name that merely begins with an entry does not match.
bool isBenign(const QString& type) {
    return benign().contains(type.toUpper());
}

// Tests name prefixes first, then whole names, and falls back to other. It does not consult the
// benign set: SLEEP_TASK passed here simply comes out as other, so callers filter first.
WaitCategory category(const QString& type) {
    const QString t = type.toUpper();
    if (t.startsWith(u"LCK_"_s)) return WaitCategory::lock;
    // Page reads from disk count as IO. startsWith looks from the first character, so
    // PAGEIOLATCH_SH fits neither PAGELATCH_ nor LATCH_ on the next line.
    if (t.startsWith(u"PAGEIOLATCH_"_s)) return WaitCategory::bufferIO;
    if (t.startsWith(u"PAGELATCH_"_s) || t.startsWith(u"LATCH_"_s)) return WaitCategory::latch;
    // No trailing underscore, so the bare name matches as well as longer ones such as
    // RESOURCE_SEMAPHORE_QUERY_COMPILE.
    if (t.startsWith(u"RESOURCE_SEMAPHORE"_s)) return WaitCategory::memory;
    // These sets need whole upper-case names. CXCONSUMER counts as CPU here, whereas
    // CXCONSUMER_IDLE is in the benign set.
    static const QSet<QString> cpu = {
        u"SOS_SCHEDULER_YIELD"_s, u"CXPACKET"_s,   u"CXCONSUMER"_s, u"CXSYNC_PORT"_s,
        u"CXSYNC_CONSUMER"_s,     u"THREADPOOL"_s, u"EXCHANGE"_s};
    // Log and backup waits share the buffer IO category with the page reads above.
    static const QSet<QString> io = {u"WRITELOG"_s,         u"LOGBUFFER"_s,
                                     u"IO_COMPLETION"_s,    u"ASYNC_IO_COMPLETION"_s,
                                     u"WRITE_COMPLETION"_s, u"BACKUPIO"_s};
    static const QSet<QString> network = {u"ASYNC_NETWORK_IO"_s, u"NET_WAITFOR_PACKET"_s, u"DBMIRROR_SEND"_s,
                                          u"HADR_NETWORK_DELAY"_s};
    static const QSet<QString> memory = {u"CMEMTHREAD"_s, u"MEMORY_GRANT_UPDATE"_s, u"CMEMPARTITIONED"_s};
    if (cpu.contains(t)) return WaitCategory::cpu;
    if (io.contains(t)) return WaitCategory::bufferIO;
    if (network.contains(t)) return WaitCategory::network;
    if (memory.contains(t)) return WaitCategory::memory;
    return WaitCategory::other;
}

} // namespace WaitClassifier

namespace WaitDeltas {

// Example: over 10 seconds LCK_M_X goes from 100 to 400 ms and LCK_M_S appears with 500 ms. Both
// are locks, so one row results with 800 ms, 80 ms per second and LCK_M_S as its top type.
std::vector<WaitCategoryRow> categories(const std::vector<WaitSample>& previous,
                                        const std::vector<WaitSample>& current, double seconds) {
    // Written as a negation so that NaN is turned away too, along with zero and negative times;
    // the division below needs a positive value.
    if (previous.empty() || !(seconds > 0)) return {};
    // Holds pointers into `previous`, which must stay unchanged during the call. If a type is
    // listed twice there, the first entry counts.
    QHash<QString, const WaitSample*> before;
    for (const WaitSample& s : previous)
        if (!before.contains(s.type)) before.insert(s.type, &s);
    std::vector<WaitCategoryRow> rows;
    // Runs parallel to `rows`: the entry at an index is the largest single delta in that row. Both
    // grow together, and the sort at the end reorders only `rows`, so the pairing holds just
    // inside the loop.
    std::vector<std::int64_t> topDelta;
    for (const WaitSample& s : current) {
        if (WaitClassifier::isBenign(s.type)) continue;
        const WaitSample* old = before.value(s.type, nullptr);
        // A type absent from the earlier snapshot counts from zero, so its whole counter is the
        // delta.
        const std::int64_t waitDelta = s.waitMs - (old ? old->waitMs : 0);
        // Held at zero so that a task counter that went down cannot reduce the row's total.
        const std::int64_t taskDelta =
            std::max<std::int64_t>(s.waitingTasks - (old ? old->waitingTasks : 0), 0);
        // Drops types that did not grow, and those whose counter fell, as after the server's
        // statistics are cleared. A category with no growth therefore gets no row.
        if (waitDelta <= 0) continue;
        const WaitCategory category = WaitClassifier::category(s.type);
        auto row =
            std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.category == category; });
        if (row == rows.end()) {
            // The sums start at zero because the lines after the branch add this sample for new
            // and existing rows alike.
            rows.push_back({category, 0, 0, 0, s.type});
            topDelta.push_back(waitDelta);
            // push_back may move the storage, so the iterator is taken afresh.
            row = rows.end() - 1;
        } else if (waitDelta > topDelta[row - rows.begin()]) {
            topDelta[row - rows.begin()] = waitDelta;
            row->topWaitType = s.type;
        }
        row->waitMs += waitDelta;
        row->waitingTasks += taskDelta;
        // Recomputed from the running sum, so the last sample of the category leaves the right
        // rate: 1500 ms over 5 seconds gives 300.
        row->waitMsPerSecond = double(row->waitMs) / seconds;
    }
    // Each category has one row and its own name, so the name decides every tie and the order does
    // not depend on the samples' order.
    std::stable_sort(rows.begin(), rows.end(), [](const WaitCategoryRow& a, const WaitCategoryRow& b) {
        if (a.waitMs != b.waitMs) return a.waitMs > b.waitMs;
        return WaitCategories::rawValue(a.category) < WaitCategories::rawValue(b.category);
    });
    return rows;
}

} // namespace WaitDeltas

} // namespace orvek
