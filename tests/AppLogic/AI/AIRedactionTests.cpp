/*
 * Runs one table of realistic texts through redactSecrets and checks each result in several ways:
 * the exact output, the absence of each listed secret, SQL that still splits into segments, and no
 * further change on a second pass. The table covers command lines, sqlcmd variables, dynamic SQL,
 * JSON, XML, prose and texts that must come back untouched. A new kind of secret needs just a new
 * row, since the single test below applies the same checks to every row.
 */
#include "AppLogic/AI/AIRedaction.h"
#include "AppLogic/AI/AISQLSegments.h"

#include <vector>

#include <gtest/gtest.h>

using namespace orvek;

namespace {

// One row of the table. Input and expected output are written in full, because the blanking must
// leave the surrounding text exactly as typed, including line breaks, comments and the depth of
// doubled quotes.
struct Shape {
    // May be a whole script, since a secret can lie some steps away from where it is used. In one
    // row :setvar Rotated feeds @p, which is then the fifth argument of sp_addlinkedsrvlogin; both
    // the :setvar value and the literal given to @p have to be blanked.
    const char* text;
    // The ellipsis takes the form its place needs: '…' for a SQL literal, "…" after :setvar, and a
    // bare … after -P, where the quotes around a password with a space go too. Where nothing is
    // secret this equals the input, as with lower-case -p or a :setvar that only names a database.
    const char* redacted;
    // These are searched for as plain substrings, so an entry must not occur in the text that is
    // meant to stay. A password joined from pieces is listed piece by piece, as "Hun" and "ter2",
    // since the whole never appears in the input. The list is empty for rows whose text must not
    // change.
    std::vector<const char*> secrets; // none of them may be left
};

// Each shape as users write it, in scripts, in questions and in the context sent with them.
const Shape shapes[] = {
    // sqlcmd and the command-line tools, also run from xp_cmdshell or a job step.
    {"CREATE LOGIN z WITH PASSWORD = 'x'; :connect srv -U sa -P y",
     "CREATE LOGIN z WITH PASSWORD = '\u2026'; :connect srv -U sa -P \u2026",
     {"'x'", "-P y"}},
    {":connect srv -U sa -P Hunter2\nSELECT 1\nGO\n",
     ":connect srv -U sa -P \u2026\nSELECT 1\nGO\n",
     {"Hunter2"}},
    {"sqlcmd -S srv -U sa -P \"Hunter 2\" -d Sales -i load.sql",
     "sqlcmd -S srv -U sa -P \u2026 -d Sales -i load.sql",
     {"Hunter"}},
    {"sqlcmd -S srv -U sa -P 'Hunter 2' -Q \"SELECT 1\"",
     "sqlcmd -S srv -U sa -P \u2026 -Q \"SELECT 1\"",
     {"Hunter"}},
    {"sqlcmd -S srv -U sa -PHunter2 -p", "sqlcmd -S srv -U sa -P\u2026 -p", {"Hunter2"}},
    {":setvar AppPw Hunter2\r\nCREATE LOGIN app WITH PASSWORD = '$(AppPw)';\r\n",
     ":setvar AppPw \"\u2026\"\r\nCREATE LOGIN app WITH PASSWORD = '\u2026';\r\n",
     {"Hunter2"}},
    {":setvar Rotated N3w\nSET @p = N'$(Rotated)';\nEXEC sp_addlinkedsrvlogin 'S', 'false', NULL, 'u', @p;",
     ":setvar Rotated \"\u2026\"\nSET @p = '\u2026';\nEXEC sp_addlinkedsrvlogin 'S', 'false', NULL, 'u', @p;",
     {"N3w"}},
    {":setvar Key \"s3cr3t\"\n:connect srv -U sa -P $(Key)",
     ":setvar Key \"\u2026\"\n:connect srv -U sa -P $(Key)",
     {"s3cr3t"}},
    {"EXEC master..xp_cmdshell 'bcp Sales.dbo.Orders out C:\\x\\o.dat -S srv -U sa -P Hunter2 -c';",
     "EXEC master..xp_cmdshell 'bcp Sales.dbo.Orders out C:\\x\\o.dat -S srv -U sa -P \u2026 -c';",
     {"Hunter2"}},
    {"EXEC msdb.dbo.sp_add_jobstep @job_name = N'nightly', @step_name = N'export',\n"
     "    @subsystem = N'CmdExec', @command = N'sqlcmd -S srv -U sa -P Hunter2 -Q \"EXEC dbo.Export\"';",
     "EXEC msdb.dbo.sp_add_jobstep @job_name = N'nightly', @step_name = N'export',\n"
     "    @subsystem = N'CmdExec', @command = N'sqlcmd -S srv -U sa -P \u2026 -Q \"EXEC dbo.Export\"';",
     {"Hunter2"}},
    // OPENROWSET's three parts, and a symmetric key's phrase and identity.
    {"SELECT * FROM OPENROWSET('SQLNCLI', 'srv'; 'sa'; 'Hunter2', 'SELECT 1')",
     "SELECT * FROM OPENROWSET('SQLNCLI', 'srv'; 'sa'; '\u2026', 'SELECT 1')",
     {"Hunter2"}},
    {"CREATE SYMMETRIC KEY k WITH ALGORITHM = AES_256, KEY_SOURCE = 'phrase one',\n"
     "    IDENTITY_VALUE = 'ident two' ENCRYPTION BY PASSWORD = 'pw3';",
     "CREATE SYMMETRIC KEY k WITH ALGORITHM = AES_256, KEY_SOURCE = '\u2026',\n"
     "    IDENTITY_VALUE = '\u2026' ENCRYPTION BY PASSWORD = '\u2026';",
     {"phrase one", "ident two", "pw3"}},
    // sp_executesql's values passed by position.
    {"EXEC sp_executesql N'UPDATE dbo.Accounts SET Secret = @s WHERE Id = @id',\n"
     "    N'@id int, @s nvarchar(200)', 7, N'Hunter2';",
     "EXEC sp_executesql N'UPDATE dbo.Accounts SET Secret = @s WHERE Id = @id',\n"
     "    N'@id int, @s nvarchar(200)', 7, '\u2026';",
     {"Hunter2"}},
    {"EXEC sys.sp_executesql N'EXEC sp_addlinkedsrvlogin ''S'', ''false'', NULL, ''u'', @p', N'@p sysname',"
     " N'Hunter2'",
     "EXEC sys.sp_executesql N'EXEC sp_addlinkedsrvlogin ''S'', ''false'', NULL, ''u'', @p', N'@p sysname',"
     " '\u2026'",
     {"Hunter2"}},
    // A password built up before it is given: joined, appended, by CONCAT, by a subquery, through
    // another variable, with comments on the way.
    {"DECLARE @pw nvarchar(50) = N'Hun' + N'ter2';\nSET @pw += N'!x';\nALTER LOGIN b WITH PASSWORD = @pw;",
     "DECLARE @pw nvarchar(50) = '\u2026' + '\u2026';\nSET @pw += '\u2026';\nALTER LOGIN b WITH PASSWORD = "
     "@pw;",
     {"Hun", "ter2", "!x"}},
    {"DECLARE @k varchar(40);\nSET @k = CONCAT('Hun', 'ter', 2);\nALTER LOGIN b WITH PASSWORD = @k",
     "DECLARE @k varchar(40);\nSET @k = CONCAT('\u2026', '\u2026', 2);\nALTER LOGIN b WITH PASSWORD = @k",
     {"Hun", "ter"}},
    {"SET @k = (SELECT TOP (1) 'Hunter2' FROM dbo.Seed);\nEXEC sp_addlinkedsrvlogin 'S', 'false', NULL, 'u', "
     "@k;",
     "SET @k = (SELECT TOP (1) '\u2026' FROM dbo.Seed);\nEXEC sp_addlinkedsrvlogin 'S', 'false', NULL, 'u', "
     "@k;",
     {"Hunter2"}},
    {"DECLARE @a varchar(9) = 'Hun';\nDECLARE @b varchar(20) = @a\n    + 'ter2';\nALTER LOGIN b WITH "
     "PASSWORD = @b",
     "DECLARE @a varchar(9) = '\u2026';\nDECLARE @b varchar(20) = @a\n    + '\u2026';\nALTER LOGIN b WITH "
     "PASSWORD = @b",
     {"Hun", "ter2"}},
    {"SET @v = /* from the vault */ 'Hunter2';\nALTER LOGIN b WITH PASSWORD = /* rotated */ @v;",
     "SET @v = /* from the vault */ '\u2026';\nALTER LOGIN b WITH PASSWORD = /* rotated */ @v;",
     {"Hunter2"}},
    {"SET @v = 'Hunter2';\nALTER LOGIN b WITH PASSWORD = -- rotated\n    @v;",
     "SET @v = '\u2026';\nALTER LOGIN b WITH PASSWORD = -- rotated\n    @v;",
     {"Hunter2"}},
    // Dynamic SQL, however deep, keeps its quotes paired.
    {"EXEC ('EXEC (''CREATE LOGIN z WITH PASSWORD = ''''Hunter2'''''')')",
     "EXEC ('EXEC (''CREATE LOGIN z WITH PASSWORD = ''''\u2026'''''')')",
     {"Hunter2"}},
    {"SET @x = N'Hunter2';\nSET @sql = N'CREATE LOGIN z WITH PASSWORD = ''' + @x + N''', CHECK_POLICY = "
     "OFF';",
     "SET @x = '\u2026';\nSET @sql = N'CREATE LOGIN z WITH PASSWORD = ''' + @x + N''', CHECK_POLICY = OFF';",
     {"Hunter2"}},
    {"SET @sql = N'CREATE LOGIN ' + QUOTENAME(@name) + N' WITH PASSWORD = ''' + REPLACE(@p, '''', '''''') + "
     "N'''';",
     "SET @sql = N'CREATE LOGIN ' + QUOTENAME(@name) + N' WITH PASSWORD = ''' + REPLACE(@p, '''', '''''') + "
     "N'''';",
     {}},
    // Commented-out code.
    {"/* CREATE LOGIN old WITH PASSWORD = 'Hunter2' */ SELECT 1; -- sqlcmd -U sa -P Other3",
     "/* CREATE LOGIN old WITH PASSWORD = '\u2026' */ SELECT 1; -- sqlcmd -U sa -P \u2026",
     {"Hunter2", "Other3"}},
    // JSON and XML.
    {"{\"user\": \"sa\", \"password\": \"Hun\\\"ter2\"}",
     "{\"user\": \"sa\", \"password\": \"\u2026\"}",
     {"Hun"}},
    {"SELECT * FROM OPENJSON(N'{\"login\":\"sa\",\"dbPwd\":\"Hunter2\"}')",
     "SELECT * FROM OPENJSON(N'{\"login\":\"sa\",\"dbPwd\":\"\u2026\"}')",
     {"Hunter2"}},
    {"<connection><user>sa</user><Password>Hunter2</Password></connection>",
     "<connection><user>sa</user><Password>\u2026</Password></connection>",
     {"Hunter2"}},
    // Columns named like a secret: given, compared with, matched and inserted into.
    {"UPDATE dbo.Users SET PasswordHash = 'x1', Name = 'bob' WHERE UserPwd = N'Hunter2' OR 'Other3' = [api "
     "secret]",
     "UPDATE dbo.Users SET PasswordHash = '\u2026', Name = 'bob' WHERE UserPwd = '\u2026' OR '\u2026' = [api "
     "secret]",
     {"x1", "Hunter2", "Other3"}},
    {"SELECT Id FROM dbo.Users WHERE client_secret LIKE 'abc%' AND name = 'bob'",
     "SELECT Id FROM dbo.Users WHERE client_secret LIKE '\u2026' AND name = 'bob'",
     {"abc"}},
    {"EXEC ('SELECT Id FROM dbo.Users WHERE ApiSecret LIKE ''abc%''')",
     "EXEC ('SELECT Id FROM dbo.Users WHERE ApiSecret LIKE ''\u2026''')",
     {"abc"}},
    {"INSERT INTO dbo.Users (Name, [Password], Email)\nVALUES ('bob', 'Hunter2', 'b@x.org'),\n       ('amy', "
     "N'Other3', NULL);",
     "INSERT INTO dbo.Users (Name, [Password], Email)\nVALUES ('bob', '\u2026', 'b@x.org'),\n       ('amy', "
     "'\u2026', "
     "NULL);",
     {"Hunter2", "Other3"}},
    // Prose around SQL, apostrophes and all.
    {"Why doesn't CREATE LOGIN z WITH PASSWORD = 'Hunter2' work? It's sqlcmd -U sa -P Other3 here.",
     "Why doesn't CREATE LOGIN z WITH PASSWORD = '\u2026' work? It's sqlcmd -U sa -P \u2026 here.",
     {"Hunter2", "Other3"}},
    // What holds no secret stays as written.
    {"SELECT a -Price, b -Pay FROM t WHERE note = 'run it with sqlcmd -p'",
     "SELECT a -Price, b -Pay FROM t WHERE note = 'run it with sqlcmd -p'",
     {}},
    {":setvar DbName Sales\nUSE [$(DbName)];\nSET @db = N'$(DbName)';",
     ":setvar DbName Sales\nUSE [$(DbName)];\nSET @db = N'$(DbName)';",
     {}},
    {"INSERT INTO dbo.Log (Name, Note) VALUES ('password', 'reset')",
     "INSERT INTO dbo.Log (Name, Note) VALUES ('password', 'reset')",
     {}},
};

} // namespace

// The secret is gone, the text around it stays as written, and SQL that was well-formed stays so:
// its literals, names and comments still pair up.
TEST(AIRedaction, EveryShapeOfASecretIsBlankedAndTheSQLStaysWellFormed) {
    // The checks don't stop at the first failure, so one run reports every row and every check
    // that fails.
    for (const Shape& shape : shapes) {
        // Adds the input text to each failure message in this pass of the loop, which is what
        // tells the rows apart.
        SCOPED_TRACE(shape.text);
        // Decoded once and kept, because the segment check further down needs the original text as
        // well as the blanked one.
        const QString text = QString::fromUtf8(shape.text);
        const QString redacted = AIRedaction::redactSecrets(text);
        // Fails on blanking too little as well as too much. In the sp_executesql row, for example,
        // 7 belongs to @id and must stay, while the second value belongs to @s, which is compared
        // with nothing but written to a column named Secret, and must go.
        EXPECT_EQ(redacted, QString::fromUtf8(shape.redacted));
        // Partly repeats the comparison above on purpose: it also catches a row whose expected
        // text was itself written with the secret still in it.
        for (const char* secret : shape.secrets)
            EXPECT_FALSE(redacted.contains(QString::fromUtf8(secret))) << secret;
        // The promise holds just for input that splits into segments to begin with. Text that
        // doesn't, as can happen with prose or JSON, has no pairing to preserve, so the check is
        // skipped for it.
        if (AISQLSegments::segments(text)) {
            // Guards against blanking that takes one quote too many or too few. In nested dynamic
            // SQL the password sits between runs of four quotes, and losing one of them would
            // shift where every later literal starts and ends.
            EXPECT_TRUE(AISQLSegments::segments(redacted).has_value())
                << "no longer well-formed: " << redacted.toStdString();
        }
        // Blanking again changes nothing: the chat blanks what the prompts already blanked.
        EXPECT_EQ(AIRedaction::redactSecrets(redacted), redacted);
    }
}
