#pragma once
// The value that identifies one activity monitor window: the saved connection it watches. Opening
// an equal request again brings the same window forward; the coded form is what is kept to reopen
// the window at the next launch, so its one key never changes.

#include <QJsonObject>
#include <QUuid>

#include <expected>

namespace orvek {

struct ActivityMonitorRequest {
    QUuid connectionID;

    bool operator==(const ActivityMonitorRequest&) const = default;

    // {"connectionID": "<UUID>"}
    QJsonObject toJson() const;
    // Fails, with the reason, when the value is no object or its identifier is missing or malformed.
    static std::expected<ActivityMonitorRequest, QString> fromJson(const QJsonValue& value);
};

size_t qHash(const ActivityMonitorRequest& request, size_t seed = 0) noexcept;

} // namespace orvek
