/*
 * Checks what ScopeAnalyzer reports for a caret in SQL text: the completion context, the prefix
 * being typed and its range, the tables and common table expressions in reach, and the variables
 * declared so far. Most tests write the caret as a bar in the script, which analyze() turns into a
 * plain text and an offset. Others hand code tokens straight to the analyzer's helpers. The two
 * sweeps near the end instead try every offset of whole scripts and compare the analyzer with a
 * second way of getting the same answer.
 */
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Lexing/LineLexCache.h"
#include "SQLKit/SQLKitTestValues.h"
#include "SQLKit/Scope/BatchWindow.h"
#include "SQLKit/Scope/ScopeAnalyzer.h"
#include "SQLKit/Structure/SplitterTestScripts.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;
using Kind = CompletionContext::Kind;

namespace {

// The bar is not part of the analyzed text, so expected ranges count without it: "SELECT *|" is
// read as eight units with the caret at 8, and its star is {7, 8}.
AnalysisResult analyze(const QString& marked) {
    const Caret c = caret(marked);
    return ScopeAnalyzer::analyze(c.text, c.offset);
}

// The analyzer's helpers take token indexes that count code tokens alone, so whitespace and
// comments are dropped first. Each token still holds its range in the full text, which is why the
// same text has to be passed along with the list.
std::vector<Token> code(const QString& text) {
    std::vector<Token> out;
    for (const Token& t : Lexer::tokenize(text))
        if (!t.isTrivia()) out.push_back(t);
    return out;
}

} // namespace

namespace orvek {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in namespace orvek and
// not in the unnamed namespace above. A failed comparison then lists each variable's name and
// type.
void PrintTo(const DeclaredVariable& v, std::ostream* os) {
    *os << v.name.toStdString() << ' ' << v.type.toStdString();
}
} // namespace orvek

TEST(ScopeAnalyzerContext, ContextAtTheCaret) {
    struct Case {
        QString marked;
        // Names are compared as the context holds them: a column's qualifier comes without its
        // brackets ("my t"), while the target of INSERT or EXEC stays as written ("[T]").
        CompletionContext want;
    };
    // A star counts as a select-list star where a column could begin, with the caret right behind
    // it: after SELECT, after "TOP (5)" (the star is unit 14) or after a comma. In "a *" it
    // multiplies, and one blank after the star already gives keywordOrAny. A line comment silences
    // up to and including its last unit, and the line break after it ends that.
    const Case cases[] = {
        {u"SELECT 'ab|c'"_s, CompletionContext::of(Kind::none)},
        {u"SELECT [ab|c]"_s, CompletionContext::of(Kind::none)},
        {u"SELECT 1 /* no|te */"_s, CompletionContext::of(Kind::none)},
        {u"SELECT 1 -- note|"_s, CompletionContext::of(Kind::none)},
        {u"SELECT 1 -- note\n|"_s, CompletionContext::of(Kind::keywordOrAny)},
        {u"|"_s, CompletionContext::of(Kind::keywordOrAny)},
        {u"SELECT o.| FROM dbo.Orders o"_s, CompletionContext::columnOf(u"o"_s)},
        {u"SELECT o.Na|"_s, CompletionContext::columnOf(u"o"_s)},
        {u"SELECT [my t].|"_s, CompletionContext::columnOf(u"my t"_s)},
        {u"SELECT *|"_s, CompletionContext::afterStar(TextRange{7, 8})},
        {u"SELECT * |"_s, CompletionContext::of(Kind::keywordOrAny)},
        {u"SELECT TOP (5)*|"_s, CompletionContext::afterStar(TextRange{14, 15})},
        {u"SELECT a, *|"_s, CompletionContext::afterStar(TextRange{10, 11})},
        {u"SELECT a *|"_s, CompletionContext::of(Kind::keywordOrAny)},
        {u"SELECT a * b|"_s, CompletionContext::of(Kind::columnInScope)},
        {u"INSERT INTO dbo.T (|"_s, CompletionContext::insertColumns(u"dbo.T"_s)},
        {u"INSERT INTO dbo.T (a, |"_s, CompletionContext::insertColumns(u"dbo.T"_s)},
        {u"INSERT INTO dbo.T |"_s, CompletionContext::insertTemplate(u"dbo.T"_s)},
        {u"INSERT [T] |"_s, CompletionContext::insertTemplate(u"[T]"_s)},
        {u"EXEC dbo.p |"_s, CompletionContext::execParams(u"dbo.p"_s)},
        {u"EXEC |"_s, CompletionContext::of(Kind::procedure)},
        {u"EXEC us|"_s, CompletionContext::of(Kind::procedure)},
        {u"SELECT a FROM t JOIN |"_s, CompletionContext::of(Kind::joinTarget)},
        {u"SELECT a FROM t CROSS APPLY |"_s, CompletionContext::of(Kind::joinTarget)},
        {u"SELECT a FROM t, |"_s, CompletionContext::of(Kind::tableName)},
        {u"SELECT a FROM |"_s, CompletionContext::of(Kind::tableName)},
        {u"UPDATE |"_s, CompletionContext::of(Kind::tableName)},
        {u"SELECT a, |"_s, CompletionContext::of(Kind::columnInScope)},
        {u"SELECT a FROM t WHERE |"_s, CompletionContext::of(Kind::columnInScope)},
        {u"SELECT a FROM t WHERE a <> |"_s, CompletionContext::of(Kind::columnInScope)},
        {u"SELECT a FROM t WHERE a IN (SELECT b, |"_s, CompletionContext::of(Kind::columnInScope)},
        {u"SELECT @v|"_s, CompletionContext::of(Kind::variable)},
        {u"SELECT a FROM t |"_s, CompletionContext::of(Kind::keywordOrAny)},
        // Only the statement at the caret counts.
        {u"SELECT a FROM t; SELECT |"_s, CompletionContext::of(Kind::columnInScope)},
        {u"SELECT a FROM t\nGO\n|"_s, CompletionContext::of(Kind::keywordOrAny)},
    };
    for (const auto& c : cases) {
        const auto r = analyze(c.marked);
        // The rows share this one line, so the script is printed to tell which of them failed, and
        // an EXPECT lets the remaining rows run.
        EXPECT_EQ(r.context, c.want) << c.marked.toStdString() << " got kind " << int(r.context.kind) << " "
                                     << r.context.name.toStdString();
    }
}

TEST(ScopeAnalyzerContext, PrefixAndScope) {
    {
        const auto r = analyze(u"SELECT o.Na| FROM dbo.Orders o"_s);
        EXPECT_EQ(r.prefix, u"Na"_s);
        // "SELECT o." takes units 0 to 8, so the typed word runs from 9 to the caret at 11. The
        // qualifier and its dot stay outside the range.
        EXPECT_EQ(r.prefixRange, (TextRange{9, 11}));
        // An ASSERT, because the next line indexes the list and would read past its end if it were
        // empty.
        ASSERT_EQ(r.scope.size(), 1u);
        // The FROM clause stands after the caret and is still read, since a select list is usually
        // typed with its tables already below it.
        EXPECT_EQ(r.scope[0], (TableRef{u"dbo.Orders"_s, u"o"_s, false, std::nullopt}));
    }
    {
        const auto r = analyze(u"SELECT a,| FROM t"_s);
        EXPECT_TRUE(r.prefix.isEmpty());
        // With no word before the caret the range is empty but still placed at the caret, here
        // right after the comma at unit 8.
        EXPECT_EQ(r.prefixRange, (TextRange{9, 9}));
    }
    {
        // Only the statement around the caret, tables after the caret included.
        const auto r = analyze(u"SELECT * FROM x;\nSELECT | FROM a JOIN b ON 1 = 1\nSELECT * FROM y"_s);
        // No semicolon ends the middle statement, so the SELECT on the next line has to cut it
        // off. Otherwise y would come in as a third table.
        ASSERT_EQ(r.scope.size(), 2u);
        EXPECT_EQ(r.scope[0].name, u"a"_s);
        EXPECT_EQ(r.scope[1].name, u"b"_s);
    }
    {
        const auto r = analyze(u"WITH c AS (SELECT 1 AS x) SELECT | FROM c"_s);
        EXPECT_EQ(r.context, CompletionContext::of(Kind::columnInScope));
        // The reference in FROM resolves to the common table expression itself, so the same value,
        // with the column x taken from its select, is expected in both lists.
        const TableRef cte{u"c"_s, std::nullopt, true, QStringList{u"x"_s}};
        EXPECT_EQ(r.ctes, std::vector<TableRef>{cte});
        EXPECT_EQ(r.scope, std::vector<TableRef>{cte});
    }
    {
        // A caret beyond the text stands at its end.
        const QString text = u"SELECT a FROM t WHERE"_s;
        const auto r = ScopeAnalyzer::analyze(text, 1000);
        EXPECT_EQ(r.prefix, u"WHERE"_s);
        // The text has 21 units, so offset 1000 is read as 21 and the prefix is the WHERE that
        // starts at 16.
        EXPECT_EQ(r.prefixRange, (TextRange{16, 21}));
        const auto before = ScopeAnalyzer::analyze(text, -7);
        EXPECT_EQ(before.prefixRange, (TextRange{0, 0}));
        EXPECT_EQ(before.context, CompletionContext::of(Kind::keywordOrAny));
    }
    {
        // Offset 22 is the end of this text, one blank after WHERE. The blank matters: without it
        // WHERE would still be the word being typed.
        const auto c = ScopeAnalyzer::context(u"SELECT a FROM t WHERE "_s, 22);
        EXPECT_EQ(c.context, CompletionContext::of(Kind::columnInScope));
        EXPECT_EQ(c.scope.size(), 1u);
    }
}

// @early belongs to the batch before GO and @late stands after the caret, so neither is listed.
// "@A bit" repeats @a in another case and the first declaration stays. Types come without the AS
// before them or the initial value after them.
TEST(ScopeAnalyzerContext, VariablesOfTheBatchBeforeTheCaret) {
    const auto r = analyze(u"DECLARE @early int\nGO\nDECLARE @a int, @b varchar(10) = 'x'; DECLARE @A bit\n"
                           "DECLARE @c AS decimal(18,2)\nSELECT @|\nDECLARE @late int"_s);
    EXPECT_EQ(r.context, CompletionContext::of(Kind::variable));
    EXPECT_EQ(r.prefix, u"@"_s);
    EXPECT_EQ(r.variables,
              (std::vector<DeclaredVariable>{
                  {u"@a"_s, u"int"_s}, {u"@b"_s, u"varchar(10)"_s}, {u"@c"_s, u"decimal(18,2)"_s}}));
}

// Parameters of a procedure count as declarations, whereas a variable that is merely used or
// assigned does not. Names beginning with "@@" are passed over, and a variable with no type yet is
// listed with an empty one.
TEST(ScopeAnalyzerContext, DeclaredVariables) {
    struct Case {
        QString text;
        std::vector<DeclaredVariable> want;
    };
    const Case cases[] = {
        {u"CREATE PROCEDURE p @id int, @name nvarchar(50) AS SELECT @id, @x"_s,
         {{u"@id"_s, u"int"_s}, {u"@name"_s, u"nvarchar(50)"_s}}},
        {u"DECLARE @t TABLE (a int), @u int SET @v = 1"_s,
         {{u"@t"_s, u"TABLE(aint)"_s}, {u"@u"_s, u"int"_s}}}, // texts joined as they are
        {u"DECLARE @@x int, @y"_s, {{u"@y"_s, u""_s}}},
        {u"SELECT @a = 1"_s, {}},
        {u"DECLARE @c CURSOR FOR SELECT @d"_s, {{u"@c"_s, u"CURSOR"_s}}},
        // Types named as the words that begin a statement only before certain words.
        {u"DECLARE @a move, @b get, @c int"_s,
         {{u"@a"_s, u"move"_s}, {u"@b"_s, u"get"_s}, {u"@c"_s, u"int"_s}}},
    };
    for (const auto& c : cases) {
        const auto tokens = code(c.text);
        // The text's size as the offset lets the helper read every token.
        EXPECT_EQ(ScopeAnalyzer::declaredVariables(tokens, c.text, c.text.size()), c.want)
            << c.text.toStdString();
    }
    // Tokens after the offset are not read, not even as the type.
    const QString text = u"DECLARE @a int"_s;
    // "DECLARE @a" is ten units long, so offset 10 ends right after the name and leaves the type,
    // which starts at 11, out.
    EXPECT_EQ(ScopeAnalyzer::declaredVariables(code(text), text, 10),
              (std::vector<DeclaredVariable>{{u"@a"_s, u""_s}}));
}

TEST(ScopeAnalyzerContext, CurrentClauseAndUnclosedParen) {
    struct Case {
        QString text;
        std::optional<QString> clause;
        // An index into the code tokens, not a text offset: in the first row SELECT to IN are
        // tokens 0 to 6, so the open parenthesis is 7.
        std::optional<qsizetype> open;
    };
    // The clause is the nearest one before the end of the tokens at its own depth: the inner
    // SELECT in the first row, and WHERE in the third, whose closed parentheses are stepped over.
    // It comes back in upper case however it was typed.
    const Case cases[] = {
        {u"SELECT a FROM t WHERE x IN (SELECT b,"_s, u"SELECT"_s, 7},
        {u"SELECT a FROM t, u"_s, u"FROM"_s, std::nullopt},
        {u"select a from t where (x = 1) and"_s, u"WHERE"_s, std::nullopt},
        {u"a, b"_s, std::nullopt, std::nullopt},
        // Past an unclosed "(" the walk stops only where a ")" brings the depth back to zero.
        {u"SELECT (a, (b)"_s, std::nullopt, 1},
    };
    for (const auto& c : cases) {
        const auto tokens = code(c.text);
        EXPECT_EQ(ScopeAnalyzer::currentClause(tokens, c.text), c.clause) << c.text.toStdString();
        EXPECT_EQ(ScopeAnalyzer::unclosedParen(tokens, c.text), c.open) << c.text.toStdString();
    }
}

TEST(ScopeAnalyzerContext, BatchAroundTheCaretGivesTheWholeTextsResult) {
    // Every caret of scripts whose batch cuts are easy to get wrong: blanks and comments before
    // the first batch, GO with a count or a comment, blank lines after GO, GO inside a comment or a
    // string, CR and CR LF line breaks, batches of comments alone, a text that ends with GO.
    const QString procedure = uR"(-- Orders of one customer, with their lines.
/* History:
GO
   2024-03-01 first version */
CREATE OR ALTER PROCEDURE sales.OrdersOf @CustomerId int, @Since date = NULL
AS
BEGIN
    SET NOCOUNT ON;
    DECLARE @Sql nvarchar(max) = N'SELECT o.Id, o.Total
GO
FROM sales.Orders AS o WHERE o.CustomerId = @cid', @Count int;
    WITH recent AS (SELECT o.Id, o.Total FROM sales.Orders o WHERE o.OrderDate >= @Since)
    SELECT r.Id, r.Total, l.Product
    FROM recent AS r
    JOIN sales.OrderLines l ON l.OrderId = r.Id
    WHERE r.Total > 0;
    EXEC sys.sp_executesql @Sql, N'@cid int', @cid = @CustomerId;
    SELECT * FROM sales.Orders o WHERE o.Id = @Count;
END
GO 2
)"_s;
    // The last script is taken by its index, 5, further down, so a script added before it would
    // shift that index.
    const QString scripts[] = {
        u"  -- header\n\n/* block */\nGO\n\n\nSELECT a.x FROM t AS a WHERE a.\nGO\n\n  \nSELECT 1\n"_s,
        u"SELECT 1\nGO -- next\n\nDECLARE @a int;\nSELECT @a, b. FROM t b\ngo\n-- only a comment\nGO\n\n"_s,
        u"SELECT 1\rGO\rSELECT x.* FROM t x\r\nGO\r\nUPDATE t SET \r\n"_s,
        u"\n\n  \n-- nothing\nGO\n\n"_s,
        u"SELECT 'open\nGO\nstill' FROM t\nGO\nSELECT [a\nGO\nb] FROM u\n"_s,
        procedure + u"\n"_s + procedure + u"SELECT * FROM sales.Orders WHERE "_s,
    };
    for (const QString& text : scripts) {
        const LineLexCache lines(text);
        // The sweep starts one before the text and ends one past it, so both overloads must also
        // treat offsets outside the text alike.
        for (qsizetype offset = -1; offset <= text.size() + 1; ++offset)
            ASSERT_EQ(ScopeAnalyzer::analyze(text, lines, offset), ScopeAnalyzer::analyze(text, offset))
                << "offset " << offset << " of:\n"
                << text.toStdString();
    }

    // The stretch read is the caret's procedure, from the GO line before it.
    const QString& two = scripts[5];
    const LineLexCache lines(two);
    // Searching for "GO 2" passes over the bare GO lines inside the comment and the string. The
    // procedure stands twice in the script, so the first and last matches are the ends of the two
    // copies.
    const qsizetype firstGo = two.indexOf(u"GO 2"_s), lastGo = two.lastIndexOf(u"GO 2"_s);
    EXPECT_EQ(BatchWindow::around(two, lines, two.size()), (TextRange{lastGo, two.size()}));
    // Twenty units before the last GO is still inside the second procedure. Its window starts with
    // the GO line before it and takes in its own closing line, "GO 2" and the line break, five
    // units.
    EXPECT_EQ(BatchWindow::around(two, lines, lastGo - 20), (TextRange{firstGo, lastGo + 5}));
}

// Completion is silenced inside a quoted name, a string or a comment, and right after a line comment,
// as read from the whole token list, whitespace included. The scope reads it from its code tokens
// and its other tokens apart: at every caret of scripts with comments right after code and before
// line breaks, at the top and end of batches and of the text, GO lines, CR LF breaks, and strings and
// names running over lines.
TEST(ScopeAnalyzerContext, SilencedWhereTheWholeTokenListSaysSo) {
    const auto silenced = [](const QString& text, qsizetype caret) {
        const std::vector<Token> tokens = Lexer::tokenize(text);
        caret = std::clamp<qsizetype>(caret, 0, text.size());
        // Tokens lie in text order, so a binary search finds the first one that ends after the
        // caret. One that ends exactly at the caret counts as before it.
        const auto after = std::partition_point(tokens.begin(), tokens.end(),
                                                [&](const Token& t) { return t.range.end <= caret; });
        // The caret must be strictly inside: for a string at {7, 10}, carets 8 and 9 are silenced,
        // but 7 and 10 are not.
        if (after != tokens.end() && after->range.start < caret &&
            (after->kind == TokenKind::quotedIdentifier || after->kind == TokenKind::string ||
             after->kind == TokenKind::comment))
            return true;
        // Walks back over blanks to the last other token, which decides. With "-- note" at {9,
        // 16}, caret 16 is silenced, but at 17 the line break is skipped and the comment's end no
        // longer equals the caret. A block comment that ends at the caret does not silence.
        for (auto it = after; it != tokens.begin();) {
            --it;
            if (it->kind == TokenKind::whitespace || it->kind == TokenKind::newline) continue;
            return it->kind == TokenKind::comment && it->text(text).startsWith(u"--") &&
                   it->range.end == caret;
        }
        // Reached when nothing but blanks, or nothing at all, stands before the caret.
        return false;
    };
    const QString scripts[] = {
        u"-- top\nSELECT a--c\n  , [b\nc] /*x*/ -- d \n FROM t WHERE s = 'x\ny' --\nGO\n-- e\nGO 2\n--"_s,
        u"SELECT 1 /* open\r\n-- still */\r\n-- line\r\nGO\r\n  -- after go\r\n\r\nSELECT N'a''b' -- end"_s,
        u"/* only */\n\n-- comments\n"_s,
        splitter_test_scripts::scriptStep(0, 0),
    };
    // The equality works both ways: the analyzer must give none where the rule silences, and must
    // not give it anywhere else in these scripts.
    for (const QString& text : scripts)
        for (qsizetype offset = -1; offset <= text.size() + 1; ++offset)
            ASSERT_EQ(ScopeAnalyzer::analyze(text, offset).context.kind == Kind::none, silenced(text, offset))
                << "offset " << offset << " of:\n"
                << text.toStdString();
}
