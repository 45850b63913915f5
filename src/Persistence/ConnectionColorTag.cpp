#include "Persistence/ConnectionColorTag.h"

namespace orvek::ConnectionColorTags {

QString rawValue(ConnectionColorTag tag) {
    switch (tag) {
    case ConnectionColorTag::None:
        return QStringLiteral("none");
    case ConnectionColorTag::Development:
        return QStringLiteral("development");
    case ConnectionColorTag::Test:
        return QStringLiteral("test");
    case ConnectionColorTag::Staging:
        return QStringLiteral("staging");
    case ConnectionColorTag::Production:
        return QStringLiteral("production");
    }
    return QStringLiteral("none");
}

std::optional<ConnectionColorTag> fromRawValue(const QString& raw) {
    for (const ConnectionColorTag tag : allCases) {
        if (rawValue(tag) == raw) return tag;
    }
    return std::nullopt;
}

QString displayName(ConnectionColorTag tag) {
    if (tag == ConnectionColorTag::None) return QStringLiteral("None");
    const QString raw = rawValue(tag);
    return raw.left(1).toUpper() + raw.mid(1);
}

} // namespace orvek::ConnectionColorTags
