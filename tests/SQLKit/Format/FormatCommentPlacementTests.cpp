#include "FormatTestText.h"
#include "SQLKit/Format/SQLFormatter.h"
#include "SQLKit/Lexing/Lexer.h"

#include <gtest/gtest.h>
#include <string>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

namespace {

FormatOptions placementOptions(SQLFormatStyle style) {
    FormatOptions options;
    options.style = style;
    return options;
}

QString placementFormatted(const QString& text, SQLFormatStyle style) {
    const auto result = SQLFormatter::format(text, placementOptions(style));
    return result ? *result : u"error: "_s + result.error().description();
}

// The line numbers of the text's line comments, in order.
std::vector<qsizetype> lineCommentLines(const QString& text) {
    std::vector<qsizetype> lines;
    qsizetype line = 0;
    for (const Token& t : Lexer::tokenize(text)) {
        const QStringView s = t.text(text);
        if (t.kind == TokenKind::comment && s.startsWith(u"--")) lines.push_back(line);
        line += s.count(u'\n');
    }
    return lines;
}

} // namespace

// Two or more line comments after a list comma, in every list the printer lays out and with the
// comma written either way: each comment keeps a line of its own (two on one line would read as one
// comment, and a comma written after the first would be commented out), the tokens stay as they
// were, and formatting the result again changes nothing.
TEST(FormatCommentPlacement, CommentsAfterListCommasInEveryStyle) {
    const char* shapes[] = {
        "SELECT a,\n-- one\n-- two\nb FROM t;",
        "SELECT a, -- one\n-- two\nb FROM t;",
        "SELECT a, -- one\n-- two\n-- three\nb, c FROM t;",
        "SELECT a\n-- one\n-- two\n, b FROM t;",
        "SELECT a -- one\n, -- two\nb FROM t;",
        "SELECT a, b -- one\n-- two\nFROM t;",
        "SELECT a, /* note */ -- one\n-- two\nb FROM t;",
        "SELECT a /* note */, -- one\n-- two\nb FROM t;",
        "UPDATE t SET a = 1,\n-- one\n-- two\nb = 2 WHERE id = 3;",
        "UPDATE t SET a = 1, -- one\n-- two\nb = 2\n-- three\n, c = 3 WHERE id = 3;",
        "SELECT a FROM t ORDER BY a,\n-- one\n-- two\nb DESC;",
        "SELECT a, COUNT(*) AS n FROM t GROUP BY a, -- one\n-- two\nb;",
        "SELECT DISTINCT TOP (5) a, -- one\n-- two\nb FROM t;",
        "SELECT x FROM (SELECT a,\n-- one\n-- two\nb FROM t) AS d;",
        "CREATE PROCEDURE p AS\nBEGIN\n    SELECT a, -- one\n    -- two\n    b FROM t;\nEND",
        "MERGE t USING s ON t.id = s.id WHEN MATCHED THEN UPDATE SET a = s.a, -- one\n-- two\nb = s.b;",
    };
    for (const char* shape : shapes) {
        const QString text = QString::fromUtf8(shape);
        const std::vector<qsizetype> before = lineCommentLines(text);
        for (SQLFormatStyle style : allSQLFormatStyles) {
            const std::string label = std::string(shape) + " / " + rawValue(style).toStdString();
            const auto once = SQLFormatter::format(text, placementOptions(style));
            ASSERT_TRUE(once.has_value()) << label;
            EXPECT_TRUE(SQLFormatter::sameMeaning(text, *once)) << label << "\n" << once->toStdString();
            const std::vector<qsizetype> lines = lineCommentLines(*once);
            EXPECT_EQ(lines.size(), before.size()) << label << "\n" << once->toStdString();
            for (size_t n = 1; n < lines.size(); ++n)
                EXPECT_LT(lines[n - 1], lines[n]) << label << "\n" << once->toStdString();
            EXPECT_EQ(placementFormatted(*once, style).toStdString(), once->toStdString()) << label;
        }
    }
}

// The layouts themselves: a comma after the item it ends stays right after it; a comment that
// stood before its comma keeps the comma behind it, which then leads the next item's line.
TEST(FormatCommentPlacement, CommaStaysCodeBesideItsItem) {
    using S = SQLFormatStyle;
    struct Case {
        const char* text;
        S style;
        const char* expected;
    };
    const Case cases[] = {
        {"SELECT a,\n-- one\n-- two\nb FROM t;", S::standard,
         "SELECT\n    a,\n    -- one\n    -- two\n    b\nFROM t;\n"},
        {"SELECT a,\n-- one\n-- two\nb FROM t;", S::compact,
         "SELECT\n    a,\n    -- one\n    -- two\n    b\nFROM t;\n"},
        {"SELECT a,\n-- one\n-- two\nb FROM t;", S::leadingCommas,
         "SELECT\n      a\n      -- one\n      -- two\n    , b\nFROM t;\n"},
        {"SELECT a,\n-- one\n-- two\nb FROM t;", S::river,
         "SELECT a,\n       -- one\n       -- two\n       b\n  FROM t;\n"},
        {"SELECT a,\n-- one\n-- two\nb FROM t;", S::indented,
         "SELECT\n    a,\n    -- one\n    -- two\n    b\nFROM\n    t;\n"},
        {"SELECT a -- one\n, -- two\nb FROM t;", S::standard,
         "SELECT\n    a -- one\n    -- two\n    , b\nFROM t;\n"},
        {"SELECT a\n-- one\n-- two\n, b FROM t;", S::standard,
         "SELECT\n    a\n    -- one\n    -- two\n    , b\nFROM t;\n"},
        {"SELECT a, b -- one\n-- two\nFROM t;", S::standard,
         "SELECT\n    a,\n    b -- one\n    -- two\nFROM t;\n"},
        {"UPDATE t SET a = 1, -- one\n-- two\nb = 2 WHERE id = 3;", S::standard,
         "UPDATE t\nSET\n    a = 1, -- one\n    -- two\n    b = 2\nWHERE id = 3;\n"},
        {"SELECT a FROM t ORDER BY a, -- one\n-- two\nb;", S::river,
         "SELECT a\n  FROM t\n ORDER BY a, -- one\n       -- two\n       b;\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placementFormatted(QString::fromUtf8(c.text), c.style).toStdString(),
                  std::string(c.expected))
            << c.text << " / " << rawValue(c.style).toStdString();
}

// A table's definitions and common table expressions go a line each in every style: a line comment
// written after the comma keeps the line of the part before it, and one written before the comma
// (leading commas) keeps it too, the comma then leading the next part's line.
TEST(FormatCommentPlacement, CommentsAfterDefinitionCommasStayOnTheirPartsLine) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"CREATE TABLE dbo.t (id int NOT NULL, -- key\n name nvarchar(50) NULL, -- shown\n note int)",
         "CREATE TABLE dbo.t(\n    id INT NOT NULL, -- key\n    name NVARCHAR(50) NULL, -- shown\n    note "
         "INT\n)\n"},
        {"CREATE TABLE dbo.t (id int NOT NULL -- key\n , name nvarchar(50) NULL)",
         "CREATE TABLE dbo.t(\n    id INT NOT NULL -- key\n    , name NVARCHAR(50) NULL\n)\n"},
        {"CREATE TABLE dbo.t (id int NOT NULL -- key\n , -- shown\n name int)",
         "CREATE TABLE dbo.t(\n    id INT NOT NULL -- key\n    , -- shown\n    name INT\n)\n"},
        {"WITH a AS (SELECT 1 AS x), -- first\n b AS (SELECT 2 AS y) SELECT x, y FROM a, b",
         "\n), -- first\nb AS (\n"},
    };
    for (SQLFormatStyle style : allSQLFormatStyles) {
        for (const auto& c : cases) {
            const QString once = placementFormatted(QString::fromUtf8(c.text), style);
            EXPECT_TRUE(once.contains(QString::fromUtf8(c.expected)))
                << c.text << " / " << rawValue(style).toStdString() << "\n"
                << once.toStdString();
            EXPECT_EQ(placementFormatted(once, style).toStdString(), once.toStdString()) << c.text;
        }
    }
}

// Arguments, declarations and parameters written with leading commas and a comment on each line: the
// comment stays on its item's line and the comma leads the next item's, one level in as the lines of
// a statement that goes on.
TEST(FormatCommentPlacement, LeadingCommaAfterALineCommentContinuesTheStatement) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"EXEC dbo.p @a = 1 -- first\n       , @b = 2;", "EXEC dbo.p @a = 1 -- first\n    , @b = 2;\n"},
        {"DECLARE @a int -- first\n      , @b int -- second\n      , @c int;",
         "DECLARE @a INT -- first\n    , @b INT -- second\n    , @c INT;\n"},
        {"CREATE PROCEDURE dbo.p @a int -- first\n  , @b int\nAS\nRETURN 0;",
         "CREATE PROCEDURE dbo.p @a INT -- first\n    , @b INT AS RETURN 0;\n"},
    };
    for (SQLFormatStyle style : allSQLFormatStyles) {
        for (const auto& c : cases) {
            const QString once = placementFormatted(QString::fromUtf8(c.text), style);
            EXPECT_EQ(once.toStdString(), std::string(c.expected))
                << c.text << " / " << rawValue(style).toStdString();
            EXPECT_EQ(placementFormatted(once, style).toStdString(), once.toStdString()) << c.text;
        }
    }
}

// A ";" that leads the statement on its line (";WITH") stays with it after comments before it,
// and the ";" that ends BEGIN, BEGIN TRY or BEGIN CATCH stays on that line.
TEST(FormatCommentPlacement, SemicolonsStayOnTheirLines) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"SELECT 1\n-- the totals\n;WITH c AS (SELECT 1 AS a) SELECT a FROM c",
         "SELECT 1\n\n-- the totals\n;WITH c AS (\n    SELECT 1 AS a\n)\nSELECT a\nFROM c\n"},
        {"SELECT 1;\n-- one\n/* two */\n;WITH c AS (SELECT 1 AS a) SELECT a FROM c",
         "SELECT 1;\n\n-- one\n/* two */\n;WITH c AS (\n    SELECT 1 AS a\n)\nSELECT a\nFROM c\n"},
        {"BEGIN\n  SELECT 1\n  -- the totals\n  ;WITH c AS (SELECT 1 AS a) SELECT a FROM c\nEND",
         "BEGIN\n    SELECT 1\n    -- the totals\n    ;WITH c AS (\n        SELECT 1 AS a\n    )\n    SELECT "
         "a\n    "
         "FROM c\nEND\n"},
        // A ";" on the line of the code before it stays there; one that starts the next
        // statement's line goes with it.
        {"SELECT 1;WITH c AS (SELECT 1 AS a) SELECT a FROM c",
         "SELECT 1;\n\nWITH c AS (\n    SELECT 1 AS a\n)\nSELECT a\nFROM c\n"},
        {"SELECT 1\n;WITH c AS (SELECT 1 AS a) SELECT a FROM c",
         "SELECT 1\n\n;WITH c AS (\n    SELECT 1 AS a\n)\nSELECT a\nFROM c\n"},
        {"WHILE @i < 2\nBEGIN\n    SET @i += 1\nEND\n;WITH c AS (SELECT 1 AS a) SELECT a FROM c",
         "WHILE @i < 2\nBEGIN\n    SET @i += 1\nEND\n\n;WITH c AS (\n    SELECT 1 AS a\n)\nSELECT a\nFROM "
         "c\n"},
        {"BEGIN\n    IF @i = 1\n    BEGIN\n        PRINT 1\n    END\n    ;WITH c AS (SELECT 1 AS a) SELECT a "
         "FROM c\nEND",
         "BEGIN\n    IF @i = 1\n    BEGIN\n        PRINT 1\n    END\n    ;WITH c AS (\n        SELECT 1 AS "
         "a\n    )\n    "
         "SELECT a\n    FROM c\nEND\n"},
        // A ";" on the line after BEGIN leads the statement on its line.
        {"IF 1 = 1\nBEGIN\n    ;WITH c AS (SELECT 1 AS a) SELECT a FROM c;\nEND",
         "IF 1 = 1\nBEGIN\n    ;WITH c AS (\n        SELECT 1 AS a\n    )\n    SELECT a\n    FROM c;\nEND\n"},
        {"BEGIN; SELECT 1; END;", "BEGIN;\n    SELECT 1;\nEND;\n"},
        {"IF @a = 1 BEGIN; PRINT 1; END", "IF @a = 1\nBEGIN;\n    PRINT 1;\nEND\n"},
        {"BEGIN TRY; SELECT 1; END TRY BEGIN CATCH; THROW; END CATCH;",
         "BEGIN TRY;\n    SELECT 1;\nEND TRY\nBEGIN CATCH;\n    THROW;\nEND CATCH;\n"},
        {"CREATE PROCEDURE p AS\nBEGIN;\n    BEGIN TRY; PRINT 1; END TRY\n    BEGIN CATCH; PRINT 2; END "
         "CATCH\nEND;",
         "CREATE PROCEDURE p AS\nBEGIN;\n    BEGIN TRY;\n        PRINT 1;\n    END TRY\n    BEGIN CATCH;\n   "
         "     PRINT "
         "2;\n    END CATCH\nEND;\n"},
    };
    for (const auto& c : cases) {
        const QString once = placementFormatted(QString::fromUtf8(c.text), SQLFormatStyle::standard);
        EXPECT_EQ(once.toStdString(), std::string(c.expected)) << c.text;
        EXPECT_EQ(placementFormatted(once, SQLFormatStyle::standard).toStdString(), once.toStdString())
            << c.text;
    }
}

// A "+" or "-" after a word that ends an operand (CASE ... END, NULL) is the binary operator; a
// sign before a "-" keeps a blank, or the two would read as a comment.
TEST(FormatCommentPlacement, OperatorsAfterOperandKeywords) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"SELECT CASE WHEN a = 1 THEN 1 ELSE 0 END +CASE WHEN b = 1 THEN 1 ELSE 0 END AS n FROM t",
         "SELECT CASE WHEN a = 1 THEN 1 ELSE 0 END + CASE WHEN b = 1 THEN 1 ELSE 0 END AS n\nFROM t\n"},
        {"SELECT CASE WHEN a = 1 THEN 1 END - -1 AS n FROM t",
         "SELECT CASE WHEN a = 1 THEN 1 END - -1 AS n\nFROM t\n"},
        {"SELECT NULL +1 AS n", "SELECT NULL + 1 AS n\n"},
        {"SELECT (- -1) AS n", "SELECT (- -1) AS n\n"},
        {"SELECT a FROM t WHERE x = -1 AND y = a * -b + ( -c) - ~d AND z = 2 -1",
         "SELECT a\nFROM t\nWHERE x = -1 AND y = a * -b + (-c) - ~d AND z = 2 - 1\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placementFormatted(QString::fromUtf8(c.text), SQLFormatStyle::compact).toStdString(),
                  std::string(c.expected))
            << c.text;
}
