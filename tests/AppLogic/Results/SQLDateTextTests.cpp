/*
 * Checks how date and time texts from the server are parsed, turned into spreadsheet serial
 * numbers and ordered as moments. The serial tests go through a helper that chains type lookup,
 * parsing and conversion as an export would need them; the others call the parser or the instant
 * function directly. Parsing and instants differ on zone offsets: the parser refuses them, while
 * an instant is moved to UTC by them.
 */
#include "AppLogic/Results/SQLDateText.h"

#include <gtest/gtest.h>

using namespace orvek;

namespace {
// Gives no value for three different reasons: the column type is not a date or time type, the text
// does not parse, or the parsed fields have no serial for that type. A table entry expecting
// nullopt therefore does not say which step refused.
std::optional<double> serialOf(const char* text, const char* type) {
    const auto kind = XLSXDate::kind(QString::fromUtf8(type));
    if (!kind) return std::nullopt;
    const auto parsed = SQLDateText::parse(QByteArrayView(text));
    if (!parsed) return std::nullopt;
    return XLSXDate::serial(*kind, *parsed);
}
} // namespace

TEST(SQLDateText, SerialNumbersByColumnType) {
    struct Case {
        const char* text;
        const char* type;
        std::optional<double> serial;
    };
    // A serial is a day number plus the part of the day gone by: 10:30 is 37,800 of 86,400
    // seconds, so 0.4375. Fractions are cut to milliseconds, .1234567 counting as 0.123. A date
    // column drops the time and a time column has no day number. Serials jump from 59 to 61
    // between 1900-02-28 and 1900-03-01, because spreadsheets count a February 29 in 1900 that the
    // calendar does not have.
    const Case cases[] = {
        {"2024-01-15", "date", 45306},
        {"2024-01-15 10:30:00", "datetime2", 45306.4375},
        {"2024-01-15T10:30:00.1234567", "DATETIME2", 45306 + (37800 + 0.123) / 86400},
        {"2024-01-15 10:30:00", "date", 45306},
        {"Jan 15 2024 10:30:00:000AM", "datetime", 45306.4375},
        {"jan15 2024 10:30AM", "smalldatetime", 45306.4375},
        {"Dec 31 2024 12:00PM", "datetime", 45657.5},
        {"Jan 15 2024", "datetime", 45306},
        {"12:00:00.5", "time", (43200 + 0.5) / 86400},
        {"12:00AM", "time", 0.0},
        {"10:30:00.1234567", "time", (37800 + 0.123) / 86400},
        {"12:00:00.5", "datetime", std::nullopt}, // a date kind needs a date
        {"1899-12-31", "date", std::nullopt},
        {"1900-01-01", "date", 1},
        {"1900-02-28", "date", 59},
        {"1900-03-01", "date", 61},
        {"2024-02-29", "date", 45351},
        {"  2024-01-15 10:30  ", "date", 45306},
        {"  Jan 15 2024  ", "date", 45306},
        {"2024-01-15", "nvarchar", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = serialOf(c.text, c.type);
        // Must stop the test on a mismatch, since the expected value is dereferenced below
        // whenever a serial was made.
        ASSERT_EQ(got.has_value(), c.serial.has_value()) << c.text << " " << c.type;
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.serial) << c.text << " " << c.type;
        }
    }
}

// The parser must take a text whole or not at all, because a half-read text would become a wrong
// date in a cell. Hours depend on the form: with AM or PM they run from 1 to 12, so 13:00PM and
// 0:30AM fail, and without it 24:00 fails. A lone "10" has no minutes, and 1900-02-29 fails even
// though spreadsheets number that day.
TEST(SQLDateText, TextsThatAreNotRecognised) {
    for (const char* text : {
             "Jan 15 202410:30AM", // the year runs into the time
             "13:00PM",
             "0:30AM",
             "2023-02-29",
             "1900-02-29",
             "2024-13-01",
             "2024-01-15 10:30:00 +05:00", // a zone offset
             "2024-01-15 ",                // a space after an ISO date must start a time
             "2024-01-15\t",
             "12345",
             "2024-1-15",
             "2024-01-5",
             "202-01-15",
             "10",
             "24:00",
             "10:60",
             "Foo 15 2024",
             "Jan 155 2024",
             "Jan 15 20245",
             "",
             "   ",
             "x2024-01-15",
             "2024-01-15x",
         })
        EXPECT_FALSE(SQLDateText::parse(QByteArrayView(text))) << text;
}

TEST(SQLDateText, FieldsAndMilliseconds) {
    struct Case {
        const char* text;
        SQLDateText fields;
    };
    // The fields are year, month, day, hour, minute, second, milliseconds, whether a date was
    // given, and the fraction in units of 100 nanoseconds. ".45" is padded to 4500000 and 450
    // milliseconds. Longer fractions are cut, not rounded: .99999999 gives 9999999 and 999, so the
    // second never carries over. A text with a time alone leaves the date at zeros.
    const Case cases[] = {
        {"2024-01-15 01:02:03.4", {2024, 1, 15, 1, 2, 3, 400, true, 4000000}},
        {"2024-01-15 01:02:03.45", {2024, 1, 15, 1, 2, 3, 450, true, 4500000}},
        {"2024-01-15 01:02:03.", {2024, 1, 15, 1, 2, 3, 0, true, 0}},
        {"1:02", {0, 0, 0, 1, 2, 0, 0, false, 0}},
        {"12:30 pm", {0, 0, 0, 12, 30, 0, 0, false, 0}},
        {"01:30:00 PM  ", {0, 0, 0, 13, 30, 0, 0, false, 0}},
        {"Feb  3 2020  11:59:59:999PM", {2020, 2, 3, 23, 59, 59, 999, true, 9990000}},
        // As results carry them now: each type in the server's own form, up to seven digits.
        {"2023-01-03 08:15:00.000", {2023, 1, 3, 8, 15, 0, 0, true, 0}},
        {"2023-01-03 08:15:00", {2023, 1, 3, 8, 15, 0, 0, true, 0}},
        {"2023-01-03 08:15:00.1234567", {2023, 1, 3, 8, 15, 0, 123, true, 1234567}},
        {"08:15:00.1234567", {0, 0, 0, 8, 15, 0, 123, false, 1234567}},
        {"23:59:59.99999999", {0, 0, 0, 23, 59, 59, 999, false, 9999999}},
        {"0001-01-01", {1, 1, 1, 0, 0, 0, 0, true, 0}},
        {"9999-12-31 23:59:59.997", {9999, 12, 31, 23, 59, 59, 997, true, 9970000}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SQLDateText::parse(QByteArrayView(c.text)), c.fields) << c.text;
    EXPECT_EQ(SQLDateText::daysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(SQLDateText::daysFromCivil(1969, 12, 31), -1);
    // Thirty years of 365 days, 7 leap days and the 60 days of January and February 2000 make
    // 10950 + 7 + 60 = 11017.
    EXPECT_EQ(SQLDateText::daysFromCivil(2000, 3, 1), 11017);
}

// Spreadsheet date cells from both forms a result may hold: the server's own ("2023-01-03
// 08:15:00.000") and the older month-name text, which read as the same serial.
TEST(SQLDateText, BothFormsMakeTheSameSerial) {
    // The seven-digit texts match the older ones with three digits because serials stop at
    // milliseconds. In the time pair the older text carries a 1900 date, which must not add a day
    // to the serial.
    const std::pair<const char*, const char*> pairs[][2] = {
        {{"2023-01-03 08:15:00.000", "datetime"}, {"Jan  3 2023  8:15:00:000AM", "datetime"}},
        {{"2023-01-03 20:15:00", "smalldatetime"}, {"Jan  3 2023  8:15PM", "smalldatetime"}},
        {{"2023-01-01", "date"}, {"Jan  1 2023 12:00:00:000AM", "date"}},
        {{"08:15:00.1234567", "time"}, {"Jan  1 1900  8:15:00:123AM", "time"}},
        {{"2023-01-03 08:15:00.1234567", "datetime2"}, {"Jan  3 2023  8:15:00:123AM", "datetime2"}},
    };
    for (const auto& pair : pairs) {
        const auto iso = serialOf(pair[0].first, pair[0].second);
        const auto old = serialOf(pair[1].first, pair[1].second);
        ASSERT_TRUE(iso && old) << pair[0].first;
        EXPECT_DOUBLE_EQ(*iso, *old) << pair[0].first;
    }
    // A date before the spreadsheet's first day stays text.
    EXPECT_FALSE(serialOf("0001-01-01", "date"));
}

// The moment a text names, for sorting: dates from 0001-01-01, times from midnight, a zone offset
// moved to UTC, and seven fraction digits told apart.
TEST(SQLDateText, InstantOrdersByTheMoment) {
    // Instants count units of 100 nanoseconds, ten million to the second. Even the last day of
    // year 9999, about 3.65 million days on, gives some 3.2 * 10^18 and fits in 64 bits.
    constexpr std::int64_t second = 10'000'000, day = 86400 * second;
    struct Case {
        const char16_t* text;
        std::optional<std::int64_t> instant;
    };
    // An offset is subtracted to reach UTC: 02:00 at +02:00 is midnight, so 0, while midnight at
    // -00:30 is 1800 seconds later. An offset of +15:00 is refused, as is one with a stray
    // character.
    const Case cases[] = {
        {u"0001-01-01", 0},
        {u"0001-01-02 00:00:00.0000001", day + 1},
        {u"08:15:00.1234567", (8 * 3600 + 15 * 60) * second + 1234567},
        {u"0001-01-01 02:00:00 +02:00", 0},
        {u"0001-01-01 00:00:00.000 -00:30", 1800 * second},
        {u"2023-01-03 08:15:00 +15:00", std::nullopt},
        {u"abc", std::nullopt},
        {u"2023-01-03 08:15:00 +02:0x", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SQLDateText::instant(QStringView(c.text)), c.instant)
            << QStringView(c.text).toString().toStdString();
    const auto a = SQLDateText::instant(u"2023-01-03 08:15:00.0000000 +02:00");
    const auto b = SQLDateText::instant(u"2023-01-03 07:15:00.0000001 +00:00");
    ASSERT_TRUE(a && b);
    EXPECT_LT(*a, *b); // 06:15 UTC before 07:15 UTC, though its text sorts after
    EXPECT_LT(*SQLDateText::instant(u"9999-12-31"), *SQLDateText::instant(u"9999-12-31 23:59:59.9999999"));
}
