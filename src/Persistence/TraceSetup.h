#pragma once
// What a trace captures and shows, as saved connections and named setups store it. It sits with the
// stores so that they need nothing above them; the profiler reads and writes it. The elements keep the
// JSON form the profiler gives them and are written back unchanged.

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
