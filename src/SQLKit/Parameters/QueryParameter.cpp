/*
 * Converts one query parameter to a JSON object and back; reading is strict and stops at the first
 * problem.
 */
#include "SQLKit/Parameters/QueryParameter.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QJsonObject QueryParameter::toJson() const {
    return QJsonObject{{u"name"_s, name}, {u"type"_s, type}, {u"value"_s, value}, {u"isNull"_s, isNull}};
}

std::expected<QueryParameter, JsonDecodeError> QueryParameter::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::unexpected(JsonDecodeError{u"The query parameter is not a JSON object."_s});
    const QJsonObject o = value.toObject();
    QueryParameter p;
    // Each key is paired with the address of the field it fills, so the three strings share the
    // same checks. They are read in this order, and the first bad key decides the error: a number
    // as name is reported before a missing type. A JSON null is present but not a string, so it
    // fails too. Unknown keys are ignored.
    for (auto [key, field] :
         {std::pair{u"name"_s, &p.name}, std::pair{u"type"_s, &p.type}, std::pair{u"value"_s, &p.value}}) {
        const QJsonValue v = o.value(key);
        if (v.isUndefined())
            return std::unexpected(JsonDecodeError{u"The key \""_s + key + u"\" is missing."_s});
        if (!v.isString())
            return std::unexpected(JsonDecodeError{u"The value of \""_s + key + u"\" is not a string."_s});
        *field = v.toString();
    }
    const QJsonValue isNull = o.value(u"isNull"_s);
    if (isNull.isUndefined()) return std::unexpected(JsonDecodeError{u"The key \"isNull\" is missing."_s});
    if (!isNull.isBool())
        return std::unexpected(JsonDecodeError{u"The value of \"isNull\" is not a boolean."_s});
    p.isNull = isNull.toBool();
    return p;
}

} // namespace orvek
