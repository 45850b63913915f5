#pragma once
// The activity monitor's tagged read-only queries against the server's dynamic management views,
// and the decoding of their rows. Nothing here talks to a server.

#include "AppLogic/ActivityMonitor/FileIODeltas.h"
#include "AppLogic/ActivityMonitor/WaitDeltas.h"
#include "SQLClient/SQLError.h"
#include "SQLClient/SQLRow.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvek {

// The order of the expensive-statement list.
enum class ExpensiveSort { cpu, duration, reads, executions };

namespace ExpensiveSorts {
inline constexpr ExpensiveSort all[] = {ExpensiveSort::cpu, ExpensiveSort::duration, ExpensiveSort::reads,
                                        ExpensiveSort::executions};
// Also the label: "CPU", "Duration", "Reads", "Executions".
QString rawValue(ExpensiveSort sort);
std::optional<ExpensiveSort> fromRawValue(const QString& raw);
} // namespace ExpensiveSorts

struct MonitorProcess {
    int sessionID = 0;
    QString login;
    QString host;
    QString program;
    QString database;
    QString status;
    QString command;
    QString waitType;
    std::int64_t waitTimeMs = 0;
    std::optional<int> blockedBy;
    bool isHeadBlocker = false;
    std::int64_t cpuMs = 0;
    std::int64_t reads = 0;
    std::int64_t writes = 0;
    std::int64_t memoryKB = 0;
    std::int64_t openTransactions = 0;
    bool isUserProcess = true;
    QString clientAddress;
    std::optional<QString> planHandle;
    // When the session logged in, in milliseconds since 2000-01-01 on the server's clock: with the
    // id it names one session, so a kill never reaches a later session that reused the id.
    std::optional<std::int64_t> loginTimeMs;
    bool operator==(const MonitorProcess&) const = default;
};

struct ActiveQuery {
    int sessionID = 0;
    QString status;
    QString command;
    std::int64_t elapsedMs = 0;
    std::int64_t cpuMs = 0;
    std::int64_t logicalReads = 0;
    QString waitType;
    std::optional<int> blockedBy;
    QString database;
    QString login;
    QString program;
    QString statement;
    std::optional<QString> planHandle;
    bool operator==(const ActiveQuery&) const = default;
};

struct ExpensiveQuery {
    std::int64_t executions = 0;
    std::int64_t cpuMs = 0;
    std::int64_t durationMs = 0;
    std::int64_t logicalReads = 0;
    std::int64_t logicalWrites = 0;
    QString statement;
    QString database;
    std::optional<QString> planHandle;
    QString lastRun;
    QString id; // plan handle or "?", "|", start offset, "|", position in the result

    std::int64_t averageCPUMs() const { return executions > 0 ? cpuMs / executions : cpuMs; }
    std::int64_t averageDurationMs() const { return executions > 0 ? durationMs / executions : durationMs; }
    std::int64_t averageReads() const { return executions > 0 ? logicalReads / executions : logicalReads; }
    bool operator==(const ExpensiveQuery&) const = default;
};

struct SessionDetail {
    int sessionID = 0;
    QString statement;
    QString batch;
    bool operator==(const SessionDetail&) const = default;
};

struct OverviewReading {
    std::optional<QString> cpuRecord;
    std::optional<std::int64_t> waitingTasks;
    std::optional<std::int64_t> batchRequests;
    std::optional<std::int64_t> cores;
    bool operator==(const OverviewReading&) const = default;
};

namespace MonitorQueries {

QString processes();
QString waits();
QString files();
QString active();
QString overview();
QString cpuBusy();
QString detail(int sessionID);
QString expensive(ExpensiveSort sort);
// Only for a handle that passed validPlanHandle.
QString plan(const QString& handle);

// Sessions ordered by id; rows without a session id are dropped.
std::vector<MonitorProcess> processes(const std::vector<SQLRow>& rows);
std::vector<ActiveQuery> active(const std::vector<SQLRow>& rows);
std::vector<ExpensiveQuery> expensive(const std::vector<SQLRow>& rows);
std::vector<FileIOSample> files(const std::vector<SQLRow>& rows);
// Rows without a wait type are dropped; the type is kept exactly as returned.
std::vector<WaitSample> waits(const std::vector<SQLRow>& rows);
OverviewReading overview(const SQLRow& row);
// busy_ms as an integer or a double; anything else gives no reading.
std::optional<double> busyMs(const SQLRow& row);
// The first row's statement and batch; two empty texts without a row.
SessionDetail detail(int sessionID, const std::vector<SQLRow>& rows);

// "0x" and 1 to 128 ASCII hexadecimal digits; anything else is none, since the handle is written
// into the plan statement as it stands.
std::optional<QString> validPlanHandle(const QString& text);

// Reading rules of the monitor's rows: trimmed text, and counts that read as 0 when missing.
QString textField(const SQLRow& row, QStringView column);
std::int64_t countField(const SQLRow& row, QStringView column);

} // namespace MonitorQueries

} // namespace orvek
