#include "FormatTestText.h"
#include "SQLKit/Format/BlockTestScripts.h"
#include "SQLKit/Format/SQLFormatter.h"
#include "SQLKit/Lexing/Lexer.h"
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

namespace {

FormatOptions optionsFor(SQLFormatStyle style, KeywordCase keywordCase = KeywordCase::upper) {
    FormatOptions options;
    options.style = style;
    options.keywordCase = keywordCase;
    return options;
}

// The formatted text, or the error's description.
QString formatted(const QString& text, const FormatOptions& options) {
    const auto result = SQLFormatter::format(text, options);
    return result ? *result : u"error: "_s + result.error().description();
}

QString formatted(const char* text, SQLFormatStyle style = SQLFormatStyle::standard,
                  KeywordCase keywordCase = KeywordCase::upper) {
    return formatted(QString::fromUtf8(text), optionsFor(style, keywordCase));
}

// A text's tokens as the meaning guard compares them: no blanks, and comments without the blanks
// at their ends, which the guard allows to change.
std::vector<std::pair<TokenKind, QString>> guardedTokens(const QString& text) {
    std::vector<std::pair<TokenKind, QString>> out;
    for (const Token& t : Lexer::tokenize(text)) {
        if (t.kind == TokenKind::whitespace || t.kind == TokenKind::newline) continue;
        QString s = t.text(text).toString();
        if (t.kind == TokenKind::comment)
            while (!s.isEmpty() && (s.back() == u'\t' || s.back().category() == QChar::Separator_Space))
                s.chop(1);
        out.emplace_back(t.kind, s);
    }
    return out;
}
} // namespace

TEST(SQLFormatter, LaysOutStatementsByStyle) {
    using S = SQLFormatStyle;
    struct Case {
        const char* text;
        S style;
        const char* expected;
    };
    const Case cases[] = {
        {"select 1\ngo\nselect 2", S::standard, "SELECT 1\nGO\n\nSELECT 2\n"},
        {"SELECT a, b FROM t", S::standard, "SELECT\n    a,\n    b\nFROM t\n"},
        {"SELECT a FROM t", S::standard, "SELECT a\nFROM t\n"},
        {"SELECT a, b FROM t", S::leadingCommas, "SELECT\n      a\n    , b\nFROM t\n"},
        {"SELECT a, b FROM t WHERE x = 1 AND y = 2", S::river,
         "SELECT a,\n       b\n  FROM t\n WHERE x = 1\n   AND y = 2\n"},
        {"SELECT a, b, c FROM t", S::compact, "SELECT a, b, c\nFROM t\n"},
        {"SELECT DISTINCT TOP (10) WITH TIES a, b FROM t ORDER BY a", S::standard,
         "SELECT DISTINCT TOP (10) WITH TIES\n    a,\n    b\nFROM t\nORDER BY a\n"},
        {"SELECT a, -- first\nb FROM t", S::standard, "SELECT\n    a, -- first\n    b\nFROM t\n"},
        {"SELECT a, -- first\nb FROM t", S::leadingCommas, "SELECT\n      a -- first\n    , b\nFROM t\n"},
        {"SELECT a FROM t WHERE a = 1 AND (b = 2 OR c = 3)", S::standard,
         "SELECT a\nFROM t\nWHERE a = 1\n    AND (b = 2 OR c = 3)\n"},
        {"SELECT a FROM t WHERE x BETWEEN 1 AND 5 AND y = 2", S::standard,
         "SELECT a\nFROM t\nWHERE x BETWEEN 1 AND 5\n    AND y = 2\n"},
        {"SELECT a FROM a INNER JOIN b ON a.id = b.id AND a.x = 1", S::standard,
         "SELECT a\nFROM a\n    INNER JOIN b ON a.id = b.id\n        AND a.x = 1\n"},
        {"SELECT a FROM a INNER JOIN b ON a.id = b.id", S::indented,
         "SELECT\n    a\nFROM\n    a\n    INNER JOIN b\n        ON a.id = b.id\n"},
        {"SELECT id FROM t WHERE id IN (SELECT id FROM s)", S::standard,
         "SELECT id\nFROM t\nWHERE id IN (\n        SELECT id\n        FROM s\n    )\n"},
        {"WITH c (a) AS (SELECT 1) SELECT a FROM c", S::standard,
         "WITH c(a) AS (SELECT 1)\nSELECT a\nFROM c\n"},
        {"WITH c AS (SELECT a FROM t) SELECT a FROM c", S::standard,
         "WITH c AS (\n    SELECT a\n    FROM t\n)\nSELECT a\nFROM c\n"},
        {"INSERT INTO t (a, b) VALUES (1, 2)", S::standard, "INSERT INTO t (a, b)\nVALUES (1, 2)\n"},
        {"UPDATE t SET a = 1, b = 2 WHERE id = 3", S::standard,
         "UPDATE t\nSET\n    a = 1,\n    b = 2\nWHERE id = 3\n"},
        {"IF @x = 1 BEGIN SELECT 1 END ELSE BEGIN SELECT 2 END", S::standard,
         "IF @x = 1\nBEGIN\n    SELECT 1\nEND\nELSE\nBEGIN\n    SELECT 2\nEND\n"},
        {"IF @x = 1 SELECT 1", S::standard, "IF @x = 1\n    SELECT 1\n"},
        {"BEGIN TRAN", S::standard, "BEGIN TRAN\n"},
        {"BEGIN TRY SELECT 1 END TRY BEGIN CATCH SELECT 2 END CATCH", S::standard,
         "BEGIN TRY\n    SELECT 1\nEND TRY\nBEGIN CATCH\n    SELECT 2\nEND CATCH\n"},
        {"CREATE TABLE dbo.t (id int NOT NULL, name nvarchar(50))", S::standard,
         "CREATE TABLE dbo.t(\n    id INT NOT NULL,\n    name NVARCHAR(50)\n)\n"},
        {"CREATE VIEW v AS SELECT a FROM t", S::standard, "CREATE VIEW v AS\nSELECT a\nFROM t\n"},
        {"select a , b from dbo . t where x = - 1", S::compact, "SELECT a, b\nFROM dbo.t\nWHERE x = -1\n"},
        {"SELECT count ( * ), CAST ( x AS int ), LEFT (name, 2) FROM t WHERE a IN (1, 2) AND x :: y = 1",
         S::compact,
         "SELECT COUNT(*), CAST(x AS INT), LEFT(name, 2)\nFROM t\nWHERE a IN (1, 2) AND x::y = 1\n"},
        {"SELECT 1 -- note\nSELECT 2", S::standard, "SELECT 1\n\n-- note\nSELECT 2\n"},
        {"SELECT 1\nGO\n", S::standard, "SELECT 1\nGO\n"},
        {"select 1\ngo 5\n", S::standard, "SELECT 1\nGO 5\n"},
        {"", S::standard, ""},
        {"  \n\t\n", S::standard, ""},
        {"IF @x = 1 BEGIN SELECT 1 END ELSE", S::standard, "IF @x = 1\nBEGIN\n    SELECT 1\nEND\nELSE\n\n"},
        // Tokens that span lines.
        {"select 'a\nb'\ngo\n/* x\ny */ select [c\nd] from t", S::standard,
         "SELECT\n    'a\nb'\nGO\n\n/* x\ny */\nSELECT\n    [c\nd]\nFROM t\n"},
        {"MERGE t USING s ON t.id = s.id WHEN MATCHED THEN UPDATE SET a = 1 OUTPUT $action;", S::standard,
         "MERGE t\nUSING s ON t.id = s.id\nWHEN MATCHED THEN UPDATE\nSET a = 1\nOUTPUT $action;\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatted(c.text, c.style).toStdString(), std::string(c.expected)) << c.text;
}

// A body of one statement without BEGIN goes on its own lines below its IF or WHILE, one level in,
// laid out as that statement is anywhere else; an ELSE takes its line as after a block, and belongs
// to the nearest IF without one.
TEST(SQLFormatter, BodiesWithoutBeginAreLaidOutBelowTheirCondition) {
    using S = SQLFormatStyle;
    struct Case {
        const char* text;
        S style;
        const char* expected;
    };
    const Case cases[] = {
        {"IF EXISTS (SELECT 1 FROM t) SELECT a, b FROM t INNER JOIN u ON u.id = t.id ORDER BY a;",
         S::standard,
         "IF EXISTS (SELECT 1 FROM t)\n    SELECT\n        a,\n        b\n    FROM t\n"
         "        INNER JOIN u ON u.id = t.id\n    ORDER BY a;\n"},
        {"IF OBJECT_ID('tempdb..#w') IS NOT NULL DROP TABLE #w;", S::standard,
         "IF OBJECT_ID('tempdb..#w') IS NOT NULL\n    DROP TABLE #w;\n"},
        {"WHILE @i < 10 SET @i += 1;", S::river, "WHILE @i < 10\n    SET @i += 1;\n"},
        {"IF @x = 1 INSERT INTO t (a) VALUES (1) ELSE PRINT 'no'", S::standard,
         "IF @x = 1\n    INSERT INTO t (a)\n    VALUES (1)\nELSE\n    PRINT 'no'\n"},
        {"IF @x = 1 SELECT 1; ELSE IF @x = 2 SELECT 2; ELSE BEGIN SELECT 3 END", S::standard,
         "IF @x = 1\n    SELECT 1;\nELSE\nIF @x = 2\n    SELECT 2;\nELSE\nBEGIN\n    SELECT 3\nEND\n"},
        // The ELSE is the inner IF's; DROP ... IF EXISTS opens no IF of its own.
        {"IF @a = 1 IF @b = 1 PRINT 1 ELSE PRINT 2", S::standard,
         "IF @a = 1\n    IF @b = 1\n        PRINT 1\n    ELSE\n        PRINT 2\n"},
        {"IF @a = 1 DROP TABLE IF EXISTS t ELSE PRINT 2", S::standard,
         "IF @a = 1\n    DROP TABLE IF EXISTS t\nELSE\n    PRINT 2\n"},
        {"IF @a = 1 PRINT 1 ELSE BEGIN PRINT 2 END", S::standard,
         "IF @a = 1\n    PRINT 1\nELSE\nBEGIN\n    PRINT 2\nEND\n"},
        {"IF @a = 1 -- one\nPRINT 1", S::standard, "IF @a = 1 -- one\n    PRINT 1\n"},
        {"IF @a = 1 BEGIN TRAN", S::standard, "IF @a = 1\n    BEGIN TRAN\n"},
        {"IF @x = 1", S::standard, "IF @x = 1\n"},
        {"CREATE PROCEDURE p AS BEGIN WHILE @@FETCH_STATUS = 0 FETCH NEXT FROM c INTO @a END", S::standard,
         "CREATE PROCEDURE p AS\nBEGIN\n    WHILE @@FETCH_STATUS = 0\n        FETCH NEXT FROM c INTO "
         "@a\nEND\n"},
    };
    for (const auto& c : cases) {
        const QString once = formatted(c.text, c.style);
        EXPECT_EQ(once.toStdString(), std::string(c.expected)) << c.text;
        EXPECT_EQ(formatted(once, optionsFor(c.style)).toStdString(), once.toStdString()) << c.text;
    }
    // Bodies nested deeper than blocks may be are written on one line from there on, not refused.
    QString deep;
    for (int i = 0; i < 400; ++i)
        deep += u"IF @a = "_s + QString::number(i) + u' ';
    deep += u"PRINT 1"_s;
    const auto result = SQLFormatter::format(deep, optionsFor(S::standard));
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->startsWith(u"IF @a = 0\n    IF @a = 1\n"));
}

TEST(SQLFormatter, KeywordCaseTouchesOnlyMarkedWords) {
    EXPECT_EQ(formatted("Select Count(*) From [Order] o", SQLFormatStyle::compact, KeywordCase::lower),
              u"select count(*)\nfrom [Order] o\n");
    EXPECT_EQ(formatted("Select Count(*) From t", SQLFormatStyle::compact, KeywordCase::preserve),
              u"Select Count(*)\nFrom t\n");
    EXPECT_EQ(formatted("select day, Rows from t", SQLFormatStyle::compact), u"SELECT day, Rows\nFROM t\n");
}

TEST(SQLFormatter, IndentWidthAndTabs) {
    FormatOptions options = optionsFor(SQLFormatStyle::standard);
    options.indentWidth = 20; // clamped to 16
    EXPECT_EQ(formatted(u"SELECT a, b FROM t"_s, options),
              u"SELECT\n"_s + QString(16, u' ') + u"a,\n"_s + QString(16, u' ') + u"b\nFROM t\n"_s);
    options.indentWidth = -2;
    EXPECT_EQ(formatted(u"SELECT a, b FROM t"_s, options), u"SELECT\na,\nb\nFROM t\n");
    FormatRules tabs = rules(SQLFormatStyle::standard);
    tabs.useTabs = true;
    options.setRules(tabs);
    EXPECT_EQ(formatted(u"SELECT a, b FROM t"_s, options), u"SELECT\n\ta,\n\tb\nFROM t\n");
}

// The output is written into room made for the text and half as much again; deep blocks at a wide
// indentation write several times the text, so the room grows more than once on the way.
TEST(SQLFormatter, OutputFarLongerThanTheTextIsWrittenWhole) {
    FormatOptions options = optionsFor(SQLFormatStyle::standard);
    options.indentWidth = 16;
    const QString text =
        u"IF 1=1 BEGIN IF 2=2 BEGIN WHILE 3=3 BEGIN IF 4=4 BEGIN SELECT a,b FROM t WHERE x=1 AND y=2 "
        u"END END END END"_s;
    const std::pair<int, const char16_t*> lines[] = {
        {0, u"IF 1 = 1"}, {0, u"BEGIN"},    {1, u"IF 2 = 2"},    {1, u"BEGIN"},     {2, u"WHILE 3 = 3"},
        {2, u"BEGIN"},    {3, u"IF 4 = 4"}, {3, u"BEGIN"},       {4, u"SELECT"},    {5, u"a,"},
        {5, u"b"},        {4, u"FROM t"},   {4, u"WHERE x = 1"}, {5, u"AND y = 2"}, {3, u"END"},
        {2, u"END"},      {1, u"END"},      {0, u"END"},
    };
    QString expected;
    for (const auto& [level, line] : lines)
        expected += QString(16 * level, u' ') + QString::fromUtf16(line) + u'\n';
    ASSERT_GT(expected.size(), 4 * text.size());
    EXPECT_EQ(formatted(text, options), expected);
}

TEST(SQLFormatter, CompactFallsBackWhenTooWideOrCommented) {
    FormatOptions options = optionsFor(SQLFormatStyle::compact);
    options.maxLineWidth = 20;
    EXPECT_EQ(formatted(u"SELECT alpha, beta, gamma FROM t WHERE alpha = 1 AND beta = 2"_s, options),
              u"SELECT\n    alpha,\n    beta,\n    gamma\nFROM t\nWHERE alpha = 1\n    AND beta = 2\n");
    options.maxLineWidth = 100;
    EXPECT_EQ(formatted(u"SELECT a FROM t WHERE a = 1 -- one\nAND b = 2"_s, options),
              u"SELECT a\nFROM t\nWHERE a = 1 -- one\n    AND b = 2\n");
}

TEST(SQLFormatter, NestingLimits) {
    auto blocks = [](int n) {
        QString s;
        for (int i = 0; i < n; ++i)
            s += u"BEGIN\n"_s;
        s += u"SELECT 1\n"_s;
        for (int i = 0; i < n; ++i)
            s += u"END\n"_s;
        return s;
    };
    const FormatOptions options = optionsFor(SQLFormatStyle::standard);
    EXPECT_TRUE(SQLFormatter::format(blocks(50), options).has_value());
    EXPECT_EQ(SQLFormatter::format(blocks(51), options).error(), FormatError::tooDeeplyNested(50));
    const QString parens = u"SELECT "_s + QString(151, u'(') + u'1' + QString(151, u')');
    EXPECT_EQ(SQLFormatter::format(parens, options).error(), FormatError::tooDeeplyNested(150));
    const QString fine = u"SELECT "_s + QString(150, u'(') + u'1' + QString(150, u')');
    EXPECT_TRUE(SQLFormatter::format(fine, options).has_value());
    QString trans;
    for (int i = 0; i < 60; ++i)
        trans += u"BEGIN TRAN\n"_s;
    EXPECT_EQ(SQLFormatter::nesting(trans), (SQLFormatter::Nesting{0, 0}));
    EXPECT_TRUE(SQLFormatter::format(trans, options).has_value());
    // The block test comes first.
    EXPECT_EQ(SQLFormatter::format(blocks(51) + parens, options).error(), FormatError::tooDeeplyNested(50));
    // Batches are laid out as they are read: one too deep after others refuses the whole text, and
    // the block test still comes first when the deep parentheses come in an earlier batch.
    EXPECT_EQ(SQLFormatter::format(u"SELECT 1\nGO\n"_s + blocks(51) + u"GO\nSELECT 2\n"_s, options).error(),
              FormatError::tooDeeplyNested(50));
    EXPECT_EQ(SQLFormatter::format(u"SELECT 1\nGO\n"_s + parens + u"\nGO\n"_s + blocks(51), options).error(),
              FormatError::tooDeeplyNested(50));
    EXPECT_EQ(SQLFormatter::format(u"SELECT 1\nGO\n"_s + parens + u"\nGO\n"_s + blocks(50), options).error(),
              FormatError::tooDeeplyNested(150));
}

// The depth is read in the walk that reads every token's word: a BEGIN still waits for the next code
// token past any comments to tell a block from BEGIN TRAN, a ")" still closes the CASE and BEGIN opened
// inside it, and an END or ")" with nothing open changes nothing.
TEST(SQLFormatter, NestingOfTrickyOpenersAndClosers) {
    struct Case {
        const char* text;
        SQLFormatter::Nesting nesting;
    };
    const Case cases[] = {
        {"BEGIN /* note */ TRAN", {0, 0}},
        {"BEGIN -- note\n/* more */ TRANSACTION;\nBEGIN DISTRIBUTED TRAN", {0, 0}},
        {"BEGIN -- note\nSELECT 1\nEND", {1, 1}},
        {"BEGIN", {1, 1}},
        {"SELECT 1; BEGIN /* nothing after */", {1, 1}},
        {"SELECT (CASE WHEN (a = 1) THEN 1 END)", {3, 0}},
        {"SELECT (CASE WHEN a = 1 THEN 2) BEGIN SELECT 1 END", {2, 1}},
        {"(BEGIN (END", {3, 1}},
        {"END END ) ) SELECT 1", {0, 0}},
        {"BEGIN BEGIN TRAN BEGIN SELECT (1) END END", {3, 2}},
        {"BEGIN TRY BEGIN TRANSACTION; COMMIT; END TRY BEGIN CATCH ROLLBACK; END CATCH", {1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SQLFormatter::nesting(QString::fromUtf8(c.text)), c.nesting) << c.text;
}

TEST(SQLFormatter, RefusesWhatItCannotLayOutFaithfully) {
    const char* refused[] = {
        // A comment left open at the end would take in the final line break.
        "SELECT 1 /* open",
        // "@ z" would print as the variable @z.
        "SELECT @ z",
    };
    for (const char* text : refused) {
        const auto result =
            SQLFormatter::format(QString::fromUtf8(text), optionsFor(SQLFormatStyle::standard));
        ASSERT_FALSE(result.has_value()) << text << "\n" << result->toStdString();
        EXPECT_EQ(result.error().description(),
                  u"The formatter couldn't format this without changing it, so it left the SQL as is.")
            << text;
    }
}

// Shapes of real procedure scripts that once made the formatter refuse the whole file or print code
// the server would not compile.
TEST(SQLFormatter, KeepsWhatRealScriptsHold) {
    using S = SQLFormatStyle;
    struct Case {
        const char* text;
        S style;
        const char* expected;
    };
    const Case cases[] = {
        // Comments after a block's last statement stay inside it, before END.
        {"IF @x = 1\nBEGIN\n    SELECT 1\n    -- last\nEND", S::standard,
         "IF @x = 1\nBEGIN\n    SELECT 1\n    -- last\nEND\n"},
        {"BEGIN TRY SELECT 1 END TRY BEGIN CATCH -- ignore\n/* and go on */ END CATCH", S::standard,
         "BEGIN TRY\n    SELECT 1\nEND TRY\nBEGIN CATCH\n    -- ignore\n    /* and go on */\nEND CATCH\n"},
        {"CREATE PROCEDURE p AS\nBEGIN\n  IF 1 = 1 BEGIN PRINT 1 END\n  -----\n  -- end\nEND", S::standard,
         "CREATE PROCEDURE p AS\nBEGIN\n    IF 1 = 1\n    BEGIN\n        PRINT 1\n    END\n    -----\n    -- "
         "end\nEND\n"},
        // Comment-only batches and comments after the last GO; every GO on its own line.
        {"SELECT 1\nGO\n-- only a comment\nGO\nSELECT 2", S::standard,
         "SELECT 1\nGO\n\n-- only a comment\nGO\n\nSELECT 2\n"},
        {"SELECT 1\nGO\nGO\nSELECT 2", S::standard, "SELECT 1\nGO\nGO\n\nSELECT 2\n"},
        {"SELECT 1\nGO\n-- after\n/* the end */\n", S::standard, "SELECT 1\nGO\n\n-- after\n/* the end */\n"},
        {"-- header\ngo\nselect 1\ngo 2\n-- tail\ngo", S::standard,
         "-- header\nGO\n\nSELECT 1\nGO 2\n\n-- tail\nGO\n"},
        {"-- nothing here", S::standard, "-- nothing here\n"},
        // A trailing comma in a column list stays; a comma after a commented column starts a line.
        {"CREATE TABLE #t (a int, b int,);", S::standard, "CREATE TABLE #t(\n    a INT,\n    b INT,\n);\n"},
        {"CREATE TABLE t (a int -- first\n, b int -- second\n,)", S::standard,
         "CREATE TABLE t(\n    a INT -- first\n    , b INT -- second\n    ,\n)\n"},
        // Labels keep their colon and stand on their own line, at batch level and in blocks.
        {"PRINT 1 Done: PRINT 2", S::standard, "PRINT 1\n\nDone:\n\nPRINT 2\n"},
        {"IF @a = 1 BEGIN GOTO ReturnCode END ReturnCode: RETURN", S::standard,
         "IF @a = 1\nBEGIN\n    GOTO ReturnCode\nEND\n\nReturnCode:\n\nRETURN\n"},
        {"WHILE 1 = 1 BEGIN again: IF @i > 2 BREAK; SET @i += 1 END", S::standard,
         "WHILE 1 = 1\nBEGIN\n    again:\n    IF @i > 2\n        BREAK;\n    SET @i += 1\nEND\n"},
        {"CREATE PROCEDURE p AS x: RETURN", S::standard, "CREATE PROCEDURE p AS\nx:\nRETURN\n"},
        // A commented-out entry stays between the entries it stood between, on a line of its own.
        {"SELECT a\n-- , b\n, c FROM t", S::standard, "SELECT\n    a\n    -- , b\n    , c\nFROM t\n"},
        {"SELECT a\n-- , b\n, c FROM t", S::compact, "SELECT\n    a\n    -- , b\n    , c\nFROM t\n"},
        {"SELECT a\n-- , b\n, c FROM t", S::leadingCommas,
         "SELECT\n      a\n      -- , b\n    , c\nFROM t\n"},
        {"SELECT a\n-- , b\n, c FROM t", S::river, "SELECT a\n       -- , b\n       , c\n  FROM t\n"},
        {"UPDATE t SET a = 1,\n-- b = 2,\nc = 3", S::standard,
         "UPDATE t\nSET\n    a = 1,\n    -- b = 2,\n    c = 3\n"},
        // A block's terminator stays on its END line; a lone ";" leads the statement after it.
        {"IF @a = 1 BEGIN SELECT 1 END;", S::standard, "IF @a = 1\nBEGIN\n    SELECT 1\nEND;\n"},
        {"BEGIN TRY SELECT 1 END TRY BEGIN CATCH THROW; END CATCH;", S::standard,
         "BEGIN TRY\n    SELECT 1\nEND TRY\nBEGIN CATCH\n    THROW;\nEND CATCH;\n"},
        {"SELECT 1;\n;WITH c AS (SELECT 1 AS a) SELECT a FROM c", S::standard,
         "SELECT 1;\n\n;WITH c AS (\n    SELECT 1 AS a\n)\nSELECT a\nFROM c\n"},
        {"BEGIN\n  SELECT 1;\n  ;WITH c AS (SELECT 1 AS a) SELECT a FROM c\nEND", S::standard,
         "BEGIN\n    SELECT 1;\n    ;WITH c AS (\n        SELECT 1 AS a\n    )\n    SELECT a\n    FROM "
         "c\nEND\n"},
        {"SELECT 1;\n;\nSELECT 2", S::standard, "SELECT 1;\n\n;\n\nSELECT 2\n"},
        // Line comments where the layout would write more code on their line.
        {"SELECT a FROM t JOIN u -- names\nON u.id = t.id", S::standard,
         "SELECT a\nFROM t\n    JOIN u -- names\n        ON u.id = t.id\n"},
        {"INSERT INTO t -- target\n(a) VALUES (1)", S::standard,
         "INSERT INTO t -- target\n    (a)\nVALUES (1)\n"},
        {"WITH a AS (SELECT 1 AS x) -- first\n, b AS (SELECT 2 AS y) SELECT x FROM a", S::standard,
         "WITH a AS (\n    SELECT 1 AS x\n) -- first\n, b AS (\n    SELECT 2 AS y\n)\nSELECT x\nFROM a\n"},
        {"IF @a = 1 BEGIN PRINT 1 END -- or else\nELSE BEGIN PRINT 2 END", S::standard,
         "IF @a = 1\nBEGIN\n    PRINT 1\nEND\n-- or else\nELSE\nBEGIN\n    PRINT 2\nEND\n"},
        // A routine body of several statements without BEGIN ... END: one statement a line.
        {"CREATE PROCEDURE p @a int AS SET NOCOUNT ON; IF @a = 1 BEGIN PRINT 1 END SELECT a FROM t",
         S::standard,
         "CREATE PROCEDURE p @a INT AS\nSET NOCOUNT ON;\nIF @a = 1\nBEGIN\n    PRINT 1\nEND\nSELECT a\nFROM "
         "t\n"},
        {"CREATE PROC p WITH EXECUTE AS OWNER AS /* body */ PRINT 1; PRINT 2", S::standard,
         "CREATE PROC p WITH EXECUTE AS OWNER AS\n/* body */\nPRINT 1;\nPRINT 2\n"},
        {"ALTER PROCEDURE p AS BEGIN TRAN; DELETE FROM t; IF @@ERROR = 0 BEGIN COMMIT END", S::standard,
         "ALTER PROCEDURE p AS\nBEGIN TRAN;\nDELETE FROM t;\nIF @@ERROR = 0\nBEGIN\n    COMMIT\nEND\n"},
        {"CREATE TRIGGER tr ON t AFTER INSERT AS SET NOCOUNT ON; UPDATE t SET a = 1", S::standard,
         "CREATE TRIGGER tr ON t AFTER INSERT AS\nSET NOCOUNT ON;\nUPDATE t\nSET a = 1\n"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const QString once = formatted(text, optionsFor(c.style));
        EXPECT_EQ(once.toStdString(), std::string(c.expected)) << c.text;
        EXPECT_EQ(formatted(once, optionsFor(c.style)).toStdString(), once.toStdString()) << c.text;
    }
}

// An ALTER's or CREATE's own DROP, SET or MERGE is printed inside its statement, in every style: the
// blank line between statements falls only where a statement starts (SET NOCOUNT ON after the ALTER
// TABLE that has its column). Each paragraph of the output is one statement of the text, blanks aside.
TEST(SQLFormatter, DefinitionClausesStayInTheirStatement) {
    const char* statements[] = {
        "ALTER ROLE r DROP MEMBER u",
        "ALTER SERVER ROLE sr DROP MEMBER l",
        "ALTER TABLE t ALTER COLUMN c DROP MASKED",
        "ALTER SYMMETRIC KEY k DROP ENCRYPTION BY CERTIFICATE c",
        "ALTER EVENT SESSION s ON SERVER DROP EVENT sqlserver.rpc_completed",
        "CREATE BROKER PRIORITY p FOR CONVERSATION SET (CONTRACT_NAME = ANY, PRIORITY_LEVEL = 5)",
        "ALTER PARTITION FUNCTION pf() MERGE RANGE (10)",
        "ALTER DATABASE d SET RECOVERY FULL",
        "ALTER TABLE t ADD c INT",
        "SET NOCOUNT ON",
        "ALTER LOGIN l DROP CREDENTIAL c",
    };
    QString text;
    for (const char* s : statements)
        text += QString::fromUtf8(s) + u'\n';
    // Blanks and parentheses' spacing aside: the printer's inline spacing is not at stake here.
    auto squeezed = [](QString s) {
        s.replace(u"("_s, u" ("_s);
        return s.simplified().replace(u" ("_s, u"("_s);
    };
    for (SQLFormatStyle style : allSQLFormatStyles) {
        const QString out = formatted(text, optionsFor(style));
        const QStringList paragraphs = out.trimmed().split(u"\n\n"_s);
        ASSERT_EQ(paragraphs.size(), qsizetype(std::size(statements))) << qPrintable(out);
        for (qsizetype i = 0; i < paragraphs.size(); ++i)
            EXPECT_EQ(squeezed(paragraphs[i]), squeezed(QString::fromUtf8(statements[i]))) << qPrintable(out);
    }
}

// Service Broker's END CONVERSATION and BEGIN DIALOG are statements inside a block, not its END or a
// block of their own: the block's layout goes on to its real END, and END TRY and END CATCH still
// close theirs.
TEST(SQLFormatter, BrokerBeginAndEndAreStatementsInTheBlock) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"IF @h IS NOT NULL BEGIN END CONVERSATION @h WITH CLEANUP SELECT 1 END ELSE BEGIN BEGIN DIALOG @h "
         "FROM SERVICE a TO SERVICE 'b'; END SELECT 2",
         "IF @h IS NOT NULL\nBEGIN\n    END CONVERSATION @h WITH CLEANUP\n    SELECT 1\nEND\nELSE\nBEGIN\n"
         "    BEGIN DIALOG @h FROM SERVICE a TO SERVICE 'b';\nEND\n\nSELECT 2\n"},
        {"BEGIN TRY END CONVERSATION @h; END TRY BEGIN CATCH BEGIN CONVERSATION TIMER (@h) TIMEOUT = 60; END "
         "CATCH",
         "BEGIN TRY\n    END CONVERSATION @h;\nEND TRY\nBEGIN CATCH\n    BEGIN CONVERSATION TIMER(@h) "
         "TIMEOUT = "
         "60;\nEND CATCH\n"},
        {"WHILE 1 = 1 BEGIN END /* done */ CONVERSATION @h; BREAK END",
         "WHILE 1 = 1\nBEGIN\n    END /* done */ CONVERSATION @h;\n    BREAK\nEND\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatted(c.text).toStdString(), c.expected) << c.text;
}

TEST(SQLFormatter, MeaningGuardKeepsLabelsAndCommentPlaces) {
    // A label is only read with its colon right after its name.
    EXPECT_FALSE(SQLFormatter::sameMeaning(u"Done: PRINT 1", u"Done : PRINT 1"));
    EXPECT_FALSE(SQLFormatter::sameMeaning(u"PRINT x : y", u"PRINT x: y"));
    EXPECT_TRUE(SQLFormatter::sameMeaning(u"Done:\nPRINT 1", u"Done: PRINT 1"));
    EXPECT_TRUE(SQLFormatter::sameMeaning(u"SELECT a::b", u"SELECT a :: b"));
    // A comment must stay in front of the code it stood before...
    EXPECT_FALSE(SQLFormatter::sameMeaning(u"SELECT a\n-- , b\n, c", u"SELECT a, -- , b\nc"));
    EXPECT_FALSE(SQLFormatter::sameMeaning(u"SELECT /* x */ a, b", u"SELECT a /* x */, b"));
    // ...except that a comment after a comma may come to stand before it.
    EXPECT_TRUE(SQLFormatter::sameMeaning(u"SELECT a, -- x\nb", u"SELECT a -- x\n, b"));
    EXPECT_FALSE(SQLFormatter::sameMeaning(u"SELECT a, b -- x\n", u"SELECT a -- x\n, b"));
}

// The quick check finds each comment's place from the comments before it rather than by walking the
// tokens again: it must agree with the full check on comments kept, dropped, added, swapped or moved.
TEST(SQLFormatter, QuickMeaningCheckPlacesCommentsAsTheFullCheck) {
    struct Case {
        const char16_t* input;
        const char16_t* output;
        bool same;
    };
    const Case cases[] = {
        {u"-- one\n-- two\nSELECT a, -- three\n-- four\nb",
         u"-- one\n-- two\nSELECT a -- three\n-- four\n, b", true},
        {u"SELECT a, /* x */ b /* y */", u"SELECT a /* x */, b\n/* y */", true},
        {u"SELECT a, b -- x\n", u"SELECT a -- x\n, b", false},
        {u"SELECT a, b, -- x\nc", u"SELECT a -- x\n, b, c", false},
        {u"SELECT /* x */ a, b", u"SELECT a /* x */, b", false},
        {u"SELECT a -- x\n", u"SELECT a", false},
        {u"SELECT a", u"SELECT a -- x\n", false},
        {u"SELECT /* 1 */ a /* 2 */", u"SELECT /* 2 */ a /* 1 */", false},
        {u"/* 1 */ /* 2 */ SELECT a", u"/* 1 */\nSELECT /* 2 */ a", false},
    };
    for (const Case& c : cases) {
        const QString input = QString::fromUtf16(c.input);
        const QString output = QString::fromUtf16(c.output);
        EXPECT_EQ(SQLFormatter::quicklySameMeaning(input, output), c.same) << input.toStdString() << "\n"
                                                                           << output.toStdString();
        EXPECT_EQ(SQLFormatter::sameMeaning(input, output), c.same) << input.toStdString() << "\n"
                                                                    << output.toStdString();
    }
}

// The quick check compares a token's text four units at a time and its last units as its last four:
// a difference in any unit, of a text of any length, is found.
TEST(SQLFormatter, QuickMeaningCheckFindsADifferenceInAnyUnitOfAName) {
    const QString name = u"abcdefghij"_s;
    for (qsizetype length = 1; length <= name.size(); ++length) {
        const QString input = u"SELECT "_s + name.left(length) + u" FROM t"_s;
        EXPECT_TRUE(SQLFormatter::quicklySameMeaning(input, input)) << length;
        for (qsizetype at = 0; at < length; ++at) {
            QString output = input;
            output[7 + at] = u'x';
            EXPECT_FALSE(SQLFormatter::quicklySameMeaning(input, output)) << length << " " << at;
            EXPECT_FALSE(SQLFormatter::sameMeaning(input, output)) << length << " " << at;
        }
    }
}

// "||" and "||=" are one operator each and a money literal one number, as the server reads them: the
// printer keeps them whole, and the guard (full and quick) refuses an output that splits or joins them.
TEST(SQLFormatter, ConcatenationAndMoneyStayAsTheServerReadsThem) {
    using S = SQLFormatStyle;
    for (S style : allSQLFormatStyles) {
        const QString once =
            formatted("SELECT a||b, N'x' || @y AS s, $5, $5.25 * -$1, $.5, $ 5 FROM t OUTPUT "
                      "$action, $IDENTITY;\nSET @s ||= N'z'",
                      style);
        EXPECT_TRUE(once.contains(u"a || b")) << once.toStdString();
        EXPECT_TRUE(once.contains(u"N'x' || @y")) << once.toStdString();
        EXPECT_TRUE(once.contains(u"SET @s ||= N'z'")) << once.toStdString();
        for (const char16_t* kept : {u"$5", u"$5.25", u"-$1", u"$.5", u"$ 5", u"$action", u"$IDENTITY"})
            EXPECT_TRUE(once.contains(QStringView(kept))) << once.toStdString();
    }
    const struct {
        const char16_t* input;
        const char16_t* output;
    } changed[] = {
        {u"SELECT a || b", u"SELECT a | | b"},
        {u"SET @s ||= N'z'", u"SET @s | |= N'z'"},
        {u"SET @s ||= N'z'", u"SET @s || = N'z'"},
        {u"SET @s || = N'z'", u"SET @s ||= N'z'"},
        {u"SELECT a | | b", u"SELECT a || b"},
        {u"SELECT a | |= b", u"SELECT a ||= b"},
        {u"SELECT $5", u"SELECT $ 5"},
        {u"SELECT $ 5", u"SELECT $5"},
        {u"SELECT $.5", u"SELECT $ .5"},
    };
    for (const auto& c : changed) {
        EXPECT_FALSE(SQLFormatter::sameMeaning(c.input, c.output))
            << QStringView(c.output).toString().toStdString();
        EXPECT_FALSE(SQLFormatter::quicklySameMeaning(c.input, c.output))
            << QStringView(c.output).toString().toStdString();
    }
    EXPECT_TRUE(SQLFormatter::sameMeaning(u"SELECT a||b, $5", u"SELECT\n    a || b,\n    $5"));
}

TEST(SQLFormatter, MeaningGuardComparesKeywordsWithoutCaseAndNamesExactly) {
    EXPECT_TRUE(SQLFormatter::sameMeaning(u"select a from t", u"SELECT\n  a FROM   t"));
    EXPECT_FALSE(SQLFormatter::sameMeaning(u"select a from t", u"select A from t"));
    EXPECT_FALSE(SQLFormatter::sameMeaning(u"select 'a'", u"select 'A'"));
    EXPECT_FALSE(SQLFormatter::sameMeaning(u"select a from t", u"select a from t where 1 = 1"));
    EXPECT_TRUE(SQLFormatter::sameMeaning(u"select 1 -- note  ", u"SELECT 1\n-- note"));
    EXPECT_FALSE(SQLFormatter::sameMeaning(u"select 1 /* a\nb */", u"select 1 /* a b */"));
    // A column named like a type keeps its spelling; the same word in a declaration may change case.
    EXPECT_FALSE(SQLFormatter::sameMeaning(u"select int from t", u"select INT from t"));
    EXPECT_TRUE(SQLFormatter::sameMeaning(u"declare @a int", u"DECLARE @a INT"));
    EXPECT_TRUE(SQLFormatter::sameMeaning(u"select 1\ngo", u"select 1\nGO"));
}

// The formatter's output is first read against the input's tokens without lexing it. That reading
// must never accept an output the lexer reads otherwise: tokens run together at a junction (a word
// into the next, a sign into a comment, N into a string, quotes into an escape), a GO alone on a
// line, code after a line comment. Those outputs are refused by both readings; the usual changes of
// layout and case pass the quick one already.
TEST(SQLFormatter, QuickMeaningCheckAcceptsOnlyWhatLexingAccepts) {
    struct Case {
        const char* input;
        const char* output;
        bool same;
    };
    const Case cases[] = {
        // Layout, keyword case, comments moved before a comma, labels: the same.
        {"select a from t", "SELECT\n  a FROM   t", true},
        {"select 1\ngo", "select 1\nGO", true},
        {"select 1\ngo 5\n", "SELECT 1\n\tGO 5", true},
        {"SELECT a, -- x\nb", "SELECT a -- x\n, b", true},
        {"Done:\nPRINT 1", "Done: PRINT 1", true},
        {"SELECT /* a /* nested */ b */ x", "SELECT\n    /* a /* nested */ b */\n    x", true},
        {"SELECT N'x', 'it''s', [a]]b], @@ROWCOUNT, 1.5e3, 0x1F",
         "SELECT\n N'x',\n 'it''s',\n [a]]b],\n "
         "@@ROWCOUNT,\n 1.5e3,\n 0x1F",
         true},
        {"SELECT a<=b, c . d", "SELECT a <= b, c.d", true},
        // Tokens run together.
        {"SELECT a b", "SELECT ab", false},
        {"SELECT a $b", "SELECT a$b", false},
        {"SELECT 1 - -1", "SELECT 1 --1", false},
        {"SELECT a / * FROM t", "SELECT a /* FROM t", false},
        {"SELECT N 'x'", "SELECT N'x'", false},
        {"SELECT 1 e5", "SELECT 1e5", false},
        {"SELECT 0 x1", "SELECT 0x1", false},
        {"SELECT a . 5", "SELECT a .5", false},
        {"SELECT @ @x", "SELECT @@x", false},
        {"SELECT 'a' 'b'", "SELECT 'a''b'", false},
        {"SELECT \"a\" \"b\"", "SELECT \"a\"\"b\"", false},
        {"SELECT [a] ]", "SELECT [a]]", false},
        {"SELECT a < = b", "SELECT a <= b", false},
        // Line starts and line ends.
        {"SELECT a, go FROM t", "SELECT a,\n    go\nFROM t", false},
        {"SELECT a, go -- x\nFROM t", "SELECT a,\n    go -- x\nFROM t", false},
        {"SELECT 1\nGO", "SELECT 1 GO", false},
        {"SELECT x\ngo          5 FROM t", "SELECT x\ngo          5\nFROM t", false},
        {"SELECT x\ngo 5 FROM t", "SELECT x\ngo 5\nFROM t", false},
        {"SELECT 1.e, @a+1, N FROM t", "SELECT 1.e,\n    @a+1,\n    N\nFROM t", true},
        {"SELECT x, 'a b', [c d] FROM t", "SELECT x,\n    'a\nb', [c d] FROM t", false},
        {"SELECT x, 'a b', [c d] FROM t", "SELECT x, 'a b', [c\nd] FROM t", false},
        {"IF 1 = 1\nGOTO          done", "IF 1 = 1\nGOTO          done\n", true},
        {"SELECT 1 -- x\n, 2", "SELECT 1 -- x , 2", false},
        // A string or comment the input leaves open.
        {"SELECT 'abc", "SELECT 'abc\n", false},
        {"SELECT 1 /* open", "SELECT 1 /* open\n", false},
    };
    for (const Case& c : cases) {
        const QString input = QString::fromUtf8(c.input);
        const QString output = QString::fromUtf8(c.output);
        EXPECT_EQ(SQLFormatter::quicklySameMeaning(input, output), c.same) << c.input << " -> " << c.output;
        EXPECT_EQ(SQLFormatter::sameMeaning(input, output), c.same) << c.input << " -> " << c.output;
    }
}

// The same reading over outputs whose tokens are joined at random by nothing, a space, a tab or a
// line break: whenever it accepts one, lexing that output gives the input's tokens. The inputs hold
// every kind of token and the pairs that merge when nothing stands between them.
TEST(SQLFormatter, QuickMeaningCheckAcceptsOnlyOutputsThatLexTheSame) {
    const QString inputs[] = {
        u"SELECT a b, N 'x', 'a' 'b', [q] [r] ]s, \"d\" \"e\" FROM t WHERE x < = 1 AND y - -1 > . 5"_s,
        u"SELECT 1 e5, 0 x1F, 1 . 5, @ @v, @a @b, a $b, x / * y, go, g, N, n 'z', Done : PRINT 1"_s,
        u"select 1 -- note\ngo\nGO 3\nEXEC p @x = 1 /* c /* nested */ */ ; RETURN"_s,
        u"IF @@ROWCOUNT <> 0 BEGIN SET @s = N'it''s' + [a]]b] END ELSE THROW; WAITFOR DELAY '00:01'"_s,
    };
    // Nothing at one junction in ten, so that most outputs run some tokens together and some pass.
    const QString separators[] = {u""_s,   u" "_s,  u" "_s,    u" "_s, u"\t"_s,
                                  u"\n"_s, u"  "_s, u"\r\n"_s, u" "_s, u" \n "_s};
    QRandomGenerator random(20261215);
    int accepted = 0;
    for (const QString& input : inputs) {
        const auto expected = guardedTokens(input);
        for (int round = 0; round < 1000; ++round) {
            QString output;
            for (const auto& token : expected) {
                if (!output.isEmpty()) output += separators[random.bounded(int(std::size(separators)))];
                output += token.second;
            }
            if (!SQLFormatter::quicklySameMeaning(input, output)) continue;
            ++accepted;
            EXPECT_TRUE(guardedTokens(output) == expected) << qPrintable(input) << "\n->\n"
                                                           << qPrintable(output);
        }
    }
    EXPECT_GT(accepted, 200); // not a test of nothing
}

// The quick reading takes a run of text the output copies from the input as it stood in one step.
// Outputs that copy the input but for one unit put in or taken out, anywhere (right after a run of
// any length, inside a string or comment, next to a GO line, a sign, an exponent or an N before a
// quote), are accepted only when lexing them gives the input's tokens.
TEST(SQLFormatter, QuickMeaningCheckReadsCopiedRunsAsLexingDoes) {
    const QString inputs[] = {
        u"SELECT a.b, N'x' AS [c d], 'it''s' AS e, 1.5e+3 AS f, 0x1F AS g FROM dbo.t WHERE h - 1 >= 2\n"
        u"GO\nSELECT 1 -- tail\nGO 2\n"_s,
        u"IF @@ROWCOUNT <> 0 BEGIN SET @s = N'a' + \"q\"\"r\" /* c /* n */ */ END ELSE THROW; GOTO go_on\n"
        u"go_on: PRINT $5"_s,
    };
    const QString edits[] = {u" "_s, u"\n"_s, u"-"_s, u"'"_s, u"*"_s, u"/"_s, u"e"_s,
                             u"0"_s, u"."_s,  u"N"_s, u"G"_s, u"O"_s, u"]"_s, u"@"_s};
    int accepted = 0;
    for (const QString& input : inputs) {
        const auto expected = guardedTokens(input);
        auto check = [&](const QString& output) {
            if (!SQLFormatter::quicklySameMeaning(input, output)) return;
            ++accepted;
            EXPECT_TRUE(guardedTokens(output) == expected) << qPrintable(input) << "\n->\n"
                                                           << qPrintable(output);
        };
        for (qsizetype at = 0; at <= input.size(); ++at) {
            for (const QString& edit : edits)
                check(input.first(at) + edit + input.sliced(at));
            if (at < input.size()) check(input.first(at) + input.sliced(at + 1));
        }
    }
    EXPECT_GT(accepted, 100); // not a test of nothing
}

// The list printer once used U+0001 as an in-band marker and stripped it from the output; text that
// holds the character must come back with it intact.
TEST(SQLFormatter, KeepsControlCharactersThatLookLikeMarkers) {
    const QString marker(QChar(0x0001));
    const QString text = u"SELECT a, -- note\nb, '"_s + marker + u",' AS c FROM t"_s;
    const auto result = SQLFormatter::format(text, optionsFor(SQLFormatStyle::standard));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, u"SELECT\n    a, -- note\n    b,\n    '"_s + marker + u",' AS c\nFROM t\n"_s);
    const QString bare = u"SELECT a, -- x\n"_s + marker + u", b FROM t"_s;
    const auto second = SQLFormatter::format(bare, optionsFor(SQLFormatStyle::river));
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(second->contains(marker));
    EXPECT_TRUE(SQLFormatter::sameMeaning(bare, *second));
}

TEST(SQLFormatter, LongChainsStayFlat) {
    // Thousands of ELSE IF branches and blocks in one routine must neither overflow the stack nor
    // turn quadratic.
    QString chain = u"IF @x = 0 BEGIN SELECT 0 END\n"_s;
    for (int i = 1; i < 5000; ++i)
        chain += u"ELSE IF @x = "_s + QString::number(i) + u" BEGIN SELECT 1 END\n"_s;
    const auto result = SQLFormatter::format(chain, optionsFor(SQLFormatStyle::standard));
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->startsWith(u"IF @x = 0\nBEGIN\n    SELECT 0\nEND\nELSE\n"));
    EXPECT_TRUE(result->endsWith(u"END\nELSE\nIF @x = 4999\nBEGIN\n    SELECT 1\nEND\n"));

    QString routine = u"CREATE PROCEDURE p AS\n"_s;
    for (int i = 0; i < 5000; ++i)
        routine += u"BEGIN SELECT 1 END\n"_s;
    EXPECT_TRUE(SQLFormatter::format(routine, optionsFor(SQLFormatStyle::standard)).has_value());
}

// The keyword-case rules' own examples: which words take the keyword case depends on where they
// stand (a function name before "(", a type after a declaring head, a hint inside WITH (...)), never
// on the word alone.
TEST(SQLFormatter, KeywordCaseFollowsTheWordsPlace) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"select t.count, count(*) from t", "SELECT t.count, COUNT(*)\nFROM t\n"},
        {"declare @x int, @y varchar(max)", "DECLARE @x INT, @y VARCHAR(MAX)\n"},
        {"select int from t", "SELECT int\nFROM t\n"},
        {"create table t (id int, name nvarchar(50))",
         "CREATE TABLE t(\n    id INT,\n    name NVARCHAR(50)\n)\n"},
        {"select dateadd(day, 1, d) from t", "SELECT DATEADD(DAY, 1, d)\nFROM t\n"},
        {"select day from t", "SELECT day\nFROM t\n"},
        {"select rows from t", "SELECT rows\nFROM t\n"},
        {"select a from t with (nolock)", "SELECT a\nFROM t WITH (NOLOCK)\n"},
        {"select nolock from t", "SELECT nolock\nFROM t\n"},
        {"declare @a int; select @b int", "DECLARE @a INT;\n\nSELECT @b int\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatted(c.text, SQLFormatStyle::compact).toStdString(), std::string(c.expected))
            << c.text;
}

// The formatter reads each batch's output while it writes the rest, stopping short of what is written
// and going on once more is. Read so, in two parts split anywhere, the quick reading must answer as
// when it reads the output in one go: for the layouts of every style, for an output that copies the
// input (whose runs of copied text reach past the split), and for outputs with a unit put in or taken
// out, which it refuses, around the places split at.
TEST(SQLFormatter, QuickMeaningCheckReadInTwoPartsAnswersAsInOne) {
    const QString input =
        block_test_scripts::script(3) +
        u"GO\nSELECT N'a long string that runs on past the place the output is split at, "_s +
        QString(600, u'x') + u"' AS s, 1.5e3 AS e -- a line comment\n/* and a block "_s + QString(700, u'y') +
        u" comment */\nGO 2\n"_s;
    std::vector<QString> outputs = {input};
    for (SQLFormatStyle style : allSQLFormatStyles) {
        FormatOptions options;
        options.style = style;
        const auto out = SQLFormatter::format(input, options);
        ASSERT_TRUE(out.has_value()) << qPrintable(displayName(style));
        outputs.push_back(*out);
    }
    const QString formatted = outputs[1];
    for (qsizetype at = 700; at < formatted.size(); at += 997) {
        outputs.push_back(formatted.first(at) + u"x"_s + formatted.sliced(at));
        outputs.push_back(formatted.first(at) + formatted.sliced(at + 1));
    }
    for (qsizetype at = 700; at < input.size(); at += 997)
        outputs.push_back(input.first(at) + u"\n"_s + input.sliced(at + 1));
    for (const QString& output : outputs) {
        const bool whole = SQLFormatter::quicklySameMeaning(input, output);
        for (qsizetype first = 513; first < output.size(); first += 13)
            EXPECT_EQ(SQLFormatter::quicklySameMeaning(input, output, first), whole) << first << " of\n"
                                                                                     << qPrintable(output);
    }
    // Not a test of nothing: the copy and the layouts are proven, and the copy with a unit taken out is
    // not.
    EXPECT_TRUE(SQLFormatter::quicklySameMeaning(input, outputs[0]));
    EXPECT_TRUE(SQLFormatter::quicklySameMeaning(input, formatted));
    EXPECT_FALSE(SQLFormatter::quicklySameMeaning(input, outputs.back()));
}
