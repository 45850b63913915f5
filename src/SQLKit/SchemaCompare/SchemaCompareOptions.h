#pragma once
#include "SQLKit/Schema/JsonDecodeError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <expected>

namespace orvek {

// The six ignore switches of a comparison.
struct SchemaCompareOptions {
    bool ignoreWhitespace = true;
    bool ignoreKeywordCase = true;
    bool ignoreSystemNames = true;
    bool ignoreColumnOrder = true;
    bool ignoreCollation = false;
    bool ignoreComments = false;

    bool operator==(const SchemaCompareOptions&) const = default;
    // One Boolean member per switch, keyed by the field name.
    QJsonObject toJson() const;
    // Needs all six keys with Boolean values.
    static std::expected<SchemaCompareOptions, JsonDecodeError> fromJson(const QJsonValue& value);
};

} // namespace orvek
