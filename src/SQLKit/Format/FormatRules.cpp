#include "SQLKit/Format/FormatRules.h"

namespace orvek {

namespace {

using ListLayout = FormatRules::ListLayout;
using ConditionLayout = FormatRules::ConditionLayout;

FormatRulesError wrongValue(QStringView key) {
    return {u"The formatting rules can't be read: the value of \u201C"_qs + key.toString() +
            u"\u201D isn't valid."_qs};
}

// Reads one key into `field`; missing or null keeps the field's initial value.
std::optional<FormatRulesError> readBool(const QJsonObject& object, QStringView key, bool& field) {
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    if (!value.isBool()) return wrongValue(key);
    field = value.toBool();
    return std::nullopt;
}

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

QJsonObject FormatRules::toJson() const {
    QJsonObject object;
    object.insert(u"riverAlignment"_qs, riverAlignment);
    object.insert(u"lists"_qs, rawValue(lists));
    object.insert(u"leadingCommas"_qs, leadingCommas);
    object.insert(u"singleItemOnKeywordLine"_qs, singleItemOnKeywordLine);
    object.insert(u"conditions"_qs, rawValue(conditions));
    object.insert(u"indentJoins"_qs, indentJoins);
    object.insert(u"onOnNewLine"_qs, onOnNewLine);
    object.insert(u"clauseBodyOnNewLine"_qs, clauseBodyOnNewLine);
    object.insert(u"useTabs"_qs, useTabs);
    return object;
}

std::expected<FormatRules, FormatRulesError> formatRulesFromJson(const QJsonValue& json) {
    if (!json.isObject())
        return std::unexpected(
            FormatRulesError{u"The formatting rules can't be read: they aren't a JSON object."_qs});
    const QJsonObject object = json.toObject();
    FormatRules rules;
    std::optional<FormatRulesError> error;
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
    return layout == ListLayout::onePerLine ? u"onePerLine"_qs : u"fitToWidth"_qs;
}

QString rawValue(ConditionLayout layout) {
    switch (layout) {
    case ConditionLayout::breakBeforeAndOr:
        return u"breakBeforeAndOr"_qs;
    case ConditionLayout::fitToWidth:
        return u"fitToWidth"_qs;
    case ConditionLayout::eachOnOwnLine:
        break;
    }
    return u"eachOnOwnLine"_qs;
}

QString title(ListLayout layout) {
    return layout == ListLayout::onePerLine ? u"One per line"_qs : u"Fit to line width"_qs;
}

QString title(ConditionLayout layout) {
    switch (layout) {
    case ConditionLayout::breakBeforeAndOr:
        return u"New line before AND / OR"_qs;
    case ConditionLayout::fitToWidth:
        return u"Fit to line width"_qs;
    case ConditionLayout::eachOnOwnLine:
        break;
    }
    return u"Keyword alone, each condition below"_qs;
}

std::optional<ListLayout> listLayoutFromRawValue(QStringView raw) {
    for (ListLayout layout : FormatRules::allListLayouts)
        if (raw == rawValue(layout)) return layout;
    return std::nullopt;
}

std::optional<ConditionLayout> conditionLayoutFromRawValue(QStringView raw) {
    for (ConditionLayout layout : FormatRules::allConditionLayouts)
        if (raw == rawValue(layout)) return layout;
    return std::nullopt;
}

} // namespace orvek
