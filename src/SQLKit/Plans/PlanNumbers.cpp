#include "SQLKit/Plans/PlanNumbers.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace orvek::PlanNumbers {

namespace {

// Attribute numbers are ASCII; anything else is not a number. Returns the length copied, or -1.
qsizetype toAscii(QStringView text, char* buffer, qsizetype capacity) {
    if (text.size() > capacity) return -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c > 0x7f) return -1;
        buffer[i] = char(c);
    }
    return text.size();
}

// Drops one leading "+" unless a sign follows it (from_chars takes only "-").
const char* skipPlus(const char* first, const char* last) {
    if (first != last && *first == '+' && first + 1 != last && first[1] != '-' && first[1] != '+')
        return first + 1;
    return first;
}

} // namespace

std::optional<double> finiteNumber(QStringView text) {
    char buffer[128];
    const qsizetype length = toAscii(text, buffer, sizeof buffer);
    if (length <= 0) return std::nullopt;
    const char* first = skipPlus(buffer, buffer + length);
    const char* last = buffer + length;
    double value = 0;
    const auto result = std::from_chars(first, last, value, std::chars_format::general);
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::optional<qint64> integer(QStringView text) {
    char buffer[32];
    const qsizetype length = toAscii(text, buffer, sizeof buffer);
    if (length <= 0) return std::nullopt;
    const char* first = skipPlus(buffer, buffer + length);
    const char* last = buffer + length;
    qint64 value = 0;
    const auto result = std::from_chars(first, last, value, 10);
    if (result.ec != std::errc() || result.ptr != last) return std::nullopt;
    return value;
}

QString fixed(double value, int decimals) {
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return QString();
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

qint64 roundHalfAway(double value) {
    return qint64(std::round(value));
}

qint64 saturatingAdd(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

} // namespace orvek::PlanNumbers
