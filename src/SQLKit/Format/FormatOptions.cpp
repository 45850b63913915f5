/*
 * Writes the formatting options as a JSON object and reads them back. Reading checks one key after
 * another and returns an error at the first bad one, so a caller never gets half-read options. The
 * widths are checked to be whole numbers that fit an int, but not for a sensible range.
 */
#include "SQLKit/Format/FormatOptions.h"

#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Serves both missing and wrong values: a missing key reads as undefined, which fails the same
// type tests.
FormatOptionsError unreadable(QStringView key) {
    return {u"The formatting options can't be read: the value of \u201C"_s + key.toString() +
            u"\u201D is missing or isn't valid."_s};
}

// A JSON number that is a whole number within int's range.
std::optional<int> wholeNumber(const QJsonValue& value) {
    // 4 and 4.0 both give 4, while 4.5 and the string "4" give none.
    if (!value.isDouble()) return std::nullopt;
    const double d = value.toDouble();
    // The range is tested before the cast, since converting a double outside int's range is
    // undefined behaviour.
    if (!std::isfinite(d) || std::trunc(d) != d || d < double(std::numeric_limits<int>::min()) ||
        d > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return int(d);
}

} // namespace

QJsonObject FormatOptions::toJson() const {
    QJsonObject object;
    object.insert(u"style"_s, rawValue(style));
    object.insert(u"keywordCase"_s, rawValue(keywordCase));
    object.insert(u"indentWidth"_s, indentWidth);
    object.insert(u"maxLineWidth"_s, maxLineWidth);
    // Left out when unset, so that reading it back keeps the style's preset in force.
    if (customRules) object.insert(u"customRules"_s, customRules->toJson());
    return object;
}

std::expected<FormatOptions, FormatOptionsError> formatOptionsFromJson(const QJsonValue& json) {
    if (!json.isObject())
        return std::unexpected(
            FormatOptionsError{u"The formatting options can't be read: they aren't a JSON object."_s});
    const QJsonObject object = json.toObject();
    FormatOptions options;

    const QJsonValue style = object.value(u"style");
    const auto styleValue = style.isString() ? sqlFormatStyleFromRawValue(style.toString()) : std::nullopt;
    if (!styleValue) return std::unexpected(unreadable(u"style"));
    options.style = *styleValue;

    const QJsonValue keywordCase = object.value(u"keywordCase");
    const auto caseValue =
        keywordCase.isString() ? keywordCaseFromRawValue(keywordCase.toString()) : std::nullopt;
    if (!caseValue) return std::unexpected(unreadable(u"keywordCase"));
    options.keywordCase = *caseValue;

    const auto indent = wholeNumber(object.value(u"indentWidth"));
    if (!indent) return std::unexpected(unreadable(u"indentWidth"));
    options.indentWidth = *indent;

    const auto width = wholeNumber(object.value(u"maxLineWidth"));
    if (!width) return std::unexpected(unreadable(u"maxLineWidth"));
    options.maxLineWidth = *width;

    const QJsonValue custom = object.value(u"customRules");
    // Once present and not null, the rules must be valid; a fault in them fails the whole read.
    if (!custom.isUndefined() && !custom.isNull()) {
        auto rules = formatRulesFromJson(custom);
        if (!rules) return std::unexpected(FormatOptionsError{rules.error().message});
        options.customRules = *rules;
    }
    return options;
}

} // namespace orvek
