#pragma once
// What opens a document trace window: the identifier of a document parked in OpenDocuments. Kept
// by the window system as {"id": "<UUID>"}, upper-case and hyphenated.

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <expected>

namespace orvek {

struct TraceDocumentRequest {
    QUuid id;

    bool operator==(const TraceDocumentRequest&) const = default;

    QJsonObject toJson() const;
    // Fails, with the reason, when "id" is missing or holds no UUID.
    static std::expected<TraceDocumentRequest, QString> fromJson(const QJsonValue& value);
};

inline size_t qHash(const TraceDocumentRequest& request, size_t seed = 0) {
    return qHash(request.id, seed);
}

} // namespace orvek
