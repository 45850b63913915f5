/*
 * Pins down ExecutableSQLRewriter::readable with two tables: calls to sp_executesql, which must
 * turn into DECLARE lines followed by the unquoted statement, and texts that must come back
 * exactly as given. Inputs and expectations are UTF-8 literals converted to QString, and the SQL
 * text is streamed into each failure because a single loop runs all the rows of a table.
 */
#include "SQLKit/Lexing/ExecutableSQLRewriter.h"

#include <gtest/gtest.h>

namespace orvek {
namespace {

TEST(ExecutableSQLRewriter, RewritesCalls) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // A parameter whose name starts with @ gets a DECLARE, with a value only when an argument
    // supplies one and is not marked OUTPUT. Names match without regard to case and the last value
    // wins: @A int with @a = 3, @a = 4 gives DECLARE @A int = 4.
    const Case cases[] = {
        {"EXEC sp_executesql N'SELECT * FROM t WHERE id = @id AND n = @n', N'@id int, @n nvarchar(50)', @id "
         "= 42",
         "DECLARE @id int = 42;\nDECLARE @n nvarchar(50);\n\nSELECT * FROM t WHERE id = @id AND n = @n"},
        {"exec SP_EXECUTESQL N'SELECT 1'", "SELECT 1"},
        {"EXECUTE sys.sp_executesql N'SELECT 1'", "SELECT 1"},
        {"EXEC master.sys.sp_executesql N'SELECT 1'", "SELECT 1"},
        {"/* captured */ EXEC -- x\n sp_executesql N'SELECT 1'", "SELECT 1"},
        {"EXEC sp_executesql @params = N'@a int', @stmt = N'SELECT @a', @a = 1",
         "DECLARE @a int = 1;\n\nSELECT @a"},
        {"EXEC sp_executesql N'SELECT @a', N'@a int', @a = 1", "DECLARE @a int = 1;\n\nSELECT @a"},
        {"EXEC sp_executesql N'SET @total = 1', N'@total int OUTPUT', @total = @x OUTPUT",
         "DECLARE @total int;\n\nSET @total = 1"},
        {"EXEC sp_executesql N'SELECT * FROM @t', N'@t dbo.Rows READONLY', @t = @rows",
         "DECLARE @t dbo . Rows = @rows;\n\nSELECT * FROM @t"},
        {"EXEC sp_executesql N'SELECT @d', N'@d decimal ( 18 , 2 ), @s nvarchar(max)', @d = -1.5, @s = "
         "N'it''s'",
         "DECLARE @d decimal(18,2) = -1.5;\nDECLARE @s nvarchar(max) = N'it''s';\n\nSELECT @d"},
        {"EXEC sp_executesql N'SELECT ''a''', N'  \t '", "SELECT 'a'"},
        {"EXEC sp_executesql N'SELECT 1', N'x int, 5'", "SELECT 1"},
        {"EXEC sp_executesql N'SELECT 1'; SELECT 2", "SELECT 1"},
        {"EXEC sp_executesql N'SELECT @a', N'@a int', @a = (1; 2)", "DECLARE @a int = (1;2);\n\nSELECT @a"},
        {"EXEC sp_executesql N'abc", "abc"},
        {"EXEC sp_executesql N'SELECT @A', N'@A int', @a = 3, @a = 4", "DECLARE @A int = 4;\n\nSELECT @A"},
        {"EXEC sp_executesql N'SELECT @a', N'@a int', @a = 'x', 7", "DECLARE @a int = 'x';\n\nSELECT @a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExecutableSQLRewriter::readable(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.text;
}

// A rewrite needs the unbracketed procedure name and a literal statement. A return-code target, a
// variable as the statement or no statement leaves the text as it was, blanks and line breaks
// included.
TEST(ExecutableSQLRewriter, LeavesOtherTextsUnchanged) {
    const char* texts[] = {
        "SELECT 1",
        "EXEC sp_executesql",
        "EXEC sp_who2 N'x'",
        "EXEC [sp_executesql] N'SELECT 1'",
        "EXEC @rc = sp_executesql N'SELECT 1'",
        "EXEC sp_executesql @sql",
        "EXEC sp_executesql ;",
        "  exec  \n",
        "",
        "EXEC sys.",
    };
    for (const char* t : texts) {
        const QString text = QString::fromUtf8(t);
        EXPECT_EQ(ExecutableSQLRewriter::readable(text), text) << t;
    }
}

} // namespace
} // namespace orvek
