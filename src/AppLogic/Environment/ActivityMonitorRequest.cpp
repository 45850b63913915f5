#include "AppLogic/Environment/ActivityMonitorRequest.h"

#include "Persistence/JsonFields.h"

#include <QHashFunctions>

namespace orvek {

namespace {
const QString monitorConnectionKey = QStringLiteral("connectionID");
} // namespace

QJsonObject ActivityMonitorRequest::toJson() const {
    return QJsonObject{{monitorConnectionKey, JsonFields::uuidText(connectionID)}};
}

std::expected<ActivityMonitorRequest, QString> ActivityMonitorRequest::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::unexpected(QStringLiteral("the activity monitor request is not an object"));
    const auto id = JsonFields::uuid(value.toObject(), monitorConnectionKey);
    if (!id) return std::unexpected(id.error());
    if (!*id) return std::unexpected(JsonFields::missing(monitorConnectionKey));
    return ActivityMonitorRequest{**id};
}

size_t qHash(const ActivityMonitorRequest& request, size_t seed) noexcept {
    return qHash(request.connectionID, seed);
}

} // namespace orvek
