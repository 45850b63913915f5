#pragma once
#include "SQLKit/Schema/JsonDecodeError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <expected>

namespace orvek {

// One parameter of a parameterised run.
struct QueryParameter {
    QString name;  // with its "@", as the script spells it
    QString type;  // the chosen T-SQL type, e.g. "int"
    QString value; // as typed
    bool isNull = false;

    bool operator==(const QueryParameter&) const = default;
    // "name", "type", "value", "isNull"; all four required when reading.
    QJsonObject toJson() const;
    static std::expected<QueryParameter, JsonDecodeError> fromJson(const QJsonValue& value);
};

} // namespace orvek
