#include "AppLogic/Results/SQLDateText.h"

#include <gtest/gtest.h>

using namespace orvek;

namespace {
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
        ASSERT_EQ(got.has_value(), c.serial.has_value()) << c.text << " " << c.type;
        if (got) EXPECT_DOUBLE_EQ(*got, *c.serial) << c.text << " " << c.type;
    }
}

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
    const Case cases[] = {
        {"2024-01-15 01:02:03.4", {2024, 1, 15, 1, 2, 3, 400, true}},
        {"2024-01-15 01:02:03.45", {2024, 1, 15, 1, 2, 3, 450, true}},
        {"2024-01-15 01:02:03.", {2024, 1, 15, 1, 2, 3, 0, true}},
        {"1:02", {0, 0, 0, 1, 2, 0, 0, false}},
        {"12:30 pm", {0, 0, 0, 12, 30, 0, 0, false}},
        {"01:30:00 PM  ", {0, 0, 0, 13, 30, 0, 0, false}},
        {"Feb  3 2020  11:59:59:999PM", {2020, 2, 3, 23, 59, 59, 999, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SQLDateText::parse(QByteArrayView(c.text)), c.fields) << c.text;
    EXPECT_EQ(SQLDateText::daysFromCivil(1970, 1, 1), 0);
    EXPECT_EQ(SQLDateText::daysFromCivil(1969, 12, 31), -1);
    EXPECT_EQ(SQLDateText::daysFromCivil(2000, 3, 1), 11017);
}
