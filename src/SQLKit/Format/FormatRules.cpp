/*
 * Converts the layout rules to and from JSON, and their two layout enums to raw names for storage
 * and titles for display. Reading is lenient about absent keys but strict about present ones: a
 * missing key keeps its default, while a wrong type or unknown name ends the read with an error
 * naming the key.
 */
#include "SQLKit/Format/FormatRules.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

using ListLayout = FormatRules::ListLayout;
using ConditionLayout = FormatRules::ConditionLayout;

FormatRulesError wrongValue(QStringView key) {
    return {u"The formatting rules can't be read: the value of \u201C"_s + key.toString() +
            u"\u201D isn't valid."_s};
}

// Reads one key into `field`; missing or null keeps the field's initial value.
std::optional<FormatRulesError> readBool(const QJsonObject& object, QStringView key, bool& field) {
    // An empty result means success, including a key that is absent; `field` is written only when
    // the value is valid.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isBool()) return wrongValue(key);
    field = value.toBool();
    return std::nullopt;
}

// One reader for both layout enums: the caller passes the function that turns a raw name into the
// matching enum, and a name it doesn't know is an error, not a default.
template <typename Layout>
std::optional<FormatRulesError> readLayout(const QJsonObject& object, QStringView key, Layout& field,
                                           std::optional<Layout> (*fromRaw)(QStringView)) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isString()) return wrongValue(key);
    const auto layout = fromRaw(value.toString());
    if (!layout) return wrongValue(key);
    field = *layout;
    return std::nullopt;
}

} // namespace

// Writes all nine keys, defaults included, so stored rules don't depend on what the defaults are
// when they are read.
QJsonObject FormatRules::toJson() const {
    QJsonObject object;
    object.insert(u"riverAlignment"_s, riverAlignment);
    object.insert(u"lists"_s, rawValue(lists));
    object.insert(u"leadingCommas"_s, leadingCommas);
    object.insert(u"singleItemOnKeywordLine"_s, singleItemOnKeywordLine);
    object.insert(u"conditions"_s, rawValue(conditions));
    object.insert(u"indentJoins"_s, indentJoins);
    object.insert(u"onOnNewLine"_s, onOnNewLine);
    object.insert(u"clauseBodyOnNewLine"_s, clauseBodyOnNewLine);
    object.insert(u"useTabs"_s, useTabs);
    return object;
}

std::expected<FormatRules, FormatRulesError> formatRulesFromJson(const QJsonValue& json) {
    if (!json.isObject())
        return std::unexpected(
            FormatRulesError{u"The formatting rules can't be read: they aren't a JSON object."_s});
    const QJsonObject object = json.toObject();
    // Starts from the defaults, so an empty object `{}` gives default rules.
    FormatRules rules;
    std::optional<FormatRulesError> error;
    // Each step runs only while no error is set, so the first one is kept: with a number for
    // "lists" and a string for "useTabs", only "lists" is reported.
    if (!error) error = readBool(object, u"riverAlignment", rules.riverAlignment);
    if (!error) error = readLayout(object, u"lists", rules.lists, &listLayoutFromRawValue);
    if (!error) error = readBool(object, u"leadingCommas", rules.leadingCommas);
    if (!error) error = readBool(object, u"singleItemOnKeywordLine", rules.singleItemOnKeywordLine);
    if (!error) error = readLayout(object, u"conditions", rules.conditions, &conditionLayoutFromRawValue);
    if (!error) error = readBool(object, u"indentJoins", rules.indentJoins);
    if (!error) error = readBool(object, u"onOnNewLine", rules.onOnNewLine);
    if (!error) error = readBool(object, u"clauseBodyOnNewLine", rules.clauseBodyOnNewLine);
    if (!error) error = readBool(object, u"useTabs", rules.useTabs);
    if (error) return std::unexpected(*error);
    return rules;
}

QString rawValue(ListLayout layout) {
    // Anything but `onePerLine` is written as `fitToWidth`, so a third layout would need its own
    // case here and in `title`.
    return layout == ListLayout::onePerLine ? u"onePerLine"_s : u"fitToWidth"_s;
}

QString rawValue(ConditionLayout layout) {
    switch (layout) {
    case ConditionLayout::breakBeforeAndOr:
        return u"breakBeforeAndOr"_s;
    case ConditionLayout::fitToWidth:
        return u"fitToWidth"_s;
    // Leaves the switch for the return below it, which gives the function a result on every path
    // without a `default` label.
    case ConditionLayout::eachOnOwnLine:
        break;
    }
    return u"eachOnOwnLine"_s;
}

// Titles are for display only; `listLayoutFromRawValue` doesn't accept them.
QString title(ListLayout layout) {
    return layout == ListLayout::onePerLine ? u"One per line"_s : u"Fit to line width"_s;
}

QString title(ConditionLayout layout) {
    switch (layout) {
    case ConditionLayout::breakBeforeAndOr:
        return u"New line before AND / OR"_s;
    case ConditionLayout::fitToWidth:
        return u"Fit to line width"_s;
    case ConditionLayout::eachOnOwnLine:
        break;
    }
    return u"Keyword alone, each condition below"_s;
}

// Compares with what `rawValue` writes, so the names are spelled in one place. A layout must be in
// `allListLayouts` to be readable, and case matters: `fittowidth` gives none.
std::optional<ListLayout> listLayoutFromRawValue(QStringView raw) {
    for (ListLayout layout : FormatRules::allListLayouts)
        if (raw == rawValue(layout)) return layout;
    return std::nullopt;
}

// Works the same way, over `allConditionLayouts`.
std::optional<ConditionLayout> conditionLayoutFromRawValue(QStringView raw) {
    for (ConditionLayout layout : FormatRules::allConditionLayouts)
        if (raw == rawValue(layout)) return layout;
    return std::nullopt;
}

} // namespace orvek
