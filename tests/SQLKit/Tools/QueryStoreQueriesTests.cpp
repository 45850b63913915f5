/*
 * Checks the T-SQL text built for Query Store, mostly by its start, its end and the pieces
 * between, without running it on a server. Numbers out of range are raised to a usable minimum, a
 * factor that is not finite gives no query, and names are escaped differently in comments and in
 * brackets. The last two tests cover the records that hold the results: how a status is worded and
 * how averages and ratios behave with nothing to divide by.
 */
#include "SQLKit/Tools/QueryStoreQueries.h"

#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>

using namespace orvek;

TEST(QueryStoreQueries, TopQueriesBoundsAndSortColumn) {
    // Both numbers are passed as 0 and both come out as 1: one row in TOP, one hour back in
    // DATEADD.
    const QString q = QueryStoreQueries::topQueries(QueryStoreMetric::memory, 0, 0);
    EXPECT_TRUE(q.startsWith(QStringLiteral("SELECT /* orvek:query-store */ TOP (1) q.query_id")));
    EXPECT_TRUE(q.contains(QStringLiteral("DATEADD(hour, -1, SYSUTCDATETIME())")));
    EXPECT_TRUE(q.endsWith(QStringLiteral("\nORDER BY max_memory_kb DESC")));
    // The query carries this marker in a comment of its own and filters out texts that contain it,
    // so the tool's own queries stay out of the list.
    EXPECT_TRUE(q.contains(QStringLiteral("NOT LIKE N'%orvek:query-store%'")));
}

TEST(QueryStoreQueries, Regressions) {
    const QString q = *QueryStoreQueries::regressed(24, 168, 1.5, 50);
    EXPECT_TRUE(q.startsWith(QStringLiteral("WITH /* orvek:query-store */ recent AS (SELECT")));
    EXPECT_TRUE(
        q.contains(QStringLiteral("WHERE i.start_time >= DATEADD(hour, -24, SYSUTCDATETIME())\nGROUP BY")));
    // The earlier window ends where the recent one begins, with < on one side and >= on the other.
    // An interval starting exactly 24 hours back counts as recent and is never in both.
    EXPECT_TRUE(
        q.contains(QStringLiteral("i.start_time < DATEADD(hour, -24, SYSUTCDATETIME()) AND i.start_time >= "
                                  "DATEADD(hour, -168, SYSUTCDATETIME())")));
    // The factor is written with two decimals, so 1.5 becomes 1.50.
    EXPECT_TRUE(q.contains(QStringLiteral("r.avg_d >= hi.avg_d * 1.50 AND")));
    EXPECT_TRUE(q.contains(QStringLiteral("SELECT TOP (50) r.query_id")));
    // The ordering divides only by a non-zero value, whatever order the server evaluates in.
    EXPECT_TRUE(q.endsWith(QStringLiteral("ORDER BY r.avg_d / NULLIF(hi.avg_d, 0) DESC")));

    // With 0 for both windows, the recent one is raised to 1 hour and the earlier one to 2, an
    // hour beyond it. Were both 1, the earlier window would start where it ends and hold nothing.
    const QString low = *QueryStoreQueries::regressed(0, 0, 2, 0);
    EXPECT_TRUE(low.contains(QStringLiteral("-1, SYSUTCDATETIME()) AND i.start_time >= DATEADD(hour, -2,")));
    EXPECT_TRUE(low.contains(QStringLiteral("hi.avg_d * 2.00 AND")));
    EXPECT_TRUE(low.contains(QStringLiteral("TOP (1)")));

    // NaN and the infinities have no T-SQL number literal, so the result is empty instead of a
    // broken query.
    for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY)})
        EXPECT_FALSE(QueryStoreQueries::regressed(24, 168, bad, 50).has_value());
}

TEST(QueryStoreQueries, PlansAndScripts) {
    EXPECT_TRUE(QueryStoreQueries::plans(-7).contains(QStringLiteral("WHERE p.query_id = -7\n")));
    const QDateTime when(QDate(2025, 1, 31), QTime(9, 5), Qt::UTC);
    // The closing bracket in the database name is doubled inside the brackets: d]b becomes [d]]b].
    const QString force =
        QueryStoreQueries::forcePlan(12, 3, QStringLiteral("srv"), QStringLiteral("d]b"), when);
    EXPECT_TRUE(force.startsWith(QStringLiteral("-- Force plan 3 for query 12\n")));
    EXPECT_TRUE(force.endsWith(QStringLiteral(
        "USE [d]]b];\nGO\nEXEC sys.sp_query_store_force_plan @query_id = 12, @plan_id = 3;\n")));
    const QString unforce =
        QueryStoreQueries::unforcePlan(12, 3, QStringLiteral("srv"), QStringLiteral("db"), when);
    EXPECT_TRUE(unforce.startsWith(QStringLiteral("-- Stop forcing plan 3 for query 12\n")));
    EXPECT_TRUE(unforce.endsWith(
        QStringLiteral("EXEC sys.sp_query_store_unforce_plan @query_id = 12, @plan_id = 3;\n")));

    // One name, two escapes. In the comment line the line break becomes a space, or the rest of
    // the name would stand outside the comment as SQL. In brackets the break stays, as it is part
    // of the name, and only ] is doubled.
    EXPECT_EQ(QueryStoreQueries::enable(QStringLiteral("a]b\n-- x */")),
              QStringLiteral(
                  "-- Turn Query Store on for a]b -- x */ (Orvek Riva Dovero). Review before running.\n"
                  "ALTER DATABASE [a]]b\n-- x */] SET QUERY_STORE = ON (OPERATION_MODE = READ_WRITE);\n"));
}

TEST(QueryStoreStatus, Description) {
    struct Case {
        const char* actual;
        int reason;
        std::int64_t used, max;
        const char* text;
    };
    // The first two rows have the same full storage and differ only in the reason, so the words
    // about full storage come from the reason and not from comparing the figures. Known states
    // match whatever their case, an unknown one is shown as it came, and Off leaves the storage
    // out.
    const Case cases[] = {
        {"READ_ONLY", 65536, 100, 100, "Read-only (storage is full) · 100 of 100 MB used"},
        {"READ_ONLY", 1, 100, 100, "Read-only · 100 of 100 MB used"},
        {"off", 0, 5, 10, "Off"},
        {"Restoring", 0, 1234, 10240, "Restoring · 1,234 of 10,240 MB used"},
        {"read_write", 0, 1, 2, "Read-write · 1 of 2 MB used"},
    };
    for (const Case& c : cases) {
        QueryStoreStatus s;
        s.actual = QString::fromUtf8(c.actual);
        s.readonlyReason = c.reason;
        s.usedMB = c.used;
        s.maxMB = c.max;
        EXPECT_EQ(s.description(), QString::fromUtf8(c.text));
    }
}

TEST(QueryStoreRecords, DerivedValues) {
    QueryStoreRegression r;
    r.recentMs = 5;
    // No earlier average is set, so the ratio is 0 rather than a division by zero. The average
    // below does the same at 0 executions, then gives 9 / 3 = 3.
    EXPECT_EQ(r.ratio(), 0);
    QueryStoreQuery q;
    q.totalDurationMs = 9;
    EXPECT_EQ(q.averageDurationMs(), 0);
    q.executions = 3;
    EXPECT_EQ(q.averageDurationMs(), 3);
    EXPECT_EQ(q.value(QueryStoreMetric::executions), 3.0);
    // Raw values are matched with their case, so a metric stored in capitals is not recognised.
    EXPECT_EQ(QueryStoreMetrics::fromRawValue(QStringLiteral("CPU")), std::nullopt);
    EXPECT_EQ(QueryStoreMetrics::fromRawValue(QStringLiteral("reads")), QueryStoreMetric::reads);
}
