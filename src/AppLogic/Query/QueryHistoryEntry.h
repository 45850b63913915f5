#pragma once
// One record of the query history: what ran, where, when, how long, how many rows, and whether it
// failed. One compact JSON object per line of history.jsonl.

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace orvek {

struct QueryHistoryEntry {
    QUuid id;
    QDateTime date;
    QString connectionName;
    std::optional<QString> database;
    QString sql;
    std::int64_t durationMs = 0;
    std::int64_t rows = 0;
    std::optional<QString> error;

    bool operator==(const QueryHistoryEntry&) const = default;

    // Dates as seconds since 1970 (with a fraction); absent optionals leave their key out.
    QJsonObject toJson() const;
    // The six required keys must be there with their JSON type; optionals may be missing or null.
    static std::optional<QueryHistoryEntry> fromJson(const QJsonObject& object);
};

// Where the run model hands each finished run. Never fails towards the caller. Main thread.
class QueryHistoryRecording {
public:
    virtual ~QueryHistoryRecording() = default;
    virtual void record(const QueryHistoryEntry& entry) = 0;
};

} // namespace orvek
