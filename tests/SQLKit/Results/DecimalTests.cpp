/*
 * Checks Decimal digit for digit: reading text and doubles, adding, comparing, dividing and
 * rounding. Each test walks a table of literal cases and compares plain text, so a change in one
 * digit, a sign or a trailing zero fails. The arithmetic tests build their operands by parsing
 * text, so a parsing fault shows up in them too; read the parse test's result first. The trace set
 * for each row names the failing case, and the loop goes on to the rows after it.
 */
#include "SQLKit/Results/Decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvek;

namespace {

// Uses EXPECT rather than ASSERT because an ASSERT can't be used in a function that returns a
// value. Text that fails to parse is reported and replaced by a default Decimal, so the calling
// test carries on.
Decimal decimalFromText(const char* text) {
    const auto d = Decimal::parse(QString::fromLatin1(text));
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(Decimal());
}

// Turns an empty optional into "(none)", so refused input and parsed input go through the same
// text comparison and a mismatch prints both sides.
QString plainDecimal(const std::optional<Decimal>& d) {
    return d ? d->toPlainString() : QStringLiteral("(none)");
}

} // namespace

// The expected texts pin the arithmetic digit for digit, as the column summaries show it; the
// table-driven digit counts and the reading of doubles without a heap string must not move them.
TEST(Decimal, ParsesToThirtyEightDigitsRoundingHalvesAway) {
    struct Case {
        const char* text;
        const char* plain; // nullptr: not a number
    };
    // Rounding is decided once, from the digits as written:
    // 123456789012345678901234567890123456784.9 has 39 digits before the point, the first one
    // dropped is the 4, and the result ends in 780. Rounding the .9 first would give 785 and then
    // 790. A carry may ripple through the whole number, as with 38 nines and .5, which becomes 1
    // followed by 38 zeros. Leading zeros don't use up precision, and 1e100001 is refused although
    // it is well formed, so the exponent has a limit.
    const Case cases[] = {

        {"0", "0"},
        {"-0", "0"},
        {"+0.000", "0"},
        {"000123.4500", "123.45"},
        {"-000.000120", "-0.00012"},
        {"12345678901234567890123456789012345678", "12345678901234567890123456789012345678"},
        {"123456789012345678901234567890123456789", "123456789012345678901234567890123456790"},
        {"123456789012345678901234567890123456785", "123456789012345678901234567890123456790"},
        {"-123456789012345678901234567890123456784.9", "-123456789012345678901234567890123456780"},
        {"99999999999999999999999999999999999999.5", "100000000000000000000000000000000000000"},
        {"9999999999999999999999999999999999999.95", "10000000000000000000000000000000000000"},
        {"0.0000000000000000000000000000000000000000001234",
         "0.0000000000000000000000000000000000000000001234"},
        {"1.00000000000000000000000000000000000000000000001", "1"},
        {"1e-5", "0.00001"},
        {"1.5E+3", "1500"},
        {"-2.5e+2", "-250"},
        {"-.5", "-0.5"},
        {"5.", "5"},
        {".", nullptr},
        {"", nullptr},
        {"+", nullptr},
        {"-", nullptr},
        {"1e", nullptr},
        {"1e+", nullptr},
        {"1e100001", nullptr},
        {"12a", nullptr},
        {"1.2.3", nullptr},
        {"1 ", nullptr},
        {"9223372036854775808", "9223372036854775808"},
        {"18446744073709551616.25", "18446744073709551616.25"},
        {"340282366920938463463374607431768211455", "340282366920938463463374607431768211460"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto d = Decimal::parse(QString::fromLatin1(c.text));
        EXPECT_EQ(plainDecimal(d), c.plain ? QString::fromLatin1(c.plain) : QStringLiteral("(none)"));
    }
}

TEST(Decimal, ReadsADoubleAsItsShortestRoundTripDigits) {
    struct Case {
        double value;
        const char* plain;
    };
    // The 17-digit literals are the same doubles as their short forms: 0.10000000000000001 is the
    // double nearest 0.1, so "0.1" is expected. 0.30000000000000004 keeps its 17 digits because
    // 0.3 would read back as a different double.
    const Case cases[] = {

        {0, "0"},
        {-0, "0"},
        {0.10000000000000001, "0.1"},
        {-0.10000000000000001, "-0.1"},
        {1e+20, "100000000000000000000"},
        {1e+21, "1000000000000000000000"},
        {1e+22, "10000000000000000000000"},
        {9.9999999999999995e-08, "0.0000001"},
        {123456.789, "123456.789"},
        {9007199254740992, "9007199254740992"},
        {0.30000000000000004, "0.30000000000000004"},
        {1.25, "1.25"},
        {1221.75, "1221.75"},
        {3.0000000000000001e-05, "0.00003"},
        {1e+100, "1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
                 "0000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(plainDecimal(Decimal::fromDouble(c.value)), QString::fromLatin1(c.plain));
    }
    // The shortest digits of the smallest double are 5e-324: "0.", 323 zeros and the 5 make 2 +
    // 323 + 1 = 326 characters.
    EXPECT_EQ(Decimal::fromDouble(std::numeric_limits<double>::denorm_min())->toPlainString().size(), 326);
    // The largest double is 1.7976931348623157e308: 17 significant digits, then zeros up to 309
    // places. The prefix includes three of those zeros, so printing the exact binary value instead
    // of the shortest digits would fail.
    const QString largest = Decimal::fromDouble(std::numeric_limits<double>::max())->toPlainString();
    EXPECT_TRUE(largest.startsWith(QStringLiteral("17976931348623157000")));
    EXPECT_EQ(largest.size(), 309);
    // NaN and the infinities have no decimal value, so the result is an empty optional.
    EXPECT_FALSE(Decimal::fromDouble(NAN));
    EXPECT_FALSE(Decimal::fromDouble(-INFINITY));
}

TEST(Decimal, SumsAndComparesAtThePrecisionEdge) {
    struct Case {
        const char* a;
        const char* b;
        const char* sum;
        int order; // a compared with b
    };
    // The sum is limited to 38 digits but the comparison isn't made on a rounded sum: 1e30 + 1e-10
    // gives plain 1e30, yet 1e30 still compares greater than 1e-10. 1e30 - 1e-10 is exactly 40
    // nines, which carry back up to 1e30. Adding 0.5 to 38 nines carries to a 1 with 38 zeros,
    // while 0.49 leaves them unchanged.
    const Case cases[] = {

        {"1", "2", "3", -1},
        {"99999999999999999999999999999999999999", "1", "100000000000000000000000000000000000000", 1},
        {"99999999999999999999999999999999999999", "0.5", "100000000000000000000000000000000000000", 1},
        {"99999999999999999999999999999999999999", "0.49", "99999999999999999999999999999999999999", 1},
        {"-5", "5", "0", -1},
        {"1e30", "1e-10", "1000000000000000000000000000000", 1},
        {"1e30", "-1e-10", "1000000000000000000000000000000", 1},
        {"-1", "0.0000001", "-0.9999999", -1},
        {"0.1", "0.2", "0.3", -1},
        {"12345678901234567890123456789012345678", "-0.5", "12345678901234567890123456789012345677", 1},
        {"1e-30", "-1e-31", "0.0000000000000000000000000000009", 1},
        {"-99999999999999999999999999999999999999", "-99999999999999999999999999999999999999",
         "-200000000000000000000000000000000000000", 0},
        {"123.456", "-123.456", "0", 1},
        {"1e20", "1", "100000000000000000001", 1},
        {"5e37", "5e37", "100000000000000000000000000000000000000", 0},
        {"0", "-3.5", "-3.5", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " + " + c.b);
        const Decimal a = decimalFromText(c.a), b = decimalFromText(c.b);
        // Both operand orders must give the same text, so aligning the larger or the smaller
        // operand first can't matter. The comparison must return exactly -1, 0 or 1, and swapping
        // the operands must flip its sign.
        EXPECT_EQ((a + b).toPlainString(), QString::fromLatin1(c.sum));
        EXPECT_EQ((b + a).toPlainString(), QString::fromLatin1(c.sum));
        EXPECT_EQ(a.compare(b), c.order);
        EXPECT_EQ(b.compare(a), -c.order);
    }
}

TEST(Decimal, DividesAndRoundsHalvesAwayFromZero) {
    struct Division {
        const char* value;
        std::int64_t count;
        const char* quotient;
    };
    // A count of 0 gives 0 rather than a failure. The last row divides by the largest signed
    // 64-bit count, and its quotient has only 19 significant digits, so a large count leaves fewer
    // digits than a small one.
    const Division divisions[] = {

        {"1", 3, "0.3333333333333333333333333333333333333"},
        {"2", 3, "0.6666666666666666666666666666666666667"},
        {"-2", 3, "-0.6666666666666666666666666666666666667"},
        {"99999999999999999999999999999999999999", 7, "14285714285714285714285714285714285714"},
        {"0.1", 1000000, "0.0000001"},
        {"5", 2, "2.5"},
        {"-5", 2, "-2.5"},
        {"12345678901234567890", 100000, "123456789012345.6789"},
        {"1e-30", 3, "0.0000000000000000000000000000003333333333333333333333333333333333333"},
        {"0", 5, "0"},
        {"7", 0, "0"},
        {"-1", 9223372036854775807LL, "-0.0000000000000000001084202172485504434"},
    };
    for (const Division& c : divisions) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(decimalFromText(c.value).dividedBy(c.count).toPlainString(),
                  QString::fromLatin1(c.quotient));
    }
    struct Rounding {
        const char* value;
        int digits;
        const char* rounded;
    };
    // Negative digits round to the left of the point: at -2, 150 becomes 200 and 123 becomes 100.
    // Zeros left at the end are dropped, so 999.99995 at 4 prints as 1000, and a value with fewer
    // decimals than asked for stays as it is.
    const Rounding roundings[] = {

        {"2.5", 0, "3"},
        {"-2.5", 0, "-3"},
        {"1.23456789", 4, "1.2346"},
        {"0.00004", 4, "0"},
        {"-0.00005", 4, "-0.0001"},
        {"999.99995", 4, "1000"},
        {"123", -2, "100"},
        {"150", -2, "200"},
        {"12345678901234567890123456789012345678", 10, "12345678901234567890123456789012345678"},
        {"0.12345678901234567890123456789012345678", 10, "0.123456789"},
    };
    for (const Rounding& c : roundings) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(decimalFromText(c.value).rounded(c.digits).toPlainString(), QString::fromLatin1(c.rounded));
    }
}
