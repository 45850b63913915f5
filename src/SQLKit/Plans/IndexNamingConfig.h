// The name prefixes of generated indexes, one per kind of index; the user's setting.
#pragma once
#include "SQLKit/Schema/JsonDecodeError.h"
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <expected>

namespace orvek {

struct IndexNamingConfig {
    QString nonclustered = QStringLiteral("IX");
    QString unique = QStringLiteral("UX");
    QString clustered = QStringLiteral("CIX");
    QString primaryKey = QStringLiteral("PK");

    // The user-defaults key of the stored JSON form.
    static constexpr char16_t defaultsKey[] = u"indexNamingPrefixes";

    QJsonObject toJson() const;
    // All four keys must hold strings; other keys are ignored. Nothing is filled in from the defaults.
    static std::expected<IndexNamingConfig, JsonDecodeError> fromJson(const QJsonValue& value);
    static std::expected<IndexNamingConfig, JsonDecodeError> fromJsonData(const QByteArray& data);

    bool operator==(const IndexNamingConfig&) const = default;
};

} // namespace orvek
