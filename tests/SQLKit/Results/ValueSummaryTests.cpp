/*
 * Pins the exact results of the value summary with hand-written cases: which cells read as
 * numbers, how numbers are rounded and grouped, and the summary line built from them. Further
 * tests cover the cutting of long extremes, the display text of a cell and the scale behind data
 * bars. The last test uses values up to a million characters that differ in one place, where the
 * shown text can be the same although the values are not.
 */
#include "SQLKit/Results/ValueSummary.h"
#include "SQLKit/SQLKitTestValues.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// The parse result is dereferenced unchecked, so number must be valid for Decimal. That parser
// takes an exponent such as 1e20, which ValueSummary::number refuses in a text cell.
QString fmt(const char* number, int maxFraction) {
    return ValueSummary::format(*Decimal::parse(QString::fromUtf8(number)), maxFraction);
}

} // namespace

TEST(ValueSummary, Number) {
    struct Case {
        CellValue cell;
        const char* value; // nullptr: no number
    };
    // Outer spaces and a leading sign are accepted, but grouping commas, exponents, currency signs
    // and digits outside ASCII are not. A double gives its short decimal, 0.1, and not its long
    // binary expansion. Bytes are never read as a number, even when they spell a digit.
    const Case cases[] = {
        {textCell(" 12.50 "), "12.5"},
        {textCell("-3"), "-3"},
        {textCell("+4"), "4"},
        {textCell("1,000"), nullptr},
        {textCell("1e5"), nullptr},
        {textCell("1.2.3"), nullptr},
        {textCell("$5"), nullptr},
        {textCell("1-2"), nullptr},
        {textCell(""), nullptr},
        {textCell("\u00bd"), nullptr},
        {textCell("\u0661"), nullptr},
        {doubleCell(0.1), "0.1"},
        {doubleCell(NAN), nullptr},
        {doubleCell(INFINITY), nullptr},
        {intCell(-9223372036854775807LL - 1), "-9223372036854775808"},
        {CellValue::ofBytes("1"), nullptr},
        {nullCell, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ValueSummary::display(c.cell).toStdString());
        const auto n = ValueSummary::number(c.cell);
        if (!c.value) {
            EXPECT_FALSE(n.has_value());
        } else {
            // The assertion ends the test on an empty optional, before the next line reads it.
            ASSERT_TRUE(n.has_value());
            EXPECT_EQ(n->toPlainString(), QString::fromUtf8(c.value));
        }
    }
}

// Rounding happens before grouping and before trailing zeros are cut: 999.99995 at four places
// carries to 1000.0000 and shows as 1,000. A negative number that rounds to zero loses its sign.
TEST(ValueSummary, FormatRoundsHalfAwayFromZero) {
    EXPECT_EQ(fmt("1234567.891", 2), QStringLiteral("1,234,567.89"));
    EXPECT_EQ(fmt("-1234.5", 0), QStringLiteral("-1,235"));
    EXPECT_EQ(fmt("0.00004", 4), QStringLiteral("0"));
    EXPECT_EQ(fmt("999.99995", 4), QStringLiteral("1,000"));
    EXPECT_EQ(fmt("2.5", 0), QStringLiteral("3")); // printf would give 2
    EXPECT_EQ(fmt("-0.00004", 4), QStringLiteral("0"));
    EXPECT_EQ(fmt("1e20", 2), QStringLiteral("100,000,000,000,000,000,000"));
}

TEST(ValueSummary, Summaries) {
    struct Case {
        std::vector<CellValue> cells;
        const char* text;
    };
    // NULLs are in the value count but not in the average: 1, 2, NULL and 3 give 6 / 3 = 2. A
    // single word switches the extremes from number to text order, so 10 and 9 have Min 9, but
    // with x added Min is 10. Adding 0.1 and 0.2 gives exactly 0.3 because the sum is decimal.
    const Case cases[] = {
        {{}, "0 values · 0 distinct"},
        {{nullCell}, "1 value · 1 NULL · 0 distinct"},
        {{intCell(1), intCell(2), nullCell, textCell("3")},
         "4 values · 1 NULL · 3 distinct · Sum 6 · Avg 2 · Min 1 · Max 3"},
        {{textCell("10"), textCell("9")}, "2 values · 2 distinct · Sum 19 · Avg 9.5 · Min 9 · Max 10"},
        {{textCell("10"), textCell("9"), textCell("x")}, "3 values · 3 distinct · Min 10 · Max x"},
        {{intCell(1), doubleCell(1.0)}, "2 values · 2 distinct · Sum 2 · Avg 1 · Min 1 · Max 1"},
        {{intCell(1), doubleCell(NAN)}, "2 values · 2 distinct · Min 1 · Max nan"},
        {{intCell(1), intCell(2), intCell(2)}, "3 values · 2 distinct · Sum 5 · Avg 1.6667 · Min 1 · Max 2"},
        {{doubleCell(0.1), doubleCell(0.2)},
         "2 values · 2 distinct · Sum 0.3 · Avg 0.15 · Min 0.1 · Max 0.2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueSummary::of(c.cells).text(), QString::fromUtf8(c.text));
    // A column of nothing but NULL has no number to sum, so it isn't numeric.
    EXPECT_FALSE(ValueSummary::of({nullCell}).isNumeric());
}

TEST(ValueSummary, LongExtremesShowTheirStart) {
    const QString flag = u"\U0001F1E9\U0001F1EA"_s; // one character, four units
    const QString e = u"e\u0301"_s;                 // one character, two units
    struct Case {
        const char* what;
        QString value;
        QString shown;
    };
    // The limit is 100 characters as a reader sees them, not 100 UTF-16 units. In the line case 33
    // repeats make 99 characters and one more a fills the limit. In the flag case 99 letters plus
    // a flag are 100 characters in 103 units, and cutting at unit 100 would split the flag.
    const Case cases[] = {
        {"100 characters stay whole", QString(100, u'a'), QString(100, u'a')},
        {"a long line shows 100 and an ellipsis", QString(2'000'000, u'a'),
         QString(100, u'a') + QChar(0x2026)},
        {"many lines: the first 100 characters, line feeds and all", u"ab\n"_s.repeated(1000),
         u"ab\n"_s.repeated(33) + u'a' + QChar(0x2026)},
        {"a flag across the 100th unit stays whole", QString(99, u'a') + flag.repeated(3),
         QString(99, u'a') + flag + QChar(0x2026)},
        {"accented letters count as one each", e.repeated(150), e.repeated(100) + QChar(0x2026)},
        {"under 100 characters in more units: all of it", flag.repeated(90), flag.repeated(90)},
    };
    for (const Case& c : cases) {
        const QString text = ValueSummary::of({textCell(c.value)}).text();
        // A lone value is both the least and the greatest, so the same shortened text appears
        // twice.
        EXPECT_EQ(text, u"1 value · 1 distinct · Min "_s + c.shown + u" · Max "_s + c.shown) << c.what;
    }
}

TEST(ValueSummary, Display) {
    EXPECT_EQ(ValueSummary::display(CellValue::ofBytes(QByteArray::fromHex("0aff"))),
              QStringLiteral("0x0AFF"));
    EXPECT_EQ(ValueSummary::display(CellValue::ofBytes({})), QStringLiteral("0x"));
    // A whole double keeps its .0, which tells it apart from an int in the display.
    EXPECT_EQ(ValueSummary::display(doubleCell(100)), QStringLiteral("100.0"));
    EXPECT_EQ(ValueSummary::display(doubleCell(0.1)), QStringLiteral("0.1"));
    EXPECT_EQ(ValueSummary::display(intCell(-5)), QStringLiteral("-5"));
    EXPECT_EQ(ValueSummary::display(nullCell), QStringLiteral("NULL"));
}

TEST(DataBarScale, ScalesAndBars) {
    // The scale always includes 0, so 5 and 10 span 0 to 10 and the bar for 5 fills the first
    // half.
    const auto s = DataBarScale::of({intCell(5), intCell(10)});
    ASSERT_TRUE(s);
    EXPECT_EQ(s->low, 0);
    EXPECT_EQ(s->high, 10);
    EXPECT_EQ(s->bar(intCell(5)), (DataBarScale::Bar{0, 0.5}));

    // With both signs the bars start from a zero line inside the cell: on -5 to 5 it lies at 5 /
    // 10 = 0.5, and negative bars end there.
    const auto m = DataBarScale::of({intCell(-5), intCell(5)});
    EXPECT_EQ(m->zero(), 0.5);
    EXPECT_EQ(m->bar(intCell(-5)), (DataBarScale::Bar{0, 0.5}));
    EXPECT_EQ(m->bar(intCell(5)), (DataBarScale::Bar{0.5, 1}));

    const auto n = DataBarScale::of({intCell(-10), intCell(-2)});
    EXPECT_EQ(n->high, 0);
    EXPECT_EQ(n->zero(), 1);
    // On a scale from -10 to 0, the bar for -2 starts at 8 / 10 = 0.8 and runs to the right edge.
    EXPECT_DOUBLE_EQ(n->bar(intCell(-2))->start, 0.8);

    // There is no scale without a number other than zero, so there is no division by an empty
    // range.
    EXPECT_FALSE(DataBarScale::of({intCell(0), nullCell}));
    EXPECT_FALSE(DataBarScale::of({textCell("abc")}));
    EXPECT_FALSE(s->bar(nullCell));
    EXPECT_FALSE(s->bar(textCell("abc")));
}

// Long values are hashed by their ends; what counts as distinct and which is least must still be
// exact, down to a difference in the middle of a megabyte.
TEST(ValueSummary, LongValuesStayExact) {
    // The one differing character sits half a million places from either end, so a hash of the
    // ends is the same for both texts and only a full comparison can separate them.
    const auto longText = [](QChar middle) {
        QString t(1'000'000, u'a');
        t[500'000] = middle;
        return t;
    };
    const auto longBytes = [](qsizetype at, char byte) {
        QByteArray b(100'000, '\x11');
        b[at] = byte;
        return CellValue::ofBytes(b);
    };
    // The prefix takes 2 of the 100 shown characters, leaving room for 49 bytes of two digits
    // each.
    const QString hexStart = u"0x"_s + u"11"_s.repeated(49);
    struct Case {
        const char* what;
        std::vector<CellValue> cells;
        QString text;
    };
    // In the first and last cases Min and Max look alike once cut, so the distinct count is what
    // shows the difference. In the middle case byte 10 is still visible: 2 + 20 + 2 + 76
    // characters make 100.
    const Case cases[] = {
        {"texts apart only in the middle",
         {textCell(longText(u'b')), textCell(longText(u'c')), textCell(longText(u'b'))},
         u"3 values · 2 distinct · Min "_s + QString(100, u'a') + QChar(0x2026) + u" · Max "_s +
             QString(100, u'a') + QChar(0x2026)},
        {"bytes apart early: the least and greatest by their bytes",
         {longBytes(10, '\x22'), longBytes(10, '\x05')},
         u"2 values · 2 distinct · Min 0x"_s + u"11"_s.repeated(10) + u"05"_s + u"11"_s.repeated(38) +
             QChar(0x2026) + u" · Max 0x"_s + u"11"_s.repeated(10) + u"22"_s + u"11"_s.repeated(38) +
             QChar(0x2026)},
        {"bytes apart only far past what is shown",
         {longBytes(90'000, '\x22'), longBytes(90'000, '\x05'), longBytes(90'000, '\x05')},
         u"3 values · 2 distinct · Min "_s + hexStart + QChar(0x2026) + u" · Max "_s + hexStart +
             QChar(0x2026)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueSummary::of(c.cells).text(), c.text) << c.what;
}
