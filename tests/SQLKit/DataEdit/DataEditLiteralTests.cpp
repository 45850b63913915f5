/*
 * Pins how a cell value and a SQL type name become T-SQL text, a comparison predicate, text for
 * editing or an error message. Most literal tests build an array of Case rows and hand it to
 * check(), which calls DataEditLiteral::literal and compares the literal or the message in full.
 * The later tests go one layer down: DateParts::parse followed by timePart or iso, and
 * XMLCheck::problem. Message wording is part of what is tested, so rewording an error means
 * changing the rows that quote it. The tests share no state and can run in any order.
 */
#include "SQLKit/DataEdit/DataEditLiteral.h"
#include "SQLKit/DataEdit/DateParts.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// Decodes as UTF-8, as check() does for the expected text, so both sides of a row agree character
// for character beyond ASCII too.
CellValue t(const char* s) {
    return CellValue::ofText(QString::fromUtf8(s));
}

// ok decides how expected is read, so a refusal can't pass for a literal that happens to have the
// same text.
struct Case {
    const char* type;
    CellValue value;
    const char* expected; // the literal, or the error message
    bool ok;
};

// The range is half-open. A failed ASSERT returns from this helper only: the remaining rows are
// skipped, but the calling test goes on with its own later checks.
void check(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        const auto lit = DataEditLiteral::literal(c->value, QString::fromUtf8(c->type));
        // Worked out for refused values too, since the failure messages below name the value by
        // it.
        const QString shown = DataEditLiteral::text(c->value);
        if (c->ok) {
            // ASSERT, not EXPECT, because the next check dereferences lit. The streamed part is
            // evaluated only on failure, so error() is read only when there is one.
            ASSERT_TRUE(lit.has_value())
                << c->type << " " << shown.toStdString() << ": " << lit.error().message.toStdString();
            EXPECT_EQ(*lit, QString::fromUtf8(c->expected)) << c->type << " " << shown.toStdString();
        } else {
            // The mirror case: stops before error() is read from a result that holds a literal.
            ASSERT_FALSE(lit.has_value())
                << c->type << " " << shown.toStdString() << " gave " << lit->toStdString();
            EXPECT_EQ(lit.error().message, QString::fromUtf8(c->expected)) << c->type;
        }
    }
}

} // namespace

// NULL is settled before the type is looked at: dbo.Phone and geography refuse other values, and
// xml and text can't be compared, yet all of them work here. The predicate has to be IS NULL
// because “= NULL” isn't true for any row under the standard NULL rules.
TEST(DataEditLiteral, NullIsNullForEveryFamily) {
    for (const char* type : {"int", "xml", "text", "dbo.Phone", "geography", "datetime", "varbinary(10)"}) {
        EXPECT_EQ(DataEditLiteral::literal(CellValue::null(), QString::fromUtf8(type)), u"NULL"_s) << type;
        EXPECT_EQ(DataEditLiteral::match(u"[c]", CellValue::null(), QString::fromUtf8(type)),
                  u"[c] IS NULL"_s);
    }
}

TEST(DataEditLiteral, PlainText) {
    // Doubles come out short: 2.0 loses its point, 0.1 shows no binary tail and 1e20 switches to
    // an exponent.
    EXPECT_EQ(DataEditLiteral::text(CellValue::ofDouble(2.0)), u"2"_s);
    EXPECT_EQ(DataEditLiteral::text(CellValue::ofDouble(0.1)), u"0.1"_s);
    EXPECT_EQ(DataEditLiteral::text(CellValue::ofDouble(1e20)), u"1e+20"_s);
    EXPECT_EQ(DataEditLiteral::text(CellValue::ofInt(-12)), u"-12"_s);
    EXPECT_EQ(DataEditLiteral::text(CellValue::ofBytes(QByteArray("\x0a\xff", 2))), u"0x0AFF"_s);
    // No bytes still gives the prefix, which T-SQL reads as an empty binary value and not as NULL.
    EXPECT_EQ(DataEditLiteral::text(CellValue::ofBytes({})), u"0x"_s);
    EXPECT_EQ(DataEditLiteral::fixed(12.5, 2), u"12.50"_s);
    EXPECT_EQ(DataEditLiteral::fixed(2.675, 2), u"2.67"_s); // the exact binary value rounds down
    // The 60 decimals asked for are capped at 38, the largest precision of a SQL Server decimal:
    // “1”, the point and 38 digits make 40 characters.
    EXPECT_EQ(DataEditLiteral::fixed(1.5, 60).size(), 2 + 38);
}

// nvarchar and sysname take the N prefix whatever the text; varchar takes it for “é” but not for
// “abc”, because without it the server would convert the text to a code page. Quotes are doubled,
// while line breaks and comment marks stay as they are: inside the quotes they are plain data.
TEST(DataEditLiteral, StringFamily) {
    const Case cases[] = {
        {"varchar(10)", t("abc"), "'abc'", true},
        {"varchar(10)", t("é"), "N'é'", true},
        {"char(10)", t("O'Brien"), "'O''Brien'", true},
        {"nvarchar(10)", t("abc"), "N'abc'", true},
        {"nvarchar(10)", t("a\n--b */ 'c'"), "N'a\n--b */ ''c'''", true},
        {"sysname", CellValue::ofInt(5), "N'5'", true},
    };
    check(std::begin(cases), std::end(cases));
}

// These literals are unquoted, so the text must be a bare number. A double is written at the
// type's scale (12.5 at scale 2 gives 12.50); typed text is trimmed, loses a leading plus and
// otherwise keeps its digits (“ +007.50 ” gives 007.50). A comma would split the literal in two,
// and an exponent would make it a float.
TEST(DataEditLiteral, ExactFamily) {
    const Case cases[] = {
        {"decimal(10,2)", CellValue::ofDouble(12.5), "12.50", true},
        {"decimal(10,2)", t(" +007.50 "), "007.50", true},
        {"decimal(10,2)", t("-.5"), "-.5", true},
        {"decimal(10,2)", CellValue::ofInt(-3), "-3", true},
        {"money", t("1,000"), "“1,000” isn't a decimal number (digits and one “.”, no separators)", false},
        {"money", t("1e3"), "“1e3” isn't a decimal number (digits and one “.”, no separators)", false},
        // A value with a second line never passes as an unquoted number.
        {"money", t("1\n; DROP TABLE x"),
         "“1\n; DROP TABLE x” isn't a decimal number (digits and one “.”, no separators)", false},
        {"money", t("1\n"), "1", true}, // trimmed first: nothing is left after the number
        {"decimal(38,0)", CellValue::ofDouble(1234567890123456.0),
         "“1234567890123456” has more digits than a floating-point value keeps exactly", false},
    };
    // The last row has 16 significant digits, one more than the 15 a double is sure to keep, so it
    // is refused and not written with digits that may be off.
    check(std::begin(cases), std::end(cases));
}

// Integers are parsed and printed again, so -007 becomes -7, unlike the decimals above.
// 9223372036854775808 is one past the largest signed 64-bit value. A double passes as an integer
// only when it is whole. Float literals carry an exponent (1.5 gives 1.5E0) because T-SQL reads a
// plain 1.5 as a decimal.
TEST(DataEditLiteral, IntegerBitFloatGuid) {
    const Case cases[] = {
        {"int", t("-007"), "-7", true},
        {"bigint", t(" +42 "), "42", true},
        {"bigint", t("9223372036854775808"), "“9223372036854775808” isn't a whole number", false},
        {"int", CellValue::ofDouble(3.0), "3", true},
        {"int", CellValue::ofDouble(3.5), "“3.5” isn't a whole number", false},
        {"int", t("1\n2"), "“1\n2” isn't a whole number", false},
        {"bit", t(" YES "), "1", true},
        {"bit", t("Off"), "0", true},
        {"bit", t("2"), "“2” isn't a bit (use 1 or 0)", false},
        {"float", t("1.5"), "1.5E0", true},
        {"float", t(" 2e3 "), "2000.0E0", true},
        {"float", t("1.50"), "1.5E0", true},
        {"float", CellValue::ofDouble(1e20), "1e+20", true},
        {"real", CellValue::ofInt(2), "2.0E0", true},
        {"float", t("inf"), "“inf” isn't a number", false},
        {"float", t("0x10"), "“0x10” isn't a number", false},
        {"float", t("1\n-- x"), "“1\n-- x” isn't a number", false},
        {"uniqueidentifier", t("{6f9619ff-8b86-d011-b42d-00c04fc964ff}"),
         "CAST('6F9619FF-8B86-D011-B42D-00C04FC964FF' AS uniqueidentifier)", true},
        {"uniqueidentifier", t("6f9619ff-8b86-d011-b42d-00c04fc964ff\n') --"),
         "“6f9619ff-8b86-d011-b42d-00c04fc964ff\n') --” isn't a uniqueidentifier", false},
        {"uniqueidentifier", t("6f9619ff-8b86-d011-b42d-00c04fc964f"),
         "“6f9619ff-8b86-d011-b42d-00c04fc964f” isn't a uniqueidentifier", false},
    };
    // For a GUID the braces are dropped and the letters raised to upper case. Text after a
    // complete GUID is refused, and so is a last group of 11 digits where 12 are needed.
    check(std::begin(cases), std::end(cases));
}

// Binary types take bytes only: the text “0x01” is refused although it looks like a literal. The
// refusals for geography and dbo.Phone quote the lower-cased type name. XML may have several roots
// or none, and is then quoted like any nvarchar text.
TEST(DataEditLiteral, BinaryLargeOtherXml) {
    const Case cases[] = {
        {"varbinary(max)", CellValue::ofBytes(QByteArray("\x01\xab", 2)), "0x01AB", true},
        {"rowversion", CellValue::ofBytes(QByteArray(8, '\0')), "0x0000000000000000", true},
        {"binary(4)", t("0x01"), "Binary values can't be typed in", false},
        {"geography", t("POINT(1 2)"), "geography values can't be edited here", false},
        {"dbo.Phone", t("1"), "dbo.phone values can't be edited here", false},
        {"xml", t("<a/><b>x</b>"), "N'<a/><b>x</b>'", true},
        {"xml", t("it's text"), "N'it''s text'", true},
    };
    check(std::begin(cases), std::end(cases));
    const auto unclosed = DataEditLiteral::literal(t("<a>"), u"xml");
    ASSERT_FALSE(unclosed);
    // Only the prefix is fixed; the reason that follows it is left open.
    EXPECT_TRUE(unclosed.error().message.startsWith(u"Not well-formed XML: "_s))
        << unclosed.error().message.toStdString();
    // The prefix is 21 characters long, so anything longer means that a reason was given.
    EXPECT_GT(unclosed.error().message.size(), 21);
}

// The parsed value is the same for every type, and the type picks the output: date gives the
// compact 20261107, the others an ISO form with “T”, which SQL Server reads the same under any
// language setting. Extra fraction digits are cut, not rounded: 14:30:59.9 as smalldatetime stays
// at :59. Only datetimeoffset asks for an offset, and a time alone is enough only for time.
TEST(DataEditLiteral, DateAndTimeFamilies) {
    const Case cases[] = {
        {"datetime", t("Nov  7 2026  2:30:00:000PM"), "'2026-11-07T14:30:00.000'", true},
        {"date", t("2026-11-07"), "'20261107'", true},
        {"smalldatetime", t("2026-11-07 14:30:59.9"), "'2026-11-07T14:30:59'", true},
        {"datetime2(7)", t("2026-11-07T14:30:00.1234567"), "'2026-11-07T14:30:00.1234567'", true},
        {"datetime", t("2026-11-07T14:30:00.1234567"), "'2026-11-07T14:30:00.123'", true},
        {"datetimeoffset", t("2026-11-07 14:30"), "Add the offset, e.g. 2026-11-07 14:30:00 +05:45", false},
        {"datetimeoffset", t("2026-11-07T14:30:00Z"), "'2026-11-07T14:30:00+00:00'", true},
        {"datetimeoffset", t("2026-11-07 14:30:00 -05:45"), "'2026-11-07T14:30:00-05:45'", true},
        {"datetime2", t("14:30"), "Add a date, e.g. 2026-11-07", false},
        {"time", t("14:30"), "'14:30:00'", true},
        {"date", t("2026-02-29"), "“2026-02-29” isn't a date or time (use 2026-11-07 14:30:00)", false},
        {"date", t("2026-11-07\n'; --"), "“2026-11-07\n'; --” isn't a date or time (use 2026-11-07 14:30:00)",
         false},
    };
    check(std::begin(cases), std::end(cases));
}

TEST(DataEditLiteral, Match) {
    struct M {
        CellValue value;
        const char* type;
        const char* expected;
    };
    // At scale 4, 1234.5 needs 8 digits and is compared exactly; 123456789012.5 would need 16,
    // past the 15 a double keeps, so the column is cast to float instead. For real the literal is
    // cast down, as the server would otherwise widen the column and compare at float precision. A
    // datetimeoffset value without an offset is compared on the local date and time alone.
    const M cases[] = {
        {CellValue::ofDouble(1234.5), "decimal(18,4)", "[c] = 1234.5000"},
        {CellValue::ofDouble(123456789012.5), "money", "CAST([c] AS float) = 123456789012.5E0"},
        {CellValue::ofDouble(0.001), "decimal(10,3)", "[c] = 0.001"},
        {CellValue::ofDouble(1.5), "real", "[c] = CAST(1.5E0 AS real)"},
        {t("2026-11-07 14:30:00.1234567"), "datetimeoffset",
         "CAST([c] AS datetime2(7)) = '2026-11-07T14:30:00.1234567'"},
        {t("2026-11-07 14:30:00 +01:00"), "datetimeoffset", "[c] = '2026-11-07T14:30:00+01:00'"},
        {CellValue::ofInt(7), "int", "[c] = 7"},
        {t("a'b"), "nvarchar(5)", "[c] = N'a''b'"},
    };
    for (const M& c : cases) {
        const auto m = DataEditLiteral::match(u"[c]", c.value, QString::fromUtf8(c.type));
        ASSERT_TRUE(m) << c.type << ": " << m.error().message.toStdString();
        EXPECT_EQ(*m, QString::fromUtf8(c.expected)) << c.type;
    }
    // SQL Server has no “=” for xml or text, so match reports an error where literal would accept
    // the same value.
    EXPECT_EQ(DataEditLiteral::match(u"[c]", t("x"), u"xml").error().message,
              u"xml values can't be compared"_s);
    EXPECT_EQ(DataEditLiteral::match(u"[c]", t("x"), u"text").error().message,
              u"text values can't be compared"_s);
    // The offset is optional when matching, so the missing date is what gets reported.
    EXPECT_EQ(DataEditLiteral::match(u"[c]", t("14:30"), u"datetimeoffset").error().message,
              u"Add a date, e.g. 2026-11-07"_s);
    // The sign, the point and leading zeros don't count, but trailing zeros do: -0.00120 leaves
    // 120, three digits.
    EXPECT_EQ(DataEditLiteral::significantDigits(u"-0.00120"), 3);
    EXPECT_FALSE(DataEditLiteral::isComparable(u"xml"));
    EXPECT_TRUE(DataEditLiteral::isComparable(u"int"));
}

// Dates are rewritten with a space instead of “T”, and text that doesn't parse comes back
// unchanged. Fractions aren't padded (14:30:00.5 stays as it is), but a decimal is filled to its
// scale: 2.5 at scale 3 gives 2.500. NULL shows as empty text.
TEST(DataEditLiteral, EditableText) {
    EXPECT_EQ(DataEditLiteral::editableText(t("Nov  7 2026  2:30:00:000PM"), u"datetime"),
              u"2026-11-07 14:30:00.000"_s);
    EXPECT_EQ(DataEditLiteral::editableText(t("not a date"), u"datetime"), u"not a date"_s);
    EXPECT_EQ(DataEditLiteral::editableText(t("2026-11-07"), u"date"), u"2026-11-07"_s);
    EXPECT_EQ(DataEditLiteral::editableText(t("14:30:00.5"), u"time(7)"), u"14:30:00.5"_s);
    EXPECT_EQ(DataEditLiteral::editableText(CellValue::ofDouble(2.5), u"decimal(9,3)"), u"2.500"_s);
    EXPECT_EQ(DataEditLiteral::editableText(CellValue::null(), u"int"), u""_s);
}

TEST(DateParts, Parses) {
    // Rows with ok false give only the first two fields; the loop never compares their defaults.
    struct P {
        const char* text;
        bool ok;
        // A year of -1 stands for “no date”; the parser then leaves year unset and month and day
        // at 1.
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        const char* fraction = "";
        bool hasTime = false;
        const char* offset = ""; // "" for none
    };
    // 2000 is a leap year because 400 divides it, and 1900 isn't one. On the 12-hour clock 2 PM
    // becomes 14, 12 AM becomes 0 and 12 PM stays 12, so hours 0 and 13 are refused. A fraction
    // has at most seven digits, and +15:00 lies outside the 14 hours that datetimeoffset allows. A
    // line break is trimmed at the ends but refused in the middle.
    const P cases[] = {
        {"2026-02-29", false},
        {"2026-11-31", false},
        {"2024-02-29", true, 2024, 2, 29, 0, 0, 0, "", false, ""},
        {"2000-02-29", true, 2000, 2, 29, 0, 0, 0, "", false, ""},
        {"1900-02-29", false},
        {"0000-01-01", false},
        {"Nov  7 2026  2:30:00:000PM", true, 2026, 11, 7, 14, 30, 0, "000", true, ""},
        {"Nov  7 2026 13:00:00:000PM", false},
        {"Nov  7 2026  0:00:00:000AM", false},
        {"Nov  7 2026 12:15:00:000AM", true, 2026, 11, 7, 0, 15, 0, "000", true, ""},
        {"Nov  7 2026 12:15:00:000PM", true, 2026, 11, 7, 12, 15, 0, "000", true, ""},
        {"Nov  7 2026  2:30:00:000pm", false},
        {"Foo  7 2026  2:30:00:000PM", false},
        {"2026-11-07 9:05", true, 2026, 11, 7, 9, 5, 0, "", true, ""},
        {"2026-11-07T14:30:00.1234567", true, 2026, 11, 7, 14, 30, 0, "1234567", true, ""},
        {"2026-11-07T14:30:00.12345678", false},
        {"2026-11-07 14:30:00 +05:45", true, 2026, 11, 7, 14, 30, 0, "", true, "+05:45"},
        {"2026-11-07T14:30:00+05:45", true, 2026, 11, 7, 14, 30, 0, "", true, "+05:45"},
        {"2026-11-07T14:30:00Z", true, 2026, 11, 7, 14, 30, 0, "", true, "+00:00"},
        {"2026-11-07T14:30:00+15:00", false},
        {"2026-11-07T14:30:00+05:60", false},
        {"2026-11-07T24:00", false},
        {"  14:30  ", true, -1, 1, 1, 14, 30, 0, "", true, ""},
        {"14:60", false},
        {"2026-11-07\n14:30", false},
        {"2026-11-07 14:30\n", true, 2026, 11, 7, 14, 30, 0, "", true, ""}, // trimmed first
    };
    for (const P& c : cases) {
        const auto p = DateParts::parse(QString::fromUtf8(c.text));
        // Ends the test on a mismatch, so p is dereferenced below only when it holds a value.
        ASSERT_EQ(p.has_value(), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(p->year, c.year < 0 ? std::nullopt : std::optional<int>(c.year)) << c.text;
        EXPECT_EQ(p->month, c.month) << c.text;
        EXPECT_EQ(p->day, c.day) << c.text;
        EXPECT_EQ(p->hour, c.hour) << c.text;
        EXPECT_EQ(p->minute, c.minute) << c.text;
        EXPECT_EQ(p->second, c.second) << c.text;
        EXPECT_EQ(p->fraction, QString::fromUtf8(c.fraction)) << c.text;
        EXPECT_EQ(p->hasTime, c.hasTime) << c.text;
        // A missing offset reads as empty text to match the table. “Z” is expected as +00:00, so
        // UTC isn't taken for missing.
        EXPECT_EQ(p->offset.value_or(QString()), QString::fromUtf8(c.offset)) << c.text;
    }
}

TEST(DateParts, IsoAndTimePart) {
    const auto p = *DateParts::parse(u"2026-11-07T14:30:00.1234567");
    EXPECT_EQ(p.timePart(3), u"14:30:00.123"_s);
    // With no digits kept, the point goes as well.
    EXPECT_EQ(p.timePart(0), u"14:30:00"_s);
    EXPECT_EQ(*p.iso(EditTypeFamily(u"datetime"), true), u"2026-11-07T14:30:00.123"_s);
    const auto noOffsetNoDate = *DateParts::parse(u"14:30");
    // The missing offset is named before the missing date.
    EXPECT_EQ(noOffsetNoDate.iso(EditTypeFamily(u"datetimeoffset"), true).error().message,
              u"Add the offset, e.g. 2026-11-07 14:30:00 +05:45"_s);
    // The second argument says whether an offset is required. With false the check moves on to the
    // date, the same message that match gives.
    EXPECT_EQ(noOffsetNoDate.iso(EditTypeFamily(u"datetimeoffset"), false).error().message,
              u"Add a date, e.g. 2026-11-07"_s);
    // time needs neither a date nor an offset, so the strict flag changes nothing here.
    EXPECT_EQ(*noOffsetNoDate.iso(EditTypeFamily(u"time"), true), u"14:30:00"_s);
}

// No value means no problem. Without an XML declaration the text is judged as content, so two
// roots, bare text and blanks all pass.
TEST(XMLCheck, Problems) {
    EXPECT_EQ(XMLCheck::problem(u"<a/><b/>"), std::nullopt);
    EXPECT_EQ(XMLCheck::problem(u"bare text"), std::nullopt);
    EXPECT_EQ(XMLCheck::problem(u"  \n "), std::nullopt);
    EXPECT_EQ(XMLCheck::problem(u"<?xml version=\"1.0\"?><root/>"), std::nullopt);
    // This document is well-formed; it is refused for declaring an entity, with a message of its
    // own.
    EXPECT_EQ(XMLCheck::problem(u"<!DOCTYPE a [<!ENTITY x \"y\">]><a>&x;</a>"),
              u"entity declarations aren't accepted here"_s);
    const auto unclosed = XMLCheck::problem(u"<a>");
    ASSERT_TRUE(unclosed);
    EXPECT_FALSE(unclosed->isEmpty());
    // A declaration makes it a whole document: two roots fail.
    EXPECT_TRUE(XMLCheck::problem(u"<?xml version=\"1.0\"?><a/><b/>"));
}
