#include "StudioUI/Trace/FileSizeText.h"

#include <array>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek::FileSizeText {

namespace {

struct SizeUnit {
    const char16_t* name;
    int decimals;
};

constexpr std::array<SizeUnit, 5> sizeUnits{{
    {u"KB", 0},
    {u"MB", 1},
    {u"GB", 2},
    {u"TB", 2},
    {u"PB", 2},
}};

// The number with at most `decimals` digits after the point, none that are trailing zeros.
QString shortNumber(double value, int decimals, const QLocale& locale) {
    QString text = locale.toString(value, 'f', decimals);
    if (decimals == 0) return text;
    const QString point = locale.decimalPoint();
    const qsizetype at = text.lastIndexOf(point);
    if (at < 0) return text;
    qsizetype end = text.size();
    while (end > at + point.size() && text[end - 1] == locale.zeroDigit().front())
        --end;
    if (end == at + point.size()) end = at;
    return text.left(end);
}

} // namespace

QString format(qint64 bytes, const QLocale& locale) {
    if (bytes == 0) return u"Zero KB"_s;
    const QString sign = bytes < 0 ? locale.negativeSign() : QString();
    // The magnitude as a double: exact far beyond any file a server holds.
    const double magnitude = std::fabs(double(bytes));
    if (magnitude < 1000) {
        const qint64 whole = qint64(magnitude);
        return sign + locale.toString(whole) + (whole == 1 ? u" byte"_s : u" bytes"_s);
    }
    double scaled = magnitude / 1000;
    std::size_t unit = 0;
    // Step up while the rounded number would read 1,000 or more of a unit.
    while (unit + 1 < sizeUnits.size()) {
        const double factor = std::pow(10.0, sizeUnits[unit].decimals);
        if (std::round(scaled * factor) / factor < 1000) break;
        scaled /= 1000;
        ++unit;
    }
    return sign + shortNumber(scaled, sizeUnits[unit].decimals, locale) + u' ' +
           QString::fromUtf16(sizeUnits[unit].name);
}

} // namespace orvek::FileSizeText
