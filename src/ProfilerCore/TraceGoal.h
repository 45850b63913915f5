#pragma once
// The goal presets of the new-trace picker: what the user is looking for, turned into a complete
// trace setup from at most one typed value.

#include "Persistence/TraceSetup.h"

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

// The goals offered as cards, in order: every goal but one session.
inline constexpr std::array pickable{TraceGoal::slowQueries, TraceGoal::errors,      TraceGoal::deadlocks,
                                     TraceGoal::thisMac,     TraceGoal::application, TraceGoal::database,
                                     TraceGoal::everything};

QString title(TraceGoal goal);
QString subtitle(TraceGoal goal);
// The name of the card's picture ("tortoise").
QString systemImage(TraceGoal goal);
// The placeholder of the value field of the three goals that take a text.
std::optional<QString> valuePrompt(TraceGoal goal);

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

namespace TraceGoals {
// Whether the options complete the goal, so that a capture may start.
bool isReady(TraceGoal goal, const TraceGoalOptions& options);
// The default setup with the goal's events, server-side filter and leading columns.
TraceSetup setup(TraceGoal goal, const TraceGoalOptions& options);
} // namespace TraceGoals

} // namespace orvek
