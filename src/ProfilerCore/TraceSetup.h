#pragma once
// What a trace captures and shows. The elements keep the JSON form the profiler gives them; until
// the profiler's own element types exist they are carried as JSON values and written back unchanged.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <expected>

namespace orvek {

struct TraceSetup {
    QJsonArray events;         // set of event kinds
    QJsonArray visibleColumns; // ordered trace columns
    QJsonArray filters;        // ordered server-side column filters
    int errorMinSeverity = 0;
    QJsonArray rowFilters; // ordered row conditions
    QJsonArray shownNoise; // set of noise rules

    // Sets compare without regard to order; lists compare in order.
    bool operator==(const TraceSetup& other) const;

    // An object with all six keys.
    QJsonObject toJson() const;
    // Fails, with the reason, when a required key is missing or a key has the wrong type.
    static std::expected<TraceSetup, QString> fromJson(const QJsonValue& value);
};

} // namespace orvek
