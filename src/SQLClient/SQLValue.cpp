#include "SQLClient/SQLValue.h"

#include <QStringDecoder>

#include <charconv>
#include <cmath>
#include <limits>

namespace orvek {

namespace SQLValueText {

QString formatDouble(double value) {
    if (std::isnan(value)) return QStringLiteral("nan");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // Integral values read as doubles, not integers: "2.0".
    if (!text.contains(u'.') && !text.contains(u'e')) text += QStringLiteral(".0");
    return text;
}

static bool isSpaceOrTab(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimSpacesAndTabs(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text[begin]))
        ++begin;
    while (end > begin && isSpaceOrTab(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

std::optional<std::int64_t> parseInt(QStringView text) {
    const QStringView body = trimSpacesAndTabs(text);
    qsizetype i = 0;
    bool negative = false;
    if (i < body.size() && (body[i] == u'+' || body[i] == u'-')) {
        negative = body[i] == u'-';
        ++i;
    }
    if (i == body.size()) return std::nullopt;
    // Accumulate as a negative number so that the lowest value fits.
    std::int64_t value = 0;
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (; i < body.size(); ++i) {
        const char16_t c = body[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c - u'0';
        if (value < lowest / 10 || value * 10 < lowest + digit) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    if (value == lowest) return std::nullopt;
    return -value;
}

} // namespace SQLValueText

std::optional<QString> SQLValue::stringValue() const {
    switch (kind()) {
    case Kind::int_:
        return QString::number(static_cast<qlonglong>(toInt()));
    case Kind::double_:
        return SQLValueText::formatDouble(toDouble());
    case Kind::string:
        return toString();
    case Kind::bytes: {
        const QByteArray& bytes = toBytes();
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(bytes);
        if (decoder.hasError()) return std::nullopt;
        return text;
    }
    case Kind::null:
        break;
    }
    return std::nullopt;
}

std::optional<std::int64_t> SQLValue::intValue() const {
    switch (kind()) {
    case Kind::int_:
        return toInt();
    case Kind::double_: {
        const double rounded = std::round(toDouble()); // halves away from zero
        if (std::isnan(rounded)) return std::nullopt;
        constexpr double limit = 9223372036854775808.0; // 2^63
        if (rounded < -limit || rounded >= limit) return std::nullopt;
        return static_cast<std::int64_t>(rounded);
    }
    case Kind::string:
        return SQLValueText::parseInt(toString());
    case Kind::bytes:
    case Kind::null:
        break;
    }
    return std::nullopt;
}

} // namespace orvek
