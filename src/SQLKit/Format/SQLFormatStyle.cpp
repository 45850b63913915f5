/*
 * Ties each style to its stored name, its label and its preset of rules, and turns a stored name
 * back into a style by searching the same names, so writing and reading cannot drift apart.
 */
#include "SQLKit/Format/SQLFormatStyle.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString rawValue(SQLFormatStyle style) {
    switch (style) {
    case SQLFormatStyle::standard:
        return u"standard"_s;
    case SQLFormatStyle::compact:
        return u"compact"_s;
    case SQLFormatStyle::leadingCommas:
        return u"leadingCommas"_s;
    case SQLFormatStyle::river:
        return u"river"_s;
    case SQLFormatStyle::indented:
        // Leaves the switch so that the final return serves this case and any value outside the
        // enum.
        break;
    }
    return u"indented"_s;
}

std::optional<SQLFormatStyle> sqlFormatStyleFromRawValue(QStringView raw) {
    // The match is exact and case-sensitive: "compact" finds a style, while "Compact" or an empty
    // text gives nullopt.
    for (SQLFormatStyle style : allSQLFormatStyles)
        if (raw == rawValue(style)) return style;
    return std::nullopt;
}

QString displayName(SQLFormatStyle style) {
    switch (style) {
    case SQLFormatStyle::standard:
        return u"Standard"_s;
    case SQLFormatStyle::compact:
        return u"Compact"_s;
    case SQLFormatStyle::leadingCommas:
        return u"Leading commas"_s;
    case SQLFormatStyle::river:
        return u"River"_s;
    case SQLFormatStyle::indented:
        break;
    }
    return u"Indented"_s;
}

FormatRules rules(SQLFormatStyle style) {
    using L = FormatRules::ListLayout;
    using C = FormatRules::ConditionLayout;
    switch (style) {
    case SQLFormatStyle::standard:
        // Takes the defaults of FormatRules, so changing those changes this preset.
        return {};
    case SQLFormatStyle::compact:
        // Values go by position, in the member order of FormatRules: swapped bools would still
        // compile.
        return {false, L::fitToWidth, false, true, C::fitToWidth, false, false, false, false};
    case SQLFormatStyle::leadingCommas:
        return {false, L::onePerLine, true, true, C::breakBeforeAndOr, true, false, false, false};
    case SQLFormatStyle::river:
        return {true, L::onePerLine, false, true, C::breakBeforeAndOr, true, false, false, false};
    case SQLFormatStyle::indented:
        break;
    }
    return {false, L::onePerLine, false, false, C::eachOnOwnLine, true, true, true, false};
}

} // namespace orvek
