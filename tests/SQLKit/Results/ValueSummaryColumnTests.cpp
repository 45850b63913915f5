/*
 * Checks the one-pass column summary against a slow reference that keeps every value in lists.
 * Seeded generators build columns of many shapes at several lengths, both summaries run over the
 * same cells, and their results must match. A last table pins how many cells count as distinct,
 * which rests on cell equality and not on numeric value. The reference shares the number reading
 * and display code with the summary under test, so it checks the accumulation and not the parsing.
 */
#include "SQLKit/Results/ValueSummary.h"
#include "SQLKit/SQLKitTestValues.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <unordered_set>

using namespace orvek;
using namespace orvek::testing;

namespace {

// The summary the plain way: every number and every cell's text kept in a list, the distinct
// cells in a hash set of cells. The one-pass summary must agree with it field for field.
ValueSummary listedValueSummary(const std::vector<CellValue>& cells) {
    // The count includes NULLs, but a NULL adds nothing to the distinct cells, the numbers or the
    // texts.
    ValueSummary s;
    s.count = int(cells.size());
    std::unordered_set<CellValue, CellValueHash> seen;
    std::vector<Decimal> numbers;
    std::vector<QString> texts;
    bool numeric = true;
    for (const CellValue& cell : cells) {
        if (cell.isNull()) {
            ++s.nulls;
            continue;
        }
        seen.insert(cell);
        // One cell that is no number settles the whole column as text, so the numbers gathered
        // before it go unused. The texts are gathered from the start because that cell may come
        // last.
        if (numeric) {
            if (auto d = ValueSummary::number(cell))
                numbers.push_back(*d);
            else
                numeric = false;
        }
        texts.push_back(ValueSummary::display(cell));
    }
    s.distinct = int(seen.size());
    if (numeric && !numbers.empty()) {
        Decimal total;
        for (const Decimal& d : numbers)
            total = total + d;
        s.sum = total;
        // The divisor is the number of values without the NULLs, and it can't be zero here because
        // the branch needs at least one number.
        s.average = total.dividedBy(std::int64_t(numbers.size()));
        const auto [lo, hi] = std::minmax_element(numbers.begin(), numbers.end());
        s.min = ValueSummary::format(*lo, 10);
        s.max = ValueSummary::format(*hi, 10);
    } else if (!texts.empty()) {
        // Texts compare by UTF-16 code unit, without a locale, so "10" comes before "9" and "Zeta"
        // before "alpha".
        const auto [lo, hi] = std::minmax_element(texts.begin(), texts.end());
        s.min = *lo;
        s.max = *hi;
    }
    return s;
}

// A column of `rows` cells from `make`, about one in `nullEvery` NULL (0: none).
std::vector<CellValue> summaryColumnOf(int rows, int nullEvery,
                                       const std::function<CellValue(std::mt19937_64&)>& make) {
    // The fixed seed gives a column the same cells on each run, so a failure can be repeated.
    std::mt19937_64 random(20261215);
    std::vector<CellValue> cells;
    cells.reserve(size_t(rows));
    // With nullEvery 0 the check stops before drawing a random number. With 1 the remainder is
    // always 0, so every cell is NULL and make is not called.
    for (int i = 0; i < rows; ++i)
        cells.push_back(nullEvery > 0 && random() % std::uint64_t(nullEvery) == 0 ? CellValue::null()
                                                                                  : make(random));
    return cells;
}

// Leading zeros can occur, so the text may have fewer significant digits than count.
QString digitsOf(std::mt19937_64& random, int count) {
    QString out;
    for (int i = 0; i < count; ++i)
        out += QChar(u'0' + char16_t(random() % 10));
    return out;
}

} // namespace

TEST(ValueSummary, OnePassAgreesWithTheListedSummaryOverRealisticColumns) {
    using Make = std::function<CellValue(std::mt19937_64&)>;
    constexpr std::int64_t top = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t bottom = std::numeric_limits<std::int64_t>::min();
    struct Column {
        const char* name;
        int nullEvery;
        Make make;
    };
    // Each entry gives a name for failure messages, the NULL rate and a cell maker. Together they
    // cover sums past 64 bits, very large and small magnitudes, signed zeros, values that turn a
    // numeric column into text, and equal numbers held as different kinds of cell.
    const Column columns[] = {
        {"int ids", 0, [](std::mt19937_64& r) { return intCell(std::int64_t(r() % 5000)); }},
        {"bigints near the top, the sum past 64 bits", 7,
         [](std::mt19937_64& r) { return intCell(top - std::int64_t(r() % 1000)); }},
        {"bigints near both ends", 0,
         [](std::mt19937_64& r) {
             // The offsets point inward from each end, so no cell overflows, while the running sum
             // swings between the two extremes.
             return intCell(r() % 2 ? top - std::int64_t(r() % 50) : bottom + std::int64_t(r() % 50));
         }},
        {"decimal(38) texts", 5,
         [](std::mt19937_64& r) {
             // The whole part has 1 to 30 digits and the fraction takes the rest, so 30 whole
             // digits leave 8 after the point and the total stays 38.
             const int whole = 1 + int(r() % 30);
             QString t = (r() % 3 == 0 ? QStringLiteral("-") : QString()) + digitsOf(r, whole);
             if (whole < 38) t += u'.' + digitsOf(r, 38 - whole);
             return textCell(t);
         }},
        {"floats", 9,
         [](std::mt19937_64& r) {
             // The exponent runs from -60 to 59, so tiny fractions and numbers beyond 64 bits meet
             // in one sum.
             return doubleCell(std::ldexp(double(r() % 1000000) - 500000.0, int(r() % 120) - 60));
         }},
        {"money", 4,
         [](std::mt19937_64& r) {
             // The cast to a signed type comes before the subtraction; unsigned arithmetic would
             // wrap below zero. The values run from -500 to 1499.9999 in steps of 0.0001.
             return doubleCell(double(std::int64_t(r() % 20000000) - 5000000) / 10000.0);
         }},
        {"amounts as the grid holds decimals", 0,
         [](std::mt19937_64& r) { return doubleCell(double(r() % 977) * 1.25 + 0.5); }},
        {"zeros of both signs", 3, [](std::mt19937_64& r) { return doubleCell(r() % 2 ? 0.0 : -0.0); }},
        {"floats with a NaN", 0,
         [](std::mt19937_64& r) { return doubleCell(r() % 500 == 0 ? NAN : double(r() % 10) / 4.0); }},
        {"floats with an infinity", 0,
         [](std::mt19937_64& r) { return doubleCell(r() % 400 == 0 ? INFINITY : double(r() % 10)); }},
        {"mixed ints, floats and numeric texts", 6,
         [](std::mt19937_64& r) {
             switch (r() % 3) {
             case 0:
                 return intCell(std::int64_t(r() % 20));
             case 1:
                 return doubleCell(double(r() % 20));
             default:
                 return textCell(QString::number(r() % 20) + QStringLiteral(".50"));
             }
         }},
        {"numbers then a word", 0,
         [](std::mt19937_64& r) {
             // The word comes about once in 300 cells, so a long column has usually taken in many
             // numbers before it must fall back to text extremes.
             return r() % 300 == 0 ? textCell("n/a") : intCell(std::int64_t(r() % 90));
         }},
        {"dates", 8,
         [](std::mt19937_64& r) {
             // Days stop at 28 so that each date exists in any month, and zero padding makes text
             // order follow date order.
             return textCell(QStringLiteral("2026-%1-%2 %3:00:00.000")
                                 .arg(1 + r() % 12, 2, 10, QChar(u'0'))
                                 .arg(1 + r() % 28, 2, 10, QChar(u'0'))
                                 .arg(r() % 24, 2, 10, QChar(u'0')));
         }},
        {"names", 10,
         [](std::mt19937_64& r) {
             static const char* const names[] = {"Ærø", "alpha", "Zeta", "émile", "Bob", "", " padded "};
             return textCell(names[r() % std::size(names)]);
         }},
        {"varbinary", 5,
         [](std::mt19937_64& r) { return CellValue::ofBytes(QByteArray::number(qulonglong(r() % 64), 16)); }},
        {"bits and floats of equal value", 0,
         [](std::mt19937_64& r) {
             // At most four distinct cells arise, since int 1 and double 1.0 are equal numbers but
             // different cells.
             return r() % 2 ? intCell(std::int64_t(r() % 2)) : doubleCell(double(r() % 2));
         }},
        {"all NULL", 1, [](std::mt19937_64&) { return intCell(1); }},
    };
    for (const Column& column : columns) {
        for (const int rows : {1, 2, 37, 4000}) {
            SCOPED_TRACE(std::string(column.name) + ", " + std::to_string(rows) + " rows");
            const std::vector<CellValue> cells = summaryColumnOf(rows, column.nullEvery, column.make);
            const ValueSummary fast = ValueSummary::of(cells);
            const ValueSummary listed = listedValueSummary(cells);
            EXPECT_EQ(fast.count, listed.count);
            EXPECT_EQ(fast.nulls, listed.nulls);
            EXPECT_EQ(fast.distinct, listed.distinct);
            // The text rounds an average, showing 5 over 3 as 1.6667, so the summaries are also
            // compared as values.
            EXPECT_EQ(fast.text(), listed.text());
            EXPECT_TRUE(fast == listed);
        }
    }
}

TEST(ValueSummary, CountsDistinctCellsAsTheCellsCompare) {
    struct Case {
        std::vector<CellValue> cells;
        int distinct;
    };
    // Zeros of both signs are one cell, while a NaN equals nothing, itself included, and counts
    // each time. The smallest int64 and the smallest doubles around zero must stay apart from
    // plain zero.
    const Case cases[] = {
        {{doubleCell(0.0), doubleCell(-0.0)}, 1},
        {{doubleCell(NAN), doubleCell(NAN)}, 2},
        {{intCell(0), doubleCell(0.0), textCell("0")}, 3},
        {{intCell(0), intCell(0), nullCell, nullCell}, 1},
        {{intCell(std::numeric_limits<std::int64_t>::min()), intCell(0), intCell(-1), intCell(-1)}, 3},
        {{doubleCell(5e-324), doubleCell(-5e-324), doubleCell(0.0)}, 3},
        {{CellValue::ofBytes(""), textCell("")}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ValueSummary::of(c.cells).distinct, c.distinct);
}
