#pragma once
// One captured event: the flat value the trace grid, filters, noise rules, query groups, trace
// documents and exports work on, and the grid text of each column.

#include "Persistence/Trace/Column.h"
#include "Persistence/Trace/EventKind.h"
#include "ProfilerCore/OptionalInteger.h"
#include "ProfilerCore/OptionalText.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <expected>
#include <optional>

namespace orvek {

struct TraceEvent {
    qint64 id = 0; // given by the event store; 0 until then
    // Instants are seconds since 1970-01-01T00:00:00Z; the fraction keeps the server's digits.
    double timestamp = 0;
    double startTime = 0;          // timestamp less the duration for completed kinds
    std::optional<double> endTime; // the timestamp for completed kinds with a duration
    // Texts first, then the counters, packed: a store holds millions of events.
    OptionalText applicationName;
    OptionalText databaseName;
    OptionalText loginName;
    OptionalText hostName;
    OptionalText text;
    OptionalText message;
    OptionalText objectName;
    OptionalText deadlockXML; // set by the parser only
    EventKind kind = EventKind::sql_batch_completed;
    OptionalInteger durationMicros;
    OptionalInteger cpuMicros;
    OptionalInteger reads;
    OptionalInteger physicalReads;
    OptionalInteger writes;
    OptionalInteger rowCount;
    OptionalInteger spid;
    OptionalInteger clientProcessID;
    OptionalInteger errorNumber;
    OptionalInteger severity;

    bool operator==(const TraceEvent&) const = default;

    // The longest statement text, in user-perceived characters, the text column shows uncut.
    static constexpr qsizetype gridTextLimit = 2000;

    // The grid text of one column; empty when the field is absent.
    QString displayValue(Column column) const;

    // Every present field under its own name; instants as seconds since 1970 with a fraction.
    QJsonObject toJson() const;
    // "id", "kind", "timestamp" and "startTime" are required; the rest read absent when missing or null.
    static std::expected<TraceEvent, QString> fromJson(const QJsonValue& value);
};

// The grid's number and text forms, the same in every locale.
namespace TraceText {
// "1,234,567": "," between groups of three digits.
QString grouped(qint64 value);
// Microseconds as milliseconds: "1,234.567", "1.5", "-0.5", "2".
QString milliseconds(qint64 micros);
// HH:mm:ss.SSS in the machine's time zone at first use; milliseconds cut, not rounded.
QString timeOfDay(double secondsSince1970);
// White space collapsed to single spaces, at most 8000 characters read and 2000 shown, "…" after a cut.
QString gridText(QStringView statement);
} // namespace TraceText

} // namespace orvek
