#include "AppLogic/Settings/FormatProfile.h"

using namespace Qt::Literals::StringLiterals;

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
                FormatProfile{u"builtin."_s + rawValue(style), displayName(style), builtInOptions(style)});
        return list;
    }();
    return profiles;
}

const FormatProfile& FormatProfile::builtIn(SQLFormatStyle style) {
    return builtIns()[qsizetype(style)];
}

QJsonObject FormatProfile::toJson() const {
    return QJsonObject{{u"id"_s, id}, {u"name"_s, name}, {u"options"_s, options.toJson()}};
}

std::optional<FormatProfile> FormatProfile::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    if (!object.value(u"id"_s).isString() || !object.value(u"name"_s).isString()) return std::nullopt;
    auto options = formatOptionsFromJson(object.value(u"options"_s));
    if (!options) return std::nullopt;
    return FormatProfile{object.value(u"id"_s).toString(), object.value(u"name"_s).toString(), *options};
}

} // namespace orvek
