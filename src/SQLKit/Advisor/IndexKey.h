// One key column of an index, as the index advisor and the catalog readers pass it around.
#pragma once
#include "SQLKit/Schema/JsonDecodeError.h"
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <expected>

namespace orvek {

struct IndexKey {
    QString name; // unquoted
    bool descending = false;

    // The key in the column list of a CREATE INDEX statement: "[name]" or "[name] DESC".
    QString scripted() const;

    // {"name": ..., "descending": ...}; both keys are required when reading.
    QJsonObject toJson() const;
    static std::expected<IndexKey, JsonDecodeError> fromJson(const QJsonValue& value);

    bool operator==(const IndexKey&) const = default;
};

size_t qHash(const IndexKey& key, size_t seed = 0);

} // namespace orvek
