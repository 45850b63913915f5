/*
 * Pins down, word for word, what the AI features send and read back: action titles and raw values,
 * the system and user messages, the plan summary, and the SQL blocks taken from an answer. The
 * tests mostly run tables of inputs against full expected strings, so a change of wording in the
 * prompts has to be made here too. Two shared constants hold the fixed part of the system prompt,
 * and a small builder makes plan operators. Redaction is tested directly, and again through the
 * finished messages and the plan summary, because both carry text that has to be blanked first.
 */
#include "AppLogic/AI/AIPrompts.h"
#include "AppLogic/AI/AIRedaction.h"
#include "SQLKit/Plans/PlanFormat.h"

#include <limits>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// Ends without a full stop because the server version is spliced in here. With version 2022 the
// sentence reads "Answer for T-SQL on SQL Server 2022. Be concise", and without one it runs
// straight into fixedRest.
const QString fixedStart =
    u"You are a senior Microsoft SQL Server engineer helping inside a SQL editor. Answer for T-SQL"_s;
// Starts with the full stop that closes the sentence begun in fixedStart, so the two halves must
// be joined with nothing or with the version text between them. Database, schema and team rules
// come after this part.
const QString fixedRest = u". Be concise and specific. Put every query or script in a ```sql code block. "
                          u"Never invent tables or columns "
                          u"that aren't in the schema given; say what you'd need instead. Prefer set-based, "
                          u"sargable SQL. Warn before "
                          u"anything that changes or deletes data."_s;

// Builds an operator with just the fields the summary tests need. Every node gets 0 as its first
// constructor argument, and the default estimate of 10 is where "est 10 rows" comes from in the
// expected lines.
PlanNode node(const char* op, double costPercent, double estimated = 10, QStringList warnings = {}) {
    // The same text is passed twice, so the expected lines can't tell which of the two names the
    // summary prints.
    PlanNode n(0, QString::fromUtf8(op), QString::fromUtf8(op));
    n.operatorCostPercent = costPercent;
    n.estimatedRows = estimated;
    n.warnings = std::move(warnings);
    return n;
}

} // namespace

// Ties the menu's order to its wording: titles[i] must belong to menuOrder[i], so a new or moved
// action needs its title at the same index here.
TEST(AIAction, TitlesRawValuesAndOrder) {
    const QStringList titles{u"Explain Query"_s,
                             u"Optimize Query"_s,
                             u"Review Execution Plan"_s,
                             u"Explain and Fix Error"_s,
                             u"Write SQL from Description"_s,
                             u"Chat"_s};
    for (size_t i = 0; i < AIActions::menuOrder.size(); ++i) {
        const AIAction action = AIActions::menuOrder[i];
        EXPECT_EQ(AIActions::title(action), titles[qsizetype(i)]);
        // The round trip also requires distinct raw values, since two actions sharing one could
        // not both be read back.
        EXPECT_EQ(AIActions::fromRawValue(AIActions::rawValue(action)), action);
    }
    // Unknown text gives nullopt and no default action. Both strings differ from the enumerator
    // names reviewPlan and explain in letter case alone, so the lookup has to be case-sensitive.
    EXPECT_EQ(AIActions::fromRawValue(u"reviewplan"), std::nullopt);
    EXPECT_EQ(AIActions::fromRawValue(u"Explain"), std::nullopt);
}

TEST(AIPrompts, SystemPrompt) {
    // The context is filled by position: server, database, server version, schema, then the team's
    // rules. Reordering the members of AIContext would silently change what these cases mean
    // wherever the types still fit.
    struct Case {
        AIContext context;
        QString text;
    };
    // An absent version and an empty one differ: nullopt adds nothing, while an empty string still
    // adds " on SQL Server " with its trailing space. A server without a database adds nothing
    // either, because it is named only within the database sentence: Sales alone leaves the prompt
    // unchanged, Sales with X gives "X on server Sales". Empty rules add no heading. Each part
    // that is present starts with its own line break.
    const Case cases[] = {
        {{}, fixedStart + fixedRest},
        {{std::nullopt, std::nullopt, u""_s, {}, {}}, fixedStart + u" on SQL Server "_s + fixedRest},
        {{std::nullopt, std::nullopt, u"2022"_s, {}, {}}, fixedStart + u" on SQL Server 2022"_s + fixedRest},
        {{std::nullopt, u"X"_s, std::nullopt, {}, {}},
         fixedStart + fixedRest + u"\nThe current database is X."_s},
        {{u"Sales"_s, std::nullopt, std::nullopt, {}, {}}, fixedStart + fixedRest},
        {{u"Sales"_s, u"X"_s, std::nullopt, u"dbo.T(a int)"_s, u""_s},
         fixedStart + fixedRest +
             u"\nThe current database is X on server Sales.\nSchema (tables and columns):\ndbo.T(a int)"_s},
        {{std::nullopt, std::nullopt, std::nullopt, {}, u"No SELECT *."_s},
         fixedStart + fixedRest +
             u"\nFollow these SQL rules from the user's team in every query you write or suggest; point out "
             u"where "
             u"the user's SQL breaks them:\nNo SELECT *."_s},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AIPrompts::system(c.context), c.text);
}

// Checks the pair of messages for each action. The context is empty throughout, so the system
// message is always the fixed text and the differences lie in the user message.
TEST(AIPrompts, UserPrompts) {
    struct Case {
        AIAction action;
        QString sql;
        // What this holds depends on the action: a plan summary for optimize, the server's error
        // for fixError, a description for write and the question for chat. The explain action
        // ignores it.
        std::optional<QString> extra;
        QString text;
    };
    // Absent and empty extra text are kept apart: optimize with nullopt leaves out the plan
    // section, while an empty string keeps its heading with nothing below. For write the extra
    // text wins over the SQL, which serves as the description only when there is no extra. Chat
    // drops the code block when the SQL is empty, so with neither SQL nor question the user
    // message is an empty string, but it is still sent as the second message.
    const Case cases[] = {
        {AIAction::explain, u"SELECT 1"_s, u"ignored"_s,
         u"Explain what this query does, step by step, and point out anything risky or slow:\n```sql\nSELECT 1\n```"_s},
        {AIAction::optimize, u"SELECT 1"_s, std::nullopt,
         u"Make this query faster. Show the rewritten query and any index worth adding, and say why.\n```sql\nSELECT 1\n```"_s},
        {AIAction::optimize, u"SELECT 1"_s, u""_s,
         u"Make this query faster. Show the rewritten query and any index worth adding, and say why.\n```sql\nSELECT 1\n```\nIts execution plan, summarised:\n"_s},
        {AIAction::fixError, u"SELECT x"_s, std::nullopt,
         u"This query fails with:\n(no message)\nExplain the cause and give the corrected query.\n```sql\nSELECT x\n```"_s},
        {AIAction::write, u"ignored"_s, u"list orders"_s, u"Write a T-SQL query for: list orders"_s},
        {AIAction::write, u"-- all orders"_s, std::nullopt, u"Write a T-SQL query for: -- all orders"_s},
        {AIAction::chat, u""_s, std::nullopt, u""_s},
        {AIAction::chat, u""_s, u"why?"_s, u"why?"_s},
        {AIAction::chat, u"SELECT 1"_s, std::nullopt, u"About this query:\n```sql\nSELECT 1\n```\n"_s},
        {AIAction::chat, u"SELECT 1"_s, u"why?"_s, u"About this query:\n```sql\nSELECT 1\n```\nwhy?"_s},
    };
    for (const auto& c : cases) {
        const auto messages = AIPrompts::messages(c.action, c.sql, c.extra, AIContext{});
        // Has to stop the test on failure, because the next lines index both messages.
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[0], ChatMessage(ChatMessage::Role::system, fixedStart + fixedRest));
        EXPECT_EQ(messages[1], ChatMessage(ChatMessage::Role::user, c.text)) << c.text.toStdString();
    }
    // Without a plan summary this action still writes the plan heading, followed by "(none)",
    // where optimize leaves the section out.
    const QString review =
        AIPrompts::messages(AIAction::reviewPlan, u"SELECT 1"_s, std::nullopt, {})[1].content;
    // The long instruction is checked at its start and end, so the wording in between may change
    // without touching this test.
    EXPECT_TRUE(review.startsWith(
        u"Review this execution plan and say how to make the query faster. Look for scans"_s));
    EXPECT_TRUE(
        review.endsWith(u"any index worth adding.\n```sql\nSELECT 1\n```\nThe plan, summarised:\n(none)"_s));
}

// Covers redact, which blanks data values quoted in server messages. It goes by the word "value"
// or "values" before the literal, in either letter case, and leaves other literals alone.
TEST(AIRedaction, QuotedValuesInServerMessages) {
    struct Case {
        const char* text;
        const char* redacted;
    };
    // A parenthesised key is blanked as a whole, so (42, N'x') becomes one ellipsis and doesn't
    // show how many columns it had. Quoted values lose their N prefix, and a doubled quote doesn't
    // end them: N'it''s' is one value. The last three cases set the limits: a plain comparison, a
    // longer word that merely ends in "value", and a list with nested parentheses stay as they
    // are.
    const Case cases[] = {
        {"Conversion failed when converting the varchar value 'abc' to data type int.",
         "Conversion failed when converting the varchar value '\u2026' to data type int."},
        {"The duplicate key value is (42, N'x').", "The duplicate key value is (\u2026)."},
        {"VALUES: N'it''s'", "VALUES: '\u2026'"},
        {"value is 'a' and values 'b'", "value is '\u2026' and values '\u2026'"},
        {"WHERE name = 'abc'", "WHERE name = 'abc'"},
        {"nvalue 'x'", "nvalue 'x'"},
        {"The value (a, (b)) stays", "The value (a, (b)) stays"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AIRedaction::redact(QString::fromUtf8(c.text)), QString::fromUtf8(c.redacted)) << c.text;
}

// Covers redactSecrets, which works on SQL where redact works on messages. It blanks the secret
// itself and keeps the statement around it, so the model can still see what the query does.
TEST(AIRedaction, SecretsNeverLeaveTheTab) {
    struct Case {
        const char* text;
        const char* redacted;
    };
    // A replaced literal is written as '…' whatever its form was: the N prefix goes, and the
    // binary 0x0200ABCDEF turns into a quoted ellipsis while HASHED stays. In a connection string
    // just the password's value goes, up to the next semicolon or the closing quote, and the user
    // name is kept. Braces protect a semicolon, so in Pwd={a;b}c; the braced part is one value and
    // the c after it remains.
    const Case cases[] = {
        {"CREATE LOGIN app WITH PASSWORD = 'S3cr3t!', CHECK_POLICY = ON;",
         "CREATE LOGIN app WITH PASSWORD = '\u2026', CHECK_POLICY = ON;"},
        {"ALTER LOGIN app WITH PASSWORD=N'new''one' OLD_PASSWORD = 'old';",
         "ALTER LOGIN app WITH PASSWORD='\u2026' OLD_PASSWORD = '\u2026';"},
        {"CREATE LOGIN x WITH PASSWORD = 0x0200ABCDEF HASHED",
         "CREATE LOGIN x WITH PASSWORD = '\u2026' HASHED"},
        {"CREATE USER u WITH password = 'pw'", "CREATE USER u WITH password = '\u2026'"},
        {"CREATE CREDENTIAL c WITH IDENTITY = 'me', SECRET = 'blob-key';",
         "CREATE CREDENTIAL c WITH IDENTITY = 'me', SECRET = '\u2026';"},
        {"CREATE MASTER KEY ENCRYPTION BY PASSWORD = 'k3y';",
         "CREATE MASTER KEY ENCRYPTION BY PASSWORD = '\u2026';"},
        {"OPEN SYMMETRIC KEY k DECRYPTION BY PASSWORD = N'k3y';",
         "OPEN SYMMETRIC KEY k DECRYPTION BY PASSWORD = '\u2026';"},
        {"EXEC sp_addlinkedsrvlogin @rmtsrvname = 'S', @rmtuser = 'u', @rmtpassword = 'p@ss';",
         "EXEC sp_addlinkedsrvlogin @rmtsrvname = 'S', @rmtuser = 'u', @rmtpassword = '\u2026';"},
        {"EXEC sp_addlogin @loginame = 'u', @passwd = 'pw'",
         "EXEC sp_addlogin @loginame = 'u', @passwd = '\u2026'"},
        {"SELECT * FROM OPENROWSET('SQLNCLI', 'Server=s;User ID=sa;Password=hunter2;', 'SELECT 1')",
         "SELECT * FROM OPENROWSET('SQLNCLI', 'Server=s;User ID=sa;Password=\u2026;', 'SELECT 1')"},
        {"'Data Source=s;UID=sa;PWD=hunter2'", "'Data Source=s;UID=sa;PWD=\u2026'"},
        {"'Server=s;Pwd={a;b}c;'", "'Server=s;Pwd=\u2026c;'"},
        // Variables and ordinary text stay.
        {"ALTER LOGIN app WITH PASSWORD = @newPassword", "ALTER LOGIN app WITH PASSWORD = @newPassword"},
        {"SELECT password_hash, 'secret' AS s FROM sys.sql_logins",
         "SELECT password_hash, 'secret' AS s FROM sys.sql_logins"},
        // A literal given to a column named like a password is not ordinary text.
        {"UPDATE Users SET PasswordHash = 'x'", "UPDATE Users SET PasswordHash = '\u2026'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AIRedaction::redactSecrets(QString::fromUtf8(c.text)), QString::fromUtf8(c.redacted))
            << c.text;

    // Both the SQL and the extra text go through it on the way into a prompt.
    const auto messages = AIPrompts::messages(AIAction::fixError, u"CREATE LOGIN a WITH PASSWORD = 'p1'"_s,
                                              u"near PASSWORD = 'p1'"_s, AIContext{});
    // fixError is used because its user message holds both the SQL and the error text, so one
    // search covers both ways in. The closing quote is part of the search text, matching the
    // literal as it was typed.
    EXPECT_FALSE(messages[1].content.contains(u"p1'"_s));
}

// Covers secrets that no PASSWORD = '...' marks: arguments known by their position in a system
// procedure, double-quoted strings, nested quoting, and variables that receive a value before they
// are used as a password.
TEST(AIRedaction, PositionalDoubleQuotedAndVariablePasswordsAreBlankedToo) {
    struct Case {
        const char* text;
        const char* redacted;
    };
    // Positions depend on the procedure: the fifth argument of sp_addlinkedsrvlogin, the second of
    // sp_setapprole and sp_addlogin, the first two of sp_password. A schema prefix or other letter
    // case makes no difference, and NULL stays. A variable is blanked either for its name, as
    // @pwd, or for its use: @k is blanked at both assignments because PASSWORD = @k follows. In
    // contrast, @p keeps 'x' because the login takes @other. An empty password is blanked as well,
    // so the result doesn't reveal that it was empty.
    const Case cases[] = {
        {"EXEC sp_addlinkedsrvlogin 'S', 'false', NULL, 'u', 'p@ss';",
         "EXEC sp_addlinkedsrvlogin 'S', 'false', NULL, 'u', '\u2026';"},
        {"EXEC master.dbo.sp_addlinkedsrvlogin N'S', N'false', N'me', N'u', N'p''w'",
         "EXEC master.dbo.sp_addlinkedsrvlogin N'S', N'false', N'me', N'u', '\u2026'"},
        {"EXEC sp_setapprole 'app', 'Pa55';", "EXEC sp_setapprole 'app', '\u2026';"},
        {"EXEC sys.sp_setapprole N'app', {Encrypt N'Pa55'}, 'odbc';",
         "EXEC sys.sp_setapprole N'app', '\u2026', 'odbc';"},
        {"EXEC sp_password 'old', 'new', 'sa';", "EXEC sp_password '\u2026', '\u2026', 'sa';"},
        {"exec SP_PASSWORD NULL, N'new', 'sa'", "exec SP_PASSWORD NULL, '\u2026', 'sa'"},
        {"BACKUP DATABASE d TO DISK = 'd.bak' WITH MEDIAPASSWORD = 'mp', PASSWORD = 'p';",
         "BACKUP DATABASE d TO DISK = 'd.bak' WITH MEDIAPASSWORD = '\u2026', PASSWORD = '\u2026';"},
        {"CREATE LOGIN a WITH PASSWORD = \"dq\"\"pw\"", "CREATE LOGIN a WITH PASSWORD = '\u2026'"},
        {"EXEC sp_addlogin @loginame = 'u', @passwd = \"pw\"",
         "EXEC sp_addlogin @loginame = 'u', @passwd = '\u2026'"},
        {"EXEC sp_addlogin 'b', 'Hunter2!', 'master';", "EXEC sp_addlogin 'b', '\u2026', 'master';"},
        {"EXEC sys.sp_addapprole N'app', N'Pa55'", "EXEC sys.sp_addapprole N'app', '\u2026'"},
        {"EXEC sp_approlepassword 'app', 'N3w''pw';", "EXEC sp_approlepassword 'app', '\u2026';"},
        // Inside dynamic SQL the quotes stay doubled, so the statement still reads as written.
        {"EXEC ('CREATE LOGIN b WITH PASSWORD = ''Hunter2!''')",
         "EXEC ('CREATE LOGIN b WITH PASSWORD = ''\u2026''')"},
        {"EXEC (N'ALTER LOGIN b WITH PASSWORD = N''it''''s'', CHECK_POLICY = OFF')",
         "EXEC (N'ALTER LOGIN b WITH PASSWORD = ''\u2026'', CHECK_POLICY = OFF')"},
        {"CREATE LOGIN b WITH PASSWORD /*c*/ = 'Hunter2!'", "CREATE LOGIN b WITH PASSWORD /*c*/ = '\u2026'"},
        {"CREATE LOGIN b WITH PASSWORD = -- new\n 'Hunter2!'",
         "CREATE LOGIN b WITH PASSWORD = -- new\n '\u2026'"},
        {"CREATE CREDENTIAL c WITH IDENTITY = 'me', SECRET /* key */ = 'k'",
         "CREATE CREDENTIAL c WITH IDENTITY = 'me', SECRET /* key */ = '\u2026'"},
        {"EXEC sp_addlogin @loginame = 'u'", "EXEC sp_addlogin @loginame = 'u'"},
        {"CREATE LOGIN e WITH PASSWORD = '', CHECK_POLICY = OFF",
         "CREATE LOGIN e WITH PASSWORD = '\u2026', CHECK_POLICY = OFF"},
        {"SET @pwd = N'hunter2';", "SET @pwd = '\u2026';"},
        {"SELECT @Password = 'hunter2';", "SELECT @Password = '\u2026';"},
        {"DECLARE @password nvarchar(128) = 'hunter2';", "DECLARE @password nvarchar(128) = '\u2026';"},
        {"DECLARE @n int = 1, @apiSecret AS varchar(max) = \"k\";",
         "DECLARE @n int = 1, @apiSecret AS varchar(max) = '\u2026';"},
        // A variable that carries a password, whatever its name, is blanked where it gets its value.
        {"DECLARE @pw nvarchar(128) = N'Hunter2!';\nCREATE LOGIN b WITH PASSWORD = @pw;",
         "DECLARE @pw nvarchar(128) = '\u2026';\nCREATE LOGIN b WITH PASSWORD = @pw;"},
        {"DECLARE @k varchar(50);\nSET @k = 'Hunter2!';\nSELECT @k = 'Other1';\nALTER LOGIN b WITH PASSWORD = @k",
         "DECLARE @k varchar(50);\nSET @k = '\u2026';\nSELECT @k = '\u2026';\nALTER LOGIN b WITH PASSWORD = @k"},
        {"DECLARE @n int = 1, @s AS varchar(max) = 'blob-key';\nCREATE CREDENTIAL c WITH IDENTITY = 'me', SECRET = @s",
         "DECLARE @n int = 1, @s AS varchar(max) = '\u2026';\nCREATE CREDENTIAL c WITH IDENTITY = 'me', SECRET = @s"},
        {"DECLARE @r sysname = N'p@ss';\nEXEC sp_addlinkedsrvlogin @rmtsrvname = 'S', @rmtuser = 'u', @rmtpassword = @r;",
         "DECLARE @r sysname = '\u2026';\nEXEC sp_addlinkedsrvlogin @rmtsrvname = 'S', @rmtuser = 'u', @rmtpassword = @r;"},
        {"EXEC sp_addlinkedserver @server = 'S', @provider = 'MSOLEDBSQL', @provstr = 'Pwd=hunter2'",
         "EXEC sp_addlinkedserver @server = 'S', @provider = 'MSOLEDBSQL', @provstr = 'Pwd=\u2026'"},
        {"EXEC sp_addlinkedserver @server = 'S', @provstr = 'Pwd=@dm1n;Server=s'",
         "EXEC sp_addlinkedserver @server = 'S', @provstr = 'Pwd=\u2026;Server=s'"},
        {"EXEC sp_addlinkedserver @server = 'S', @provstr = 'UID=sa; PWD = \"qu;oted\"'",
         "EXEC sp_addlinkedserver @server = 'S', @provstr = 'UID=sa; PWD = \u2026'"},
        {"EXEC sp_addlinkedserver @server = 'S', @provstr = N'Server=s;UID=sa;Password=hunter2;'",
         "EXEC sp_addlinkedserver @server = 'S', @provstr = N'Server=s;UID=sa;Password=\u2026;'"},
        {"DECLARE @p varchar(20) = 'x';\nCREATE LOGIN b WITH PASSWORD = @other",
         "DECLARE @p varchar(20) = 'x';\nCREATE LOGIN b WITH PASSWORD = @other"},
        // What holds no password stays.
        {"EXEC sp_addlinkedsrvlogin 'S', 'true'", "EXEC sp_addlinkedsrvlogin 'S', 'true'"},
        {"EXEC sp_setapprole @rolename = 'app'", "EXEC sp_setapprole @rolename = 'app'"},
        {"SET @password = @typed;", "SET @password = @typed;"},
        {"IF @password_expired = 1 AND @name = 'x' PRINT 'y'",
         "IF @password_expired = 1 AND @name = 'x' PRINT 'y'"},
        {"SELECT \"Name\" FROM dbo.Users", "SELECT \"Name\" FROM dbo.Users"},
    };
    // Comparing the whole text also catches blanking that goes too far, such as a lost comment,
    // comma or user name.
    for (const auto& c : cases)
        EXPECT_EQ(AIRedaction::redactSecrets(QString::fromUtf8(c.text)), QString::fromUtf8(c.redacted))
            << c.text;
}

// Builds one plan that exceeds the summary's limits and checks the result line by line: header,
// warnings, operators, then index hints, statement after statement.
TEST(AIPrompts, PlanSummary) {
    EXPECT_EQ(AIPrompts::planSummary({}, 8), std::nullopt);
    // Documents without statements count as no plan at all, so the caller gets nullopt and no
    // empty summary.
    EXPECT_EQ(AIPrompts::planSummary({PlanDocument(), PlanDocument()}, 8), std::nullopt);

    PlanStatement statement(u"SELECT * FROM Orders"_s, u"SELECT"_s, 12.3);
    statement.degreeOfParallelism = 4;
    for (int i = 1; i <= 7; ++i)
        statement.warnings.append(u"Warning %1"_s.arg(i));
    // The tree is Top over Hash Match and Compute Scalar, with the scan and the seek under Hash
    // Match. Nodes are copied into their parents, so each must be complete before it is added.
    PlanNode root = node("Hash Match", 10, 120000);
    PlanNode scan = node("Clustered Index Scan", 62.4, 120000);
    scan.actualRows = 119872;
    // Just schema and table are set. The missing parts leave no stray dots, giving [dbo].[Orders].
    scan.objectRef = PlanObjectRef{std::nullopt, u"[dbo]"_s, u"[Orders]"_s, std::nullopt, std::nullopt};
    scan.predicate = u"[Status]='Open'"_s;
    // Two things are tested here: a fractional estimate is printed as 0.5, not rounded to a whole
    // number, and the value quoted in the warning is redacted.
    PlanNode seek = node("Index Seek", 10, 0.5, {u"Conversion of value 'x'"_s});
    // An infinite share must neither upset the sort nor be printed as a number: it ranks first and
    // shows as "?".
    PlanNode odd = node("Compute Scalar", std::numeric_limits<double>::infinity());
    root.children = {scan, seek};
    PlanNode top = node("Top", 10);
    top.children = {root, odd};
    statement.nodes = top;
    for (int i = 1; i <= 4; ++i) {
        MissingIndex hint;
        statement.missingIndexes.push_back(hint);
    }
    PlanDocument actual(1, QString(), {statement});
    actual.isActual = true;
    // A second document with no operators gives a header alone, and its numbering starts again at
    // 1.
    PlanDocument estimated(2, QString(), {PlanStatement(u"SELECT 2"_s, u"SELECT"_s, 0.5)});

    // The limit of 4 counts operators, not lines. Compute Scalar and the scan come first, then Top
    // and Hash Match; Index Seek has the same 10 percent but comes last in the tree, so it is the
    // one dropped.
    const auto summary = AIPrompts::planSummary({actual, estimated}, 4);
    ASSERT_TRUE(summary.has_value());
    const QStringList lines = summary->split(u'\n');
    // Guards the indexing below against a short summary. The exact count is checked at the end,
    // after the lines have been compared, so a surplus line doesn't hide which one is wrong.
    ASSERT_GE(lines.size(), 14);
    // The cost goes through PlanFormat::cost so that this test doesn't depend on how costs are
    // formatted.
    EXPECT_EQ(lines[0], u"Statement 1 (SELECT, cost "_s + PlanFormat::cost(12.3) +
                            u", actual plan, parallel DOP 4):"_s);
    EXPECT_EQ(lines[1], u"- Statement warning: Warning 1"_s);
    EXPECT_EQ(lines[5], u"- Statement warning: Warning 5"_s);
    // Costliest first; equal shares in tree order (Top, Hash Match, Index Seek).
    EXPECT_EQ(lines[6], u"- Compute Scalar, ? of cost, est 10 rows"_s);
    EXPECT_EQ(lines[7],
              u"- Clustered Index Scan, on [dbo].[Orders], 62 of cost, est 120,000 rows, actual 119,872 "
              u"rows, predicate [Status]='Open'"_s);
    EXPECT_EQ(lines[8], u"- Top, 10 of cost, est 10 rows"_s);
    EXPECT_EQ(lines[9], u"- Hash Match, 10 of cost, est 120,000 rows"_s);
    EXPECT_TRUE(lines[10].startsWith(u"- Missing index hint: "_s));
    EXPECT_TRUE(lines[12].startsWith(u"- Missing index hint: "_s));
    EXPECT_EQ(lines[13], u"Statement 1 (SELECT, cost "_s + PlanFormat::cost(0.5) + u", estimated plan):"_s);
    EXPECT_EQ(lines.size(), 14);

    // A limit of 0 removes the operator lines but not the header or the index hints.
    const auto headersOnly = AIPrompts::planSummary({actual}, 0);
    EXPECT_FALSE(headersOnly->contains(u"of cost"_s));
    EXPECT_TRUE(headersOnly->contains(u"Missing index hint"_s));

    // With room for all five operators the seek appears, which is the only way to see its redacted
    // warning.
    const auto allOps = AIPrompts::planSummary({actual}, 10);
    EXPECT_TRUE(allOps->contains(
        u"- Index Seek, 10 of cost, est 0.5 rows, warnings: Conversion of value '\u2026'"_s));
}

// An operator's line says per execution what the plan estimates per execution, and over how many
// runs what it counted over all of them.
TEST(AIPrompts, OperatorRowsSayPerExecutionOrInAll) {
    struct Case {
        const char* name;
        double estimated, rebinds;
        std::optional<qint64> actual, executions;
        qint64 threads;
        QString rows;
    };
    // The estimated number of executions is rebinds plus one: 427,575 rebinds give 427,576
    // executions, and 2.5 rows over 9 + 1 executions give 25 in all. With no rebinds the estimate
    // is printed plainly. Four executions on four threads are one run in parallel, so no "over 4
    // runs" is added. Zero executions read "never ran", which differs from running and returning 0
    // rows.
    const std::vector<Case> cases{
        {"one execution", 120000, 0, 119872, 1, 0, u"est 120,000 rows, actual 119,872 rows"_s},
        {"inner side of a loop, the one-row floor", 1, 427575, 0, 427576, 0,
         u"est 1 row per execution × 427,576 executions (427,576 in all), actual 0 rows over 427,576 runs"_s},
        {"never ran", 3140, 0, 0, 0, 0, u"est 3,140 rows, never ran"_s},
        {"one run split over four threads", 4000, 0, 4000, 4, 4, u"est 4,000 rows, actual 4,000 rows"_s},
        {"estimated plan", 2.5, 9, std::nullopt, std::nullopt, 0,
         u"est 2.5 rows per execution × 10 executions (25 in all)"_s},
    };
    for (const Case& c : cases) {
        PlanNode n = node("Index Seek", 50, c.estimated);
        n.editExtras().estimatedRebinds = c.rebinds;
        // The document isn't marked as actual here, so the actual counts come from the node's own
        // fields.
        n.actualRows = c.actual;
        n.actualExecutions = c.executions;
        n.editExtras().actualThreads = c.threads;
        PlanStatement statement(u"SELECT 1"_s, u"SELECT"_s, 1);
        statement.nodes = n;
        const auto summary = AIPrompts::planSummary({PlanDocument(0, QString(), {statement})}, 4);
        ASSERT_TRUE(summary) << c.name;
        EXPECT_EQ(summary->split(u'\n').value(1), u"- Index Seek, 50 of cost, "_s + c.rows) << c.name;
    }
}

// Covers reading SQL back out of an answer, including answers that stop before the closing fence.
TEST(AIPrompts, CodeBlocks) {
    struct Case {
        QString answer;
        QStringList blocks;
    };
    // Untagged fences and the tags sql, tsql, t-sql and mssql count as SQL; json and python blocks
    // are skipped, but their closing fences must still be consumed or the next block would be
    // paired wrongly. A block left open is returned if a line follows its fence, so "SELECT 2" is
    // found while a bare "```sql" at the end gives nothing. An empty closed block counts as one
    // empty string. Fences may be indented and a closing one may have text after it; indentation
    // and blank lines inside a block are kept.
    const Case cases[] = {
        {u"Try:\n```sql\nSELECT 1\n```\n```json\n{}\n```\n```\nSELECT 2"_s, {u"SELECT 1"_s, u"SELECT 2"_s}},
        {u"```TSQL\n```"_s, {QString()}},
        {u"text\n```sql"_s, {}},
        {u"  ```sql\n    SELECT a\n\n  FROM t\n   ``` trailing"_s, {u"    SELECT a\n\n  FROM t"_s}},
        {u"```T-SQL\nA\n```\n```mssql\nB\n```\n```python\nC\n```\n```\nD\n```"_s, {u"A"_s, u"B"_s, u"D"_s}},
        {u"no code at all"_s, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AIPrompts::codeBlocks(c.answer), c.blocks) << c.answer.toStdString();
}
