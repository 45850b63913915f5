#include "Persistence/ConnectionColorTag.h"

namespace orvek::ConnectionColorTags {

QString rawValue(ConnectionColorTag tag) {
    switch (tag) {
    case ConnectionColorTag::none:
        return QStringLiteral("none");
    case ConnectionColorTag::development:
        return QStringLiteral("development");
    case ConnectionColorTag::test:
        return QStringLiteral("test");
    case ConnectionColorTag::staging:
        return QStringLiteral("staging");
    case ConnectionColorTag::production:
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
    if (tag == ConnectionColorTag::none) return QStringLiteral("None");
    const QString raw = rawValue(tag);
    return raw.left(1).toUpper() + raw.mid(1);
}

} // namespace orvek::ConnectionColorTags
