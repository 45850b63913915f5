#include "ProfilerCore/TraceGoal.h"

#include "TextKit/Unicode.h"

#include <QHashFunctions>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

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

QString title(TraceGoal goal) {
    switch (goal) {
    case TraceGoal::slowQueries:
        return u"Slow queries"_s;
    case TraceGoal::errors:
        return u"Errors"_s;
    case TraceGoal::deadlocks:
        return u"Deadlocks"_s;
    case TraceGoal::thisMac:
        return u"Queries from this computer"_s;
    case TraceGoal::application:
        return u"One application"_s;
    case TraceGoal::database:
        return u"One database"_s;
    case TraceGoal::session:
        return u"One session"_s;
    case TraceGoal::everything:
        return u"Everything"_s;
    }
    return {};
}

QString subtitle(TraceGoal goal) {
    switch (goal) {
    case TraceGoal::slowQueries:
        return u"Statements and procedure calls that take at least the time you set, plus any errors."_s;
    case TraceGoal::errors:
        return u"Errors (severity 11 and up) and cancelled queries — what failed and the statement that failed."_s;
    case TraceGoal::deadlocks:
        return u"Each deadlock with its graph: who waited on whom, and which session was chosen as the victim."_s;
    case TraceGoal::thisMac:
        return u"What your app or tests send from this computer — skip everyone else's traffic."_s;
    case TraceGoal::application:
        return u"Only what one application sends (its connection string's Application Name)."_s;
    case TraceGoal::database:
        return u"Only activity in one database."_s;
    case TraceGoal::session:
        return u"Every statement one session runs, statement by statement."_s;
    case TraceGoal::everything:
        return u"Every completed batch and procedure call, errors and deadlocks — the classic trace."_s;
    }
    return {};
}

QString systemImage(TraceGoal goal) {
    switch (goal) {
    case TraceGoal::slowQueries:
        return u"tortoise"_s;
    case TraceGoal::errors:
        return u"exclamationmark.triangle"_s;
    case TraceGoal::deadlocks:
        return u"lock.trianglebadge.exclamationmark"_s;
    case TraceGoal::thisMac:
        return u"laptopcomputer"_s;
    case TraceGoal::application:
        return u"app.badge"_s;
    case TraceGoal::database:
        return u"cylinder"_s;
    case TraceGoal::session:
        return u"person.crop.circle"_s;
    case TraceGoal::everything:
        return u"list.bullet"_s;
    }
    return {};
}

std::optional<QString> valuePrompt(TraceGoal goal) {
    switch (goal) {
    case TraceGoal::thisMac:
        return u"Host name"_s;
    case TraceGoal::application:
        return u"Application name (wildcards: %)"_s;
    case TraceGoal::database:
        return u"Database name"_s;
    default:
        return std::nullopt;
    }
}

bool isReady(TraceGoal goal, const TraceGoalOptions& options) {
    switch (goal) {
    case TraceGoal::thisMac:
    case TraceGoal::application:
    case TraceGoal::database:
        return !Unicode::trimmedWhitespaceAndLineBreaks(options.value).isEmpty();
    case TraceGoal::slowQueries:
        return options.thresholdMs >= 0;
    case TraceGoal::session:
        return options.sessionID.has_value();
    case TraceGoal::errors:
    case TraceGoal::deadlocks:
    case TraceGoal::everything:
        return true;
    }
    return true;
}

TraceSetup setup(TraceGoal goal, const TraceGoalOptions& options) {
    TraceSetup result = TraceSetup::defaultSetup();
    const std::set<EventKind> statements{EventKind::rpc_completed, EventKind::sql_batch_completed,
                                         EventKind::error_reported, EventKind::attention};
    // A LIKE filter on the trimmed value as typed; a blank value adds none.
    const auto text = [&](FilterColumn column) {
        const QString value = Unicode::trimmedWhitespaceAndLineBreaks(options.value).toString();
        if (value.isEmpty()) return;
        result.filters.push_back(ColumnFilter{column, {TextCondition{TextOp::like, value}}, false});
    };
    // The leading columns first, then the others still visible, in their order.
    const auto lead = [&](const std::vector<Column>& leading) {
        std::vector<Column> columns = leading;
        for (Column c : result.visibleColumns)
            if (std::find(leading.begin(), leading.end(), c) == leading.end()) columns.push_back(c);
        result.visibleColumns = std::move(columns);
    };
    switch (goal) {
    case TraceGoal::slowQueries:
        result.events = statements;
        result.filters.push_back(ColumnFilter{
            FilterColumn::duration, {NumberCondition{NumberOp::greaterOrEqual, options.thresholdMs}}, false});
        lead({Column::event, Column::duration, Column::cpu, Column::reads, Column::text});
        break;
    case TraceGoal::errors:
        result.events = {EventKind::error_reported, EventKind::attention};
        break;
    case TraceGoal::deadlocks:
        result.events = {EventKind::xml_deadlock_report};
        break;
    case TraceGoal::thisMac:
        result.events = statements;
        text(FilterColumn::hostName);
        break;
    case TraceGoal::application:
        result.events = statements;
        text(FilterColumn::applicationName);
        break;
    case TraceGoal::database:
        result.events = statements;
        text(FilterColumn::databaseName);
        break;
    case TraceGoal::session:
        result.events = statements;
        result.events.insert(EventKind::sql_statement_completed);
        result.events.insert(EventKind::sp_statement_completed);
        if (options.sessionID)
            result.filters.push_back(ColumnFilter{
                FilterColumn::spid, {NumberCondition{NumberOp::equal, *options.sessionID}}, false});
        break;
    case TraceGoal::everything:
        break;
    }
    return result;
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
