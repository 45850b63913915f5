#include "SQLKit/Dialect/DialectTracker.h"
#include "SQLKit/Dialect/SQLDialectSniffer.h"
#include <gtest/gtest.h>

using namespace orvek;

namespace {
using Scores = std::map<SQLDialect, qint64>;
} // namespace

TEST(SQLDialectSniffer, AllMarkersCompile) {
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
        EXPECT_DOUBLE_EQ(guess.confidence, c.confidence)
            << c.text << " " << guess.description().toStdString();
        EXPECT_EQ(guess.scores, c.scores) << c.text << " " << guess.description().toStdString();
    }
}

TEST(SQLDialectSniffer, TiesGoToTheEarlierDialect) {
    const DialectGuess guess = SQLDialectSniffer::detect(u"CREATE EXTENSION x; PRAGMA y;");
    EXPECT_EQ(guess.scores, (Scores{{SQLDialect::postgres, 6}, {SQLDialect::sqlite, 6}}));
    EXPECT_EQ(guess.dialect, SQLDialect::postgres);
    EXPECT_EQ(guess.confidence, 0.0);
    EXPECT_FALSE(guess.isConfidentlyOther());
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
    EXPECT_EQ(postgres.description(), u"postgres 0.50 [\"postgres=6\"]");
    EXPECT_TRUE(postgres.isConfidentlyOther());
    const DialectGuess mixed{SQLDialect::oracle,
                             0.125,
                             {{SQLDialect::postgres, 5}, {SQLDialect::sqlite, 5}, {SQLDialect::oracle, 10}}};
    EXPECT_EQ(mixed.description(), u"oracle 0.12 [\"oracle=10\", \"postgres=5\", \"sqlite=5\"]");
    EXPECT_FALSE(mixed.isConfidentlyOther());
    EXPECT_EQ(DialectGuess().description(), u"unknown 0.00 []");
    EXPECT_FALSE((DialectGuess{SQLDialect::tsql, 1.0, {{SQLDialect::tsql, 20}}}.isConfidentlyOther()));
}

TEST(SQLDialect, NamesAndRawValues) {
    const char* raws[] = {"tsql", "postgres", "mysql", "sqlite", "oracle", "unknown"};
    const char* names[] = {"T-SQL", "PostgreSQL", "MySQL", "SQLite", "Oracle", "unknown SQL"};
    for (size_t i = 0; i < allSQLDialects.size(); ++i) {
        EXPECT_EQ(rawValue(allSQLDialects[i]), QString::fromUtf8(raws[i]));
        EXPECT_EQ(displayName(allSQLDialects[i]), QString::fromUtf8(names[i]));
        EXPECT_EQ(sqlDialectFromRawValue(QString::fromUtf8(raws[i])), allSQLDialects[i]);
    }
    EXPECT_EQ(sqlDialectFromRawValue(u"TSQL"), std::nullopt);
}

TEST(DialectTracker, AdoptsKeepsAndDrops) {
    struct Case {
        std::optional<SQLDialect> before;
        DialectGuess guess;
        std::optional<SQLDialect> after;
        bool changed;
    };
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
        DialectTracker tracker;
        tracker.current = c.before;
        EXPECT_EQ(tracker.update(c.guess), c.changed) << c.guess.description().toStdString();
        EXPECT_EQ(tracker.current, c.after) << c.guess.description().toStdString();
    }
}

TEST(DialectTracker, ThrottlesDetection) {
    using namespace std::chrono;
    DialectTracker tracker;
    const DialectTracker::Clock::time_point t0{seconds(100)};
    EXPECT_TRUE(tracker.shouldDetect(t0));
    tracker.markDetected(t0);
    EXPECT_EQ(tracker.lastDetection, t0);
    EXPECT_FALSE(tracker.shouldDetect(t0 + milliseconds(1900)));
    EXPECT_TRUE(tracker.shouldDetect(t0 + milliseconds(2000)));
    EXPECT_TRUE(tracker.shouldDetect(t0 + seconds(60)));
}

TEST(DialectTracker, FollowsTheSnifferOnARealScript) {
    DialectTracker tracker;
    EXPECT_TRUE(tracker.update(SQLDialectSniffer::detect(u"SELECT now()::date")));
    EXPECT_EQ(tracker.current, SQLDialect::postgres);
    EXPECT_TRUE(tracker.update(SQLDialectSniffer::detect(u"SELECT TOP 10 * FROM dbo.T WITH (NOLOCK)\nGO\n")));
    EXPECT_EQ(tracker.current, std::nullopt);
}
