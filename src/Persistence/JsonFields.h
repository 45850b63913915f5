#pragma once
// Strict readers of the members of a JSON object, for the stores' record forms. An absent member
// and a null one read alike; a member of the wrong type is an error naming the key (never its value).

#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <expected>
#include <optional>

namespace orvek::JsonFields {

template <typename T>
using Field = std::expected<std::optional<T>, QString>;

Field<QString> text(const QJsonObject& object, const QString& key);
Field<bool> boolean(const QJsonObject& object, const QString& key);
// A JSON number with an integral value within 64 bits.
Field<qint64> integer(const QJsonObject& object, const QString& key);
// A string in the canonical 36-character form (either case, no braces).
Field<QUuid> uuid(const QJsonObject& object, const QString& key);

// The error for a required member that is absent or null.
QString missing(const QString& key);

// Upper case, without braces.
QString uuidText(const QUuid& id);
// The 36-character form only; braces and other forms are no UUID.
std::optional<QUuid> parseUuid(const QString& text);

} // namespace orvek::JsonFields
