#include "Persistence/ImportFile.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

namespace orvek {

using namespace Qt::Literals::StringLiterals;

std::expected<QJsonObject, QString> ImportFile::object(const QByteArray& bytes, qsizetype maxSize,
                                                       std::initializer_list<QString> members) {
    if (bytes.size() > maxSize)
        return std::unexpected(u"it is larger than "_qs + QString::number(maxSize / (1024 * 1024)) +
                               u" MB."_qs);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::unexpected(u"it isn't valid JSON ("_qs + parseError.errorString() + u" at byte "_qs +
                               QString::number(parseError.offset) + u")."_qs);
    if (!document.isObject()) return std::unexpected(u"it doesn't hold a JSON object."_qs);
    QJsonObject file = document.object();
    const auto missing = [&](const QString& key) { return !file.contains(key) || file.value(key).isNull(); };
    if (missing(u"format"_qs)) return std::unexpected(u"the member \u201Cformat\u201D is missing."_qs);
    for (const QString& key : members)
        if (missing(key)) return std::unexpected(u"the member \u201C"_qs + key + u"\u201D is missing."_qs);
    const QJsonValue format = file.value(u"format"_qs);
    const double formatNumber = format.toDouble();
    if (!format.isDouble() || !std::isfinite(formatNumber) || std::trunc(formatNumber) != formatNumber ||
        std::abs(formatNumber) > 9.0e15)
        return std::unexpected(u"\u201Cformat\u201D isn't a whole number."_qs);
    return file;
}

} // namespace orvek
