#pragma once
// Date and time texts as results carry the server's date and time types ("2024-01-15",
// "10:30:00.1234567", "2024-01-15 10:30:00.000", and the older "Jan 15 2024 10:30:00:000AM"),
// recognised for spreadsheet date cells and for sorting by the moment they name.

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
    int fraction = 0; // the fraction of the second in 100 ns units (seven digits, the finest kept)

    // Over the text's UTF-8 bytes; only the space byte counts as a space.
    static std::optional<SQLDateText> parse(QByteArrayView utf8);
    // The moment a text names, in 100 ns units: from midnight for a time alone, from 0001-01-01
    // otherwise, and in UTC for a text with a zone offset ("2024-01-15 10:30:00.1234567 +05:30",
    // as a datetimeoffset arrives). None for a text parse does not read.
    static std::optional<std::int64_t> instant(QStringView text);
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
