#include "SQLKit/Format/SQLFormatStyle.h"

namespace orvek {

QString rawValue(SQLFormatStyle style) {
    switch (style) {
    case SQLFormatStyle::standard:
        return u"standard"_qs;
    case SQLFormatStyle::compact:
        return u"compact"_qs;
    case SQLFormatStyle::leadingCommas:
        return u"leadingCommas"_qs;
    case SQLFormatStyle::river:
        return u"river"_qs;
    case SQLFormatStyle::indented:
        break;
    }
    return u"indented"_qs;
}

std::optional<SQLFormatStyle> sqlFormatStyleFromRawValue(QStringView raw) {
    for (SQLFormatStyle style : allSQLFormatStyles)
        if (raw == rawValue(style)) return style;
    return std::nullopt;
}

QString displayName(SQLFormatStyle style) {
    switch (style) {
    case SQLFormatStyle::standard:
        return u"Standard"_qs;
    case SQLFormatStyle::compact:
        return u"Compact"_qs;
    case SQLFormatStyle::leadingCommas:
        return u"Leading commas"_qs;
    case SQLFormatStyle::river:
        return u"River"_qs;
    case SQLFormatStyle::indented:
        break;
    }
    return u"Indented"_qs;
}

FormatRules rules(SQLFormatStyle style) {
    using L = FormatRules::ListLayout;
    using C = FormatRules::ConditionLayout;
    switch (style) {
    case SQLFormatStyle::standard:
        return {};
    case SQLFormatStyle::compact:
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
