#pragma once
// The display text of a column type, as the schema loader writes it.

#include <QString>

#include <optional>

namespace orvek::FolderTypeText {

inline QString typeText(const QString& name, std::optional<qint64> maxLength, std::optional<qint64> precision,
                        std::optional<qint64> scale) {
    const QString lower = name.toLower();
    if (lower == u"nvarchar" || lower == u"nchar" || lower == u"varchar" || lower == u"char" ||
        lower == u"varbinary" || lower == u"binary") {
        if (!maxLength) return name;
        if (*maxLength == -1) return name + QStringLiteral("(max)");
        const qint64 length = (lower == u"nvarchar" || lower == u"nchar") ? *maxLength / 2 : *maxLength;
        return name + u'(' + QString::number(length) + u')';
    }
    if (lower == u"decimal" || lower == u"numeric")
        return name + u'(' + QString::number(precision.value_or(18)) + u',' + QString::number(scale.value_or(0)) +
               u')';
    if (lower == u"datetime2" || lower == u"time" || lower == u"datetimeoffset") {
        if (!scale || *scale == 7) return name;
        return name + u'(' + QString::number(*scale) + u')';
    }
    return name;
}

} // namespace orvek::FolderTypeText
