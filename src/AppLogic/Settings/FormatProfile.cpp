#include "AppLogic/Settings/FormatProfile.h"

namespace orvek {

FormatOptions FormatProfile::builtInOptions(SQLFormatStyle style) {
    FormatOptions options;
    options.style = style;
    return options;
}

const QList<FormatProfile>& FormatProfile::builtIns() {
    static const QList<FormatProfile> profiles = [] {
        QList<FormatProfile> list;
        for (const SQLFormatStyle style : allSQLFormatStyles)
            list.append(
                FormatProfile{u"builtin."_qs + rawValue(style), displayName(style), builtInOptions(style)});
        return list;
    }();
    return profiles;
}

const FormatProfile& FormatProfile::builtIn(SQLFormatStyle style) {
    return builtIns()[qsizetype(style)];
}

QJsonObject FormatProfile::toJson() const {
    return QJsonObject{{u"id"_qs, id}, {u"name"_qs, name}, {u"options"_qs, options.toJson()}};
}

std::optional<FormatProfile> FormatProfile::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    if (!object.value(u"id"_qs).isString() || !object.value(u"name"_qs).isString()) return std::nullopt;
    auto options = formatOptionsFromJson(object.value(u"options"_qs));
    if (!options) return std::nullopt;
    return FormatProfile{object.value(u"id"_qs).toString(), object.value(u"name"_qs).toString(), *options};
}

} // namespace orvek
