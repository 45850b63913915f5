#include "ProfilerCore/QueryFingerprint.h"
#include "ProfilerCore/QueryGroup.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

TEST(QueryFingerprint, Cases) {
    struct Case {
        const char16_t* text;
        const char16_t* fingerprint;
    };
    const Case cases[] = {
        {u"SELECT * FROM dbo.Orders WHERE CustomerID = 42 AND Status = N'Open'",
         u"SELECT * FROM dbo.Orders WHERE CustomerID = ? AND Status = ?"},
        {u"exec sp_executesql N'SELECT name FROM sys.objects WHERE object_id = @id', N'@id int', @id = 5",
         u"SELECT name FROM sys.objects WHERE object_id = @id"},
        {u"EXECUTE sys.sp_executesql N'SELECT ''a'' AS x WHERE y = 1'", u"SELECT ? AS x WHERE y = ?"},
        {u"sp_executesql N'SELECT 1'", u"SELECT ?"},
        {u"exec  sp_executesql N'SELECT 1'", u"exec sp_executesql ?"},
        {u"SELECT a FROM t WHERE id in (1,2, 3)", u"SELECT a FROM t WHERE id IN (?)"},
        {u"WHERE id IN (7)", u"WHERE id IN (?)"},
        {u"WHERE id IN(1,2)", u"WHERE id IN(?, ?)"},
        {u"INSERT INTO t (a, b) VALUES (1, 'x'), (2, 'y'), (3, 'z')", u"INSERT INTO t (a, b) VALUES (?, ?)"},
        {u"insert into t values (1), (2, 3)", u"insert into t VALUES (?)"},
        {u"SELECT 1 -- first\nFROM t /* block */ WHERE x=-5;", u"SELECT ? FROM t WHERE x=?"},
        {u"SELECT -1", u"SELECT -?"},
        {u"(-1)", u"(?)"},
        {u"a - 1", u"a - ?"},
        {u"WHERE sid = 0x1F", u"WHERE sid = ?"},
        {u"WHERE v = 1.5e-3", u"WHERE v = ?"},
        {u"SELECT col1, t2.[Order  Id] FROM [dbo].[My Table]",
         u"SELECT col1, t2.[Order  Id] FROM [dbo].[My Table]"},
        {u"SELECT [a,  b], \"x]]\"", u"SELECT [a, b], \"x]]\""},
        {u"SELECT 'a''b', 'unterminated", u"SELECT ?, ?"},
        {u"SELECT TOP 10 #temp1, @p1, $5 FROM t", u"SELECT TOP ? #temp1, @p1, $5 FROM t"},
        {u"select 1;;", u"select ?"},
        {u"select 1;   ", u"select ?"},
        {u"SELECT 1 -- note\r\nFROM t", u"SELECT ? FROM t"},
        {u"SELECT x FROM t WHERE a IN ( 1 , 2 )", u"SELECT x FROM t WHERE a IN (?)"},
        {u"SELECT n'x', name'", u"SELECT ?, name?"},
        {u"   ", u""},
        {u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QueryFingerprint::of(QString::fromUtf16(c.text)), QString::fromUtf16(c.fingerprint))
            << QString::fromUtf16(c.text).toStdString();
}

TEST(QueryFingerprint, UnwrappingAndCap) {
    EXPECT_EQ(QueryFingerprint::executeSQLStatement(u"exec sp_executesql N'it''s'"), u"it's"_s);
    EXPECT_EQ(QueryFingerprint::executeSQLStatement(u"exec sp_executesql N''"), QString());
    EXPECT_EQ(QueryFingerprint::executeSQLStatement(u"exec sp_executesql N'open"), std::nullopt);
    EXPECT_EQ(QueryFingerprint::executeSQLStatement(u"exec dbo.p 'x'"), std::nullopt);
    EXPECT_EQ(QueryFingerprint::executeSQLStatement(u" 'x' "), u"x"_s); // trimmed text reaches the literal
    EXPECT_EQ(QueryFingerprint::executeSQLStatement(u"'x'"), std::nullopt);
    // A statement cut off by the cap is not unwrapped.
    const QString huge = u"EXEC sp_executesql N'SELECT "_s + QString(9000, u'x') + u"'"_s;
    EXPECT_EQ(QueryFingerprint::of(huge), u"EXEC sp_executesql ?"_s);
    EXPECT_EQ(QueryFingerprint::key(u"SELECT ? FROM T"_s), u"select ? from t"_s);
}

TEST(QueryGroup, AggregatesAndAverages) {
    QueryGroup g(u"k"_s, u"K"_s, 100.0);
    TraceEvent a;
    a.id = 1;
    a.startTime = 90;
    a.durationMicros = 3;
    TraceEvent b;
    b.id = 2;
    b.kind = EventKind::error_reported;
    b.startTime = 150;
    b.durationMicros = 4;
    b.cpuMicros = 7;
    b.reads = 2;
    g.add(a);
    g.add(b);
    EXPECT_EQ(g.count, 2);
    EXPECT_EQ(g.errors, 1);
    EXPECT_EQ(g.averageDurationMicros(), 3);
    EXPECT_EQ(g.maxDurationMicros, 4);
    EXPECT_EQ(g.lastSeen, 150.0);
    EXPECT_EQ(g.eventIDs, (std::vector<qint64>{1, 2}));
    QueryGroup untimed(u"u"_s, u"u"_s, 0);
    untimed.add(TraceEvent{});
    EXPECT_EQ(untimed.timedCount, 0);
    EXPECT_EQ(untimed.averageDurationMicros(), 0);
    TraceEvent big;
    big.durationMicros = std::numeric_limits<qint64>::max() - 1;
    untimed.add(big);
    untimed.add(big);
    EXPECT_EQ(untimed.totalDurationMicros, std::numeric_limits<qint64>::max());
    TraceEvent low;
    low.reads = std::numeric_limits<qint64>::min();
    untimed.add(low);
    untimed.add(low);
    EXPECT_EQ(untimed.totalReads, std::numeric_limits<qint64>::min());
}

TEST(QueryGroup, SortsDescendingTiesByFingerprint) {
    std::vector<QueryGroup> groups{QueryGroup(u"b"_s, u"b"_s, 0), QueryGroup(u"a"_s, u"A"_s, 0),
                                   QueryGroup(u"c"_s, u"c"_s, 0)};
    groups[2].totalDurationMicros = 10;
    QueryGroupSorts::sort(groups, QueryGroupSort::totalDuration);
    EXPECT_EQ(groups[0].fingerprint, u"c"_s);
    EXPECT_EQ(groups[1].fingerprint, u"A"_s); // capital before small
    EXPECT_EQ(groups[2].fingerprint, u"b"_s);
    EXPECT_EQ(QueryGroupSorts::fromRawValue(u"lastSeen"), QueryGroupSort::lastSeen);
    EXPECT_EQ(QueryGroupSorts::fromRawValue(u"LastSeen"), std::nullopt);
    EXPECT_EQ(QueryGroupSorts::title(QueryGroupSort::count), u"Executions"_s);
}

TEST(QueryFingerprint, ListsInAsciiAndOtherFingerprints) {
    // Lists are collapsed whatever their case, in ASCII fingerprints and in those beyond ASCII.
    struct Case {
        const char16_t* text;
        const char16_t* fingerprint;
    };
    const Case cases[] = {
        {u"select a from t where id In (1, 2)", u"select a from t where id IN (?)"},
        {u"select [\u00e9t\u00e9] from t where id in (1, 2)",
         u"select [\u00e9t\u00e9] from t where id IN (?)"},
        {u"insert into [r\u00e9sum\u00e9] Values (1), (2)", u"insert into [r\u00e9sum\u00e9] VALUES (?)"},
        {u"insert into t vAlUeS (1, 2), (3, 4)", u"insert into t VALUES (?, ?)"},
        {u"select [\u00e9] where id in (1)", u"select [\u00e9] where id in (?)"},
        {u"select x_in (1, 2)", u"select x_in (?, ?)"},
        {u"insert into t values (1)", u"insert into t values (?)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QueryFingerprint::of(QString::fromUtf16(c.text)), QString::fromUtf16(c.fingerprint))
            << QString::fromUtf16(c.text).toStdString();
    EXPECT_EQ(QueryFingerprint::key(u"SELECT [\u00c9] FROM T"), u"select [\u00e9] from t"_s);
    EXPECT_EQ(QueryFingerprint::key(u"SELECT A_1 FROM [T]"), u"select a_1 from [t]"_s);
}
