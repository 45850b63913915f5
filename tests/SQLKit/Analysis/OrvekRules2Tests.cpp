/*
 * Runs T-SQL rules OV011 to OV019 on short scripts and compares what they report with what is
 * expected. A case pairs a script with a list of findings, where a finding is the piece of script
 * that gets marked plus its message, and an empty list means the rule must stay silent. The silent
 * cases are near misses that show where a rule stops, so a change to a rule's matching should be
 * checked against them first. The tests share no state and can run in any order.
 */
#include "SQLKit/Analysis/OrvekRules2.h"

#include "AnalysisTestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;
using namespace orvek::test;

TEST(OrvekRules2, RuleFacts) {
    const auto& all = OrvekRules2::all();
    // ASSERT rather than EXPECT: a wrong count ends the test here, so back() below is not called
    // on an empty list.
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(all.back().id(), u"OV020"_s);
    // Stops one short of the end, so with ten rules n runs from 0 to 8 and OV020 is left out of
    // both checks. Adding 1 to n, instead of subtracting 1 from size(), avoids unsigned
    // wrap-around on an empty list.
    for (size_t n = 0; n + 1 < all.size(); ++n) {
        EXPECT_EQ(all[n].source(), u"SqlServer.Rules"_s);
        EXPECT_FALSE(all[n].needsSchema());
    }
    EXPECT_EQ(OrvekRules2::ov011().category(), AnalysisCategory::security);
    EXPECT_EQ(OrvekRules2::ov014().defaultSeverity(), AnalysisSeverity::info);
    // The ellipsis is the single character U+2026 here and in the messages below; three full stops
    // would not compare equal.
    EXPECT_EQ(OrvekRules2::ov017().title(), u"SELECT … INTO a permanent table"_s);
    EXPECT_TRUE(OrvekRules2::ov019().explanation().endsWith(u"TRY … CATCH for error handling."));
}

// A finding needs parentheses and a script variable inside them. EXEC @proc calls a procedure
// whose name is in a variable, a lone literal is constant, and @@VERSION is a system value, so
// these stay silent. An unclosed parenthesis also gives nothing, since the marked text has to run
// up to the closing one.
TEST(OrvekRules2, OV011DynamicExec) {
    const char* message = "EXEC() of a built string can inject SQL; use sp_executesql with parameters";
    expectCases(OrvekRules2::ov011(),
                {
                    {"EXEC(@sql)", {{"EXEC(@sql)", message}}},
                    {"EXECUTE ('SELECT ' + @col)", {{"EXECUTE ('SELECT ' + @col)", message}}},
                    {"EXEC @proc", {}},
                    {"EXEC('SELECT 1')", {}},
                    {"EXEC('x' + @@VERSION)", {}},
                    {"EXEC (@sql", {}},
                    {"EXEC", {}},
                });
}

// One rule covers three constructs. A type name counts where a type is expected, after a variable
// or column name, so a column called Text and a call TEXT(1) pass. SET ROWCOUNT is reported if its
// number isn't 0, which would lift the limit, and an UPDATE or DELETE follows before the next GO.
// In the last case RAISERROR is listed ahead of the earlier SET ROWCOUNT, so expected findings
// aren't in script order.
TEST(OrvekRules2, OV012DeprecatedSyntax) {
    expectCases(
        OrvekRules2::ov012(),
        {
            {"DECLARE @d ntext", {{"ntext", "ntext is deprecated; use nvarchar(max)"}}},
            {"CREATE TABLE t (a TEXT, b image)",
             {{"TEXT", "TEXT is deprecated; use varchar(max)"},
              {"image", "image is deprecated; use varbinary(max)"}}},
            {"SELECT Text FROM t", {}},
            {"SELECT TEXT(1)", {}},
            {"RAISERROR 50001 'oops'",
             {{"RAISERROR 50001",
               "RAISERROR without parentheses is no longer supported; use RAISERROR(…) or THROW"}}},
            {"RAISERROR('oops', 16, 1)", {}},
            {"SET ROWCOUNT 10; UPDATE t SET a = 1 WHERE b = 1",
             {{"SET ROWCOUNT 10", "SET ROWCOUNT is deprecated for INSERT, UPDATE and DELETE; use TOP (n)"}}},
            {"SET ROWCOUNT 0; UPDATE t SET a = 1", {}},
            {"SET ROWCOUNT 10; SELECT a FROM t", {}},
            {"SET ROWCOUNT 10\nGO\nUPDATE t SET a = 1", {}},
            {"SET ROWCOUNT 5; DELETE FROM t; RAISERROR @m",
             {{"RAISERROR @m",
               "RAISERROR without parentheses is no longer supported; use RAISERROR(…) or THROW"},
              {"SET ROWCOUNT 5", "SET ROWCOUNT is deprecated for INSERT, UPDATE and DELETE; use TOP (n)"}}},
        });
}

// The search for COMMIT or ROLLBACK covers the whole batch, not just the text after BEGIN TRAN,
// and GO ends it: a COMMIT after GO doesn't count. Two opens with no close give two findings. In
// SAVE TRAN x; BEGIN the words are there but not in the order that opens a transaction.
TEST(OrvekRules2, OV013OpenTransaction) {
    const char* message = "BEGIN TRAN with no COMMIT or ROLLBACK in this batch leaves the transaction open";
    expectCases(
        OrvekRules2::ov013(),
        {
            {"BEGIN TRAN; UPDATE t SET a = 1 WHERE b = 1", {{"BEGIN TRAN", message}}},
            {"BEGIN TRY BEGIN TRAN; UPDATE t SET a = 1 WHERE b = 1; COMMIT END TRY "
             "BEGIN CATCH ROLLBACK END CATCH",
             {}},
            {"COMMIT; BEGIN TRANSACTION", {}},
            {"BEGIN DISTRIBUTED TRANSACTION; SELECT 1", {{"BEGIN DISTRIBUTED", message}}},
            {"BEGIN TRAN\nGO\nCOMMIT", {{"BEGIN TRAN", message}}},
            {"SAVE TRAN x; BEGIN SELECT 1 END", {}},
            {"begin tran a; begin transaction b", {{"begin tran", message}, {"begin transaction", message}}},
        });
}

// The mark goes on the cursor's name if it has one, otherwise on the keyword CURSOR. Declaring a
// cursor variable without FOR defines no query yet, so the declaration followed by SET gives one
// finding, on the SET.
TEST(OrvekRules2, OV014Cursors) {
    const char* message = "Cursors process one row at a time; prefer a set-based statement";
    expectCases(OrvekRules2::ov014(),
                {
                    {"DECLARE c CURSOR LOCAL FAST_FORWARD FOR SELECT a FROM t", {{"c", message}}},
                    {"SET @c = CURSOR FOR SELECT a FROM t", {{"CURSOR", message}}},
                    {"DECLARE @c CURSOR FOR SELECT a FROM t", {{"CURSOR", message}}},
                    {"DECLARE @c CURSOR", {}},
                    {"DECLARE @c CURSOR; SET @c = CURSOR FOR SELECT 1", {{"CURSOR", message}}},
                    {"SELECT CURSOR_STATUS('global', 'c')", {}},
                });
}

// A variable counts as used when it appears again in the same batch, in any letter case, even as
// an assignment target or in a later initializer of the same DECLARE. Its own initial value isn't
// a use. After GO the name is out of scope, so SELECT @x there doesn't save it.
TEST(OrvekRules2, OV015UnusedVariables) {
    expectCases(OrvekRules2::ov015(),
                {
                    {"DECLARE @a int, @b int = @a; SELECT @b;", {}},
                    {"DECLARE @x int;", {{"@x", "@x is declared but never used"}}},
                    {"DECLARE @x int\nGO\nSELECT @x", {{"@x", "@x is declared but never used"}}},
                    {"DECLARE @Total int; SET @TOTAL = 1", {}},
                    {"DECLARE @a int = 1, @b int",
                     {{"@a", "@a is declared but never used"}, {"@b", "@b is declared but never used"}}},
                    {"DECLARE @a int = (SELECT @v)", {{"@a", "@a is declared but never used"}}},
                    {"DECLARE @t TABLE (a int); DECLARE @u int; SELECT * FROM @t",
                     {{"@u", "@u is declared but never used"}}},
                });
}

TEST(OrvekRules2, OV016OsAccessAndCredentials) {
    const char* shell = "xp_cmdshell runs code outside SQL Server with the service account's rights";
    // Begins with a space because the function name, spelled as in the script, is put in front of
    // it.
    const char* credential = " with a user name and password puts a credential in the script";
    // The std::string temporaries in the list live until this full expression ends, so their
    // c_str() pointers stay valid during the call. Building the list in a separate statement would
    // destroy the strings before expectCases runs. As for the cases, a procedure name inside a
    // string literal, as with sp_configure, isn't a call. Credentials are recognized as UID/PWD or
    // User ID/Password pairs, with spaces allowed around the equals sign, or as separate literals
    // divided by semicolons.
    expectCases(
        OrvekRules2::ov016(),
        {
            {"EXEC master..xp_cmdshell 'dir'", {{"xp_cmdshell", shell}}},
            {"EXEC [xp_cmdshell] 'dir'", {{"[xp_cmdshell]", shell}}},
            {"EXEC sp_OACreate 'x', @o OUT",
             {{"sp_OACreate", "sp_OACreate runs code outside SQL Server with the service account's rights"}}},
            {"EXEC sp_configure 'xp_cmdshell', 1", {}},
            {"SELECT * FROM OPENROWSET('SQLNCLI', 'Server=s;UID=u;PWD = x;', 'SELECT 1')",
             {{"OPENROWSET", (std::string("OPENROWSET") + credential).c_str()}}},
            {"SELECT * FROM opendatasource('SQLNCLI', 'Data Source=s;User ID=u;Password =p').db.dbo.t",
             {{"opendatasource", (std::string("opendatasource") + credential).c_str()}}},
            {"SELECT * FROM OPENROWSET('Microsoft.Jet.OLEDB.4.0', 'C:\\db.mdb'; 'admin'; 'pw', t)",
             {{"OPENROWSET", (std::string("OPENROWSET") + credential).c_str()}}},
            {"SELECT * FROM OPENROWSET(BULK 'f.csv', SINGLE_CLOB) AS x", {}},
            {"SELECT * FROM OPENROWSET('SQLNCLI', 'Server=s;Trusted_Connection=yes;', 'SELECT 1')", {}},
            {"SELECT * FROM OPENROWSET()", {}},
        });
}

// The marked text keeps the brackets while the message drops them: [my].[Copy] is reported as
// 'my.Copy'. Temporary tables are exempt, and the INTO of an INSERT doesn't belong to the SELECT
// after it.
TEST(OrvekRules2, OV017SelectInto) {
    expectCases(
        OrvekRules2::ov017(),
        {
            {"SELECT * INTO dbo.Copy FROM t",
             {{"dbo.Copy", "SELECT INTO creates 'dbo.Copy' without keys or indexes; create it first"}}},
            {"SELECT a INTO [my].[Copy] FROM t",
             {{"[my].[Copy]", "SELECT INTO creates 'my.Copy' without keys or indexes; create it first"}}},
            {"SELECT * INTO #tmp FROM t", {}},
            {"INSERT INTO t SELECT * FROM s", {}},
            {"SELECT * INTO", {}},
        });
}

// An omitted part still counts: srv..dbo.t has the four parts srv, empty, dbo and t. With three
// parts the first is a database, so no server is involved.
TEST(OrvekRules2, OV018FourPartNames) {
    expectCases(
        OrvekRules2::ov018(),
        {
            {"SELECT * FROM srv.db.dbo.t",
             {{"srv.db.dbo.t", "'srv.db.dbo.t' goes through linked server 'srv'"}}},
            {"SELECT * FROM srv..dbo.t", {{"srv..dbo.t", "'srv..dbo.t' goes through linked server 'srv'"}}},
            {"EXEC [srv].db.dbo.p", {{"[srv].db.dbo.p", "'srv.db.dbo.p' goes through linked server 'srv'"}}},
            {"SELECT * FROM db.dbo.t", {}},
            {"SELECT * FROM a, srv.db.dbo.t", {}},
        });
}

// The label is marked along with the keyword if there is one. GOTO has to be a whole word, which
// leaves goto_count alone.
TEST(OrvekRules2, OV019Goto) {
    const char* message = "GOTO makes control flow hard to follow";
    expectCases(OrvekRules2::ov019(), {
                                          {"GOTO done; done: SELECT 1", {{"GOTO done", message}}},
                                          {"IF 1 = 1 GOTO", {{"GOTO", message}}},
                                          {"SELECT goto_count FROM t", {}},
                                      });
}
