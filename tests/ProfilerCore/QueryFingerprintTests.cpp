/*
 * Checks how statement text is reduced to a fingerprint and how events are totalled and sorted in
 * groups. The path under test unwraps an sp_executesql call to its inner statement, replaces
 * literals with ?, drops comments and spare spaces, then shortens IN and VALUES lists; the last
 * test walks those steps separately and compares the result with QueryFingerprint::of.
 * QueryFingerprint::key folds the case of a fingerprint, so texts that differ just in case agree.
 * QueryGroup adds up the events put into it, and QueryGroupSorts orders the groups.
 */
#include "ProfilerCore/QueryFingerprint.h"
#include "ProfilerCore/QueryGroup.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

TEST(QueryFingerprint, Cases) {
    struct Case {
        // Both strings are read up to their terminating zero by QString::fromUtf16, so a row
        // cannot hold an embedded zero character.
        const char16_t* text;
        const char16_t* fingerprint;
    };
    // A minus sign belongs to the number after = or an opening bracket, so x=-5 gives x=?, but it
    // stays an operator in a - 1 and after SELECT. A list is shortened when a space stands between
    // IN and its bracket: IN (1,2) becomes IN (?), while IN(1,2) keeps both marks. With two spaces
    // after exec the call is not unwrapped, and its whole literal turns into a single ?.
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
    // Doubled quotes inside the literal come back as one, since the inner statement is
    // fingerprinted as SQL in its own right.
    EXPECT_EQ(QueryFingerprint::executeSQLStatement(u"exec sp_executesql N'it''s'"), u"it's"_s);
    // An empty literal still gives a value, an empty string, whereas the unclosed literal on the
    // next line gives std::nullopt. The two must stay distinct for callers that fall back to the
    // outer text.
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
    // The arguments are the key, the fingerprint and a time. The first event starts at 90, before
    // that time, and the second at 150, after it, so lastSeen has to end at the latest value, 150.
    QueryGroup g(u"k"_s, u"K"_s, 100.0);
    TraceEvent a;
    a.id = 1;
    a.startTime = 90;
    a.durationMicros = 3;
    TraceEvent b;
    b.id = 2;
    // An error event raises errors and is still part of count, which is why the totals below are 1
    // and 2.
    b.kind = EventKind::error_reported;
    b.startTime = 150;
    b.durationMicros = 4;
    b.cpuMicros = 7;
    b.reads = 2;
    g.add(a);
    g.add(b);
    EXPECT_EQ(g.count, 2);
    EXPECT_EQ(g.errors, 1);
    // Integer division: (3 + 4) / 2 is 3.5 and is cut to 3.
    EXPECT_EQ(g.averageDurationMicros(), 3);
    EXPECT_EQ(g.maxDurationMicros, 4);
    EXPECT_EQ(g.lastSeen, 150.0);
    EXPECT_EQ(g.eventIDs, (std::vector<qint64>{1, 2}));
    // An event without a duration must not raise timedCount. The average then has nothing to
    // divide by and is expected to be 0 instead of a division by zero.
    QueryGroup untimed(u"u"_s, u"u"_s, 0);
    untimed.add(TraceEvent{});
    EXPECT_EQ(untimed.timedCount, 0);
    EXPECT_EQ(untimed.averageDurationMicros(), 0);
    TraceEvent big;
    // The first add brings the total to one below the maximum, and the second would overflow a
    // signed 64-bit value, which is undefined behaviour in C++. The sum is expected to stop at the
    // maximum.
    big.durationMicros = std::numeric_limits<qint64>::max() - 1;
    untimed.add(big);
    untimed.add(big);
    EXPECT_EQ(untimed.totalDurationMicros, std::numeric_limits<qint64>::max());
    TraceEvent low;
    // The same limit at the lower end: adding the minimum twice must stay at the minimum and not
    // wrap round to a positive total.
    low.reads = std::numeric_limits<qint64>::min();
    untimed.add(low);
    untimed.add(low);
    EXPECT_EQ(untimed.totalReads, std::numeric_limits<qint64>::min());
}

TEST(QueryGroup, SortsDescendingTiesByFingerprint) {
    // The groups start as b, A, c, so neither the order of input nor a stable sort without a tie
    // rule would give the expected c, A, b.
    std::vector<QueryGroup> groups{QueryGroup(u"b"_s, u"b"_s, 0), QueryGroup(u"a"_s, u"A"_s, 0),
                                   QueryGroup(u"c"_s, u"c"_s, 0)};
    // Set directly, as sorting reads the totals and needs no events. With 10 against 0 and 0, this
    // group comes first and the other two are left to the tie rule.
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
    // Shortening a list also writes its keyword in capitals, so In (1, 2) becomes IN (?). A list
    // of one has nothing to shorten and keeps its spelling: in (1) gives in (?). The keyword must
    // be a whole word, which leaves x_in (1, 2) with both marks.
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
    // É folds to é in the key, so the case of letters beyond ASCII does not split a group either.
    EXPECT_EQ(QueryFingerprint::key(u"SELECT [\u00c9] FROM T"), u"select [\u00e9] from t"_s);
    EXPECT_EQ(QueryFingerprint::key(u"SELECT A_1 FROM [T]"), u"select a_1 from [t]"_s);
}

TEST(QueryFingerprint, StatementShapesOfALiveTrace) {
    // Statements as applications send them; each fingerprint is the one the statement has always had.
    struct Case {
        const char16_t* text;
        const char16_t* fingerprint;
    };
    // A VALUES list keeps its first row, whatever the later ones hold: (1, 2), (3) gives (?, ?).
    // An IN list is shortened when it holds nothing but placeholders, so a subquery or (@a, @b) is
    // left alone, and a list without its closing bracket keeps its marks. An underscore or letter
    // before IN makes it part of a longer word, as in x_IN and pin, but ] and @ do not. An
    // unclosed comment swallows the rest of the text, while an unclosed [ is kept as written.
    const Case cases[] = {
        {u"SELECT o.OrderID, o.CustomerID FROM dbo.Orders AS o WHERE o.OrderID = 4711 AND o.Status <> "
         u"N'Cancelled' ORDER BY o.OrderDate DESC",

         u"SELECT o.OrderID, o.CustomerID FROM dbo.Orders AS o WHERE o.OrderID = ? AND o.Status <> ? ORDER "
         u"BY o.OrderDate DESC"},
        {u"UPDATE dbo.Inventory SET Quantity = Quantity - 3, LastChanged = SYSUTCDATETIME() WHERE ProductID "
         u"= "
         u"12 AND WarehouseID IN (1, 2, 3, 4) AND Quantity >= 1; -- reserve stock",

         u"UPDATE dbo.Inventory SET Quantity = Quantity - ?, LastChanged = SYSUTCDATETIME() WHERE ProductID "
         u"= ? AND WarehouseID IN (?) AND Quantity >= ?"},
        {u"INSERT INTO dbo.AuditLog (EventType, EntityID, Payload) VALUES (N'OrderPlaced', 5, "
         u"N'{\"items\":3}'), (N'Stock', 5, N'{}')",

         u"INSERT INTO dbo.AuditLog (EventType, EntityID, Payload) VALUES (?, ?, ?)"},
        {u"exec sp_executesql N'SELECT TOP (@n) p.Name FROM dbo.Products AS p WHERE p.ListPrice < @max "
         u"AND p.Code = N''A-1''',N'@n int,@max money',@n=20,@max=100",

         u"SELECT TOP (@n) p.Name FROM dbo.Products AS p WHERE p.ListPrice < @max AND p.Code = ?"},
        {u"select * from t where a in (1,2,3) and b IN ('x', 'y') and c in (select id from u)",
         u"select * from t where a IN (?) and b IN (?) and c in (select id from u)"},
        {u"select * from t where a in(1, 2) or b not in ( 1 , 2 , 3 ) or pin (1, 2)",
         u"select * from t where a in(?, ?) or b not IN (?) or pin (?, ?)"},
        {u"insert t values (1,2),(3,4),(5,6); insert t VALUES (7), (8)",
         u"insert t VALUES (?, ?); insert t VALUES (?)"},
        {u"insert t values (1, 2), (3); insert t values(1), (2)",
         u"insert t VALUES (?, ?); insert t values(?), (?)"},
        {u"SELECT 0x1F2e, 0X00, 1.5e-3, 2E+10, .5, 1., -7, a-1, (-2), x=-3, [col 1], [a]]b], \"q\"\"d\"",

         u"SELECT ?, ?, ?, ?, .?, ?, ?, a-?, (?), x=?, [col 1], [a]]b], \"q\"\"d\""},
        {u"SELECT col1,col2 ,  col3\t\tFROM\r\n  t /* block\n comment */ WHERE x = 'it''s' -- tail",
         u"SELECT col1, col2, col3 FROM t WHERE x = ?"},
        {u"SELECT N'unicode', n'lower', name'x', tN'y', @p1, #t2, $3, ab12, _9",
         u"SELECT ?, ?, name?, tN?, @p1, #t2, $3, ab12, _9"},
        {u"  \t\n SELECT 1 ;  ; \n", u"SELECT ?"},
        {u"SELECT 'open", u"SELECT ?"},
        {u"SELECT /* never closed", u"SELECT"},
        {u"SELECT [never closed", u"SELECT [never closed"},
        {u"WHERE id IN (?, ?) AND v IN (@a, @b) AND w IN (1)",
         u"WHERE id IN (?) AND v IN (@a, @b) AND w IN (?)"},
        {u"SELECT a, b FROM t WHERE c IN (1, 2) AND d = N'\u00e9t\u00e9' AND e IN (3, 4)",
         u"SELECT a, b FROM t WHERE c IN (?) AND d = ? AND e IN (?)"},
        {u"SELECT \u0661\u0662 + x, \uff11 FROM t WHERE y = 0x\uff21", u"SELECT ? + x, ? FROM t WHERE y = ?"},
        {u"IF @@TRANCOUNT > 0 COMMIT; SET NOCOUNT ON;", u"IF @@TRANCOUNT > ? COMMIT; SET NOCOUNT ON"},
        {u"WHERE a IN (1, 2", u"WHERE a IN (?, ?"},
        {u"INSERT t VALUES (1, 2), (3, 4", u"INSERT t VALUES (?, ?), (?, ?"},
        {u"INSERT t VALUES (1), x; INSERT t VALUES(1), (2); INSERT t ValUes (1),(2) , (3)",
         u"INSERT t VALUES (?), x; INSERT t VALUES(?), (?); INSERT t VALUES (?)"},
        {u"SELECT x FROM t WHERE x_IN (1, 2) OR [y]IN (1, 2) OR @IN (1, 2) OR in (1, 2)",
         u"SELECT x FROM t WHERE x_IN (?, ?) OR [y]IN (?) OR @IN (?) OR IN (?)"},
        {u"in (1, 2) in (3, 4)in (5, 6)", u"IN (?) IN (?)IN (?)"},
    };
    for (const Case& c : cases) {
        // Kept as a QString because it is used three times: for the fingerprint, for the
        // unwrapping below and in the failure messages.
        const QString text = QString::fromUtf16(c.text);
        const QString fingerprint = QueryFingerprint::of(text);
        EXPECT_EQ(fingerprint, QString::fromUtf16(c.fingerprint)) << text.toStdString();
        // The hand-written list pass agrees with the patterns on every normalized text.
        const QString inner = QueryFingerprint::executeSQLStatement(text).value_or(text);
        // Normalizing comes before the list pass because the patterns look for ? marks, not for
        // the literals themselves. value_or above hands over the text itself when there is no call
        // to unwrap, so both routes start from the same statement. A change to the list rules has
        // to be made in both versions, or this check fails.
        EXPECT_EQ(fingerprint, QueryFingerprint::collapseListsByPattern(QueryFingerprint::normalize(inner)))
            << text.toStdString();
    }
}
