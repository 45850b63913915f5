#pragma once
// The catalog of the 17 events a trace can capture: their profiler names, groups, the data fields
// that fill the grid columns, and what the session statement adds or filters for each.

#include "Persistence/Trace/Column.h"
#include "Persistence/Trace/EventKind.h"

#include <QString>

#include <array>
#include <optional>
#include <utility>
#include <vector>

namespace orvek {

enum class EventGroup { storedProcedures, tsql, errorsAndWarnings, locks, sessions };

// A kind's data fields by the grid column they fill.
using EventFieldMap = std::vector<std::pair<Column, QString>>;

namespace EventKinds {

// "sqlserver." and the raw value.
QString xeName(EventKind kind);
// The classic profiler name the grid shows ("SQL:BatchCompleted").
const QString& profilerName(EventKind kind);
EventGroup group(EventKind kind);
// Ends a piece of work and reports its duration.
bool isCompleted(EventKind kind);
// The data fields that fill grid columns; possibly empty.
const EventFieldMap& fields(EventKind kind);
// The data field of one column, when the kind has one.
std::optional<QString> field(EventKind kind, Column column);
// Whether the session adds the sqlserver.sql_text action to the event.
bool collectsSQLTextAction(EventKind kind);
// The data field a server-side filter on the text column compares.
std::optional<QString> textFilterField(EventKind kind);
// Deadlock reports are captured whatever the user's server-side filters say.
bool ignoresServerFilters(EventKind kind);

} // namespace EventKinds

namespace EventGroups {
inline constexpr std::array allCases{EventGroup::storedProcedures, EventGroup::tsql,
                                     EventGroup::errorsAndWarnings, EventGroup::locks, EventGroup::sessions};
QString rawValue(EventGroup group);
std::optional<EventGroup> fromRawValue(QStringView raw);
QString displayName(EventGroup group);
// The group's kinds in the kinds' declaration order.
std::vector<EventKind> events(EventGroup group);
} // namespace EventGroups

} // namespace orvek
