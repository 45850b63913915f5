/*
 * Checks an imported file from the cheapest test to the most detailed: size, JSON syntax,
 * top-level object, required members, then the form of “format”. The first check that fails gives
 * the reason returned.
 */
#include "Persistence/ImportFile.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

namespace orvek {

using namespace Qt::Literals::StringLiterals;

std::expected<QJsonObject, QString> ImportFile::object(const QByteArray& bytes, qsizetype maxSize,
                                                       std::initializer_list<QString> members) {
    // The size is tested before parsing, so an oversized file costs no parse. The division drops
    // fractions: a limit of 1572864 bytes would be reported as 1 MB.
    if (bytes.size() > maxSize)
        return std::unexpected(u"it is larger than "_s + QString::number(maxSize / (1024 * 1024)) +
                               u" MB."_s);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return std::unexpected(u"it isn't valid JSON ("_s + parseError.errorString() + u" at byte "_s +
                               QString::number(parseError.offset) + u")."_s);
    if (!document.isObject()) return std::unexpected(u"it doesn't hold a JSON object."_s);
    QJsonObject file = document.object();
    const auto missing = [&](const QString& key) { return !file.contains(key) || file.value(key).isNull(); };
    if (missing(u"format"_s)) return std::unexpected(u"the member \u201Cformat\u201D is missing."_s);
    for (const QString& key : members)
        if (missing(key)) return std::unexpected(u"the member \u201C"_s + key + u"\u201D is missing."_s);
    const QJsonValue format = file.value(u"format"_s);
    const double formatNumber = format.toDouble();
    if (!format.isDouble() || !std::isfinite(formatNumber) || std::trunc(formatNumber) != formatNumber ||
        std::abs(formatNumber) > 9.0e15)
        return std::unexpected(u"\u201Cformat\u201D isn't a whole number."_s);
    return file;
}

} // namespace orvek
