/*
 * These tests feed SQL Server's STATISTICS IO and TIME messages to the parser and check the report
 * built from them. Messages are read in order: table lines gather in a pending statement, which an
 * execution time, a following compile time or the end of the input closes. The report then adds up
 * counters by table and formats totals. Text that doesn't fit the expected form is passed over
 * without an error, so many cases check what is ignored.
 */
#include "SQLKit/Statistics/StatisticsReport.h"

#include <gtest/gtest.h>

using namespace orvek;

namespace {

const QString compile =
    QStringLiteral("SQL Server parse and compile time: \n   CPU time = 2 ms, elapsed time = 3 ms.");
const QString exec =
    QStringLiteral(" SQL Server Execution Times:\n   CPU time = 10 ms,  elapsed time = 12 ms.");

// The arguments are filled in one after the other, so a table name containing a marker such as %2
// would take the read count itself. A quote in the name would have to be passed already doubled.
QString ioLine(const QString& table, int logical) {
    return QStringLiteral("Table '%1'. Scan count 1, logical reads %2, physical reads 0, read-ahead reads 0, "
                          "lob logical reads 0, page server reads 7.")
        .arg(table)
        .arg(logical);
}

} // namespace

TEST(StatisticsParser, EmptyRunGivesEmptyReport) {
    // Empty input is a normal result: zero totals and a fixed summary text.
    const StatisticsReport r = StatisticsParser::parse({});
    EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(r.totalLogicalReads(), 0);
    EXPECT_EQ(r.totalCPU(), 0);
    EXPECT_TRUE(r.tableTotals().empty());
    EXPECT_EQ(r.summary(), QStringLiteral("No statistics"));
}

TEST(StatisticsParser, SelectWithBothOptionsIsOneStatement) {
    const StatisticsReport r =
        StatisticsParser::parse({compile, ioLine("Orders", 5), ioLine("Lines", 7), exec});
    ASSERT_EQ(r.statements.size(), 1u);
    const auto& s = r.statements[0];
    // A time is the CPU value followed by the elapsed value, both in milliseconds.
    EXPECT_EQ(s.parseCompile, (StatisticsTime{2, 3}));
    EXPECT_EQ(s.execution, (StatisticsTime{10, 12}));
    ASSERT_EQ(s.io.size(), 2u);
    EXPECT_EQ(s.io[0].table, QStringLiteral("Orders"));
    EXPECT_EQ(s.io[0].scanCount(), 1);
    EXPECT_EQ(s.io[1].logicalReads(), 7);
    // Counters the accessors don't name are kept under their own names.
    EXPECT_EQ(s.io[0][QStringLiteral("page server reads")], 7);
    // The summary adds compile and execution time, 2 + 10 for CPU and 3 + 12 for elapsed, and the
    // logical reads of both tables, 5 + 7.
    EXPECT_EQ(r.summary(), QString::fromUtf8("12 logical reads · 0 physical · CPU 12 ms · elapsed 15 ms"));
}

TEST(StatisticsParser, GroupingIntoStatements) {
    // A parse-and-compile time while lines are pending closes them first.
    auto r = StatisticsParser::parse({ioLine("A", 1), compile, ioLine("B", 2), exec, ioLine("C", 3)});
    ASSERT_EQ(r.statements.size(), 3u);
    EXPECT_FALSE(r.statements[0].parseCompile);
    EXPECT_FALSE(r.statements[0].execution);
    EXPECT_EQ(r.statements[1].io[0].table, QStringLiteral("B"));
    EXPECT_TRUE(r.statements[1].execution);
    EXPECT_EQ(r.statements[2].io[0].table, QStringLiteral("C"));
    EXPECT_FALSE(r.statements[2].execution);

    // A compile time alone is enough to make a statement pending, so the second one closes the
    // first even with no table line between them.
    r = StatisticsParser::parse({compile, compile});
    ASSERT_EQ(r.statements.size(), 2u);
    EXPECT_TRUE(r.statements[0].io.empty());
    EXPECT_TRUE(r.statements[0].parseCompile);

    // An execution time with nothing pending still forms a statement of its own.
    r = StatisticsParser::parse({exec});
    ASSERT_EQ(r.statements.size(), 1u);
    EXPECT_FALSE(r.statements[0].parseCompile);
    EXPECT_TRUE(r.statements[0].io.empty());
}

TEST(StatisticsParser, IOLines) {
    struct Case {
        const char* text;
        bool isIO;
        const char* table;
    };
    // Doubled quotes in a name become one. Spaces and line breaks before Table are skipped, but
    // the word itself must match in case, and at least one counter must have a number. The padding
    // of a temporary table's name is cut only when exactly 12 hexadecimal digits follow the
    // underscores: 11, 13 or a g keep the full name. The last name keeps its ending too; its run
    // of underscores is shorter and its digits mix letter case.
    const Case cases[] = {
        {"Table 'O''Brien'. Scan count 1, logical reads 3.", true, "O'Brien"},
        {"table 'T'. Scan count 1.", false, ""},
        {" \n\u2028Table 'T'. Scan count 1.", true, "T"},
        {"\tTable 'T'. Scan count 1.", false, ""}, // a tab is not white space to this parser
        {"Table 'T'x Scan count 1.", false, ""},
        {"Table 'T", false, ""},
        {"Table 'T'. Scan count x.", false, ""},
        {"Table '#tmp_______________000000000001'. Scan count 1.", true, "#tmp"},
        {"Table '#tmp_______________00000000001'. Scan count 1.", true, "#tmp_______________00000000001"},
        {"Table '#tmp_______________0000000000001'. Scan count 1.", true, "#tmp_______________0000000000001"},
        {"Table '#tmp_______________00000000000g'. Scan count 1.", true, "#tmp_______________00000000000g"},
        {"Table '#a___b_______AbCdEf012345'. Scan count 1.", true, "#a___b_______AbCdEf012345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = StatisticsParser::parse({QString::fromUtf8(c.text)});
        EXPECT_EQ(StatisticsParser::isStatisticsMessage(QString::fromUtf8(c.text)), c.isIO);
        // A rejected line produces no statement, so the check must stop here before statements[0]
        // is read.
        if (!c.isIO) {
            EXPECT_TRUE(r.isEmpty());
            continue;
        }
        ASSERT_EQ(r.statements.size(), 1u);
        EXPECT_EQ(r.statements[0].io[0].table, QString::fromUtf8(c.table));
    }
}

TEST(StatisticsParser, BadPiecesAreSkippedOthersKept) {
    // The counters are split at commas and judged one by one. +2 and 9 are kept; abc is no number,
    // x has no value, and the physical reads exceed 64 bits, so two counters remain.
    const auto r =
        StatisticsParser::parse({QStringLiteral("Table 'T'. Scan count +2, lob logical reads abc, logical "
                                                "reads 9, x, physical reads 99999999999999999999.")});
    ASSERT_EQ(r.statements.size(), 1u);
    const StatisticsIO& io = r.statements[0].io[0];
    EXPECT_EQ(io.scanCount(), 2);
    EXPECT_EQ(io.logicalReads(), 9);
    EXPECT_EQ(io.counters.size(), 2);
}

TEST(StatisticsParser, TimeMessages) {
    // Markers in any case; a missing number drops the message; non-ASCII digits are no number.
    EXPECT_TRUE(StatisticsParser::isStatisticsMessage(
        QStringLiteral("EXECUTION TIMES: CPU TIME = 1 MS, ELAPSED TIME = 2 MS.")));
    // Both CPU and elapsed time are needed; this message has only the first.
    EXPECT_FALSE(StatisticsParser::isStatisticsMessage(QStringLiteral("Execution Times: CPU time = 1 ms.")));
    EXPECT_FALSE(StatisticsParser::isStatisticsMessage(
        QStringLiteral("Execution Times: CPU time =\t1 ms, elapsed time = 2")));
    EXPECT_FALSE(StatisticsParser::isStatisticsMessage(
        QString::fromUtf8("Execution Times: CPU time = ١ ms, elapsed time = 2")));
    EXPECT_TRUE(StatisticsParser::parse({QStringLiteral("Execution Times: CPU time = 1 ms.")}).isEmpty());
}

TEST(StatisticsReport, TotalsAndShares) {
    // Table names are compared with case: Orders gets 30 + 60 = 90 over two scans, and orders
    // keeps its 10 as a separate row. Of 100 reads in all, the share is 0.9. Two execution times
    // of 10 ms make 20.
    const auto r = StatisticsParser::parse(
        {ioLine("Orders", 30), exec, ioLine("orders", 10), ioLine("Orders", 60), exec});
    const auto totals = r.tableTotals();
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_EQ(totals[0].table, QStringLiteral("Orders"));
    EXPECT_EQ(totals[0].logicalReads(), 90);
    EXPECT_EQ(totals[0].scanCount(), 2);
    EXPECT_DOUBLE_EQ(r.share(totals[0]), 0.9);
    EXPECT_EQ(r.executionCPU(), 20);

    const auto zero = StatisticsParser::parse({ioLine("T", 0)});
    // With no reads at all the share is 0, where a plain division of zero by zero would give NaN.
    EXPECT_EQ(zero.share(zero.tableTotals()[0]), 0.0);
}

TEST(StatisticsReport, SumsSaturate) {
    // The first sum would pass the largest 64-bit value, which ends in 807, and the second would
    // fall below the smallest. Signed overflow is undefined in C++, so totals must stop at the
    // limits. The lines also show that a scan count isn't required.
    const auto r = StatisticsParser::parse({QStringLiteral("Table 'T'. logical reads 9223372036854775800."),
                                            QStringLiteral("Table 'T'. logical reads 100."),
                                            QStringLiteral("Table 'U'. logical reads -9223372036854775800."),
                                            QStringLiteral("Table 'U'. logical reads -100.")});
    const auto totals = r.tableTotals();
    EXPECT_EQ(totals[0].logicalReads(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(totals[1].logicalReads(), std::numeric_limits<std::int64_t>::min());
}

TEST(StatisticsReport, Grouped) {
    // The smallest 64-bit value has no positive counterpart in the same type, so grouping can't
    // simply negate the number and add a minus sign.
    const std::pair<std::int64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {1234567, "1,234,567"},
        {-1234567, "-1,234,567"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(StatisticsReport::grouped(value), QString::fromUtf8(text));
}

TEST(StatisticsIO, EqualityIsCanonical) {
    // The same word is written once with a single accented character and once with e plus a
    // combining accent. The two differ in length and code units, yet must count as the same table
    // name.
    StatisticsIO a{QString::fromUtf8("Caf\u00e9"), {}};
    StatisticsIO b{QString::fromUtf8("Cafe\u0301"), {}};
    EXPECT_EQ(a, b);
}
