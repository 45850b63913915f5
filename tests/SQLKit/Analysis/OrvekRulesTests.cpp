/*
 * Checks the full list of twenty rules, then runs OV001 to OV010 on short scripts and compares the
 * findings. A case gives the script and its expected findings: the marked text, the message and,
 * where the rule offers a fix, the whole script after that one fix is applied. An empty list means
 * no finding. Most tests hand such cases to expectCases, while run() is called directly where the
 * title of a fix matters. OV007 is also run against a schema snapshot, and the table reference
 * parser it shares a class with is tested on its own.
 */
#include "SQLKit/Analysis/OrvekRules.h"

#include "AnalysisTestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;
using namespace orvek::test;

TEST(OrvekRules, RuleFacts) {
    const auto& all = OrvekRules::all();
    ASSERT_EQ(all.size(), 20u);
    // Joining the ids into one string checks their order as well as their presence, and a failure
    // shows the complete list.
    QStringList ids;
    for (const BuiltInRule& r : all)
        ids << r.id();
    EXPECT_EQ(ids.join(u','),
              u"OV001,OV002,OV003,OV004,OV005,OV006,OV007,OV008,OV009,OV010,OV011,OV012,OV013,"
              u"OV014,OV015,OV016,OV017,OV018,OV019,OV020"_s);
    EXPECT_EQ(OrvekRules::ov003().defaultSeverity(), AnalysisSeverity::error);
    EXPECT_EQ(OrvekRules::ov002().source(), u"TSQLLint"_s);
    EXPECT_TRUE(OrvekRules::ov007().needsSchema());
    // The argument matters for a rule that needs a schema: OV007 is off with false and info with
    // true. OV001 needs none and keeps its warning even with false.
    EXPECT_EQ(OrvekRules::ov007().defaultSeverity(false), AnalysisSeverity::off);
    EXPECT_EQ(OrvekRules::ov007().defaultSeverity(true), AnalysisSeverity::info);
    EXPECT_EQ(OrvekRules::ov001().defaultSeverity(false), AnalysisSeverity::warning);
    EXPECT_EQ(OrvekRules::ov010().category(), AnalysisCategory::style);
    EXPECT_TRUE(OrvekRules::ov004().explanation().startsWith(u"If the subquery returns a single NULL"));
}

// The fix must leave valid SQL. A sole hint goes together with its parentheses, the optional WITH
// and the blanks before it, so "t WITH (NOLOCK) WHERE" becomes "t WHERE". Among other hints, just
// the name and one adjoining comma go, whether it stands first or last. Tabs and spaces before the
// hint are removed but a line break is kept. NOLOCK as a column name, in an unclosed list or among
// function arguments isn't a table hint.
TEST(OrvekRules, OV001Nolock) {
    expectCases(
        OrvekRules::ov001(),
        {
            {"SELECT * FROM t WITH (NOLOCK) WHERE a = 1",
             {{"NOLOCK", "NOLOCK reads uncommitted data: rows can be missed, duplicated or rolled back",
               "SELECT * FROM t WHERE a = 1"}}},
            {"SELECT * FROM t (nolock)",
             {{"nolock", "nolock reads uncommitted data: rows can be missed, duplicated or rolled back",
               "SELECT * FROM t"}}},
            {"SELECT * FROM t\t \t(READUNCOMMITTED)",
             {{"READUNCOMMITTED",
               "READUNCOMMITTED reads uncommitted data: rows can be missed, duplicated or rolled back",
               "SELECT * FROM t"}}},
            {"SELECT * FROM t\n(NOLOCK)",
             {{"NOLOCK", "NOLOCK reads uncommitted data: rows can be missed, duplicated or rolled back",
               "SELECT * FROM t\n"}}},
            {"SELECT * FROM t WITH (NOLOCK, INDEX(ix))",
             {{"NOLOCK", "NOLOCK reads uncommitted data: rows can be missed, duplicated or rolled back",
               "SELECT * FROM t WITH (INDEX(ix))"}}},
            {"SELECT * FROM t WITH (INDEX(ix), NOLOCK)",
             {{"NOLOCK", "NOLOCK reads uncommitted data: rows can be missed, duplicated or rolled back",
               "SELECT * FROM t WITH (INDEX(ix))"}}},
            {"SELECT NOLOCK FROM t", {}},
            {"SELECT * FROM t WITH (NOLOCK", {}},
            {"SELECT f(x NOLOCK)", {}},
        });
    // The script has the hint in lower case, while the title of the fix is expected in upper case.
    // The message, by contrast, repeats the script's spelling.
    const auto found = run(OrvekRules::ov001(), u"SELECT * FROM t WITH (nolock)"_s);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].fix->title, u"Remove the NOLOCK hint"_s);
}

// An inner join can limit the rows changed, so it passes without WHERE; a LEFT JOIN keeps every
// row of t and is reported. A WHERE inside a subquery belongs to that subquery and doesn't count.
// TOP, temporary tables and table variables are exempt, and UPDATE STATISTICS changes no rows.
// After a CTE, it is the DELETE itself that needs the WHERE. The message puts the verb in upper
// case even if the script has "update".
TEST(OrvekRules, OV002UpdateDeleteWithoutWhere) {
    expectCases(OrvekRules::ov002(),
                {
                    {"DELETE FROM dbo.Orders",
                     {{"DELETE FROM dbo.Orders", "DELETE without WHERE changes every row of 'dbo.Orders'"}}},
                    {"update t set a = 1", {{"update t", "UPDATE without WHERE changes every row of 't'"}}},
                    {"UPDATE t SET a = 1 FROM t JOIN u ON u.id = t.id", {}},
                    {"UPDATE t SET a = 1 FROM t LEFT JOIN u ON u.id = t.id",
                     {{"UPDATE t", "UPDATE without WHERE changes every row of 't'"}}},
                    {"UPDATE t SET a = 1 WHERE b = 2", {}},
                    {"UPDATE STATISTICS t", {}},
                    {"DELETE TOP (10) FROM t", {}},
                    {"DELETE FROM #work", {}},
                    {"UPDATE @t SET a = 1", {}},
                    {"UPDATE t SET a = (SELECT 1 FROM u WHERE u.x = 1)",
                     {{"UPDATE t", "UPDATE without WHERE changes every row of 't'"}}},
                    {"WITH c AS (SELECT * FROM t) DELETE FROM c",
                     {{"DELETE FROM c", "DELETE without WHERE changes every row of 'c'"}}},
                    {"WITH c AS (SELECT * FROM t) DELETE FROM c WHERE a = 1", {}},
                    {"WITH c AS (SELECT * FROM t) SELECT * FROM c", {}},
                    {"DELETE", {}},
                });
}

// The same "= NULL" is a comparison in WHERE, ON and WHEN but an assignment in SET and a column
// alias in a SELECT list, where it must pass. "<> NULL" can't be an alias, so it is reported in a
// SELECT list too. The fix swaps the operator and NULL for IS NULL or IS NOT NULL. With NULL on
// the left no fixed script is listed, as the operand would have to move in front.
TEST(OrvekRules, OV003EqualsNull) {
    expectCases(
        OrvekRules::ov003(),
        {
            {"SELECT * FROM t WHERE a = NULL",
             {{"= NULL", "'= NULL' is never true; use IS NULL", "SELECT * FROM t WHERE a IS NULL"}}},
            {"SELECT * FROM t WHERE x != NULL",
             {{"!= NULL", "'!= NULL' is never true; use IS NOT NULL",
               "SELECT * FROM t WHERE x IS NOT NULL"}}},
            {"SELECT * FROM a JOIN b ON a.k = null",
             {{"= null", "'= NULL' is never true; use IS NULL", "SELECT * FROM a JOIN b ON a.k IS NULL"}}},
            {"SELECT CASE WHEN x <> NULL THEN 1 END",
             {{"<> NULL", "'<> NULL' is never true; use IS NOT NULL",
               "SELECT CASE WHEN x IS NOT NULL THEN 1 END"}}},
            {"SET @a = NULL", {}},
            {"SELECT a = NULL FROM t", {}},
            {"SELECT a <> NULL FROM t",
             {{"<> NULL", "'<> NULL' is never true; use IS NOT NULL", "SELECT a IS NOT NULL FROM t"}}},
            {"SELECT CASE WHEN 1 = 1 THEN NULL END", {}},
            {"SELECT * FROM t WHERE NULL = a", {{"NULL =", "'NULL =' is never true; use IS NULL"}}},
            {"SELECT * FROM t WHERE NULL <> a", {{"NULL <>", "'NULL <>' is never true; use IS NOT NULL"}}},
            {"UPDATE t SET a = NULL WHERE b = 1", {}},
            {"SELECT * FROM t WHERE a =", {}},
        });
}

// Why a NULL matters: 2 NOT IN (1, NULL) means NOT (2 = 1 OR 2 = NULL), which is unknown, not
// true, so the row is dropped. Plain IN can still match and passes. The parenthesis must be
// followed directly by SELECT or WITH; a second parenthesis gives no finding. The mark covers both
// words with the spacing between them.
TEST(OrvekRules, OV004NotInSubquery) {
    const char* message = "NOT IN (SELECT …) matches nothing if the subquery returns a NULL; use NOT EXISTS";
    expectCases(OrvekRules::ov004(),
                {
                    {"SELECT * FROM t WHERE a NOT IN (SELECT b FROM u)", {{"NOT IN", message}}},
                    {"SELECT * FROM t WHERE a not   in (WITH c AS (SELECT 1 x) SELECT x FROM c)",
                     {{"not   in", message}}},
                    {"SELECT * FROM t WHERE a NOT IN ((SELECT b FROM u))", {}},
                    {"SELECT * FROM t WHERE a NOT IN (1, 2)", {}},
                    {"SELECT * FROM t WHERE a IN (SELECT b FROM u)", {}},
                    {"SELECT * FROM t WHERE a NOT IN (", {}},
                });
}

// The mark runs from INSERT to the table name, taking in TOP (5) PERCENT but not a table hint. A
// column list may come after the hint, so the check has to look past WITH (TABLOCK) before it
// decides. DEFAULT VALUES names no values that could depend on order. In trigger headers, GRANT
// and BULK INSERT the word doesn't start an ordinary INSERT, and a GO before the table name cuts
// the statement off.
TEST(OrvekRules, OV005InsertWithoutColumnList) {
    expectCases(
        OrvekRules::ov005(),
        {
            {"INSERT INTO dbo.t VALUES (1)",
             {{"INSERT INTO dbo.t", "INSERT into 'dbo.t' without a column list depends on column order"}}},
            {"INSERT t SELECT * FROM s",
             {{"INSERT t", "INSERT into 't' without a column list depends on column order"}}},
            {"INSERT INTO #t EXEC p",
             {{"INSERT INTO #t", "INSERT into '#t' without a column list depends on column order"}}},
            {"INSERT TOP (5) INTO t SELECT a FROM s",
             {{"INSERT TOP (5) INTO t", "INSERT into 't' without a column list depends on column order"}}},
            {"INSERT TOP (5) PERCENT INTO t SELECT a FROM s",
             {{"INSERT TOP (5) PERCENT INTO t",
               "INSERT into 't' without a column list depends on column order"}}},
            {"INSERT INTO t (a) VALUES (1)", {}},
            {"INSERT INTO t WITH (TABLOCK) (a) SELECT 1", {}},
            {"INSERT INTO t WITH (TABLOCK) SELECT 1",
             {{"INSERT INTO t", "INSERT into 't' without a column list depends on column order"}}},
            {"INSERT INTO t DEFAULT VALUES", {}},
            {"CREATE TRIGGER tr ON t AFTER INSERT AS SELECT 1", {}},
            {"CREATE TRIGGER tr ON t FOR UPDATE, INSERT AS SELECT 1", {}},
            {"GRANT INSERT ON t TO u", {}},
            {"BULK INSERT t FROM 'f.csv'", {}},
            {"INSERT INTO\nGO\nt VALUES (1)", {}},
        });
}

// SET NOCOUNT ON anywhere in the body is enough, even at the end. Otherwise the last part of the
// name is marked and the fix adds the line after AS, or after BEGIN if a block wraps the body.
// BEGIN TRAN is no block, so there the line goes before it. The new line takes the indentation of
// the statement it precedes, tabs included. In an empty block it is BEGIN's own plus four: a BEGIN
// indented by 2 gives 6 spaces. With nothing after AS but GO, the line must land before GO to stay
// in the procedure.
TEST(OrvekRules, OV006ProcedureWithoutNocount) {
    expectCases(
        OrvekRules::ov006(),
        {
            {"CREATE PROCEDURE p AS SET NOCOUNT ON; SELECT 1", {}},
            {"CREATE PROCEDURE p AS SELECT 1; SET NOCOUNT ON", {}},
            {"CREATE FUNCTION f() RETURNS int AS BEGIN RETURN 1 END", {}},
            {"CREATE VIEW v AS SELECT 1 AS a", {}},
            {"CREATE PROCEDURE p AS SELECT 1",
             {{"p", "'p' doesn't SET NOCOUNT ON", "CREATE PROCEDURE p AS\nSET NOCOUNT ON;\nSELECT 1"}}},
            {"  ALTER PROCEDURE dbo.GetOrders AS SELECT 1",
             {{"GetOrders", "'GetOrders' doesn't SET NOCOUNT ON",
               "  ALTER PROCEDURE dbo.GetOrders AS\n  SET NOCOUNT ON;\n  SELECT 1"}}},
            {"CREATE PROCEDURE p\nAS\n    SELECT 1;\n    SELECT 2;",
             {{"p", "'p' doesn't SET NOCOUNT ON",
               "CREATE PROCEDURE p\nAS\n    SET NOCOUNT ON;\n    SELECT 1;\n    SELECT 2;"}}},
            {"CREATE PROCEDURE p AS\nBEGIN\n\tSELECT 1\nEND",
             {{"p", "'p' doesn't SET NOCOUNT ON",
               "CREATE PROCEDURE p AS\nBEGIN\n\tSET NOCOUNT ON;\n\tSELECT 1\nEND"}}},
            {"CREATE PROCEDURE p AS\n  BEGIN\n  END",
             {{"p", "'p' doesn't SET NOCOUNT ON",
               "CREATE PROCEDURE p AS\n  BEGIN\n      SET NOCOUNT ON;\n  END"}}},
            {"CREATE PROCEDURE p AS BEGIN SELECT 1 END",
             {{"p", "'p' doesn't SET NOCOUNT ON",
               "CREATE PROCEDURE p AS BEGIN\n    SET NOCOUNT ON;\n    SELECT 1 END"}}},
            {"CREATE OR ALTER PROC [dbo].[p] @a int AS",
             {{"[p]", "'p' doesn't SET NOCOUNT ON",
               "CREATE OR ALTER PROC [dbo].[p] @a int AS\nSET NOCOUNT ON;"}}},
            {"CREATE PROCEDURE p AS\nGO\nSELECT 1",
             {{"p", "'p' doesn't SET NOCOUNT ON", "CREATE PROCEDURE p AS\nSET NOCOUNT ON;\nGO\nSELECT 1"}}},
            {"CREATE PROCEDURE p AS BEGIN TRAN; COMMIT",
             {{"p", "'p' doesn't SET NOCOUNT ON",
               "CREATE PROCEDURE p AS\nSET NOCOUNT ON;\nBEGIN TRAN; COMMIT"}}},
        });
}

// These cases pass no snapshot, so the suggested schema is dbo. A name is reported at each place
// it is used as a table: UPDATE t … FROM t JOIN u gives three findings, and each fixed script
// changes just its own place. Names that can't take a schema or aren't tables must pass: CTEs,
// inserted, cursors after FETCH, temporary tables, table variables, the FROM inside TRIM, and
// database names in BACKUP and RESTORE. Function calls are left alone too.
TEST(OrvekRules, OV007ObjectWithoutSchema) {
    expectCases(
        OrvekRules::ov007(),
        {
            {"SELECT * FROM Orders o JOIN dbo.Lines l ON l.id = o.id",
             {{"Orders", "'Orders' has no schema; write dbo.Orders",
               "SELECT * FROM dbo.Orders o JOIN dbo.Lines l ON l.id = o.id"}}},
            {"WITH c AS (SELECT 1 a) SELECT * FROM c", {}},
            {"SELECT * FROM dbo.f(1)", {}},
            {"SELECT * FROM f(1)", {}},
            {"SELECT * FROM inserted", {}},
            {"FETCH NEXT FROM cur INTO @a", {}},
            {"SELECT * FROM #t, @v", {}},
            {"SELECT TRIM(' ' FROM x)", {}},
            {"CREATE VIEW v AS SELECT 1 a", {}},
            {"RESTORE DATABASE s FROM DISK = N'/b/s.bak' WITH REPLACE", {}},
            {"RESTORE LOG s FROM URL = N'https://x/s.trn'", {}},
            {"BACKUP DATABASE s TO DISK = N'/b/s.bak'", {}},
            {"UPDATE t SET a = 1 FROM t JOIN u ON u.i = t.i",
             {{"t", "'t' has no schema; write dbo.t", "UPDATE dbo.t SET a = 1 FROM t JOIN u ON u.i = t.i"},
              {"t", "'t' has no schema; write dbo.t", "UPDATE t SET a = 1 FROM dbo.t JOIN u ON u.i = t.i"},
              {"u", "'u' has no schema; write dbo.u", "UPDATE t SET a = 1 FROM t JOIN dbo.u ON u.i = t.i"}}},
            {"SELECT * FROM a, b x",
             {{"a", "'a' has no schema; write dbo.a", "SELECT * FROM dbo.a, b x"},
              {"b", "'b' has no schema; write dbo.b", "SELECT * FROM a, dbo.b x"}}},
            {"INSERT INTO t SELECT * FROM dbo.s",
             {{"t", "'t' has no schema; write dbo.t", "INSERT INTO dbo.t SELECT * FROM dbo.s"}}},
            {"DELETE FROM t WHERE a = 1",
             {{"t", "'t' has no schema; write dbo.t", "DELETE FROM dbo.t WHERE a = 1"}}},
            {"SELECT a INTO t2 FROM dbo.s",
             {{"t2", "'t2' has no schema; write dbo.t2", "SELECT a INTO dbo.t2 FROM dbo.s"}}},
        });

    // With a snapshot, an object found in it is given its own schema, and the default schema is
    // used for names it doesn't hold: Unknown becomes sales.Unknown, but Lines becomes
    // Order.Lines.
    SchemaSnapshot schema;
    schema.defaultSchema = u"sales"_s;
    // Order is a reserved word and the next schema name contains a space, so both need brackets in
    // the fixed script. The message shows them without.
    schema.objects.push_back({u"Order"_s, u"Lines"_s, SchemaObjectKind::table, {}});
    schema.objects.push_back({u"my schema"_s, u"Notes"_s, SchemaObjectKind::table, {}});
    // Stored as People but queried as people: the lookup ignores case, and the fix keeps the
    // script's spelling, giving hr.people.
    schema.objects.push_back({u"hr"_s, u"People"_s, SchemaObjectKind::table, {}});
    expectCases(
        OrvekRules::ov007(),
        {
            {"SELECT * FROM Unknown",
             {{"Unknown", "'Unknown' has no schema; write sales.Unknown", "SELECT * FROM sales.Unknown"}}},
            {"SELECT * FROM Lines",
             {{"Lines", "'Lines' has no schema; write Order.Lines", "SELECT * FROM [Order].Lines"}}},
            {"SELECT * FROM Notes",
             {{"Notes", "'Notes' has no schema; write my schema.Notes", "SELECT * FROM [my schema].Notes"}}},
            {"SELECT * FROM people",
             {{"people", "'people' has no schema; write hr.people", "SELECT * FROM hr.people"}}},
        },
        schema);
    // The title of the fix also shows the schema without brackets, although the inserted text has
    // them.
    const auto found = run(OrvekRules::ov007(), u"SELECT * FROM Lines"_s, schema);
    EXPECT_EQ(found.at(0).fix->title, u"Qualify with schema (Order.Lines)"_s);
}

// Calls the parser directly, since it returns more than OV007 reports: the schema-qualified
// function dbo.f is listed here too, flagged as a call. The script mixes a comma list, JOIN and
// CROSS APPLY, with aliases both with and without AS, and the references come back in script
// order.
TEST(OrvekRules, OV007TableReferences) {
    const AnalysisContext c(
        u"SELECT * FROM a, b x JOIN c AS y ON 1 = 1 CROSS APPLY dbo.f(1) AS z WHERE 1 = 1"_s);
    const auto refs = OrvekRules::tableRefs(c, c.units()[0]);
    // Ends the test on a wrong count, because the lines below index up to refs[3].
    ASSERT_EQ(refs.size(), 4u);
    EXPECT_EQ(refs[0].parts, QStringList{u"a"_s});
    // Table a is followed by a comma, so its alias must be unset rather than taken from the next
    // item.
    EXPECT_FALSE(refs[0].alias);
    EXPECT_EQ(refs[1].alias, u"x"_s);
    EXPECT_EQ(refs[2].alias, u"y"_s);
    EXPECT_EQ(refs[3].parts, (QStringList{u"dbo"_s, u"f"_s}));
    EXPECT_TRUE(refs[3].isCall);
    EXPECT_EQ(refs[3].alias, u"z"_s);
    // Units with odd bounds must not break the parser: 5, 2 yields no references, and -4, 400,
    // which begins below zero, still yields all four.
    EXPECT_TRUE(OrvekRules::tableRefs(c, AnalysisUnit{{5, 2}, 0}).empty());
    EXPECT_TRUE(OrvekRules::tableRefs(c, AnalysisUnit{{-4, 400}, 0}).size() == 4u);
}

// SQL Server's default length depends on the place: 1 for variables and parameters, 30 in CAST and
// CONVERT. The message has to name the right number, with "character" or "characters" to match,
// and keeps the script's spelling, such as VarChar. A table column without a length isn't
// reported, nor is a column that happens to be called varchar.
TEST(OrvekRules, OV008CharacterTypeWithoutLength) {
    expectCases(
        OrvekRules::ov008(),
        {
            {"DECLARE @s nvarchar",
             {{"nvarchar",
               "nvarchar with no length is nvarchar(1): longer values are silently cut to 1 character"}}},
            {"CREATE PROCEDURE p @p VarChar AS SELECT 1",
             {{"VarChar",
               "VarChar with no length is VarChar(1): longer values are silently cut to 1 character"}}},
            {"SELECT CAST(x AS varchar)",
             {{"varchar", "varchar with no length is varchar(30) here: longer values are silently cut to 30 "
                          "characters"}}},
            {"SELECT CONVERT(char, x)",
             {{"char",
               "char with no length is char(30) here: longer values are silently cut to 30 characters"}}},
            {"DECLARE @s nvarchar(50)", {}},
            {"CREATE TABLE t (c varchar)", {}},
            {"SELECT varchar FROM t", {}},
        });
}

// The ORDER BY must belong to the same SELECT as the TOP. One inside a derived table doesn't order
// the outer query, one on the outer query doesn't order a subquery, and one after a semicolon is
// another statement. Within EXISTS it makes no difference which row comes back, so TOP 1 passes
// there. The mark ends after the count and leaves PERCENT out; with no count it is just TOP.
TEST(OrvekRules, OV009TopWithoutOrderBy) {
    const char* message = "TOP without ORDER BY returns arbitrary rows";
    expectCases(
        OrvekRules::ov009(),
        {
            {"SELECT TOP 10 * FROM t", {{"TOP 10", message}}},
            {"SELECT TOP (5) PERCENT a FROM t", {{"TOP (5)", message}}},
            {"SELECT DISTINCT TOP 3 a FROM t", {{"TOP 3", message}}},
            {"SELECT TOP 10 * FROM t ORDER BY a", {}},
            {"SELECT TOP 10 * FROM (SELECT a FROM t ORDER BY a OFFSET 0 ROWS) x", {{"TOP 10", message}}},
            {"SELECT * FROM t WHERE EXISTS (SELECT TOP 1 * FROM u)", {}},
            {"SELECT a FROM t WHERE b = (SELECT TOP 1 b FROM u) ORDER BY a", {{"TOP 1", message}}},
            {"SELECT TOP", {{"TOP", message}}},
            {"SELECT TOP 1 a FROM t; SELECT a FROM t ORDER BY a", {{"TOP 1", message}}},
        });
}

// A sort item is reported when it is nothing but a number, so 1 + x, (2) and the 2 inside CASE
// pass. The list ends at a semicolon or OFFSET: in ORDER BY 2 OFFSET 10 ROWS FETCH NEXT 5 ROWS the
// 2 is reported, not 10 or 5. An empty item between two commas is skipped and the 4 after it is
// still found. The ORDER BY of a window function is checked as well.
TEST(OrvekRules, OV010OrderByNumber) {
    expectCases(OrvekRules::ov010(),
                {
                    {"SELECT a, name FROM t ORDER BY 2, name DESC, 3",
                     {{"2", "ORDER BY 2 sorts by column position; use the column name"},
                      {"3", "ORDER BY 3 sorts by column position; use the column name"}}},
                    {"SELECT a FROM t ORDER BY 1 + x, (2)", {}},
                    {"SELECT a FROM t ORDER BY CASE WHEN a = 1 THEN 2 END", {}},
                    {"SELECT ROW_NUMBER() OVER (ORDER BY 1) FROM t",
                     {{"1", "ORDER BY 1 sorts by column position; use the column name"}}},
                    {"SELECT a FROM t ORDER BY a; SELECT 2, 3", {}},
                    {"SELECT a FROM t ORDER BY 1; SELECT 2, 3",
                     {{"1", "ORDER BY 1 sorts by column position; use the column name"}}},
                    {"SELECT a FROM t ORDER BY 2 OFFSET 10 ROWS FETCH NEXT 5 ROWS ONLY",
                     {{"2", "ORDER BY 2 sorts by column position; use the column name"}}},
                    {"SELECT a FROM t ORDER BY a,, 4",
                     {{"4", "ORDER BY 4 sorts by column position; use the column name"}}},
                    {"SELECT a FROM t ORDER BY", {}},
                });
}
