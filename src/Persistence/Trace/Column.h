#pragma once
// The columns of the trace grid, by the names stored in setups, with their headers and units.

#include <QString>
#include <QStringView>

#include <array>
#include <optional>
#include <vector>

namespace orvek {

enum class Column {
    event,
    startTime,
    endTime,
    duration,
    cpu,
    reads,
    physicalReads,
    writes,
    rowCount,
    spid,
    applicationName,
    databaseName,
    loginName,
    hostName,
    clientProcessID,
    text,
    errorNumber,
    severity,
    message,
    objectName,
};

namespace Columns {

inline constexpr std::array allCases{
    Column::event,       Column::startTime, Column::endTime,         Column::duration,
    Column::cpu,         Column::reads,     Column::physicalReads,   Column::writes,
    Column::rowCount,    Column::spid,      Column::applicationName, Column::databaseName,
    Column::loginName,   Column::hostName,  Column::clientProcessID, Column::text,
    Column::errorNumber, Column::severity,  Column::message,         Column::objectName};

// The case name, also the JSON form.
QString rawValue(Column column);
// Exact, letter case included.
std::optional<Column> fromRawValue(QStringView raw);
// The header text ("Duration (ms)").
QString displayName(Column column);
// Holds a number (10 columns).
bool isNumeric(Column column);
// Held in microseconds, read and typed in milliseconds: duration and cpu.
bool isMicroseconds(Column column);
// The Extended Events action that fills the column ("sqlserver.session_id"); none for the columns
// that come from the event's own fields.
std::optional<QString> xeAction(Column column);
// The columns of a new setup, in order.
const std::vector<Column>& defaultVisible();

} // namespace Columns
} // namespace orvek
