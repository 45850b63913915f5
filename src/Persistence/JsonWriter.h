#pragma once
// The one writer of the application's JSON state, so every file reads the same: keys sorted,
// two-space indent, "key" : value, "/" written as "\/". Numbers in their shortest exact form (QJsonValue
// keeps an integral double as an integer, so 2.0 is written 2); non-finite doubles become null. The
// compact form, without any white space, is the one for JSON lines.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

namespace orvek::JsonWriter {

QByteArray pretty(const QJsonValue& value);
QByteArray compact(const QJsonValue& value);

inline QByteArray pretty(const QJsonArray& array) {
    return pretty(QJsonValue(array));
}
inline QByteArray pretty(const QJsonObject& object) {
    return pretty(QJsonValue(object));
}
inline QByteArray compact(const QJsonArray& array) {
    return compact(QJsonValue(array));
}
inline QByteArray compact(const QJsonObject& object) {
    return compact(QJsonValue(object));
}

} // namespace orvek::JsonWriter
