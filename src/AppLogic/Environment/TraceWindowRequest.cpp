/*
 * Converts a trace window request to a JSON object and back, and hashes it so that it can serve as
 * a key. Both directions use the same key constants, so a name changed there changes for writer
 * and reader together. Reading checks one field after another and returns at the first bad one, so
 * a caller gets one reason and never a half-filled request.
 */
#include "AppLogic/Environment/TraceWindowRequest.h"

#include "Persistence/JsonFields.h"

#include <QHashFunctions>

namespace orvek {

namespace {
const QString connectionIDKey = QStringLiteral("connectionID");
const QString tokenKey = QStringLiteral("token");
const QString templateKey = QStringLiteral("template");
const QString goalKey = QStringLiteral("goal");
const QString goalOptionsKey = QStringLiteral("goalOptions");

std::expected<QUuid, QString> requiredUuid(const QJsonObject& object, const QString& key) {
    // The result has two layers: the outer one fails on a malformed value, the inner one is empty
    // when the key is absent. Both become errors here, since neither identifier may be left out.
    const auto field = JsonFields::uuid(object, key);
    if (!field) return std::unexpected(field.error());
    if (!*field) return std::unexpected(JsonFields::missing(key));
    return **field;
}
} // namespace

QJsonObject TraceWindowRequest::toJson() const {
    QJsonObject object{{connectionIDKey, JsonFields::uuidText(connectionID)},
                       {tokenKey, JsonFields::uuidText(token)}};
    if (templateName) object.insert(templateKey, *templateName);
    if (goal) object.insert(goalKey, TraceGoals::rawValue(*goal));
    if (goalOptions) object.insert(goalOptionsKey, goalOptions->toJson());
    return object;
}

std::expected<TraceWindowRequest, QString> TraceWindowRequest::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::unexpected(QStringLiteral("the trace window request is not an object"));
    const QJsonObject object = value.toObject();
    TraceWindowRequest request;
    const auto connectionID = requiredUuid(object, connectionIDKey);
    if (!connectionID) return std::unexpected(connectionID.error());
    request.connectionID = *connectionID;
    const auto token = requiredUuid(object, tokenKey);
    if (!token) return std::unexpected(token.error());
    request.token = *token;
    const auto templateName = JsonFields::text(object, templateKey);
    if (!templateName) return std::unexpected(templateName.error());
    request.templateName = *templateName;
    const auto goalName = JsonFields::text(object, goalKey);
    if (!goalName) return std::unexpected(goalName.error());
    // No goal leaves the field empty, but a text that matches no goal is refused instead of being
    // read as none.
    if (*goalName) {
        request.goal = TraceGoals::fromRawValue(**goalName);
        if (!request.goal) return std::unexpected(QStringLiteral("\"goal\" names no trace goal"));
    }
    const QJsonValue options = object.value(goalOptionsKey);
    // A missing key is undefined and an explicit null is null; both mean no options.
    if (!options.isUndefined() && !options.isNull()) {
        auto decoded = TraceGoalOptions::fromJson(options);
        if (!decoded) return std::unexpected(decoded.error());
        request.goalOptions = std::move(*decoded);
    }
    return request;
}

size_t qHash(const TraceWindowRequest& request, size_t seed) noexcept {
    // Hashing has_value() beside the fallback keeps an absent goal apart from slowQueries, and an
    // absent template apart from an empty one.
    seed = qHashMulti(seed, request.connectionID, request.token, request.templateName.has_value(),
                      request.templateName.value_or(QString()), request.goal.has_value(),
                      int(request.goal.value_or(TraceGoal::slowQueries)), request.goalOptions.has_value());
    return request.goalOptions ? qHash(*request.goalOptions, seed) : seed;
}

} // namespace orvek
