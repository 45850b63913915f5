#pragma once
// The Processes section's rows as values: which sessions it lists (filter, system switch, sort
// keys), the text of each cell and the tab-separated row that "Copy Row" copies. Pure functions.

#include "AppLogic/ActivityMonitor/MonitorQueries.h"
#include "StudioUI/ActivityMonitor/MonitorViewState.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvek::ProcessRows {

enum class Column {
    sessionID,
    login,
    host,
    program,
    database,
    status,
    command,
    waitType,
    waitTimeMs,
    blockedBy,
    headBlocker,
    cpuMs,
    reads,
    writes,
    memoryKB,
    openTransactions,
};
inline constexpr int columnCount = 16;

QString title(Column column);
// The sort key a header click adds: the row property's name ("blockedBySort" and
// "headBlockerSort" for the two columns that sort by a number standing in for them).
QString sortField(Column column);
std::optional<Column> columnForField(const QString& field);
bool isNumeric(Column column);

// The session's blocker, 0 when nobody blocks it.
std::int64_t blockedBySort(const MonitorProcess& process);
// 1 for a head blocker, else 0.
int headBlockerSort(const MonitorProcess& process);

// Plain decimal numbers; "Blocked By" empty when not blocked, "★" for a head blocker.
QString cellText(const MonitorProcess& process, Column column);

// The filter text with surrounding spaces and tabs (not line breaks) removed, lower-cased.
QString needle(const QString& filter);
// The id in decimal, login, host, program, database, status, command or wait type holds the
// needle, case aside; an empty needle matches every session.
bool matches(const MonitorProcess& process, const QString& needle);
// Stable: the first key sorts, later keys break its ties; texts by name order (digits by value,
// case aside). Unknown fields are passed over.
void sort(std::vector<MonitorProcess>& rows, const MonitorSortOrder& order);
// The sessions the section lists, in the order it lists them.
std::vector<MonitorProcess> visible(const std::vector<MonitorProcess>& all, const QString& filter,
                                    bool showSystem, const MonitorSortOrder& order);

// The sixteen cells joined by tabs: no header, no quoting, no line end.
QString rowText(const MonitorProcess& process);

} // namespace orvek::ProcessRows
