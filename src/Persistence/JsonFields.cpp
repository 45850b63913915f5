/*
 * Reads typed members out of a JSON object, with three outcomes kept apart: a value, an empty
 * optional for absent or null, and an error text for a wrong type. Whether absence is acceptable
 * is left to the caller, for whom missing() words the error. The UUID reader builds on the text
 * reader and parseUuid.
 */
#include "Persistence/JsonFields.h"

#include <QVariant>

#include <cmath>

namespace orvek::JsonFields {

namespace {

QString wrongType(const QString& key, const char* what) {
    return QStringLiteral("the value of “%1” is not %2").arg(key, QString::fromLatin1(what));
}

} // namespace

QString missing(const QString& key) {
    return QStringLiteral("the key “%1” is missing").arg(key);
}

Field<QString> text(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isString()) return std::unexpected(wrongType(key, "a text"));
    return value.toString();
}

Field<bool> boolean(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isBool()) return std::unexpected(wrongType(key, "true or false"));
    return value.toBool();
}

// A whole number is taken over directly where Qt holds it as a 64-bit integer, since a double
// would round it: 9007199254740993 would become 9007199254740992. Other numbers go through the
// double checks below.
Field<qint64> integer(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isDouble()) return std::unexpected(wrongType(key, "a number"));
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong) return variant.toLongLong();
    const double d = value.toDouble();
    // 2^63 is exactly representable; everything at or above it does not fit.
    if (!std::isfinite(d) || std::trunc(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::unexpected(wrongType(key, "an integer within 64 bits"));
    // The range test above makes this cast defined; -2^63 itself is allowed, 2^63 is not.
    return qint64(d);
}

Field<QUuid> uuid(const QJsonObject& object, const QString& key) {
    auto raw = text(object, key);
    if (!raw) return std::unexpected(raw.error());
    // The outer layer is the error and the inner one the presence, so both are tested before the
    // text is used.
    if (!*raw) return std::nullopt;
    const auto id = parseUuid(**raw);
    if (!id) return std::unexpected(wrongType(key, "a UUID"));
    return *id;
}

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> parseUuid(const QString& text) {
    // A braced UUID has 38 characters and fails on length; the brace test catches a 36-character
    // text that starts with one.
    if (text.size() != 36 || text.startsWith(QLatin1Char('{'))) return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    // fromString returns the null UUID for text it can't parse, so a null result counts as valid
    // only when the text spells out that UUID.
    if (id.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000")) return std::nullopt;
    return id;
}

} // namespace orvek::JsonFields
