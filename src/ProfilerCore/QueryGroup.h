#pragma once
// The aggregate of the events of one statement shape, and the seven orders the groups list in.

#include "ProfilerCore/TraceEvent.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace orvek {

struct QueryGroup {
    QString key;         // lower-case fingerprint; the group's identity
    QString fingerprint; // shown
    qint64 count = 0;
    qint64 errors = 0;              // error_reported events and events with an error number
    qint64 totalDurationMicros = 0; // saturating
    qint64 maxDurationMicros = 0;
    qint64 timedCount = 0;     // events with a duration
    qint64 totalCPUMicros = 0; // saturating
    qint64 totalReads = 0;     // saturating
    double lastSeen = 0;       // latest start time, seconds since 1970
    std::vector<qint64> eventIDs;

    QueryGroup() = default;
    QueryGroup(QString key, QString fingerprint, double firstStartTime)
        : key(std::move(key))
        , fingerprint(std::move(fingerprint))
        , lastSeen(firstStartTime) {}

    bool operator==(const QueryGroup&) const = default;
    const QString& id() const { return key; }

    void add(const TraceEvent& event);
    // Total over timed events, truncated; 0 without any.
    qint64 averageDurationMicros() const { return timedCount == 0 ? 0 : totalDurationMicros / timedCount; }

    // Whether an event belongs to a group: a grouped kind with a non-empty text.
    static bool isGrouped(const TraceEvent& event);
};

enum class QueryGroupSort { totalDuration, averageDuration, count, cpu, reads, errors, lastSeen };

namespace QueryGroupSorts {
inline constexpr std::array allCases{QueryGroupSort::totalDuration, QueryGroupSort::averageDuration,
                                     QueryGroupSort::count,         QueryGroupSort::cpu,
                                     QueryGroupSort::reads,         QueryGroupSort::errors,
                                     QueryGroupSort::lastSeen};
QString rawValue(QueryGroupSort sort);
std::optional<QueryGroupSort> fromRawValue(QStringView raw);
QString title(QueryGroupSort sort);
// The value the sort orders by, as a double.
double value(QueryGroupSort sort, const QueryGroup& group);
// Descending by value, ties by fingerprint in code point order of their NFC forms; stable.
void sort(std::vector<QueryGroup>& groups, QueryGroupSort sort);
} // namespace QueryGroupSorts

} // namespace orvek
