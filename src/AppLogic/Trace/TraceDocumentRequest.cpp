/*
 * Turns a request into its JSON form and back, where the reading side takes either letter case but
 * no other UUID layout.
 */
#include "AppLogic/Trace/TraceDocumentRequest.h"

#include <QJsonValue>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QJsonObject TraceDocumentRequest::toJson() const {
    return QJsonObject{{u"id"_s, id.toString(QUuid::WithoutBraces).toUpper()}};
}

std::expected<TraceDocumentRequest, QString> TraceDocumentRequest::fromJson(const QJsonValue& value) {
    const QJsonValue id = value.toObject().value(u"id"_s);
    if (!id.isString()) return std::unexpected(u"The trace request has no \"id\"."_s);
    const QString text = id.toString();
    // Only the 36-character form: QUuid would also take braces.
    const QUuid uuid = text.size() == 36 ? QUuid::fromString(text) : QUuid();
    // A null QUuid stands both for unparsable text and for one well-formed UUID, so the text
    // itself decides which is refused.
    if (uuid.isNull() && text != u"00000000-0000-0000-0000-000000000000"_s)
        return std::unexpected(u"The trace request's \"id\" is no UUID."_s);
    return TraceDocumentRequest{uuid};
}

} // namespace orvek
