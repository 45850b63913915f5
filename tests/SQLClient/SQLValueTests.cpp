/*
 * Pins how SQLValue converts between its kinds and how SQLRow finds a value by column name. A
 * conversion that cannot be done gives an empty optional, never a clamped or partial result. The
 * tables feed intValue() and stringValue() with edge cases from text, doubles, bytes and null.
 * Exact numbers get a test of their own, since they act as a double and as a string of digits at
 * once, and the row lookup comes last.
 */
#include "SQLClient/SQLRow.h"
#include "SQLClient/SQLValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvek;

TEST(SQLValue, IntValueOfText) {
    struct Case {
        QString text;
        std::optional<std::int64_t> expected;
    };
    // Blanks, tabs and Unicode spaces such as U+00A0 are trimmed at the ends, but a newline is not
    // and makes the text invalid. What remains must be an optional sign and ASCII digits, read as
    // decimal even with leading zeros, so "00012" is 12. One past either 64-bit limit gives
    // nothing instead of wrapping.
    const Case cases[] = {
        {QStringLiteral(" 42\t"), 42},
        {QStringLiteral("42\n"), std::nullopt},
        {QStringLiteral("\u00a042\u2003"), 42},
        {QStringLiteral("+7"), 7},
        {QStringLiteral("-7"), -7},
        {QStringLiteral("+"), std::nullopt},
        {QStringLiteral("-"), std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("1_000"), std::nullopt},
        {QStringLiteral("0x1F"), std::nullopt},
        {QStringLiteral("1 2"), std::nullopt},
        {QStringLiteral("\u0661"), std::nullopt}, // a non-ASCII digit
        {QStringLiteral("9223372036854775807"), std::numeric_limits<std::int64_t>::max()},
        {QStringLiteral("9223372036854775808"), std::nullopt},
        {QStringLiteral("-9223372036854775808"), std::numeric_limits<std::int64_t>::min()},
        {QStringLiteral("-9223372036854775809"), std::nullopt},
        {QStringLiteral("00012"), 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SQLValue::fromString(c.text).intValue(), c.expected) << c.text.toStdString();
    }
}

TEST(SQLValue, IntValueOfOtherKinds) {
    struct Case {
        SQLValue value;
        std::optional<std::int64_t> expected;
    };
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The range is lopsided for
    // doubles: 9223372036854775808.0 is exactly 2^63, one past the largest integer, while its
    // negative is exactly the smallest and must pass. Bytes are not parsed as digits, although the
    // text "12" would be.
    const Case cases[] = {
        {SQLValue::fromDouble(2.5), 3},
        {SQLValue::fromDouble(-2.5), -3},
        {SQLValue::fromDouble(0.49), 0},
        {SQLValue::fromDouble(9.3e18), std::nullopt},
        {SQLValue::fromDouble(9223372036854775808.0), std::nullopt},
        {SQLValue::fromDouble(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min()},
        {SQLValue::fromDouble(std::nan("")), std::nullopt},
        {SQLValue::fromDouble(std::numeric_limits<double>::infinity()), std::nullopt},
        {SQLValue::fromInt(-12), -12},
        {SQLValue::fromBytes(QByteArray("12")), std::nullopt},
        {SQLValue::null(), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.intValue(), c.expected);
    }
}

TEST(SQLValue, StringValue) {
    struct Case {
        SQLValue value;
        std::optional<QString> expected;
    };
    // A whole double keeps ".0", so 2 reads "2.0" and is not mistaken for an integer. The sign
    // survives on zero and infinity but is dropped on NaN. Bytes are read as UTF-8: C3 A9 is one
    // letter, while C3 28 is malformed and gives nothing rather than a replacement character.
    // Empty bytes give an empty string, which is not the same as no string.
    const Case cases[] = {
        {SQLValue::fromInt(-5), QStringLiteral("-5")},
        {SQLValue::fromInt(std::numeric_limits<std::int64_t>::min()), QStringLiteral("-9223372036854775808")},
        {SQLValue::fromDouble(2), QStringLiteral("2.0")},
        {SQLValue::fromDouble(-0.0), QStringLiteral("-0.0")},
        {SQLValue::fromDouble(0.1), QStringLiteral("0.1")},
        {SQLValue::fromDouble(1e20), QStringLiteral("1e+20")},
        {SQLValue::fromDouble(1e-05), QStringLiteral("1e-05")},
        {SQLValue::fromDouble(std::nan("")), QStringLiteral("nan")},
        {SQLValue::fromDouble(-std::nan("")), QStringLiteral("nan")},
        {SQLValue::fromDouble(std::numeric_limits<double>::infinity()), QStringLiteral("inf")},
        {SQLValue::fromDouble(-std::numeric_limits<double>::infinity()), QStringLiteral("-inf")},
        {SQLValue::fromString(QStringLiteral(" x ")), QStringLiteral(" x ")},
        {SQLValue::fromBytes(QByteArray("\xC3\xA9", 2)), QStringLiteral("\u00e9")},
        {SQLValue::fromBytes(QByteArray("\xC3\x28", 2)), std::nullopt},
        {SQLValue::fromBytes(QByteArray()), QString()},
        {SQLValue::null(), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.stringValue(), c.expected);
    }
}

TEST(SQLValue, ShortestDoubleTextReadsBack) {
    for (double d : {0.1 + 0.2, 1.0 / 3.0, 123456789.125, 5e-324, 1.7976931348623157e308, -2.5e-7}) {
        const QString text = SQLValueText::formatDouble(d);
        EXPECT_EQ(text.toDouble(), d) << text.toStdString();
    }
}

TEST(SQLValue, Equality) {
    // Doubles compare by IEEE rules, so a NaN value does not even equal another NaN, and code must
    // not look one up by equality.
    EXPECT_NE(SQLValue::fromDouble(std::nan("")), SQLValue::fromDouble(std::nan("")));
    EXPECT_EQ(SQLValue::fromDouble(0.0), SQLValue::fromDouble(-0.0));
    // Kinds are not converted for a comparison, even where the number or the characters agree.
    EXPECT_NE(SQLValue::fromInt(1), SQLValue::fromDouble(1.0));
    EXPECT_NE(SQLValue::fromString(QStringLiteral("a")), SQLValue::fromBytes(QByteArray("a")));
    EXPECT_EQ(SQLValue::null(), SQLValue());
    // SQL null and an empty string must stay apart.
    EXPECT_NE(SQLValue::null(), SQLValue::fromString(QString()));
}

// A decimal or money value is a double to what computes and its server digits to what reads text:
// the digits are kept whole, integers round from the digits (not from a double that moved them),
// and values equal only with the same digits.
TEST(SQLValue, ExactNumbersKeepTheServersDigits) {
    const SQLValue big = SQLValue::fromExactNumber("12345678901234567890.1234567890");
    EXPECT_EQ(big.kind(), SQLValue::Kind::double_);
    EXPECT_FALSE(big.isNull());
    // The literal is rounded to the nearest double by the compiler, so the conversion from digits
    // has to round the same way.
    EXPECT_EQ(big.toDouble(), 12345678901234567890.1234567890);
    EXPECT_EQ(big.exactText(), QLatin1StringView("12345678901234567890.1234567890"));
    EXPECT_EQ(big.stringValue(), QStringLiteral("12345678901234567890.1234567890"));
    // A plain double has no server digits, hence the empty view.
    EXPECT_EQ(SQLValue::fromDouble(-12.5).exactText(), QLatin1StringView());
    EXPECT_EQ(SQLValue::fromExactNumber("-12.50").stringValue(), QStringLiteral("-12.50"));

    struct Case {
        const char* text;
        std::optional<std::int64_t> rounded;
    };
    // At the upper limit the fraction decides: .4999 rounds down to the largest integer, while .5
    // would round up to 2^63 and gives nothing. Doubles of that size lie 1024 or more apart, so
    // going through one would lose the difference.
    const Case cases[] = {
        {"2.50", 3},
        {"-2.50", -3},
        {"0.4999999999999999999999", 0}, // a double reads it as 0.5
        {"-0.0001", 0},
        {"9223372036854775807.4999", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775807.5", std::nullopt},
        {"-9223372036854775808.4", std::numeric_limits<std::int64_t>::min()},
        {"-9223372036854775808.5", std::nullopt},
        {"99999999999999999999.9999999999", std::nullopt},
        {"42", 42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SQLValue::fromExactNumber(c.text).intValue(), c.rounded) << c.text;

    EXPECT_EQ(SQLValue::fromExactNumber("1.50"), SQLValue::fromExactNumber("1.50"));
    // Numerically equal, but the digits differ by a trailing zero.
    EXPECT_NE(SQLValue::fromExactNumber("1.50"), SQLValue::fromExactNumber("1.5"));
    EXPECT_NE(SQLValue::fromExactNumber("1.5"), SQLValue::fromDouble(1.5));
    EXPECT_NE(SQLValue::fromExactNumber("12345678901234567890.1234567890"),
              SQLValue::fromExactNumber("12345678901234567890.1234567891")); // one double, two values
    // Equality looks at the digits, so this holds only if copying carries them along.
    const SQLValue copy = big;
    EXPECT_EQ(copy, big);
}

TEST(SQLRow, LookupIgnoresCaseAndTakesTheFirst) {
    // "Name" matches the first two columns alike, so only column order can decide between them.
    const SQLRow row({QStringLiteral("name"), QStringLiteral("NAME"), QStringLiteral("spid")},
                     {SQLValue::fromString(QStringLiteral("first")),
                      SQLValue::fromString(QStringLiteral("second")), SQLValue::fromInt(53)});
    EXPECT_EQ(row.value(u"Name"), SQLValue::fromString(QStringLiteral("first")));
    EXPECT_EQ(row.value(u"SPID"), SQLValue::fromInt(53));
    // An unknown column reads as null, so the result alone does not tell it from a column that
    // holds null.
    EXPECT_EQ(row.value(u"missing"), SQLValue::null());
    // Case is ignored beyond ASCII as well: U+00E4 finds the column named U+00C4.
    const SQLRow german({QStringLiteral("STRASSE"), QStringLiteral("\u00c4")},
                        {SQLValue::fromInt(1), SQLValue::fromInt(2)});
    EXPECT_EQ(german.value(u"\u00e4"), SQLValue::fromInt(2));
}
