#pragma once
// Date and time texts as the driver renders the server's date and time types ("2024-01-15",
// "10:30:00.1234567", "Jan 15 2024 10:30:00:000AM"), recognised for spreadsheet date cells.

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace orvek {

struct SQLDateText {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    bool hasDate = false;

    // Over the text's UTF-8 bytes; only the space byte counts as a space.
    static std::optional<SQLDateText> parse(QByteArrayView utf8);
    // Days since 1970-01-01 in the proleptic Gregorian calendar.
    static std::int64_t daysFromCivil(std::int64_t year, int month, int day);

    bool operator==(const SQLDateText&) const = default;
};

// The kind of spreadsheet date cell a column's server type makes.
enum class XLSXDateKind { date, dateTime, dateTimeFraction, time };

namespace XLSXDate {
// From a column's type name (any case); none for types whose strings stay text.
std::optional<XLSXDateKind> kind(QStringView typeName);
// The spreadsheet serial (1900 date system); none for dates before 1900 or a date kind without a date.
std::optional<double> serial(XLSXDateKind kind, const SQLDateText& text);
// The number format and the fixed column-width measure of a kind.
const char* numberFormat(XLSXDateKind kind);
int widthMeasure(XLSXDateKind kind);
} // namespace XLSXDate

} // namespace orvek
