/*
 * Checks how a script's SQL dialect is guessed from marker patterns and how a tracker acts on
 * successive guesses. The sniffer strips comments and string contents, adds up points per dialect,
 * and turns the best score and its lead into a confidence. DialectTracker then adopts, keeps or
 * drops a dialect by that confidence, with T-SQL represented by no current dialect. The last test
 * compares detect with detectWithEveryMarker over many texts, so that skipping markers cannot
 * change a verdict.
 */
#include "SQLKit/Dialect/DialectTracker.h"
#include "SQLKit/Dialect/SQLDialectSniffer.h"
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {
using Scores = std::map<SQLDialect, qint64>;
} // namespace

TEST(SQLDialectSniffer, AllMarkersCompile) {
    // Pins the size of the marker table, so adding or removing a marker means changing this number
    // too, and giving a new marker a sample in sniffedConstructs.
    EXPECT_EQ(SQLDialectSniffer::markerCount(), 76);
}

TEST(SQLDialectSniffer, StripsCommentsAndStringContents) {
    struct Case {
        const char* text;
        const char* stripped;
    };
    const Case cases[] = {
        {"N'O''Brien'", "N''"},
        {"'a\nb\r\nc'x", "'\n\n'x"},
        {"'open", "''"},
        {"a/* x\n*/b", "a\n b"},
        {"a/* /* */ */", "a  */"},
        {"a/* open", "a "},
        {"a -- x\nb", "a \nb"},
        {"a -- x", "a "},
        {"\"q'\" [b'] `c`", "\"q''] `c`"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SQLDialectSniffer::stripped(QString::fromUtf8(c.text)).toStdString(), c.stripped) << c.text;
}

TEST(SQLDialectSniffer, Detect) {
    struct Case {
        const char* text;
        SQLDialect dialect;
        double confidence;
        Scores scores;
    };
    // Confidence is the top score over 12, capped at 1, times the lead over the runner-up divided
    // by the top score. Oracle 10 against Postgres 5 gives 10/12 * 5/10, about 0.42. A top score
    // of 2 is still unknown with confidence 0, while 3 is enough for 0.25. Repeats of one marker
    // are capped: two variables score 2, seven score 6. Dialects without points are absent from
    // the map, which is why text inside comments or strings leaves it empty.
    const Case cases[] = {
        {"", SQLDialect::unknown, 0, {}},
        {"-- only a comment\n'and a string'", SQLDialect::unknown, 0, {}},
        {"SELECT 'ILIKE' -- ILIKE", SQLDialect::unknown, 0, {}},
        {"SELECT 1 LIMIT 10",
         SQLDialect::unknown,
         0,
         {{SQLDialect::postgres, 2}, {SQLDialect::mysql, 2}, {SQLDialect::sqlite, 2}}},
        {"SELECT now()::date", SQLDialect::postgres, 0.5, {{SQLDialect::postgres, 6}}},
        {"SELECT TOP 10 * FROM dbo.T WITH (NOLOCK)\nGO", SQLDialect::tsql, 1.0, {{SQLDialect::tsql, 15}}},
        {"GO\nGO\n  go 2 ;\nGO\n", SQLDialect::tsql, 1.0, {{SQLDialect::tsql, 15}}},
        {"SELECT @a, @b, @c, @d, @e, @f, @g", SQLDialect::tsql, 0.5, {{SQLDialect::tsql, 6}}},
        {"SELECT @a, @b", SQLDialect::unknown, 0, {{SQLDialect::tsql, 2}}},
        {"SELECT @@ROWCOUNT", SQLDialect::tsql, 0.25, {{SQLDialect::tsql, 3}}},
        {"select * from t limit 5",
         SQLDialect::unknown,
         0,
         {{SQLDialect::postgres, 2}, {SQLDialect::mysql, 2}, {SQLDialect::sqlite, 2}}},
        {"BEGIN\n  NULL;\nEND;\n/\n", SQLDialect::oracle, 0.25, {{SQLDialect::oracle, 3}}},
        {"INSERT INTO `t` (`a`) VALUES (1) ON DUPLICATE KEY UPDATE a = 1",
         SQLDialect::mysql,
         1.0,
         {{SQLDialect::mysql, 12}}},
        // The runner-up's share lowers the confidence.
        {"SELECT x FROM dual_t WHERE a ILIKE 'b' AND c = NVL(d, 1) AND e IN (SELECT 1 FROM DUAL)",
         SQLDialect::oracle,
         10.0 / 12 * 5 / 10,
         {{SQLDialect::postgres, 5}, {SQLDialect::oracle, 10}}},
        {"SELECT ISNULL(a, 1) FROM t WHERE b ILIKE 'x'",
         SQLDialect::postgres,
         5.0 / 12 * 3 / 5,
         {{SQLDialect::tsql, 2}, {SQLDialect::postgres, 5}}},
        {"CREATE TABLE t (id SERIAL, b JSONB) -- x\nSELECT TOP 1 * FROM [x] WHERE a = @b",
         SQLDialect::postgres,
         10.0 / 12 * 4 / 10,
         {{SQLDialect::tsql, 6}, {SQLDialect::postgres, 10}}},
    };
    for (const auto& c : cases) {
        const DialectGuess guess = SQLDialectSniffer::detect(QString::fromUtf8(c.text));
        EXPECT_EQ(guess.dialect, c.dialect) << c.text << " " << guess.description().toStdString();
        // The expected values are fractions such as 10.0 / 12 * 5 / 10, where the order of
        // operations can change the last bits, so the comparison allows for rounding.
        EXPECT_DOUBLE_EQ(guess.confidence, c.confidence)
            << c.text << " " << guess.description().toStdString();
        EXPECT_EQ(guess.scores, c.scores) << c.text << " " << guess.description().toStdString();
    }
}

TEST(SQLDialectSniffer, TiesGoToTheEarlierDialect) {
    // Each statement earns its dialect 6 points. The lead is therefore 0 and so is the confidence,
    // yet a dialect is still named: the one that comes first in the order of allSQLDialects.
    const DialectGuess guess = SQLDialectSniffer::detect(u"CREATE EXTENSION x; PRAGMA y;");
    EXPECT_EQ(guess.scores, (Scores{{SQLDialect::postgres, 6}, {SQLDialect::sqlite, 6}}));
    EXPECT_EQ(guess.dialect, SQLDialect::postgres);
    EXPECT_EQ(guess.confidence, 0.0);
    EXPECT_FALSE(guess.isConfidentlyOther());
    // T-SQL and Postgres tie at 4, and T-SQL comes first. LIMIT gives 2 points each to Postgres,
    // MySQL and SQLite, so Postgres needs further points from the rest of the text to draw level.
    const DialectGuess tsqlTie =
        SQLDialectSniffer::detect(u"SET NOCOUNT ON; SELECT 1 FROM t LIMIT 5 OFFSET 2; SELECT RECORD");
    EXPECT_EQ(tsqlTie.scores, (Scores{{SQLDialect::tsql, 4},
                                      {SQLDialect::postgres, 4},
                                      {SQLDialect::mysql, 2},
                                      {SQLDialect::sqlite, 2}}));
    EXPECT_EQ(tsqlTie.dialect, SQLDialect::tsql);
}

TEST(DialectGuess, DescriptionAndConfidentlyOther) {
    const DialectGuess postgres{SQLDialect::postgres, 0.5, {{SQLDialect::postgres, 6}}};
    // The confidence is shown with two decimals, followed by the scores as a quoted list.
    EXPECT_EQ(postgres.description(), u"postgres 0.50 [\"postgres=6\"]");
    EXPECT_TRUE(postgres.isConfidentlyOther());
    const DialectGuess mixed{SQLDialect::oracle,
                             0.125,
                             {{SQLDialect::postgres, 5}, {SQLDialect::sqlite, 5}, {SQLDialect::oracle, 10}}};
    // Scores are listed from highest to lowest, not in map order, with the equal ones in dialect
    // order. The value 0.125 is exact in binary, so it lies halfway between two results and comes
    // out as 0.12.
    EXPECT_EQ(mixed.description(), u"oracle 0.12 [\"oracle=10\", \"postgres=5\", \"sqlite=5\"]");
    EXPECT_FALSE(mixed.isConfidentlyOther());
    EXPECT_EQ(DialectGuess().description(), u"unknown 0.00 []");
    // Even full confidence does not count here, because "other" means a dialect other than T-SQL.
    EXPECT_FALSE((DialectGuess{SQLDialect::tsql, 1.0, {{SQLDialect::tsql, 20}}}.isConfidentlyOther()));
}

TEST(SQLDialect, NamesAndRawValues) {
    // Both arrays are indexed in step with allSQLDialects, and the loop runs to that container's
    // size. A new dialect therefore needs an entry at the same position in each array, or the loop
    // reads past their end.
    const char* raws[] = {"tsql", "postgres", "mysql", "sqlite", "oracle", "unknown"};
    const char* names[] = {"T-SQL", "PostgreSQL", "MySQL", "SQLite", "Oracle", "unknown SQL"};
    for (size_t i = 0; i < allSQLDialects.size(); ++i) {
        EXPECT_EQ(rawValue(allSQLDialects[i]), QString::fromUtf8(raws[i]));
        EXPECT_EQ(displayName(allSQLDialects[i]), QString::fromUtf8(names[i]));
        EXPECT_EQ(sqlDialectFromRawValue(QString::fromUtf8(raws[i])), allSQLDialects[i]);
    }
    // The lookup is case-sensitive: "tsql" is accepted, "TSQL" is not.
    EXPECT_EQ(sqlDialectFromRawValue(u"TSQL"), std::nullopt);
}

TEST(DialectTracker, AdoptsKeepsAndDrops) {
    struct Case {
        std::optional<SQLDialect> before;
        DialectGuess guess;
        std::optional<SQLDialect> after;
        bool changed;
    };
    // Adopting takes a confidence of at least 0.5, but a dialect already held survives a weaker
    // guess for another one down to 0.25. The gap stops the tracker from flickering while a script
    // is being edited: at 0.3 MySQL leaves Postgres in place, at 0.6 it replaces it, and at 0.2
    // Postgres is dropped without a successor. T-SQL is never stored, so a T-SQL guess of 1.0
    // leaves an empty tracker unchanged.
    const Case cases[] = {
        {std::nullopt, {SQLDialect::postgres, 0.5, {}}, SQLDialect::postgres, true},
        {std::nullopt, {SQLDialect::postgres, 0.49, {}}, std::nullopt, false},
        {SQLDialect::postgres, {SQLDialect::mysql, 0.3, {}}, SQLDialect::postgres, false},
        {SQLDialect::postgres, {SQLDialect::mysql, 0.25, {}}, SQLDialect::postgres, false},
        {SQLDialect::postgres, {SQLDialect::postgres, 0.6, {}}, SQLDialect::postgres, false},
        {SQLDialect::postgres, {SQLDialect::mysql, 0.6, {}}, SQLDialect::mysql, true},
        {SQLDialect::postgres, {SQLDialect::mysql, 0.2, {}}, std::nullopt, true},
        {SQLDialect::postgres, {SQLDialect::tsql, 0.1, {}}, std::nullopt, true},
        {SQLDialect::postgres, {SQLDialect::unknown, 0, {}}, std::nullopt, true},
        {std::nullopt, {SQLDialect::tsql, 1.0, {}}, std::nullopt, false},
        {std::nullopt, {SQLDialect::oracle, 0.1, {}}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // A new tracker for each case keeps one row's outcome from becoming the next row's
        // starting state, which is set directly through current.
        DialectTracker tracker;
        tracker.current = c.before;
        // The return value says whether current changed, not whether the guess was strong:
        // Postgres at 0.6 over Postgres returns false.
        EXPECT_EQ(tracker.update(c.guess), c.changed) << c.guess.description().toStdString();
        EXPECT_EQ(tracker.current, c.after) << c.guess.description().toStdString();
    }
}

TEST(DialectTracker, ThrottlesDetection) {
    using namespace std::chrono;
    DialectTracker tracker;
    // The time is passed in rather than read from the clock, so the intervals are exact and the
    // test does not have to wait.
    const DialectTracker::Clock::time_point t0{seconds(100)};
    EXPECT_TRUE(tracker.shouldDetect(t0));
    // Asking does not start the interval; the caller has to record each detection with
    // markDetected.
    tracker.markDetected(t0);
    EXPECT_EQ(tracker.lastDetection, t0);
    EXPECT_FALSE(tracker.shouldDetect(t0 + milliseconds(1900)));
    // The interval is two seconds and its end is inclusive: 1900 ms is too early, 2000 ms is
    // enough.
    EXPECT_TRUE(tracker.shouldDetect(t0 + milliseconds(2000)));
    EXPECT_TRUE(tracker.shouldDetect(t0 + seconds(60)));
}

TEST(DialectTracker, FollowsTheSnifferOnARealScript) {
    DialectTracker tracker;
    // This guess scores 6 of 12, exactly the 0.5 needed for adoption.
    EXPECT_TRUE(tracker.update(SQLDialectSniffer::detect(u"SELECT now()::date")));
    EXPECT_EQ(tracker.current, SQLDialect::postgres);
    // A confident T-SQL guess clears the tracker instead of being stored, and that counts as a
    // change.
    EXPECT_TRUE(tracker.update(SQLDialectSniffer::detect(u"SELECT TOP 10 * FROM dbo.T WITH (NOLOCK)\nGO\n")));
    EXPECT_EQ(tracker.current, std::nullopt);
}

namespace {

// One construct per marker (several for markers with alternatives), each matching on its own.
const char* const sniffedConstructs[] = {
    "SELECT 1\nGO\n",
    "DECLARE @total int",
    "SELECT @@ROWCOUNT",
    "SELECT @id",
    "SELECT [Name] FROM t",
    "SELECT TOP (5) * FROM t",
    "CAST(x AS NVARCHAR(10))",
    "c NCHAR(2)",
    "c NTEXT",
    "id UNIQUEIDENTIFIER",
    "at DATETIME2(3)",
    "at DATETIMEOFFSET",
    "n SYSNAME",
    "at SMALLDATETIME",
    "c VARCHAR ( MAX )",
    "SELECT N'abc'",
    "SET NOCOUNT ON;",
    "BEGIN TRY",
    "BEGIN TRAN",
    "RAISERROR('x', 16, 1)",
    "SELECT SCOPE_IDENTITY()",
    "IF XACT_STATE() <> 0",
    "SELECT ERROR_NUMBER(), ERROR_MESSAGE()",
    "EXEC sp_who2",
    "EXECUTE dbo.Refresh",
    "EXEC [Refresh]",
    "EXEC @rc = p",
    "id int IDENTITY(1,1)",
    "SELECT GETDATE()",
    "SELECT GETUTCDATE()",
    "SELECT SYSDATETIME()",
    "SELECT DATEADD(day, 1, x)",
    "SELECT DATEDIFF(day, a, b)",
    "SELECT ISNULL(a, b)",
    "FROM dbo.Orders",
    "FROM t WITH ( NOLOCK )",
    "CREATE OR ALTER VIEW v",
    "OUTPUT INSERTED.id",
    "OUTPUT DELETED.id",
    "OPTION (RECOMPILE)",
    "OPTION(MAXRECURSION 0)",
    "OPTION (MAXDOP 1)",
    "SELECT * INTO #t FROM x",
    "FROM #t",
    "CREATE TABLE #x (a int)",
    "JOIN #j ON 1 = 1",
    "CROSS APPLY f(x)",
    "OUTER APPLY f(x)",
    "PRINT 'done'",
    "AS $$ SELECT 1 $$",
    "AS $body$ SELECT 1 $body$",
    "$$ LANGUAGE plpgsql;",
    "$$ LANGUAGE sql;",
    "SELECT x::int",
    "SELECT x :: jsonb",
    "SELECT x::double precision",
    "SELECT x::timestamptz",
    "RETURNS TABLE (a int)",
    "RETURNS SETOF orders",
    "RETURNS TRIGGER AS",
    "RETURNS VOID AS",
    "id SERIAL",
    "id BIGSERIAL",
    "id SMALLSERIAL",
    "WHERE a ILIKE b",
    "at TIMESTAMPTZ",
    "doc JSONB",
    "b BYTEA",
    "RAISE NOTICE 'x';",
    "RAISE EXCEPTION 'x';",
    "RETURN QUERY SELECT 1;",
    "RETURN NEXT r;",
    "RETURN NEW;",
    "CREATE EXTENSION pgcrypto;",
    "CREATE SEQUENCE IF NOT EXISTS s;",
    "SELECT date_trunc('day', x)",
    "SELECT to_char(x, 'YYYY')",
    "SELECT string_agg(a, ',')",
    "SELECT array_agg(a)",
    "SELECT * FROM generate_series(1, 10)",
    "SELECT now()",
    "ON CONFLICT DO NOTHING",
    "RETURNING id",
    "PERFORM f();",
    "r RECORD;",
    "CREATE OR REPLACE FUNCTION f()",
    "CREATE OR REPLACE PROCEDURE p()",
    "CREATE OR REPLACE VIEW v",
    "CREATE OR REPLACE TRIGGER t",
    "v orders.id%TYPE;",
    "r orders%ROWTYPE;",
    "EXCEPTION WHEN others THEN",
    "END LOOP;",
    "x := 1;",
    "LIMIT 10",
    "SELECT `name` FROM `t`",
    "id INT AUTO_INCREMENT",
    ") ENGINE=InnoDB",
    "DELIMITER $$",
    "n INT UNSIGNED",
    ") DEFAULT CHARSET=utf8mb4",
    ") CHARSET = latin1",
    "CHARACTER SET utf8mb4",
    "LIMIT 10, 20",
    "ON DUPLICATE KEY UPDATE a = 1",
    "id INT(11)",
    "b TINYINT(1)",
    "n BIGINT( 20 )",
    "s SMALLINT(6)",
    "SHOW TABLES",
    "SHOW CREATE TABLE t",
    "SELECT IFNULL(a, b)",
    "id INTEGER PRIMARY KEY AUTOINCREMENT",
    "PRAGMA foreign_keys = ON;",
    ") WITHOUT ROWID;",
    "SELECT rowid FROM t",
    "SELECT name FROM sqlite_master",
    "INSERT OR REPLACE INTO t VALUES (1)",
    "INSERT OR IGNORE INTO t VALUES (1)",
    "SELECT julianday('now')",
    "SELECT strftime('%s', 'now')",
    "ATTACH DATABASE 'x.db' AS x;",
    "name VARCHAR2(10)",
    "name NVARCHAR2(10)",
    "n NUMBER(10)",
    "SELECT NVL(a, b)",
    "SELECT NVL2(a, b, c)",
    "SELECT 1 FROM DUAL",
    "SELECT SYSDATE",
    "SELECT SYSTIMESTAMP",
    "WHERE ROWNUM < 10",
    "DBMS_OUTPUT.PUT_LINE('x');",
    "END;\n/\n",
    "EXECUTE IMMEDIATE 'x';",
    "CONNECT BY PRIOR id = parent_id",
    "CREATE OR REPLACE PACKAGE p AS",
    "PROCEDURE p (a IN NUMBER, b OUT VARCHAR2) IS",
};

// Appends whole copies until the text has at least the given length, so the result can overshoot
// by less than one piece. The piece must not be empty when a positive length is asked for, or the
// loop would never end.
QString sniffedRepeated(const QString& piece, qsizetype atLeast) {
    QString text;
    while (text.size() < atLeast)
        text += piece;
    return text;
}

} // namespace

TEST(SQLDialectSniffer, SkippingMarkersJudgesLikeSearchingForEveryOne) {
    std::vector<QString> texts;
    for (const char* construct : sniffedConstructs) {
        const QString text = QString::fromUtf8(construct);
        // A construct that matched nothing would make the later comparison trivial, two empty
        // results being equal, so the test stops here and prints the construct.
        ASSERT_FALSE(SQLDialectSniffer::detectWithEveryMarker(text).scores.empty()) << construct;
        texts.push_back(text);
        // The variants in other cases and between comments need not score like the construct
        // itself; they are just further inputs on which both searches must agree.
        texts.push_back(text.toLower());
        texts.push_back(text.toUpper());
        texts.push_back(u"/* a */ "_s + text + u" -- b"_s);
    }
    // Whole scripts, short and long, of each dialect.
    const QString tsql =
        u"CREATE OR ALTER PROCEDURE dbo.AuditOrders @since DATETIME2 AS\nBEGIN\n  SET NOCOUNT ON;\n"
        u"  BEGIN TRY\n    INSERT INTO dbo.OrderAudit (OrderId, ChangedAt)\n"
        u"    SELECT o.Id, SYSDATETIME() FROM dbo.Orders AS o WITH (NOLOCK) WHERE o.ModifiedAt >= @since;\n"
        u"  END TRY\n  BEGIN CATCH\n    PRINT ERROR_MESSAGE();\n  END CATCH\nEND\nGO\n"_s;
    const QString postgres =
        u"CREATE OR REPLACE FUNCTION audit_orders() RETURNS trigger AS $$\nBEGIN\n"
        u"  INSERT INTO order_audit(order_id, changed_at) VALUES (NEW.id, now()::timestamptz);\n"
        u"  RETURN NEW;\nEND;\n$$ LANGUAGE plpgsql;\n"_s;
    const QString mysql =
        u"CREATE TABLE `orders` (\n  `id` INT(11) UNSIGNED NOT NULL AUTO_INCREMENT,\n"
        u"  `total` DECIMAL(10,2),\n  PRIMARY KEY (`id`)\n) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;\n"
        u"SELECT * FROM orders LIMIT 10, 20;\n"_s;
    const QString oracle =
        u"CREATE OR REPLACE PACKAGE BODY orders_pkg AS\n  PROCEDURE touch (p_id IN NUMBER) IS\n"
        u"  BEGIN\n    UPDATE orders SET changed = SYSDATE WHERE id = p_id;\n"
        u"    DBMS_OUTPUT.PUT_LINE(NVL(p_id, 0));\n  END;\nEND;\n/\n"_s;
    const QString sqlite =
        u"PRAGMA foreign_keys = ON;\nCREATE TABLE orders (id INTEGER PRIMARY KEY AUTOINCREMENT, "
        u"at TEXT DEFAULT (strftime('%s', 'now')));\nINSERT OR IGNORE INTO orders(at) VALUES "
        u"(julianday('now'));\n"_s;
    const QString plain =
        u"SELECT o.id, o.total FROM Orders AS o JOIN Customers AS c ON c.id = o.customer_id;\n"_s;
    // Each script is tried alone, repeated to at least 60000 characters, and placed after that
    // much plain SQL. The last form puts the script's own markers far from the start, which would
    // expose a search that gives up early.
    for (const QString& script : {tsql, postgres, mysql, oracle, sqlite, plain}) {
        texts.push_back(script);
        texts.push_back(sniffedRepeated(script, 60000));
        texts.push_back(sniffedRepeated(plain, 60000) + script);
    }
    // With all five dialects in one text, several scores compete, so points lost for any of them
    // would show up in the comparison.
    texts.push_back(postgres + mysql + oracle + sqlite + tsql);
    // Characters the patterns match as ASCII letters: the long s, the Kelvin sign, "ﬅ", "ß" and a
    // dotted capital I, inside markers and beside them.
    for (const char* odd : {"ſET NOCOUNT ON", "WITH (NOLOC\u212A)", "SELECT x ILI\u212AE y", "PRAGMA ﬅrict",
                            "SELECT 1 FROM DUAL WHERE a = 'ß' AND ß = 1", "LİMIT 5",
                            "SELECT ISNULL(a, 'é') é", "SELECT 😀, now()::date"})
        texts.push_back(QString::fromUtf8(odd));

    // One way to skip a marker wrongly is to look for its plain ASCII letters first: NOLOCK
    // written with a Kelvin sign would be ruled out although the pattern matches it.
    for (const QString& text : texts) {
        const DialectGuess fast = SQLDialectSniffer::detect(text);
        // Agreement alone would also hold if both searches missed the same marker, so the check
        // after the loop pins the score of the Kelvin-sign NOLOCK at 4.
        const DialectGuess every = SQLDialectSniffer::detectWithEveryMarker(text);
        // The message is cut to 200 characters because some of the texts are longer than 60000.
        EXPECT_EQ(fast, every) << text.left(200).toStdString() << "\n"
                               << fast.description().toStdString() << " vs "
                               << every.description().toStdString();
    }
    // The odd characters do count.
    EXPECT_EQ(SQLDialectSniffer::detect(u"WITH (NOLOC\u212A)").scores, (Scores{{SQLDialect::tsql, 4}}));
}
