/*
 * Checks how plan operators are sorted into families and how plan numbers are turned into text.
 * Each test walks a table of inputs with their expected results and prints the input when a row
 * fails. The number tests depend on the process-wide default locale, so they set it first, switch
 * it near the end to see which formatters follow it, and put the former one back last.
 */
#include "SQLKit/Plans/NodeExplanation.h"
#include "SQLKit/Plans/PlanFormat.h"
#include "SQLKit/Plans/PlanOperatorFamily.h"
#include <QLocale>
#include <gtest/gtest.h>
#include <limits>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

TEST(PlanOperatorFamily, FamiliesByOperatorNames) {
    struct Case {
        QString physical, logical;
        bool lookup;
        PlanOperatorFamily family;
    };
    using F = PlanOperatorFamily;
    // Rows that look alike pin down which clue wins. The lookup flag turns a seek into a lookup
    // but leaves Table Insert a modify. Hash Match is told apart by its logical name alone, and
    // Assert counts as a join because its logical operator is Left Semi Join.
    const Case cases[] = {
        {u"Clustered Index Seek"_s, u"Clustered Index Seek"_s, true, F::lookup},
        {u"Clustered Index Seek"_s, u"Clustered Index Seek"_s, false, F::seek},
        {u"Key Lookup"_s, u"Key Lookup"_s, false, F::lookup},
        {u"RID Lookup"_s, u"RID Lookup"_s, false, F::lookup},
        {u"Merge Join"_s, u"Inner Join"_s, false, F::join},
        {u"Merge"_s, u"Merge"_s, false, F::modify},
        {u"Clustered Index Update"_s, u"Update"_s, false, F::modify},
        {u"Table Insert"_s, u"Insert"_s, true, F::modify},
        {u"Hash Match"_s, u"Aggregate"_s, false, F::aggregate},
        {u"Hash Match"_s, u"Inner Join"_s, false, F::join},
        {u"Top N Sort"_s, u"TopN Sort"_s, false, F::sort},
        {u"Constant Scan"_s, u"Constant Scan"_s, false, F::constantScan},
        {u"Clustered Index Scan"_s, u"Clustered Index Scan"_s, false, F::scan},
        {u"Index Spool"_s, u"Eager Spool"_s, false, F::spool},
        {u"Table Spool"_s, u"Lazy Spool"_s, false, F::spool},
        {u"Segment"_s, u"Segment"_s, false, F::other},
        {u"Stream Aggregate"_s, u"Aggregate"_s, false, F::aggregate},
        {u"Adaptive Join"_s, u"Inner Join"_s, false, F::join},
        {u"Assert"_s, u"Left Semi Join"_s, false, F::join},
        {u"Parallelism"_s, u"Gather Streams"_s, false, F::parallelism},
        {u"Compute Scalar"_s, u"Compute Scalar"_s, false, F::computeScalar},
        {u"Filter"_s, u"Filter"_s, false, F::filter},
        {u"Top"_s, u"Top"_s, false, F::top},
        {u"Concatenation"_s, u"Concatenation"_s, false, F::concatenation},
    };
    for (const auto& c : cases) {
        PlanNode n(1, c.physical, c.logical);
        n.editExtras().isLookup = c.lookup;
        EXPECT_EQ(PlanOperatorFamilies::of(n), c.family) << c.physical.toStdString();
    }
    // The table above reaches each of the 15 families, so a family added to the enum needs a row
    // there and a new number here.
    EXPECT_EQ(PlanOperatorFamilies::allCases.size(), 15u);
    for (PlanOperatorFamily f : PlanOperatorFamilies::allCases)
        EXPECT_EQ(PlanOperatorFamilies::fromRawValue(PlanOperatorFamilies::rawValue(f)), f);
    EXPECT_EQ(PlanOperatorFamilies::rawValue(F::constantScan), u"constantScan"_s);
    // Raw values are matched by exact spelling, so a capitalised operator name gives no family.
    EXPECT_FALSE(PlanOperatorFamilies::fromRawValue(u"Scan"_s));
    EXPECT_EQ(NodeExplanation::severityFromRaw(2), NodeExplanation::Severity::problem);
    EXPECT_FALSE(NodeExplanation::severityFromRaw(3));
    EXPECT_LT(NodeExplanation::Severity::neutral, NodeExplanation::Severity::notice);
}

TEST(PlanFormat, Numbers) {
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        const char16_t* count;
    };
    // Below ten, two decimals are kept and trailing zeros dropped, so 9.999 rounds to 10.00 and
    // reads 10. From ten up the number is whole and grouped, with halves going away from zero:
    // -1234.5 gives -1,235. The exact half 0.125 goes to the even digit instead, and 1e15 is where
    // the exponent starts.
    const Case counts[] = {
        {0, u"0"},
        {0.5, u"0.5"},
        {1.25, u"1.25"},
        {1.004, u"1"},
        {9.999, u"10"},
        {12.5, u"13"},
        {1234567.4, u"1,234,567"},
        {-1234.5, u"-1,235"},
        {1e15 - 1, u"999,999,999,999,999"},
        {inf, u"?"},
        {std::nan(""), u"?"},
        {0.125, u"0.12"},
        {-0.5, u"-0.5"},
        {1e15, u"1.00e+15"},
        {10, u"10"},
    };
    for (const auto& c : counts)
        EXPECT_EQ(PlanFormat::count(c.value), QString::fromUtf16(c.count)) << c.value;

    // The singular follows the written count, not the value: 1.001 is written as 1 and so takes
    // "row".
    EXPECT_EQ(PlanFormat::rows(1), u"1 row"_s);
    EXPECT_EQ(PlanFormat::rows(1.001), u"1 row"_s);
    EXPECT_EQ(PlanFormat::rows(0), u"0 rows"_s);
    EXPECT_EQ(PlanFormat::rows(0.5), u"0.5 rows"_s);

    // Cost keeps three significant digits, so 99.96 becomes 100 and 0.5 becomes 0.500, but a whole
    // value such as 3 gets no decimals.
    const Case costs[] = {
        {250.4, u"250"},    {3, u"3"},        {std::nan(""), u"?"},     {0.5, u"0.500"},
        {1.5, u"1.50"},     {12.34, u"12.3"}, {0.0001234, u"0.000123"}, {99.96, u"100"},
        {-0.25, u"-0.250"}, {0.1, u"0.100"},
    };
    for (const auto& c : costs)
        EXPECT_EQ(PlanFormat::cost(c.value), QString::fromUtf16(c.count)) << c.value;

    // The operator table's column writes far values with an exponent; cost writes every digit.
    struct Significant {
        double value;
        const char16_t* never;
        const char16_t* farFromOne;
    };
    // Unlike cost, a whole 1 is padded to 1.00 here. Both modes agree for values near one; 2e-7
    // and 1.77585e38 are far enough out to part them.
    const Significant significants[] = {
        {1, u"1.00", u"1.00"},
        {0.000158, u"0.000158", u"0.000158"},
        {1234567, u"1230000", u"1230000"},
        {1.77585e38, u"178000000000000000000000000000000000000", u"1.78e+38"},
        {2e-7, u"0.000000200", u"2.00e-07"},
        {-0.015, u"-0.0150", u"-0.0150"},
        {inf, u"?", u"?"},
    };
    for (const auto& c : significants) {
        EXPECT_EQ(PlanFormat::significant(c.value, PlanFormat::Exponent::never), QString::fromUtf16(c.never))
            << c.value;
        EXPECT_EQ(PlanFormat::significant(c.value, PlanFormat::Exponent::farFromOne),
                  QString::fromUtf16(c.farFromOne))
            << c.value;
    }

    // The 1e20 row shows a percent held at 1e14 and written in full, where count would have turned
    // to an exponent.
    const Case percents[] = {{37.5, u"38"}, {1e20, u"100,000,000,000,000"}, {-2.5, u"-3"}, {inf, u"?"}};
    for (const auto& c : percents)
        EXPECT_EQ(PlanFormat::percent(c.value), QString::fromUtf16(c.count)) << c.value;

    // The locale decides the separator of cost's significant digits only.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(PlanFormat::cost(1.5), u"1,50"_s);
    EXPECT_EQ(PlanFormat::count(1234.5), u"1,235"_s);
    EXPECT_EQ(PlanFormat::count(0.5), u"0.5"_s);
    // The default locale outlives the test. EXPECT checks carry on after a failure, so this line
    // is reached; an ASSERT above it could return early and leave German separators to later
    // tests.
    QLocale::setDefault(saved);
}
