#include "AppLogic/Tools/SchemaLoader.h"

#include <charconv>

namespace orvek {

using namespace Qt::Literals::StringLiterals;

namespace {

QString decimal(std::int64_t value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return QString::fromLatin1(buffer, end - buffer);
}

} // namespace

QString SchemaLoader::typeText(QStringView name, std::optional<std::int64_t> maxLength,
                               std::optional<std::int64_t> precision, std::optional<std::int64_t> scale) {
    const QString lower = name.toString().toLower();
    const QString given = name.toString();
    const bool wide = lower == u"nvarchar" || lower == u"nchar";
    if (wide || lower == u"varchar" || lower == u"char" || lower == u"varbinary" || lower == u"binary") {
        if (!maxLength) return given;
        if (*maxLength == -1) return given + u"(max)"_s;
        return given + u'(' + decimal(wide ? *maxLength / 2 : *maxLength) + u')';
    }
    if (lower == u"decimal" || lower == u"numeric")
        return given + u'(' + decimal(precision.value_or(18)) + u',' + decimal(scale.value_or(0)) + u')';
    if (lower == u"datetime2" || lower == u"time" || lower == u"datetimeoffset") {
        if (!scale || *scale == 7) return given;
        return given + u'(' + decimal(*scale) + u')';
    }
    return given;
}

} // namespace orvek
