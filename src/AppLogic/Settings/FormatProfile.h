#pragma once
// A named set of formatter options: one built-in per formatting style, or one of the user's own.

#include "SQLKit/Format/FormatOptions.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace orvek {

struct FormatProfile {
    QString id; // "builtin." and the style's key, or an upper-case UUID for the user's own
    QString name;
    FormatOptions options;

    bool isBuiltIn() const { return id.startsWith(QStringLiteral("builtin.")); }

    // The five built-ins in the order of the styles; never stored, never changed.
    static const QList<FormatProfile>& builtIns();
    static const FormatProfile& builtIn(SQLFormatStyle style);
    // The options a built-in carries: upper-case keywords, indent 4, width 100, the style's own rules.
    static FormatOptions builtInOptions(SQLFormatStyle style);

    // {"id", "name", "options"}; all three are required when reading.
    QJsonObject toJson() const;
    static std::optional<FormatProfile> fromJson(const QJsonValue& value);

    bool operator==(const FormatProfile&) const = default;
};

} // namespace orvek
