#pragma once
// The goal presets of the new-trace picker and their inputs.

#include <QJsonObject>
#include <QString>

#include <array>
#include <expected>
#include <optional>

namespace orvek {

enum class TraceGoal { slowQueries, errors, deadlocks, thisMac, application, database, session, everything };

namespace TraceGoals {

inline constexpr std::array allCases{TraceGoal::slowQueries, TraceGoal::errors,      TraceGoal::deadlocks,
                                     TraceGoal::thisMac,     TraceGoal::application, TraceGoal::database,
                                     TraceGoal::session,     TraceGoal::everything};

// The case name, also the JSON form: "slowQueries", "errors", ...
QString rawValue(TraceGoal goal);
// Exact and case-sensitive.
std::optional<TraceGoal> fromRawValue(const QString& raw);

} // namespace TraceGoals

// The inputs of a goal; each goal reads only its own field.
struct TraceGoalOptions {
    qint64 thresholdMs = 0;          // slow queries: the shortest duration captured
    QString value;                   // host, application or database name, as a LIKE pattern
    std::optional<qint64> sessionID; // one session: the server session id

    bool operator==(const TraceGoalOptions&) const = default;

    // "thresholdMs" and "value", and "sessionID" only when present.
    QJsonObject toJson() const;
    // Fails, with the reason, when "thresholdMs" or "value" is missing or a key has the wrong type.
    static std::expected<TraceGoalOptions, QString> fromJson(const QJsonValue& value);
};

size_t qHash(const TraceGoalOptions& options, size_t seed = 0) noexcept;

} // namespace orvek
