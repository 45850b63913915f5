/*
 * Converts the compare options to and from a JSON object through one table of keys and members, so
 * that writing and reading use the same names. It also supplies the display titles of the compare
 * statuses.
 */
#include "SQLKit/SchemaCompare/SchemaCompareOptions.h"

#include "SQLKit/SchemaCompare/CompareStatus.h"

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {
using Field = bool SchemaCompareOptions::*;
// An option needs a row here to be written and read at all. The key text is the stored form, so
// renaming a key, or adding a row, makes objects written before fail to decode.
const std::pair<QLatin1StringView, Field> kFields[] = {
    {"ignoreWhitespace"_L1, &SchemaCompareOptions::ignoreWhitespace},
    {"ignoreKeywordCase"_L1, &SchemaCompareOptions::ignoreKeywordCase},
    {"ignoreSystemNames"_L1, &SchemaCompareOptions::ignoreSystemNames},
    {"ignoreColumnOrder"_L1, &SchemaCompareOptions::ignoreColumnOrder},
    {"ignoreCollation"_L1, &SchemaCompareOptions::ignoreCollation},
    {"ignoreComments"_L1, &SchemaCompareOptions::ignoreComments},
};
} // namespace

QJsonObject SchemaCompareOptions::toJson() const {
    QJsonObject o;
    for (const auto& [key, field] : kFields)
        o.insert(key, this->*field);
    return o;
}

std::expected<SchemaCompareOptions, JsonDecodeError> SchemaCompareOptions::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::unexpected(JsonDecodeError{u"The compare options are not an object."_s});
    const QJsonObject o = value.toObject();
    SchemaCompareOptions options;
    for (const auto& [key, field] : kFields) {
        const QJsonValue v = o.value(key);
        // One test covers every defect: a missing key reads as undefined, which is no Boolean, and
        // neither are null or the number 1. The first failing key ends the decoding.
        if (!v.isBool())
            return std::unexpected(
                JsonDecodeError{u"The compare option “"_s + key + u"” is missing or not a Boolean."_s});
        options.*field = v.toBool();
    }
    return options;
}

QString CompareStatuses::title(CompareStatus status) {
    switch (status) {
    case CompareStatus::onlyInSource:
        return u"Only in source"_s;
    case CompareStatus::onlyInTarget:
        return u"Only in target"_s;
    case CompareStatus::different:
        return u"Different"_s;
    case CompareStatus::same:
        return u"Same"_s;
    }
    return {};
}

} // namespace orvek
