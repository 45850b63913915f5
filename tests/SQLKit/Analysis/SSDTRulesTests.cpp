/*
 * Pins the SSDT rules down one by one: the text each marks, the message it gives and, for
 * @@IDENTITY, the script after its fix. Each test hands a rule and a table of cases to
 * expectCases; a case is a piece of SQL followed by its expected findings in order, and an empty
 * list means the rule must stay silent. The silent cases matter as much as the others, as they
 * mark where a rule stops. Details the tables don't hold, such as a fix title or a finding's
 * severity, are checked through run.
 */
#include "SQLKit/Analysis/SSDTRules.h"

#include "AnalysisTestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;
using namespace orvek::test;

TEST(SSDTRules, RuleFacts) {
    QStringList ids;
    for (const BuiltInRule& r : SSDTRules::all()) {
        ids << r.id();
        EXPECT_EQ(r.source(), u"SSDT"_s);
        EXPECT_FALSE(r.needsSchema());
    }
    // Joining the IDs checks their order and number in one comparison, so a new rule has to be
    // added here too.
    EXPECT_EQ(ids.join(u','), u"SR0001,SR0005,SR0006,SR0008,SR0009,SR0010,SR0011,SR0012,SR0016"_s);
    EXPECT_EQ(SSDTRules::sr0010().category(), AnalysisCategory::deprecated);
    EXPECT_EQ(SSDTRules::sr0005().defaultSeverity(), AnalysisSeverity::info);
    // The quick-fix chord is the Linux one.
    EXPECT_TRUE(SSDTRules::sr0001().explanation().endsWith(u"use Expand * into columns (Alt+Return)."));
    // The two word lists share two entries, and each counts once: 182 names.
    EXPECT_EQ(SSDTRules::reservedNames().size(), 143 + 41 - 2); // BROWSE and COMPUTE are reserved already
    EXPECT_EQ(SSDTRules::fromEnders().size(), 16);
}

TEST(SSDTRules, SR0001SelectStar) {
    const char* message = "SELECT * returns every column; name the columns you need";
    // The mark takes in the qualifier, as in dbo.t.*, and TOP 10 PERCENT must not make the star
    // look like a multiplication. Inside EXISTS the column list has no effect, so a star there is
    // accepted, while one in the outer query is still reported. Without a SELECT before it, a star
    // is ignored.
    expectCases(SSDTRules::sr0001(), {
                                         {"SELECT * FROM t", {{"*", message}}},
                                         {"SELECT t.* FROM t", {{"t.*", message}}},
                                         {"SELECT dbo.t.* FROM dbo.t", {{"dbo.t.*", message}}},
                                         {"SELECT DISTINCT TOP (5) * FROM t", {{"*", message}}},
                                         {"SELECT TOP 10 * FROM t", {{"*", message}}},
                                         {"SELECT TOP 10 PERCENT * FROM t", {{"*", message}}},
                                         {"SELECT a, * FROM t", {{"*", message}}},
                                         {"SELECT COUNT(*) FROM t", {}},
                                         {"SELECT a * b FROM t", {}},
                                         {"SELECT a FROM t WHERE EXISTS (SELECT * FROM u)", {}},
                                         {"SELECT * FROM t WHERE EXISTS (SELECT * FROM u)", {{"*", message}}},
                                         {"* FROM t", {}},
                                         {"t.*", {}},
                                     });
}

TEST(SSDTRules, SR0005LeadingWildcard) {
    const char* message = "The pattern starts with %, so an index on the column can't be used";
    // Just a leading % counts. The underscore wildcard is let through, [%] matches a literal
    // percent sign, and the value of a variable can't be known from the text. A LIKE with nothing
    // after it must give no finding. The mark includes the N prefix of the literal.
    expectCases(SSDTRules::sr0005(), {
                                         {"SELECT * FROM t WHERE name LIKE '%x'", {{"'%x'", message}}},
                                         {"SELECT * FROM t WHERE name NOT LIKE N'%x'", {{"N'%x'", message}}},
                                         {"SELECT * FROM t WHERE name LIKE 'x%'", {}},
                                         {"SELECT * FROM t WHERE name LIKE @p", {}},
                                         {"SELECT * FROM t WHERE name LIKE '_x'", {}},
                                         {"SELECT * FROM t WHERE name LIKE '[%]x'", {}},
                                         {"SELECT * FROM t WHERE name LIKE", {}},
                                     });
}

TEST(SSDTRules, SR0006WrappedColumns) {
    // Builds the whole message around the operand, so the cases differ just in the quoted part.
    auto message = [](const char* operand) {
        return std::string("'") + operand +
               "' wraps a column, so an index on it can't be used (non-SARGable)";
    };
    // The cases take c_str() pointers into these strings, so the strings have to outlive the call
    // below.
    const std::string year = message("YEAR(d)");
    const std::string plus = message("col + 1");
    const std::string upperT = message("UPPER(t.a)");
    const std::string upperU = message("UPPER(u.a)");
    // The message quotes a shortened operand: runs of white space, line breaks included, become
    // one space, and the result is cut at 60 characters. "LOWER(" is 6, each dotted name 21 and
    // each " + " 3, which makes 54 before the last name, so six of its letters fit.
    const std::string longer = message("LOWER(aaaaaaaaaa.bbbbbbbbbb + cccccccccc.dddddddddd + eeeeee");
    // A column has to be wrapped directly in a WHERE or ON comparison. Arithmetic on a variable,
    // DATEADD over GETDATE() and a CASE in the select list are therefore silent, and so is an
    // operand in plain parentheses. Both sides of a join condition can be reported, each with its
    // own finding. The mark keeps the source's line break even where the message doesn't.
    expectCases(SSDTRules::sr0006(),
                {
                    {"SELECT * FROM t WHERE YEAR(d) = 2024", {{"YEAR(d)", year.c_str()}}},
                    {"SELECT * FROM t WHERE col + 1 = 5", {{"col + 1", plus.c_str()}}},
                    {"SELECT * FROM t WHERE (col + 1) = 5", {}},
                    {"SELECT * FROM t WHERE col = @x + 1", {}},
                    {"SELECT * FROM t JOIN u ON UPPER(t.a) = UPPER(u.a)",
                     {{"UPPER(t.a)", upperT.c_str()}, {"UPPER(u.a)", upperU.c_str()}}},
                    {"SELECT * FROM t WHERE LOWER(aaaaaaaaaa.bbbbbbbbbb\n   +  cccccccccc.dddddddddd + "
                     "eeeeeeeeee.ffffffffff) = 'x'",
                     {{"LOWER(aaaaaaaaaa.bbbbbbbbbb\n   +  cccccccccc.dddddddddd + eeeeeeeeee.ffffffffff)",
                       longer.c_str()}}},
                    {"SELECT CASE WHEN YEAR(d) = 1 THEN 1 END FROM t", {}},
                    {"SELECT * FROM t WHERE d >= DATEADD(day, -1, GETDATE())", {}},
                    {"SELECT * FROM t WHERE a = 1", {}},
                });
}

TEST(SSDTRules, SR0008Identity) {
    // The name is matched in either case, while the message writes it in capitals. With two uses,
    // each fix replaces its own and leaves the other, so the two expected scripts differ. A local
    // variable called @identity has a single @ and is no match.
    expectCases(SSDTRules::sr0008(),
                {
                    {"SELECT @@identity",
                     {{"@@identity", "@@IDENTITY can return a trigger's identity value; use SCOPE_IDENTITY()",
                       "SELECT SCOPE_IDENTITY()"}}},
                    {"SELECT @@IDENTITY, @@IDENTITY",
                     {{"@@IDENTITY", "@@IDENTITY can return a trigger's identity value; use SCOPE_IDENTITY()",
                       "SELECT SCOPE_IDENTITY(), @@IDENTITY"},
                      {"@@IDENTITY", "@@IDENTITY can return a trigger's identity value; use SCOPE_IDENTITY()",
                       "SELECT @@IDENTITY, SCOPE_IDENTITY()"}}},
                    {"SELECT SCOPE_IDENTITY(), @identity", {}},
                });
    // The title is read from the finding itself, as the table holds just the fixed script.
    EXPECT_EQ(run(SSDTRules::sr0008(), u"SELECT @@identity"_s).at(0).fix->title,
              u"Replace with SCOPE_IDENTITY()"_s);
}

TEST(SSDTRules, SR0009ShortVariableTypes) {
    // Lengths 1 and 2 are reported, 3 is not. The message rebuilds the type from its parsed
    // length, so "NVARCHAR( 2 )" becomes NVARCHAR(2) and 02 becomes 2, with the letter case kept;
    // the mark stays as written. Fixed-length types, max, a missing length and a fraction such as
    // 1.5 are passed over.
    expectCases(
        SSDTRules::sr0009(),
        {
            {"DECLARE @f varchar(1)",
             {{"varchar(1)",
               "varchar(1) uses more space for its length than for its data; use the fixed-length type"}}},
            {"CREATE TABLE t (c NVARCHAR( 2 ))",
             {{"NVARCHAR( 2 )",
               "NVARCHAR(2) uses more space for its length than for its data; use the fixed-length type"}}},
            {"DECLARE @f varbinary(02)",
             {{"varbinary(02)",
               "varbinary(2) uses more space for its length than for its data; use the fixed-length type"}}},
            {"DECLARE @a varchar(3), @b char(1), @c varchar(max), @d varchar", {}},
            {"DECLARE @a varchar(1.5)", {}},
        });
}

TEST(SSDTRules, SR0010OldStyleJoins) {
    const char* comma = "Old-style comma join; write JOIN … ON with the condition";
    // The mark is the table name after the comma, or the comma itself when a derived table
    // follows. Commas elsewhere must not count: in a GRANT, after FETCH ... INTO, in a select
    // list, or after the FROM inside TRIM. A space between = and * means it is not the old join
    // operator.
    expectCases(SSDTRules::sr0010(),
                {
                    {"SELECT * FROM a, b WHERE a.id = b.id", {{"b", comma}}},
                    {"SELECT * FROM a, dbo.b", {{"dbo.b", comma}}},
                    {"SELECT * FROM a, (SELECT 1 x) d", {{",", comma}}},
                    {"SELECT * FROM a JOIN b ON a.x = b.x", {}},
                    {"GRANT SELECT ON t TO u1, u2", {}},
                    {"FETCH NEXT FROM c INTO @a, @b", {}},
                    {"SELECT * FROM a, b WHERE a.x *= b.x",
                     {{"b", comma},
                      {"*=", "The old outer join operator *= is not supported; use LEFT or RIGHT JOIN"}}},
                    {"SELECT * FROM a, b WHERE a.x =* b.x",
                     {{"b", comma},
                      {"=*", "The old outer join operator =* is not supported; use LEFT or RIGHT JOIN"}}},
                    {"SELECT * FROM a JOIN b ON 1 = 1 WHERE a.x = * b.y", {}},
                    {"SELECT * FROM (SELECT a FROM x, y) z", {{"y", comma}}},
                    {"SELECT TRIM(' ' FROM a), b FROM t", {}},
                    {"SELECT a, b FROM t WHERE c IN (1, 2) GROUP BY a, b", {}},
                });
    // One rule gives two severities: the comma join sets none of its own, while the *= operator is
    // raised to an error.
    const auto found = run(SSDTRules::sr0010(), u"SELECT * FROM a, b WHERE a.x *= b.x"_s);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_FALSE(found[0].severity);
    EXPECT_EQ(found[1].severity, AnalysisSeverity::error);
}

TEST(SSDTRules, SR0011SpecialCharacters) {
    // Spaces and hyphens are reported, but letters outside ASCII, as in Größe, are ordinary
    // letters. The # of a temporary table is accepted, even as the whole name. An ALTER TABLE is
    // silent, as it doesn't introduce the name.
    expectCases(SSDTRules::sr0011(),
                {
                    {"CREATE TABLE [Order Details] (a int)",
                     {{"[Order Details]",
                       "'Order Details' has special characters; use letters, digits and underscores"}}},
                    {"CREATE VIEW dbo.[v-1] AS SELECT 1 a",
                     {{"[v-1]", "'v-1' has special characters; use letters, digits and underscores"}}},
                    {"CREATE TABLE #tmp (a int)", {}},
                    {"CREATE TABLE dbo.OrderLines (a int)", {}},
                    {"CREATE TABLE dbo.[Größe] (a int)", {}},
                    {"CREATE TABLE [#] (a int)", {}},
                    {"ALTER TABLE [a b] ADD c int", {}},
                });
}

TEST(SSDTRules, SR0012ReservedWords) {
    // Columns get a message of their own, starting with "Column". The bare column User is let
    // through although [User] is reported as a table name. PRIMARY KEY and CONSTRAINT entries are
    // not columns, and the parentheses of DEFAULT (1) must not end the column list early. A list
    // that is never closed yields nothing.
    expectCases(
        SSDTRules::sr0012(),
        {
            {"CREATE TABLE [User] (a int)", {{"[User]", "'User' is a reserved word; choose another name"}}},
            {"CREATE VIEW dbo.[Order] AS SELECT 1 a",
             {{"[Order]", "'Order' is a reserved word; choose another name"}}},
            {"CREATE TABLE t ( [Key] int, Name int, PRIMARY KEY (Id) )",
             {{"[Key]", "Column 'Key' is a reserved word; choose another name"}}},
            {"CREATE TABLE t (User int, [Convert] int)",
             {{"[Convert]", "Column 'Convert' is a reserved word; choose another name"}}},
            {"CREATE TABLE t (a int DEFAULT (1), [Table] int, CONSTRAINT pk PRIMARY KEY (a))",
             {{"[Table]", "Column 'Table' is a reserved word; choose another name"}}},
            {"CREATE TABLE [Select] ([From] int)",
             {{"[Select]", "'Select' is a reserved word; choose another name"},
              {"[From]", "Column 'From' is a reserved word; choose another name"}}},
            {"CREATE TABLE t (a int", {}},
        });
}

TEST(SSDTRules, SR0016SpPrefix) {
    // The prefix is tested on the last part of the name and in either case, so [SP_x] matches; the
    // mark keeps the brackets and the message drops them. CREATE OR ALTER and the short form PROC
    // count as creating a procedure, while a plain ALTER or a function with the same prefix is
    // silent.
    expectCases(
        SSDTRules::sr0016(),
        {
            {"CREATE PROCEDURE dbo.sp_DoWork AS SELECT 1",
             {{"sp_DoWork", "'sp_DoWork' starts with sp_, which SQL Server reserves for system procedures"}}},
            {"CREATE OR ALTER PROC [SP_x] AS SELECT 1",
             {{"[SP_x]", "'SP_x' starts with sp_, which SQL Server reserves for system procedures"}}},
            {"ALTER PROCEDURE dbo.sp_DoWork AS SELECT 1", {}},
            {"CREATE FUNCTION sp_f() RETURNS int AS BEGIN RETURN 1 END", {}},
        });
}
