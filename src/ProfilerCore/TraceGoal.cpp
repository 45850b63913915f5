#include "ProfilerCore/TraceGoal.h"

#include <QHashFunctions>
#include <QJsonValue>

#include <cmath>

namespace orvek {

namespace TraceGoals {

QString rawValue(TraceGoal goal) {
    switch (goal) {
    case TraceGoal::slowQueries:
        return QStringLiteral("slowQueries");
    case TraceGoal::errors:
        return QStringLiteral("errors");
    case TraceGoal::deadlocks:
        return QStringLiteral("deadlocks");
    case TraceGoal::thisMac:
        return QStringLiteral("thisMac");
    case TraceGoal::application:
        return QStringLiteral("application");
    case TraceGoal::database:
        return QStringLiteral("database");
    case TraceGoal::session:
        return QStringLiteral("session");
    case TraceGoal::everything:
        return QStringLiteral("everything");
    }
    return {};
}

std::optional<TraceGoal> fromRawValue(const QString& raw) {
    for (TraceGoal goal : allCases)
        if (rawValue(goal) == raw) return goal;
    return std::nullopt;
}

} // namespace TraceGoals

namespace {

// A JSON number that is a whole number within 64 bits.
std::optional<qint64> wholeNumber(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9007199254740992.0) return std::nullopt;
    return qint64(d);
}

} // namespace

QJsonObject TraceGoalOptions::toJson() const {
    QJsonObject object{{QStringLiteral("thresholdMs"), thresholdMs}, {QStringLiteral("value"), value}};
    if (sessionID) object.insert(QStringLiteral("sessionID"), *sessionID);
    return object;
}

std::expected<TraceGoalOptions, QString> TraceGoalOptions::fromJson(const QJsonValue& json) {
    if (!json.isObject()) return std::unexpected(QStringLiteral("goal options are not an object"));
    const QJsonObject object = json.toObject();
    TraceGoalOptions options;
    const auto threshold = wholeNumber(object.value(QStringLiteral("thresholdMs")));
    if (!threshold) return std::unexpected(QStringLiteral("\"thresholdMs\" is missing or not an integer"));
    options.thresholdMs = *threshold;
    const QJsonValue value = object.value(QStringLiteral("value"));
    if (!value.isString()) return std::unexpected(QStringLiteral("\"value\" is missing or not a string"));
    options.value = value.toString();
    const QJsonValue session = object.value(QStringLiteral("sessionID"));
    if (!session.isUndefined() && !session.isNull()) {
        const auto id = wholeNumber(session);
        if (!id) return std::unexpected(QStringLiteral("\"sessionID\" is not an integer"));
        options.sessionID = *id;
    }
    return options;
}

size_t qHash(const TraceGoalOptions& options, size_t seed) noexcept {
    return qHashMulti(seed, options.thresholdMs, options.value, options.sessionID.has_value(),
                      options.sessionID.value_or(0));
}

} // namespace orvek
