/*
 * Checks how StatementSplitter cuts T-SQL into GO batches, statements and simple statements.
 * Tables of short texts fix the exact cuts; long generated scripts then compare the faster ways of
 * asking (words looked up beforehand, blocks stepped over, blanks or comments left out) with the
 * plain call. A text goes through the Lexer, and its tokens go to the splitter together with that
 * same text, since tokens carry only offsets into it. Word lists and block jumps are indexed by
 * token, so they belong to the one list they were made from. The comparisons prove agreement only;
 * the tables carry the expected results.
 */
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Structure/SplitterTestScripts.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

namespace {

// Example texts use "|" for a line break.
QString sql(const char* text) {
    // The bar is one character, as is the line break that replaces it, so an offset counted in the
    // literal also holds in the result as long as the literal is ASCII. A text built here cannot
    // contain a real bar.
    return QString::fromUtf8(text).replace(u'|', u'\n');
}

// Cuts in two stages, first at GO and then inside each batch, and joins the results of all batches
// into one list. Both stages must get the same tokens and text. The strings are cut from the text
// by range, so they show exactly what a statement includes: its semicolon, but not the blanks or
// comments around it.
std::vector<QString> statementTexts(const QString& text) {
    const auto tokens = Lexer::tokenize(text);
    std::vector<QString> out;
    for (const Batch& b : StatementSplitter::batches(tokens, text))
        for (const Statement& s : StatementSplitter::statements(tokens, text, b))
            out.push_back(text.mid(s.range.start, s.range.length()));
    return out;
}

// The token list lives only for this call. That is enough, because a Batch is made of offsets, a
// repeat count and a line number.
std::vector<Batch> batchesOf(const QString& text) {
    return StatementSplitter::batches(Lexer::tokenize(text), text);
}

} // namespace

// A batch needs at least one code token. Blanks, comments and GO lines yield nothing, even where a
// GO carries a count, and asking for the statement at offset 0 must then find none rather than an
// empty one.
TEST(StatementSplitter, TextsWithoutCodeGiveNoBatches) {
    for (const char* text :
         {"", "   \t ", "-- note|  /* block */", "GO", "GO|GO", "  |GO 5|-- only a note|GO"}) {
        const QString t = sql(text);
        EXPECT_TRUE(batchesOf(t).empty()) << text;
        EXPECT_FALSE(StatementSplitter::statement(0, t)) << text;
    }
}

TEST(StatementSplitter, BatchesAtGoWithRepeatCountAndStartLine) {
    const QString text = sql("SELECT 1|GO 3|SELECT 2");
    const auto batches = batchesOf(text);
    // An ASSERT leaves the test when it fails, which keeps the indexing below from reading past a
    // list that is too short.
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0], (Batch{TextRange{0, 9}, 3, 0})); // "SELECT 1" and its line break
    EXPECT_EQ(text.mid(batches[1].range.start, batches[1].range.length()), u"SELECT 2");
    // A count belongs to the batch in front of its GO, so the 3 went to the first batch. The last
    // batch has no GO after it and runs once.
    EXPECT_EQ(batches[1].repeatCount, 1);
    EXPECT_EQ(batches[1].startLine, 2);
}

// A GO without a count, with 0, or with a number too large for the type gives a single run. The
// largest qint64 is still taken as written, while one more falls back to 1 instead of being
// clamped or wrapping round.
TEST(StatementSplitter, RepeatCountAfterGo) {
    struct Case {
        const char* text;
        qint64 repeat;
    };
    // The rows also cover lower case, blanks around the number and a comment behind it. Each text
    // has one batch with code; the empty rest after the GO line must not add a second.
    const Case cases[] = {
        {"SELECT 1|GO|", 1},
        {"SELECT 1|GO 0|", 1},
        {"SELECT 1|GO 1|", 1},
        {"SELECT 1|go  7  |", 7},
        {"SELECT 1|GO 5 -- five times|", 5},
        {"SELECT 1|GO 9223372036854775807|", 9223372036854775807LL},
        {"SELECT 1|GO 9223372036854775808|", 1},
        {"SELECT 1|GO 1234567890123456789012345|", 1},
    };
    for (const auto& c : cases) {
        const auto batches = batchesOf(sql(c.text));
        ASSERT_EQ(batches.size(), 1u) << c.text;
        EXPECT_EQ(batches[0].repeatCount, c.repeat) << c.text;
    }
}

TEST(StatementSplitter, BlankLinesAtTheTopOfABatchAreLeftOut) {
    {
        // The two leading line breaks are dropped: the range starts at offset 2, ends at 2 + 8 =
        // 10, and the start line moves to 2 with it.
        const QString text = sql("||SELECT 1");
        const auto batches = batchesOf(text);
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_EQ(batches[0], (Batch{TextRange{2, 10}, 1, 2}));
    }
    {
        // A line holding blanks does not move the start.
        const QString text = sql("  |SELECT 1");
        // The two blanks make the first line more than a bare line break, so the range covers the
        // whole text, 2 + 1 + 8 = 11 characters, and the start line stays 0.
        const auto batches = batchesOf(text);
        ASSERT_EQ(batches.size(), 1u);
        EXPECT_EQ(batches[0], (Batch{TextRange{0, 11}, 1, 0}));
    }
    {
        // CR LF is one line break; the last batch runs to the end of the last token.
        const QString text = u"SELECT 1\r\nGO\r\n\r\nSELECT 2\r\n-- tail\r\n"_s;
        const auto batches = batchesOf(text);
        ASSERT_EQ(batches.size(), 2u);
        EXPECT_EQ(batches[1].startLine, 3);
        EXPECT_EQ(batches[1].range.start, text.indexOf(u"SELECT 2"));
        // The batch keeps the trailing comment and its line break, although no statement in it
        // would include them.
        EXPECT_EQ(batches[1].range.end, text.size());
    }
}

TEST(StatementSplitter, MultiLineStringsAndCommentsCountTheirLines) {
    for (const char* text :
         {"SELECT 'a|b|c'|GO|SELECT 2", "SELECT 1 /* a|b|c */ |GO|SELECT 2", "SELECT [a|b|c]|GO|SELECT 2"}) {
        const auto batches = batchesOf(sql(text));
        ASSERT_EQ(batches.size(), 2u) << text;
        EXPECT_EQ(batches[1].startLine, 4) << text;
    }
}

// Token spans are half open, like the text ranges. The first one ends at the index of the GO
// token, which belongs to neither batch, and the second ends at the size of the list.
TEST(StatementSplitter, BatchSpansCoverTheBatchTokens) {
    const QString text = sql("SELECT 1|GO 2|SELECT 2");
    const auto tokens = Lexer::tokenize(text);
    const auto spans = StatementSplitter::batchSpans(tokens, text);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].tokens.start, 0);
    // The end of a span can be used as an index only because a GO follows this batch; for the last
    // span it would lie past the list.
    EXPECT_EQ(tokens[size_t(spans[0].tokens.end)].kind, TokenKind::batchSeparator);
    EXPECT_EQ(spans[1].tokens.end, qsizetype(tokens.size()));
    EXPECT_EQ(tokens[size_t(spans[1].tokens.start)].range.start, spans[1].batch.range.start);
    // With no tokens there are no spans, even though the text passed along is not empty.
    EXPECT_TRUE(StatementSplitter::batchSpans({}, text).empty());
}

// Each row is a text and the complete list of statements it must give. Whole lists are compared,
// so a missing cut, an extra cut, a wrong order and a stray blank or comment at an edge all fail.
TEST(StatementSplitter, StatementBoundaries) {
    struct Case {
        const char* text;
        std::vector<const char*> statements;
    };
    // Many rows come in pairs that differ only in what makes a word start a statement. IF takes
    // one statement as its body, so after SET @b = 2 the SELECT 3 is new, while ELSE joins the IF
    // that a semicolon had just closed. In GRANT SELECT ON t TO u SELECT 1 the first SELECT is a
    // permission and the second, after the grantee, a start. A new row is best added with its
    // opposite, to show that a rule does not reach too far.
    const Case cases[] = {
        {"IF @a = 1 SELECT 1; ELSE SELECT 2;", {"IF @a = 1 SELECT 1; ELSE SELECT 2;"}},
        {"IF @a = 1 SET @b = 2 SELECT 3", {"IF @a = 1 SET @b = 2", "SELECT 3"}},
        {"IF @a = 1 SELECT 1; SELECT 2", {"IF @a = 1 SELECT 1;", "SELECT 2"}},
        {"INSERT INTO t SELECT a FROM s SELECT 1", {"INSERT INTO t SELECT a FROM s", "SELECT 1"}},
        {"INSERT INTO t (a) VALUES (1) SELECT 2", {"INSERT INTO t (a) VALUES (1)", "SELECT 2"}},
        {"INSERT t EXEC p", {"INSERT t EXEC p"}},
        {"WITH c AS (SELECT 1 AS a) SELECT a FROM c", {"WITH c AS (SELECT 1 AS a) SELECT a FROM c"}},
        {"WITH c AS (SELECT 1 AS a) INSERT INTO t SELECT a FROM c",
         {"WITH c AS (SELECT 1 AS a) INSERT INTO t SELECT a FROM c"}},
        {"SELECT 1 WITH c AS (SELECT 2 AS a) SELECT a FROM c",
         {"SELECT 1", "WITH c AS (SELECT 2 AS a) SELECT a FROM c"}},
        {"SELECT a FROM t WITH (NOLOCK)", {"SELECT a FROM t WITH (NOLOCK)"}},
        {"SELECT a FROM t x WITH (NOLOCK)", {"SELECT a FROM t x WITH (NOLOCK)"}},
        // Starter words inside one statement.
        {"IF a = 1 BEGIN SELECT 1 END ELSE IF b = 2 BEGIN SELECT 2 END",
         {"IF a = 1 BEGIN SELECT 1 END ELSE IF b = 2 BEGIN SELECT 2 END"}},
        {"IF a = 1 IF b = 1 SELECT 1 SELECT 2", {"IF a = 1 IF b = 1 SELECT 1", "SELECT 2"}},
        {"DROP TABLE IF EXISTS t", {"DROP TABLE IF EXISTS t"}},
        {"DROP TABLE t IF EXISTS (SELECT 1) PRINT 1", {"DROP TABLE t", "IF EXISTS (SELECT 1) PRINT 1"}},
        {"ALTER TABLE t DROP COLUMN IF EXISTS c", {"ALTER TABLE t DROP COLUMN IF EXISTS c"}},
        {"ALTER TABLE t ALTER COLUMN c int NOT NULL", {"ALTER TABLE t ALTER COLUMN c int NOT NULL"}},
        {"ALTER TABLE t DROP CONSTRAINT k, COLUMN c", {"ALTER TABLE t DROP CONSTRAINT k, COLUMN c"}},
        {"ALTER DATABASE d SET SINGLE_USER WITH ROLLBACK IMMEDIATE",
         {"ALTER DATABASE d SET SINGLE_USER WITH ROLLBACK IMMEDIATE"}},
        {"SELECT 1 ROLLBACK", {"SELECT 1", "ROLLBACK"}},
        // WITH inside a statement is an option list, not a CTE.
        {"SELECT TOP 10 PERCENT WITH TIES a FROM t ORDER BY a",
         {"SELECT TOP 10 PERCENT WITH TIES a FROM t ORDER BY a"}},
        {"SELECT TOP 10 WITH TIES a FROM t ORDER BY a", {"SELECT TOP 10 WITH TIES a FROM t ORDER BY a"}},
        {"BACKUP DATABASE d TO DISK = N'x.bak' WITH INIT, STATS = 10",
         {"BACKUP DATABASE d TO DISK = N'x.bak' WITH INIT, STATS = 10"}},
        {"SELECT 1 WITH XMLNAMESPACES ('u' AS n) SELECT 2",
         {"SELECT 1", "WITH XMLNAMESPACES ('u' AS n) SELECT 2"}},
        {"SELECT 1 WITH c (a) AS (SELECT 2) SELECT a FROM c",
         {"SELECT 1", "WITH c (a) AS (SELECT 2) SELECT a FROM c"}},
        {"UPDATE t SET a = 1 SELECT 2", {"UPDATE t SET a = 1", "SELECT 2"}},
        {"UPDATE STATISTICS t SET NOCOUNT ON", {"UPDATE STATISTICS t", "SET NOCOUNT ON"}},
        {"BEGIN TRAN SELECT 1 COMMIT", {"BEGIN TRAN", "SELECT 1", "COMMIT"}},
        {"BEGIN DISTRIBUTED TRANSACTION SELECT 1", {"BEGIN DISTRIBUTED TRANSACTION", "SELECT 1"}},
        {"BEGIN TRY SELECT 1 END TRY BEGIN CATCH SELECT 2 END CATCH",
         {"BEGIN TRY SELECT 1 END TRY BEGIN CATCH SELECT 2 END CATCH"}},
        {"BEGIN SELECT 1; SELECT 2; END SELECT 3", {"BEGIN SELECT 1; SELECT 2; END", "SELECT 3"}},
        {"CREATE PROCEDURE p AS SELECT 1; SELECT 2", {"CREATE PROCEDURE p AS SELECT 1; SELECT 2"}},
        {"CREATE OR ALTER PROCEDURE p AS SELECT 1; SELECT 2",
         {"CREATE OR ALTER PROCEDURE p AS SELECT 1; SELECT 2"}},
        {"CREATE TABLE t (a int) SELECT 1", {"CREATE TABLE t (a int)", "SELECT 1"}},
        {"GRANT SELECT ON t TO u SELECT 1", {"GRANT SELECT ON t TO u", "SELECT 1"}},
        {"ALTER TABLE t ADD CONSTRAINT f FOREIGN KEY (a) REFERENCES r (a) ON DELETE CASCADE ON UPDATE SET "
         "NULL",
         {"ALTER TABLE t ADD CONSTRAINT f FOREIGN KEY (a) REFERENCES r (a) ON DELETE CASCADE ON UPDATE SET "
          "NULL"}},
        {"ALTER DATABASE d SET RECOVERY SIMPLE", {"ALTER DATABASE d SET RECOVERY SIMPLE"}},
        {"SELECT a FROM t ORDER BY a OFFSET 0 ROWS FETCH NEXT 5 ROWS ONLY",
         {"SELECT a FROM t ORDER BY a OFFSET 0 ROWS FETCH NEXT 5 ROWS ONLY"}},
        {"OPEN c FETCH NEXT FROM c", {"OPEN c", "FETCH NEXT FROM c"}},
        {"SELECT 1 UNION ALL SELECT 2", {"SELECT 1 UNION ALL SELECT 2"}},
        {"SELECT CASE WHEN a = 1 THEN 2 END FROM t SELECT 3",
         {"SELECT CASE WHEN a = 1 THEN 2 END FROM t", "SELECT 3"}},
        {"SELECT 1; ;", {"SELECT 1;", ";"}},
        {"  -- lead|SELECT 1 -- tail|", {"SELECT 1"}},
        {"DECLARE @x int SET @x = 1", {"DECLARE @x int", "SET @x = 1"}},
        // Only the statement just emitted is taken back for ELSE.
        {"IF @a = 1 SELECT 1; SELECT 2; ELSE SELECT 3",
         {"IF @a = 1 SELECT 1;", "SELECT 2;", "ELSE SELECT 3"}},
        {"IF @a = 1 BEGIN SELECT 1; END ELSE BEGIN SELECT 2; END SELECT 3",
         {"IF @a = 1 BEGIN SELECT 1; END ELSE BEGIN SELECT 2; END", "SELECT 3"}},
        {"WHILE @i < 3 SET @i += 1 PRINT @i", {"WHILE @i < 3 SET @i += 1", "PRINT @i"}},
        {"BEGIN BEGIN SELECT CASE WHEN 1 = 1 THEN 2 END; END END SELECT 4",
         {"BEGIN BEGIN SELECT CASE WHEN 1 = 1 THEN 2 END; END END", "SELECT 4"}},
        {"SELECT 'GO' /* ; SELECT */ -- ; SELECT|SELECT 2", {"SELECT 'GO'", "SELECT 2"}},
        {"CREATE TRIGGER tr ON t FOR UPDATE AS UPDATE t SET a = 1; SELECT 1",
         {"CREATE TRIGGER tr ON t FOR UPDATE AS UPDATE t SET a = 1; SELECT 1"}},
        {"DENY UPDATE ON t TO u UPDATE t SET a = 1", {"DENY UPDATE ON t TO u", "UPDATE t SET a = 1"}},
        {"select 1 union select 2 insert t values (1)", {"select 1 union select 2", "insert t values (1)"}},
        // A label (its colon right after the name) is a statement of its own, after END too.
        {"PRINT 1 Done: PRINT 2", {"PRINT 1", "Done:", "PRINT 2"}},
        {"IF @a = 1 BEGIN GOTO ReturnCode END ReturnCode: RETURN",
         {"IF @a = 1 BEGIN GOTO ReturnCode END", "ReturnCode:", "RETURN"}},
        {"IF @a = 1 BEGIN SELECT 1 END ELSE BEGIN SELECT 2 END done:|SELECT 3",
         {"IF @a = 1 BEGIN SELECT 1 END ELSE BEGIN SELECT 2 END", "done:", "SELECT 3"}},
        {"Retry:|Again: SET @i += 1", {"Retry:", "Again:", "SET @i += 1"}},
        {"Done:;", {"Done:;"}},
        {"SELECT 1|Done:", {"SELECT 1", "Done:"}},
        {"WHILE 1 = 1 BEGIN again: BREAK END", {"WHILE 1 = 1 BEGIN again: BREAK END"}},
        {"CREATE PROCEDURE p AS x: RETURN", {"CREATE PROCEDURE p AS x: RETURN"}},
        // A routine runs to the last code token, whatever comes before it: unbalanced blocks and
        // parentheses, labels, ELSE after a semicolon, comments at the end.
        {"SELECT 1; CREATE PROC p AS SELECT 1; IF 1 = 1 SELECT 2; ELSE SELECT 3;|x: END END ) (|-- tail",
         {"SELECT 1;", "CREATE PROC p AS SELECT 1; IF 1 = 1 SELECT 2; ELSE SELECT 3;|x: END END ) ("}},
        {"CREATE OR ALTER FUNCTION f() RETURNS int AS BEGIN RETURN 1 END /* c */",
         {"CREATE OR ALTER FUNCTION f() RETURNS int AS BEGIN RETURN 1 END"}},
        {"ALTER TRIGGER t ON x AFTER INSERT AS SET NOCOUNT ON;|/* tail */|",
         {"ALTER TRIGGER t ON x AFTER INSERT AS SET NOCOUNT ON;"}},
        // Not a label: a blank before the colon, or the scope operator.
        {"SELECT a FROM t Done : PRINT 2", {"SELECT a FROM t Done :", "PRINT 2"}},
        {"SELECT geography::Point(1, 2, 4326)", {"SELECT geography::Point(1, 2, 4326)"}},
    };
    for (const auto& c : cases) {
        const auto got = statementTexts(sql(c.text));
        std::vector<QString> want;
        // The expected strings go through sql() as well, because a statement may contain line
        // breaks of its own, also written as bars.
        for (const char* s : c.statements)
            want.push_back(sql(s));
        EXPECT_EQ(got, want) << c.text;
    }
}

// The statement words an ALTER's or a CREATE's own grammar takes (its action after the object's
// name, DROP of an attribute, SET (...) and DROP (...) lists, the words after a comma, CREATE SCHEMA's
// elements) stay in the statement; the same words where the statement is complete start one of their
// own, with or without a line break or ";" before them. An IF, WHILE or ELSE before the ALTER changes
// nothing. END CONVERSATION is a statement of its own, inside blocks too.
TEST(StatementSplitter, DefinitionsKeepTheirOwnClausesAndEndBeforeTheNextStatement) {
    struct Case {
        const char* text;
        std::vector<const char*> statements;
    };
    // The first group holds words that stay in their statement, the second the same words after a
    // complete one, the last END CONVERSATION. What counts is whether the action has been read:
    // ALTER LOGIN l DROP CREDENTIAL c is one statement, but after ALTER LOGIN l ENABLE the same
    // DROP starts another. Likewise ALTER DATABASE d SET RECOVERY FULL uses up its SET, so a
    // following SET NOCOUNT ON stands alone. A change to one rule should be checked against both
    // groups.
    const Case cases[] = {
        // DROP, SET, MERGE, GRANT and DENY that the statement's grammar takes.
        {"ALTER ROLE r DROP MEMBER u", {"ALTER ROLE r DROP MEMBER u"}},
        {"ALTER SERVER ROLE sr DROP MEMBER [dom\\u]", {"ALTER SERVER ROLE sr DROP MEMBER [dom\\u]"}},
        {"ALTER TABLE t ALTER COLUMN c DROP MASKED", {"ALTER TABLE t ALTER COLUMN c DROP MASKED"}},
        {"ALTER TABLE t ALTER COLUMN c DROP NOT FOR REPLICATION",
         {"ALTER TABLE t ALTER COLUMN c DROP NOT FOR REPLICATION"}},
        {"ALTER TABLE dbo.t DROP ck_a", {"ALTER TABLE dbo.t DROP ck_a"}},
        {"ALTER TABLE t DROP IF EXISTS ck_a, COLUMN IF EXISTS c",
         {"ALTER TABLE t DROP IF EXISTS ck_a, COLUMN IF EXISTS c"}},
        {"ALTER TABLE [dbo].[t]|SET (LOCK_ESCALATION = AUTO)",
         {"ALTER TABLE [dbo].[t]|SET (LOCK_ESCALATION = AUTO)"}},
        {"ALTER TABLE t SWITCH PARTITION 1 TO t2 PARTITION 1 WITH (WAIT_AT_LOW_PRIORITY (MAX_DURATION = 1 "
         "MINUTES, ABORT_AFTER_WAIT = BLOCKERS))",
         {"ALTER TABLE t SWITCH PARTITION 1 TO t2 PARTITION 1 WITH (WAIT_AT_LOW_PRIORITY (MAX_DURATION = 1 "
          "MINUTES, ABORT_AFTER_WAIT = BLOCKERS))"}},
        {"ALTER SYMMETRIC KEY k ADD ENCRYPTION BY PASSWORD = 'x', DROP ENCRYPTION BY CERTIFICATE c",
         {"ALTER SYMMETRIC KEY k ADD ENCRYPTION BY PASSWORD = 'x', DROP ENCRYPTION BY CERTIFICATE c"}},
        {"ALTER MASTER KEY DROP ENCRYPTION BY SERVICE MASTER KEY",
         {"ALTER MASTER KEY DROP ENCRYPTION BY SERVICE MASTER KEY"}},
        {"ALTER EVENT SESSION s ON SERVER DROP EVENT sqlserver.a, DROP EVENT sqlserver.b DROP TARGET "
         "package0.ring_buffer",
         {"ALTER EVENT SESSION s ON SERVER DROP EVENT sqlserver.a, DROP EVENT sqlserver.b DROP TARGET "
          "package0.ring_buffer"}},
        {"CREATE BROKER PRIORITY p FOR CONVERSATION|SET (CONTRACT_NAME = ANY, PRIORITY_LEVEL = 5)",
         {"CREATE BROKER PRIORITY p FOR CONVERSATION|SET (CONTRACT_NAME = ANY, PRIORITY_LEVEL = 5)"}},
        {"ALTER PARTITION FUNCTION pf() MERGE RANGE (10)",
         {"ALTER PARTITION FUNCTION pf() MERGE RANGE (10)"}},
        {"ALTER DATABASE d SET RECOVERY FULL, PAGE_VERIFY CHECKSUM",
         {"ALTER DATABASE d SET RECOVERY FULL, PAGE_VERIFY CHECKSUM"}},
        {"ALTER DATABASE CURRENT SET ANSI_NULLS ON", {"ALTER DATABASE CURRENT SET ANSI_NULLS ON"}},
        {"ALTER DATABASE SCOPED CONFIGURATION FOR SECONDARY SET MAXDOP = PRIMARY",
         {"ALTER DATABASE SCOPED CONFIGURATION FOR SECONDARY SET MAXDOP = PRIMARY"}},
        {"ALTER SERVER CONFIGURATION SET PROCESS AFFINITY CPU = AUTO",
         {"ALTER SERVER CONFIGURATION SET PROCESS AFFINITY CPU = AUTO"}},
        {"ALTER LOGIN l DROP CREDENTIAL c", {"ALTER LOGIN l DROP CREDENTIAL c"}},
        {"ALTER AVAILABILITY GROUP ag SET (AUTOMATED_BACKUP_PREFERENCE = SECONDARY)",
         {"ALTER AVAILABILITY GROUP ag SET (AUTOMATED_BACKUP_PREFERENCE = SECONDARY)"}},
        {"ALTER AVAILABILITY GROUP [ag] DENY CREATE ANY DATABASE",
         {"ALTER AVAILABILITY GROUP [ag] DENY CREATE ANY DATABASE"}},
        {"ALTER FULLTEXT INDEX ON dbo.t SET CHANGE_TRACKING AUTO",
         {"ALTER FULLTEXT INDEX ON dbo.t SET CHANGE_TRACKING AUTO"}},
        {"ALTER FULLTEXT INDEX ON t DROP (c) WITH NO POPULATION",
         {"ALTER FULLTEXT INDEX ON t DROP (c) WITH NO POPULATION"}},
        {"ALTER FULLTEXT INDEX ON t ALTER COLUMN c DROP STATISTICAL_SEMANTICS",
         {"ALTER FULLTEXT INDEX ON t ALTER COLUMN c DROP STATISTICAL_SEMANTICS"}},
        {"ALTER FULLTEXT STOPLIST s DROP 'word' LANGUAGE 'English'",
         {"ALTER FULLTEXT STOPLIST s DROP 'word' LANGUAGE 'English'"}},
        {"ALTER FULLTEXT STOPLIST s DROP ALL", {"ALTER FULLTEXT STOPLIST s DROP ALL"}},
        {"ALTER SEARCH PROPERTY LIST l DROP 'Title'", {"ALTER SEARCH PROPERTY LIST l DROP 'Title'"}},
        {"ALTER SERVER AUDIT SPECIFICATION s FOR SERVER AUDIT a ADD (FAILED_LOGIN_GROUP), DROP "
         "(SUCCESSFUL_LOGIN_GROUP) WITH (STATE = ON)",
         {"ALTER SERVER AUDIT SPECIFICATION s FOR SERVER AUDIT a ADD (FAILED_LOGIN_GROUP), DROP "
          "(SUCCESSFUL_LOGIN_GROUP) WITH (STATE = ON)"}},
        {"ALTER INDEX ix ON dbo.t SET (ALLOW_PAGE_LOCKS = ON)",
         {"ALTER INDEX ix ON dbo.t SET (ALLOW_PAGE_LOCKS = ON)"}},
        {"ALTER ASSEMBLY a DROP FILE ALL", {"ALTER ASSEMBLY a DROP FILE ALL"}},
        {"ALTER COLUMN ENCRYPTION KEY k DROP VALUE (COLUMN_MASTER_KEY = m)",
         {"ALTER COLUMN ENCRYPTION KEY k DROP VALUE (COLUMN_MASTER_KEY = m)"}},
        {"ALTER SECURITY POLICY p ALTER FILTER PREDICATE f(c) ON t, DROP BLOCK PREDICATE ON u",
         {"ALTER SECURITY POLICY p ALTER FILTER PREDICATE f(c) ON t, DROP BLOCK PREDICATE ON u"}},
        {"ALTER EXTERNAL DATA SOURCE ds SET LOCATION = 'x'",
         {"ALTER EXTERNAL DATA SOURCE ds SET LOCATION = 'x'"}},
        {"CREATE SCHEMA s AUTHORIZATION o CREATE TABLE t (a int) CREATE VIEW v AS SELECT a FROM t GRANT "
         "SELECT ON v TO u DENY UPDATE ON t TO u|SELECT 1",
         {"CREATE SCHEMA s AUTHORIZATION o CREATE TABLE t (a int) CREATE VIEW v AS SELECT a FROM t GRANT "
          "SELECT ON v TO u DENY UPDATE ON t TO u",
          "SELECT 1"}},
        {"IF @a = 1 ALTER DATABASE d SET RECOVERY FULL ELSE ALTER ROLE r DROP MEMBER u",
         {"IF @a = 1 ALTER DATABASE d SET RECOVERY FULL ELSE ALTER ROLE r DROP MEMBER u"}},
        {"IF OBJECT_ID('t') IS NOT NULL DROP TABLE IF EXISTS t",
         {"IF OBJECT_ID('t') IS NOT NULL DROP TABLE IF EXISTS t"}},
        // The same words starting a statement after a complete one.
        {"ALTER TABLE t ADD c int|SET NOCOUNT ON", {"ALTER TABLE t ADD c int", "SET NOCOUNT ON"}},
        {"ALTER TABLE t ADD c int DROP TABLE x", {"ALTER TABLE t ADD c int", "DROP TABLE x"}},
        {"CREATE TABLE t (a int) DROP TABLE x", {"CREATE TABLE t (a int)", "DROP TABLE x"}},
        {"ALTER TABLE t ADD CONSTRAINT d DEFAULT 0 FOR c WITH VALUES|SET NOCOUNT ON",
         {"ALTER TABLE t ADD CONSTRAINT d DEFAULT 0 FOR c WITH VALUES", "SET NOCOUNT ON"}},
        {"ALTER TABLE t ALTER COLUMN c int MERGE INTO t USING s ON 1 = 0 WHEN NOT MATCHED THEN INSERT (a) "
         "VALUES (1);",
         {"ALTER TABLE t ALTER COLUMN c int",
          "MERGE INTO t USING s ON 1 = 0 WHEN NOT MATCHED THEN INSERT (a) VALUES (1);"}},
        {"SELECT 1 MERGE t USING s ON t.a = s.a WHEN MATCHED THEN DELETE;",
         {"SELECT 1", "MERGE t USING s ON t.a = s.a WHEN MATCHED THEN DELETE;"}},
        {"ALTER PARTITION FUNCTION pf() SPLIT RANGE (5) MERGE INTO t USING s ON 1 = 0 WHEN MATCHED THEN "
         "DELETE;",
         {"ALTER PARTITION FUNCTION pf() SPLIT RANGE (5)",
          "MERGE INTO t USING s ON 1 = 0 WHEN MATCHED THEN DELETE;"}},
        {"ALTER ROLE r ADD MEMBER u DROP ROLE x", {"ALTER ROLE r ADD MEMBER u", "DROP ROLE x"}},
        {"ALTER TABLE t ADD CONSTRAINT pk PRIMARY KEY (a)|DROP TABLE x",
         {"ALTER TABLE t ADD CONSTRAINT pk PRIMARY KEY (a)", "DROP TABLE x"}},
        {"ALTER TABLE t DROP COLUMN c|DROP COLUMN MASTER KEY k",
         {"ALTER TABLE t DROP COLUMN c", "DROP COLUMN MASTER KEY k"}},
        {"ALTER TABLE t DROP COLUMN c|ALTER COLUMN ENCRYPTION KEY k DROP VALUE (COLUMN_MASTER_KEY = m)",
         {"ALTER TABLE t DROP COLUMN c", "ALTER COLUMN ENCRYPTION KEY k DROP VALUE (COLUMN_MASTER_KEY = m)"}},
        {"ALTER PARTITION SCHEME ps NEXT USED [PRIMARY]|SET NOCOUNT ON",
         {"ALTER PARTITION SCHEME ps NEXT USED [PRIMARY]", "SET NOCOUNT ON"}},
        {"ALTER EVENT SESSION s ON SERVER STATE = START DROP EVENT SESSION t ON SERVER",
         {"ALTER EVENT SESSION s ON SERVER STATE = START", "DROP EVENT SESSION t ON SERVER"}},
        {"ALTER TABLE t ADD c int DROP EVENT NOTIFICATION n ON SERVER",
         {"ALTER TABLE t ADD c int", "DROP EVENT NOTIFICATION n ON SERVER"}},
        {"ALTER DATABASE d SET RECOVERY FULL SET NOCOUNT ON",
         {"ALTER DATABASE d SET RECOVERY FULL", "SET NOCOUNT ON"}},
        {"ALTER DATABASE d MODIFY NAME = e|SET NOCOUNT ON",
         {"ALTER DATABASE d MODIFY NAME = e", "SET NOCOUNT ON"}},
        {"ALTER SERVER CONFIGURATION SET PROCESS AFFINITY CPU = AUTO SET NOCOUNT ON",
         {"ALTER SERVER CONFIGURATION SET PROCESS AFFINITY CPU = AUTO", "SET NOCOUNT ON"}},
        {"ALTER LOGIN l ENABLE DROP CREDENTIAL c", {"ALTER LOGIN l ENABLE", "DROP CREDENTIAL c"}},
        {"ALTER AVAILABILITY GROUP ag GRANT CREATE ANY DATABASE|GRANT SELECT ON t TO u",
         {"ALTER AVAILABILITY GROUP ag GRANT CREATE ANY DATABASE", "GRANT SELECT ON t TO u"}},
        {"ALTER INDEX ALL ON t REBUILD SET NOCOUNT ON", {"ALTER INDEX ALL ON t REBUILD", "SET NOCOUNT ON"}},
        {"CREATE BROKER PRIORITY p FOR CONVERSATION SET (PRIORITY_LEVEL = 5)|SET NOCOUNT ON",
         {"CREATE BROKER PRIORITY p FOR CONVERSATION SET (PRIORITY_LEVEL = 5)", "SET NOCOUNT ON"}},
        {"CREATE SECURITY POLICY p ADD BLOCK PREDICATE f(c) ON t AFTER INSERT, ADD BLOCK PREDICATE f(c) ON t "
         "BEFORE UPDATE|SET NOCOUNT ON",
         {"CREATE SECURITY POLICY p ADD BLOCK PREDICATE f(c) ON t AFTER INSERT, ADD BLOCK PREDICATE f(c) ON "
          "t "
          "BEFORE UPDATE",
          "SET NOCOUNT ON"}},
        {"CREATE SCHEMA s CREATE TABLE t (a int) DROP TABLE x",
         {"CREATE SCHEMA s CREATE TABLE t (a int)", "DROP TABLE x"}},
        {"IF @a = 1 ALTER TABLE t ADD c int SET NOCOUNT ON",
         {"IF @a = 1 ALTER TABLE t ADD c int", "SET NOCOUNT ON"}},
        // END CONVERSATION.
        {"END CONVERSATION @h SELECT 1", {"END CONVERSATION @h", "SELECT 1"}},
        {"SELECT 1 END CONVERSATION @h WITH CLEANUP", {"SELECT 1", "END CONVERSATION @h WITH CLEANUP"}},
        {"IF @h IS NOT NULL END CONVERSATION @h; SELECT 1",
         {"IF @h IS NOT NULL END CONVERSATION @h;", "SELECT 1"}},
        {"BEGIN END CONVERSATION @h; SELECT 1 END SELECT 2",
         {"BEGIN END CONVERSATION @h; SELECT 1 END", "SELECT 2"}},
        {"BEGIN TRY END /* c */ CONVERSATION @h END TRY BEGIN CATCH END CATCH SELECT 2",
         {"BEGIN TRY END /* c */ CONVERSATION @h END TRY BEGIN CATCH END CATCH", "SELECT 2"}},
    };
    for (const auto& c : cases) {
        // These rows hold no GO, so every cut seen here was made inside a single batch.
        const auto got = statementTexts(sql(c.text));
        std::vector<QString> want;
        for (const char* s : c.statements)
            want.push_back(sql(s));
        EXPECT_EQ(got, want) << c.text;
    }
}

TEST(StatementSplitter, GoInsideAStringOrCommentSeparatesNothing) {
    // The lines that read GO lie inside a string token and a comment token, so the lexer gives no
    // separator for them and the text remains one batch.
    EXPECT_EQ(batchesOf(sql("SELECT '|GO|'|/*|GO|*/ SELECT 2")).size(), 1u);
    // A word that merely begins with GO is no separator, and neither is GO followed by a semicolon
    // on its line.
    EXPECT_EQ(batchesOf(sql("SELECT 1|GOTO x|GO;|SELECT 2")).size(), 1u);
}

TEST(StatementSplitter, StatementAtAnOffsetInALaterBatch) {
    const QString text = sql("SELECT 1|GO|SELECT 2;SELECT 3");
    // The offset is that of the digit 3, inside the last statement. The range that comes back
    // counts from the start of the whole text, not of the batch, so it can be used on the text
    // directly.
    const auto got = StatementSplitter::statement(text.indexOf(u"3"), text);
    ASSERT_TRUE(got);
    EXPECT_EQ(text.mid(got->range.start, got->range.length()), u"SELECT 3"_s);
    // The GO line is no blank gap.
    EXPECT_FALSE(StatementSplitter::statement(text.indexOf(u"GO") + 2, text));
}

// A routine takes in everything after its AS, yet only up to the end of its batch. The SELECT
// after GO must come out as a statement of its own.
TEST(StatementSplitter, NoStatementCrossesGo) {
    EXPECT_EQ(statementTexts(sql("CREATE PROCEDURE p AS SELECT 1|GO|SELECT 2")),
              (std::vector<QString>{sql("CREATE PROCEDURE p AS SELECT 1"), u"SELECT 2"_s}));
}

TEST(StatementSplitter, StatementsByIndicesClampTheRange) {
    const QString text = u"SELECT 1; SELECT 2"_s;
    const auto tokens = Lexer::tokenize(text);
    const qsizetype n = qsizetype(tokens.size());
    // Indices outside the list are cut back to it: a start of -5 becomes the first token and an
    // end of n + 10 the last one, so both statements are found.
    EXPECT_EQ(StatementSplitter::statements(tokens, text, TokenSpan{-5, n + 10}).size(), 2u);
    // A span that lies wholly behind the list is empty after clamping.
    EXPECT_TRUE(StatementSplitter::statements(tokens, text, TokenSpan{n + 3, n + 9}).empty());
    // So is one whose end comes before its start; it must not be swapped or read backwards.
    EXPECT_TRUE(StatementSplitter::statements(tokens, text, TokenSpan{4, 1}).empty());
}

// The statement at a caret position is the one that holds or touches it. From behind a statement,
// blanks and one line break may be crossed, but not a blank line or a comment.
TEST(StatementSplitter, StatementAtOffset) {
    struct Case {
        const char* text;
        qsizetype offset;
        const char* want; // nullptr: none
    };
    // In the first text offset 9 is both the end of SELECT 1; and the start of SELECT 2, so it
    // tests the tie. In the fifth the line break stands at offset 10 and the caret between the two
    // blanks after it. An offset beyond the text is moved back to its end, whereas a negative one
    // is not moved up to 0, where SELECT 1 would be found.
    const Case cases[] = {
        {"SELECT 1;SELECT 2", 9, "SELECT 1;"}, // the seam: the earlier statement wins
        {"SELECT 1;SELECT 2", 10, "SELECT 2"},
        {"SELECT 1;SELECT 2", 0, "SELECT 1;"},
        {"SELECT 1|", 9, "SELECT 1"}, // the line after it
        {"SELECT 1 \t|  ", 12, "SELECT 1"},
        {"SELECT 1||", 10, nullptr},        // after a blank line
        {"SELECT 1 -- note|", 16, nullptr}, // behind a trailing comment
        {"SELECT 1 -- note|", 14, nullptr}, // inside the comment
        {"  SELECT 1", 1, nullptr},         // before the first statement
        {"SELECT 1", 500, "SELECT 1"},      // beyond the text: its end
        {"SELECT 1", -3, nullptr},
    };
    for (const auto& c : cases) {
        const QString text = sql(c.text);
        const auto got = StatementSplitter::statement(c.offset, text);
        // The rows that expect nothing leave the loop here, since the lines below read through the
        // result.
        if (!c.want) {
            EXPECT_FALSE(got) << c.text << " @" << c.offset;
            continue;
        }
        ASSERT_TRUE(got) << c.text << " @" << c.offset;
        EXPECT_EQ(text.mid(got->range.start, got->range.length()), sql(c.want)) << c.text << " @" << c.offset;
    }
}

// Tests the two word rules on their own. Both take a word, the token before it and the token after
// it, where a null pointer stands for no neighbour.
TEST(StatementSplitter, StartsNewAndContinuation) {
    // This is no statement but a row of tokens to pick neighbours from by number: t is 0, the
    // closing parenthesis 2, ON 7 and DELETE 12. A word added anywhere but at the end shifts the
    // numbers behind it.
    const QString text = u"t x ) ( ROWS TRY CATCH ON CASCADE NO SET UNION DELETE"_s;
    const auto all = Lexer::tokenize(text);
    // Blanks are taken out so that the numbers count words only. The lambda below hands out
    // pointers into this vector, so it must not grow once they are in use.
    std::vector<Token> tk;
    for (const Token& t : all)
        if (!t.isTrivia()) tk.push_back(t);
    auto at = [&](int i) { return &tk[size_t(i)]; };
    // WITH after a name or ")" is a table hint; before "(" it is a hint too.
    EXPECT_FALSE(StatementSplitter::startsNew(u"WITH", at(0), nullptr, text));
    // Token 2 is the closing parenthesis and token 3, used in the next check, the opening one.
    EXPECT_FALSE(StatementSplitter::startsNew(u"WITH", at(2), nullptr, text));
    EXPECT_FALSE(StatementSplitter::startsNew(u"WITH", nullptr, at(3), text));
    EXPECT_TRUE(StatementSplitter::startsNew(u"WITH", nullptr, nullptr, text));
    // SELECT starts a statement whatever stands beside it as far as this rule goes; the cases
    // where it goes on with one are left to isContinuation.
    EXPECT_TRUE(StatementSplitter::startsNew(u"SELECT", at(0), at(3), text));

    // Without neighbours nothing speaks for a continuation, so the word is free to start a
    // statement.
    EXPECT_FALSE(StatementSplitter::isContinuation(u"SELECT", nullptr, nullptr, text));
    EXPECT_TRUE(StatementSplitter::isContinuation(u"SELECT", at(11), nullptr, text)); // UNION
    EXPECT_TRUE(StatementSplitter::isContinuation(u"SELECT", at(3), nullptr, text));  // (
    EXPECT_TRUE(StatementSplitter::isContinuation(u"FETCH", at(4), nullptr, text));   // ROWS
    EXPECT_TRUE(StatementSplitter::isContinuation(u"BEGIN", at(5), at(6), text));     // TRY .. CATCH
    // After TRY, BEGIN goes on with the statement only where CATCH follows, as in END TRY BEGIN
    // CATCH. Before a plain name it opens a nested block.
    EXPECT_FALSE(StatementSplitter::isContinuation(u"BEGIN", at(5), at(0), text));
    // Between ON and SET, UPDATE is the referential action in ON UPDATE SET NULL and changes no
    // rows.
    EXPECT_TRUE(StatementSplitter::isContinuation(u"UPDATE", at(7), at(10), text)); // ON .. SET
    EXPECT_TRUE(StatementSplitter::isContinuation(u"DELETE", at(7), at(9), text));  // ON .. NO
    // The words around a referential action excuse only an action word. A SELECT in the same place
    // is no continuation.
    EXPECT_FALSE(StatementSplitter::isContinuation(u"SELECT", at(7), at(8), text));
    // The SET of ON DELETE SET NULL, seen from the other side: here the word before it decides.
    EXPECT_TRUE(StatementSplitter::isContinuation(u"SET", at(12), nullptr, text)); // DELETE
    // Only the number of words is checked, so this line has to change together with the list
    // whenever a starter is added or removed.
    EXPECT_EQ(StatementSplitter::starters().size(), 56);
}

// The splitter given each token's word looked up beforehand (how the formatter cuts every block's
// body again) must cut exactly as it does looking each token up itself, over whole batches and over
// the inner token runs the formatter hands it; and over the tokens without blanks, which is the
// list the formatter cuts, the same statements as over the whole list.
TEST(StatementSplitter, LookedUpWordsCutAsLookingEachTokenUp) {
    namespace scripts = splitter_test_scripts;
    const QString cases[] = {
        scripts::script(2, 6),
        scripts::script(1, 4, true),
        scripts::scriptInterlude(7),
        sql("WITH a AS (SELECT 1 AS x) SELECT x FROM a|SELECT 1 UNION ALL SELECT 2|"
            "BEGIN TRY SELECT 1 END TRY BEGIN CATCH THROW END CATCH|IF 1=1 BEGIN SELECT 1 END ELSE "
            "SELECT 2;|ELSE SELECT 3|lbl: SELECT 1|DELETE FROM t OUTPUT deleted.* INTO u|"
            "CREATE OR ALTER VIEW v AS SELECT 1 AS x|ALTER TABLE t ADD CONSTRAINT c CHECK (x > 0)"),
    };
    // For each text the plain call on the full token list is the reference. The same batches are
    // then cut with words given, and again over the list without blanks, and all the results must
    // be equal.
    for (const QString& text : cases) {
        const std::vector<Token> tokens = Lexer::tokenize(text);
        const std::vector<SqlWord> words = StatementSplitter::words(tokens, text);
        ASSERT_EQ(words.size(), tokens.size());
        std::vector<Token> significant;
        // Translates a span of the full list into one of the shorter list. For SELECT, blank, 1,
        // line break, GO the entries are 0, 1, 1, 2, 2 and a closing 3, so a batch span from 0 to
        // 4 becomes 0 to 2.
        std::vector<qsizetype> significantAt; // each token's index in `significant` (the next one for blanks)
        for (const Token& t : tokens) {
            significantAt.push_back(qsizetype(significant.size()));
            // Comments and GO separators stay in this list; only blanks and line breaks are
            // dropped.
            if (t.kind != TokenKind::whitespace && t.kind != TokenKind::newline) significant.push_back(t);
        }
        // The extra entry is needed because the last batch's span ends at the size of the list,
        // one past the last token.
        significantAt.push_back(qsizetype(significant.size()));
        const std::vector<SqlWord> significantWords = StatementSplitter::words(significant, text);

        // Counted so that the comparisons cannot pass merely because both sides are empty.
        size_t statementCount = 0;
        for (const BatchSpan& span : StatementSplitter::batchSpans(tokens, text)) {
            const auto plain = StatementSplitter::statements(tokens, text, span.tokens);
            // The words are one per token of the whole list, not of the span, so a batch in the
            // middle of the script reads them by the same indices as its tokens.
            EXPECT_EQ(StatementSplitter::statements(tokens, text, span.tokens, words), plain);
            const TokenSpan inSignificant{significantAt[size_t(span.tokens.start)],
                                          significantAt[size_t(span.tokens.end)]};
            // The two lists number their tokens differently, but the statements can be compared
            // directly because their ranges are offsets into the shared text.
            EXPECT_EQ(StatementSplitter::statements(significant, text, inSignificant, significantWords),
                      plain);
            statementCount += plain.size();
        }
        EXPECT_GT(statementCount, 0u);
        // Inner runs: from each BEGIN's next token to the end, as block bodies are cut, and runs
        // starting and ending anywhere.
        const qsizetype n = qsizetype(significant.size());
        // The uneven step (0, 3, 9, 14, 17 and on) makes the runs start at many kinds of token
        // instead of falling into step with the repeated script.
        for (qsizetype b = 0; b < n; b += (b % 7) + 3) {
            // Runs are 40 to 339 tokens long and cut off at the end of the list, so many stop in
            // the middle of a statement or block. No correct cut is laid down for such runs; both
            // ways must simply agree.
            const TokenSpan span{b, std::min(n, b + 40 + (b % 300))};
            EXPECT_EQ(StatementSplitter::statements(significant, text, span, significantWords),
                      StatementSplitter::statements(significant, text, span))
                << span.start << ".." << span.end;
        }
        // Words of another length are not read.
        EXPECT_EQ(StatementSplitter::statements(significant, text, TokenSpan{0, n}, words),
                  StatementSplitter::statements(significant, text, TokenSpan{0, n}));
    }
}

// The code tokens alone (no comments, line breaks or GO lines), with their words, cut as the whole
// list does: the cut passes over every other token. Each batch's code tokens are those within its
// range. Over realistic scripts and over texts with labels, names spelt like starters, and block
// comments and strings between the words the cut reads together.
TEST(StatementSplitter, CodeTokensAloneCutAsTheWholeList) {
    namespace scripts = splitter_test_scripts;
    const QString cases[] = {
        scripts::script(3, 5),
        scripts::script(1, 4, true),
        scripts::scriptInterlude(2),
        sql("lbl:/* c */SELECT 1|lbl2 /* c */: SELECT 2|SELECT [select], \"update\" FROM [from]|"
            "IF 1 = 1 -- c|BEGIN SELECT 1 END /* c */ ELSE /* c */ SELECT 2;|ELSE SELECT 3|"
            "WITH /* c */ a AS (SELECT 1 AS x) SELECT x FROM a|BEGIN /* c */ TRAN|UPDATE t -- c|SET x = 1|"
            "GO|EXEC('SELECT 1; SELECT 2')|DECLARE @s nvarchar(max) = N'GO|SELECT 1'|"
            "CREATE PROCEDURE p AS|SELECT 1|GO 2|ALTER TABLE t /* c */ DROP -- c|COLUMN x"),
    };
    for (const QString& text : cases) {
        const std::vector<Token> tokens = Lexer::tokenize(text);
        std::vector<Token> code;
        // With the separators gone as well, this list no longer shows where a batch ends. The
        // spans below have to come from the full list.
        for (const Token& t : tokens)
            if (!t.isTrivia() && t.kind != TokenKind::batchSeparator) code.push_back(t);
        const std::vector<SqlWord> words = StatementSplitter::words(code, text);
        size_t statementCount = 0;
        for (const BatchSpan& span : StatementSplitter::batchSpans(tokens, text)) {
            const auto plain = StatementSplitter::statements(tokens, text, span.tokens);
            // A binary search, which needs the tokens ordered by start. They are, because the
            // lexer's order is that of the text and filtering keeps it.
            const auto first = std::partition_point(code.begin(), code.end(), [&](const Token& t) {
                return t.range.start < span.batch.range.start;
            });
            // The search goes on from the first token found and stops at the batch's end, so the
            // span is half open. The GO line lies beyond that end and the next batch's tokens stay
            // out.
            const auto last = std::partition_point(
                first, code.end(), [&](const Token& t) { return t.range.start < span.batch.range.end; });
            // Distances from the start of the list turn the two iterators into token indices,
            // which also fit the word list made from these tokens.
            const TokenSpan inCode{first - code.begin(), last - code.begin()};
            EXPECT_EQ(StatementSplitter::statements(code, text, inCode, words), plain)
                << text.mid(span.batch.range.start, 80).toStdString();
            statementCount += plain.size();
        }
        EXPECT_GT(statementCount, 0u);
    }
}

// The batch ranges read from a list split into its code tokens and the others are those of the
// whole list: with and without whitespace in it, over realistic scripts (CR LF breaks, GO with
// counts, batches of comments only) and texts with blank lines, blanks and comments at a batch's top,
// GO as the first and the last line, no GO, nothing but comments, and nothing at all.
TEST(StatementSplitter, BatchRangesOfTheSplitListAreTheWholeLists) {
    namespace scripts = splitter_test_scripts;
    // The short texts put separators and blank lines at the edges: GO first, GO last, a batch
    // holding only a comment, and a GO inside a string and a comment. The empty string gives no
    // tokens, so both sides must be empty.
    const QString cases[] = {
        scripts::script(3, 4),
        scripts::script(2, 3, true),
        scripts::scriptInterlude(5),
        sql("GO|||SELECT 1|  |GO 2|   ||-- c|SELECT 2|GO|/* only */|GO|  SELECT 3  "),
        sql("||/* top */||SELECT 1|GO|||"),
        sql("SELECT 'GO|GO' /* GO|*/ -- GO|GO"),
        sql("-- nothing but a comment|/* and one more */|"),
        u"\r\n\r\nSELECT 1\r\nGO\r\n\r\nSELECT 2\r\n"_s,
        QString(),
    };
    for (const QString& text : cases) {
        std::vector<Token> withoutSpaces;
        Lexer::tokenizeWithoutSpacesInto(text, LexState::normal(), withoutSpaces);
        // Each list is its own reference: the ranges from its two halves are compared with the
        // ranges from the same list unsplit, once with blanks and once without.
        for (const std::vector<Token>& tokens : {Lexer::tokenize(text), withoutSpaces}) {
            std::vector<Token> code, rest;
            // Sends every token to exactly one of the two lists and keeps the text order in both,
            // so that together they still hold all that the full list held.
            for (const Token& t : tokens)
                (t.isTrivia() || t.kind == TokenKind::batchSeparator ? rest : code).push_back(t);
            std::vector<TextRange> whole;
            for (const BatchSpan& span : StatementSplitter::batchSpans(tokens, text))
                whole.push_back(span.batch.range);
            // The call gets no text, only the two token lists, so the ranges must follow from the
            // kinds and positions of the tokens alone.
            EXPECT_EQ(StatementSplitter::batchRanges(code, rest), whole) << text.left(80).toStdString();
        }
    }
}

namespace {

// The text's tokens, with its blanks or, as the formatter lists them, without.
std::vector<Token> tokensOf(const QString& text, bool blanks) {
    std::vector<Token> tokens = Lexer::tokenize(text);
    // Comments and GO separators remain in the list either way. Only blanks and line breaks go,
    // which also changes the indices of the tokens behind them.
    if (!blanks)
        std::erase_if(tokens, [](const Token& t) {
            return t.kind == TokenKind::whitespace || t.kind == TokenKind::newline;
        });
    return tokens;
}

// The token that opens a block of `jumps`.
qsizetype openerOf(const StatementSplitter::BlockJumps& jumps,
                   const StatementSplitter::BlockJumps::Block& block) {
    // The slot list has one entry per token, and an opening token's entry is the index of its
    // block. The block's own index is its distance from the first block, so the argument must
    // refer to an element of this very vector; a copy would give a meaningless number. For the
    // third block the search looks for the token whose slot is 2.
    return qsizetype(std::find(jumps.slot.begin(), jumps.slot.end(), &block - jumps.blocks.data()) -
                     jumps.slot.begin());
}

} // namespace

// Stepping over blocks must cut exactly as reading through them: over whole batches, over each
// block's body (as the formatter cuts it), and over runs that start and end anywhere, including
// inside a block whose END lies beyond the run. The texts put into blocks what changes the cut after
// their END: parentheses left open or closed too often, VALUES after INSERT, UPDATE waiting for SET,
// GRANT's TO, labels, BEGIN TRAN and BEGIN DIALOG, IF ... ELSE chains, CASE and CTEs.
TEST(StatementSplitter, SteppingOverBlocksCutsAsReadingThrough) {
    namespace scripts = splitter_test_scripts;
    // What stands inside a block can decide how the text after its END is cut. In CASE WHEN a = 1
    // THEN ( END the parenthesis is still open behind the END, and an UPDATE may or may not have
    // met its SET inside a CASE. Stepping over a block must leave the cut in the same state as
    // reading it token by token. Many of the texts are not valid T-SQL on purpose: both ways must
    // agree on those too.
    const QString cases[] = {
        scripts::script(2, 5),
        scripts::script(1, 3, true),
        scripts::scriptInterlude(3),
        sql("IF 1=1 BEGIN SELECT 1; SELECT 2 END ELSE IF 2=2 BEGIN SELECT 3 END ELSE BEGIN SELECT 4 END|"
            "SELECT 5|WHILE 1=1 BEGIN BEGIN TRY SELECT 1 END TRY BEGIN CATCH IF 1=1 BEGIN THROW END END "
            "CATCH END|SELECT 6"),
        sql("INSERT INTO t SELECT CASE WHEN x = 1 THEN (SELECT 1 FROM u VALUES) ELSE 2 END|SELECT 1|"
            "INSERT INTO t SELECT CASE WHEN x = 1 THEN 1 ELSE 2 END|SELECT 2|"
            "UPDATE t SET a = CASE WHEN b = 1 THEN 1 END WHERE c = 1|SELECT 3|"
            "UPDATE t FROM CASE WHEN 1 = 1 THEN UPDATE END|SET x = 1|SELECT 4|"
            "UPDATE t FROM CASE WHEN 1 = 1 THEN UPDATE SET END|SET x = 1|SELECT 5|"
            "INSERT t (a) CASE WHEN 1 THEN VALUES END|SELECT 6|INSERT t (a) CASE WHEN 1 THEN 2 END|SELECT 7|"
            "SELECT CASE WHEN 1 THEN UPDATE END|SET x = 1|SELECT CASE WHEN 1 THEN UPDATE (a) END|SET x = 2|"
            "UPDATE t CASE WHEN 1 THEN SET END|SET x = 3|UPDATE t CASE WHEN 1 THEN SET UPDATE END|SET x = 4"),
        sql("SELECT CASE WHEN a = 1 THEN ( END|SELECT 1)|SELECT CASE WHEN ) a THEN 1 END|SELECT 2|"
            "SELECT x, CASE WHEN ((a) THEN 1 END, ) FROM t; SELECT 3|"
            "BEGIN SELECT (1 END; SELECT 4)|SELECT 5; BEGIN ) ) ( END SELECT 6"),
        sql("GRANT SELECT ON x TO CASE WHEN 1 THEN TO END|SELECT 1|GRANT UPDATE ON t TO u|SELECT 2|"
            "DENY SELECT ON CASE a END TO r|SELECT 3|GRANT SELECT ON CASE WHEN 1 THEN TO END|SELECT 4|"
            "GRANT EXEC ON CASE (a TO) END|SELECT 5|GRANT UPDATE ON CASE UPDATE TO END|SET x = 1"),
        sql("BEGIN: SELECT 1|CASE: SELECT 2 END|GOTO BEGIN|lbl: BEGIN SELECT 1 END|"
            "BEGIN TRAN; SELECT 1; COMMIT|BEGIN DIALOG @h FROM SERVICE a TO SERVICE 'b'; SELECT 2|"
            "BEGIN /* note */ TRANSACTION SELECT 3 END|BEGIN -- x\n SELECT 4 END"),
        sql("WITH a AS (SELECT CASE WHEN x = 1 THEN 1 END AS y FROM t) SELECT y FROM a|"
            "IF 1=1 BEGIN ;WITH b AS (SELECT 1 AS z) SELECT z FROM b; END ELSE SELECT 2;|ELSE SELECT 3|"
            "CREATE PROCEDURE p AS BEGIN EXEC (N'BEGIN SELECT 1 END'); SELECT CASE 1 WHEN 1 THEN 2 END; "
            "END|GO|ALTER TABLE t ALTER COLUMN c int|BEGIN BEGIN BEGIN END END END END END|SELECT 7"),
        sql("IF @h IS NOT NULL BEGIN END CONVERSATION @h; BEGIN DIALOG @g FROM SERVICE a TO SERVICE 'b' "
            "END /* c */ CONVERSATION @g WITH CLEANUP END|SELECT 1|BEGIN TRY END CONVERSATION @h END TRY "
            "BEGIN CATCH END CATCH|BEGIN ALTER ROLE r DROP MEMBER u END SET NOCOUNT ON|"
            "BEGIN CREATE SECURITY POLICY p ADD BLOCK PREDICATE f(c) ON t BEFORE UPDATE END|SET x = 1|"
            "CREATE SECURITY POLICY p ADD BLOCK PREDICATE f(CASE WHEN 1 = 1 THEN 2 END) ON t AFTER UPDATE|"
            "SET x = 2|ALTER TABLE t ADD c int CASE END SET x = 3|BEGIN SELECT 1 END"),
    };
    // Adds up the blocks over all texts and both lists. If none were found, there would be nothing
    // to step over and each comparison would hold by itself.
    size_t blockCount = 0;
    for (const QString& text : cases) {
        for (const bool blanks : {false, true}) {
            const std::vector<Token> tokens = tokensOf(text, blanks);
            const std::vector<SqlWord> words = StatementSplitter::words(tokens, text);
            // Made once from the whole list and then used for every run below, so the jumps must
            // also work for runs that begin or end in the middle of it.
            const StatementSplitter::BlockJumps jumps = StatementSplitter::blockJumps(tokens, text, words);
            // Each lookup goes from a token's index to its slot, so a shorter list would be read
            // out of bounds.
            ASSERT_EQ(jumps.slot.size(), tokens.size());
            blockCount += jumps.blocks.size();
            const qsizetype n = qsizetype(tokens.size());
            // The left side steps over blocks with the given words, the right side looks up
            // everything itself. On failure the message names the start of the text, the run and
            // whether blanks were kept.
            auto check = [&](TokenSpan span) {
                EXPECT_EQ(StatementSplitter::statements(tokens, text, span, words, jumps),
                          StatementSplitter::statements(tokens, text, span))
                    << qPrintable(text.left(60)) << " " << span.start << ".." << span.end << " " << blanks;
            };
            check(TokenSpan{0, n});
            // Unlike the whole list, which runs through any GO tokens, these runs are the batches
            // as a caller would cut them.
            for (const BatchSpan& span : StatementSplitter::batchSpans(tokens, text))
                check(span.tokens);
            // The reference matters: openerOf finds a block by its address inside the vector.
            for (const StatementSplitter::BlockJumps::Block& block : jumps.blocks) {
                const qsizetype opener = openerOf(jumps, block);
                // The body alone, without the opening token and the END.
                check(TokenSpan{opener + 1, block.end});
                // The block with both its ends, where stepping over it covers the whole run.
                check(TokenSpan{opener, block.end + 1});
                check(TokenSpan{opener, block.end}); // the END beyond the run
            }
            // Starts at 0, 1, 3, 7, 10, 11 and so on, each with a short, two middle and a long
            // run. The short ones often stop before a block's END, where the jump would lead out
            // of the run and must not be taken.
            for (qsizetype b = 0; b < n; b += (b % 5) + 1)
                for (qsizetype length : {3, 17, 60, 400})
                    check(TokenSpan{b, std::min(n, b + length)});
        }
    }
    // A floor, not an exact count, so texts can be added freely. It fails if blocks are no longer
    // recognised, which the comparisons alone would not show.
    EXPECT_GT(blockCount, 100u);
}

// The statements as token spans (what the formatter prints from) against the statements as text:
// each span runs from the token where its statement's text starts to just past the one where it
// ends, over whole lists, batches, block bodies and runs that start and end anywhere, with blanks in
// the list and without, and with ELSE taking back an IF that its ";" had closed.
TEST(StatementSplitter, TokenSpansAreTheStatementsTokens) {
    namespace scripts = splitter_test_scripts;
    // These texts aim at the edges of statements: comments before, between and after them, a
    // semicolon standing alone, and an IF closed by a semicolon that a following ELSE opens again.
    // In that last case a span already given has to grow, not be followed by another.
    const QString cases[] = {
        scripts::script(2, 5),
        scripts::script(1, 3, true),
        scripts::scriptInterlude(3),
        sql("IF 1=1 SELECT 1;|ELSE SELECT 2;|IF 2=2 BEGIN SELECT 3 END ELSE IF 3=3 SELECT 4; ELSE SELECT 5|"
            "lbl: SELECT 6|GOTO lbl|BEGIN: SELECT 7|SELECT (1 END; SELECT 8)|GRANT SELECT ON x TO y|SELECT "
            "9"),
        sql("CREATE PROCEDURE p AS SET NOCOUNT ON; IF 1=1 BEGIN SELECT 1 END /* after */|GO|"
            ";WITH a AS (SELECT 1 AS x) SELECT x FROM a -- tail|; ;|SELECT 2"),
        sql("BEGIN END CONVERSATION @h SELECT 1 END|ALTER TABLE t ADD c int|SET NOCOUNT ON|"
            "IF 1 = 1 ALTER DATABASE d SET RECOVERY FULL ELSE BEGIN END CONVERSATION @g END"),
    };
    for (const QString& text : cases) {
        for (const bool blanks : {false, true}) {
            const std::vector<Token> tokens = tokensOf(text, blanks);
            const std::vector<SqlWord> words = StatementSplitter::words(tokens, text);
            const StatementSplitter::BlockJumps jumps = StatementSplitter::blockJumps(tokens, text, words);
            const qsizetype n = qsizetype(tokens.size());
            auto check = [&](TokenSpan span) {
                // The reference is cut without words or jumps and gives text offsets. The spans
                // come from the faster call and give token indices, so the two are compared
                // through the tokens at each span's ends.
                const std::vector<Statement> statements = StatementSplitter::statements(tokens, text, span);
                const std::vector<TokenSpan> spans =
                    StatementSplitter::statementSpans(tokens, text, span, words, jumps);
                const std::string where = text.left(60).toStdString() + " " + std::to_string(span.start) +
                                          ".." + std::to_string(span.end) + " " + std::to_string(blanks);
                // In a lambda an ASSERT returns from the lambda only. A run with a wrong number of
                // statements is reported and left, while the runs after it are still checked.
                ASSERT_EQ(spans.size(), statements.size()) << where;
                for (size_t i = 0; i < spans.size(); ++i) {
                    // Has to come first: for an empty span the last token, at end - 1, would lie
                    // before its start.
                    ASSERT_LT(spans[i].start, spans[i].end) << where;
                    EXPECT_EQ(tokens[size_t(spans[i].start)].range.start, statements[i].range.start) << where;
                    // The end index is one past the last token. A comment or blank taken in at the
                    // end would move this offset past the statement's own end.
                    EXPECT_EQ(tokens[size_t(spans[i].end) - 1].range.end, statements[i].range.end) << where;
                }
            };
            check(TokenSpan{0, n});
            for (const BatchSpan& span : StatementSplitter::batchSpans(tokens, text))
                check(span.tokens);
            for (const StatementSplitter::BlockJumps::Block& block : jumps.blocks) {
                const qsizetype opener = openerOf(jumps, block);
                check(TokenSpan{opener + 1, block.end});
            }
            // A step of 1 to 7 tokens with three lengths, so spans are also checked where a run
            // cuts off the start or the end of a statement.
            for (qsizetype b = 0; b < n; b += (b % 7) + 1)
                for (qsizetype length : {5, 40, 300})
                    check(TokenSpan{b, std::min(n, b + length)});
        }
    }
}

namespace {

// The statements' texts as UTF-8, which a failed comparison prints readably.
std::vector<std::string> statementStrings(const QString& text) {
    std::vector<std::string> out;
    for (const QString& s : statementTexts(text))
        out.push_back(s.toStdString());
    return out;
}

// Unterminated statements of each kind, each followed below by a statement of each starting word.
// Several end in ALL, which ends them as any other word would.
const char* const unterminated[] = {
    "SELECT a FROM dbo.t",
    "SELECT a FROM dbo.t UNION ALL SELECT a FROM dbo.u",
    "SELECT a FROM dbo.t WHERE a > ALL (SELECT b FROM dbo.u)",
    "EXEC dbo.p 1",
    "EXEC sp_configure 'show advanced options', 1",
    "sp_who2 'active'",
    "WITH c AS (SELECT 1 AS a) SELECT a FROM c",
    "INSERT INTO dbo.t VALUES (1)",
    "UPDATE dbo.t SET a = 1",
    "DELETE FROM dbo.t",
    "DECLARE @x int",
    "SET NOCOUNT ON",
    "SET OFFSETS SELECT, FROM, ORDER, TABLE, PROCEDURE, STATEMENT, PARAM, EXECUTE ON",
    "GRANT ALL ON dbo.t TO u",
    "ALTER TABLE dbo.t ADD c int",
    "ALTER DATABASE d SET RECOVERY FULL",
    "ALTER TABLE dbo.t DISABLE TRIGGER ALL",
    "ALTER TABLE dbo.t ENABLE TRIGGER ALL",
    "ALTER TABLE dbo.t NOCHECK CONSTRAINT ALL",
    "ALTER TABLE dbo.t WITH CHECK CHECK CONSTRAINT ALL",
    "ALTER INDEX ALL ON dbo.t REBUILD PARTITION = ALL",
    "UPDATE STATISTICS dbo.t WITH ALL",
    "ALTER FULLTEXT STOPLIST s DROP ALL",
    "KILL QUERY NOTIFICATION SUBSCRIPTION ALL",
    "DISABLE TRIGGER ALL ON ALL SERVER",
    "RESTORE DATABASE d FROM DISK = N'd.bak' WITH MOVE N'd' TO N'/data/d.mdf', MOVE N'l' TO N'/data/l.ldf'",
};

// A statement for each word that starts one (BEGIN and some others in several forms).
const char* const startingStatements[] = {
    "SELECT 1",
    "INSERT INTO x VALUES (1)",
    "UPDATE x SET a = 1",
    "DELETE FROM x",
    "MERGE x USING s ON x.a = s.a WHEN MATCHED THEN DELETE;",
    "DECLARE @y int",
    "SET NOCOUNT ON",
    "SET OFFSETS SELECT, EXECUTE ON",
    "EXEC dbo.q",
    "EXECUTE dbo.q",
    "IF @a = 1 PRINT 1",
    "WHILE @i < 3 SET @i += 1",
    "BEGIN SELECT 1 END",
    "BEGIN TRAN",
    "BEGIN DISTRIBUTED TRANSACTION",
    "BEGIN TRY SELECT 1 END TRY BEGIN CATCH SELECT 2 END CATCH",
    "BEGIN DIALOG @h FROM SERVICE a TO SERVICE 'b'",
    "BEGIN CONVERSATION TIMER (@h) TIMEOUT = 60",
    "END CONVERSATION @h",
    "CREATE TABLE x (a int)",
    "ALTER TABLE x ADD b int",
    "DROP TABLE x",
    "TRUNCATE TABLE x",
    "PRINT 1",
    "RETURN",
    "THROW 50000, 'x', 1",
    "USE d",
    "COMMIT",
    "ROLLBACK",
    "RAISERROR ('x', 16, 1)",
    "GRANT SELECT ON x TO u",
    "REVOKE SELECT ON x FROM u",
    "DENY SELECT ON x TO u",
    "WAITFOR DELAY '00:00:01'",
    "WAITFOR (RECEIVE TOP (1) * FROM q), TIMEOUT 1000",
    "OPEN c",
    "CLOSE c",
    "FETCH NEXT FROM c",
    "DEALLOCATE c",
    "BREAK",
    "CONTINUE",
    "SAVE TRAN s",
    "BACKUP DATABASE d TO DISK = N'x.bak' WITH INIT",
    "RESTORE DATABASE d FROM DISK = N'x.bak' WITH REPLACE",
    "KILL 53",
    "CHECKPOINT",
    "DBCC CHECKDB",
    "BULK INSERT x FROM 'f.csv'",
    "GOTO done",
    "done:",
    "RECONFIGURE",
    "RECONFIGURE WITH OVERRIDE",
    "SHUTDOWN",
    "SHUTDOWN WITH NOWAIT",
    "REVERT",
    "REVERT WITH COOKIE = @c",
    "ENABLE TRIGGER tr ON x",
    "DISABLE TRIGGER ALL ON DATABASE",
    "MOVE CONVERSATION @h TO @g",
    "SEND ON CONVERSATION @h MESSAGE TYPE m (@b)",
    "RECEIVE TOP (1) @b = message_body FROM q",
    "RECEIVE * FROM q",
    "RECEIVE conversation_handle, message_body FROM q",
    "GET CONVERSATION GROUP @g FROM q",
    "SETUSER",
    "READTEXT x.c @p 0 10",
    "WRITETEXT x.c @p 'x'",
    "UPDATETEXT x.c @p 0 NULL 'x'",
    "ADD SIGNATURE TO dbo.q BY CERTIFICATE c",
    "ADD SENSITIVITY CLASSIFICATION TO x.c WITH (LABEL = 'x')",
    "CREATE PROCEDURE dbo.q AS SELECT 1",
};

} // namespace

// Every word that starts a statement starts one after an unterminated statement of any kind, on the
// next line (LF or CR LF) or on the same: Run Statement on the first sends nothing of the second.
// The statement after GO-less CTEs needs a ";" in T-SQL, so WITH is not among them.
TEST(StatementSplitter, EveryStatementWordStartsANewStatement) {
    // Every unterminated statement meets every starting one, so a new entry in either list is
    // tested against the whole of the other. A rule that lets some word go on with the statement
    // before it shows up here if it is too wide.
    for (const char* before : unterminated) {
        for (const char* after : startingStatements) {
            // With the single blank nothing but the words marks the border. The cut may not depend
            // on a line break, and CR LF must act like LF.
            for (const char* gap : {"\n", "\r\n", " "}) {
                const QString first = QString::fromUtf8(before);
                const QString text = first + QString::fromUtf8(gap) + QString::fromUtf8(after);
                // Exactly two statements are expected. This also proves that the second is not cut
                // further, as in BEGIN TRY ... END CATCH, and that the gap belongs to neither.
                const std::vector<std::string> want{before, after};
                EXPECT_EQ(statementStrings(text), want) << before << " / " << after;
                // Takes the other way in, by an offset into the text, and must give the same first
                // statement with nothing of the second.
                const auto atFirst = StatementSplitter::statement(0, text);
                ASSERT_TRUE(atFirst) << text.toStdString();
                EXPECT_EQ(text.mid(atFirst->range.start, atFirst->range.length()), first)
                    << text.toStdString();
            }
        }
    }
}

// ALL, SOME and ANY go on with the statement they stand in (UNION ALL, SELECT ALL, GRANT ALL, a
// comparison with a subquery, ALTER INDEX ALL, DROP FILE ALL) and end none of them early; the
// statement still ends before the next one. Words that start a statement only before certain words
// are names, and an ALTER's action, elsewhere.
TEST(StatementSplitter, WordsThatGoOnWithTheirStatement) {
    // A bar inside an entry puts a line break in the middle of the statement, often right after
    // the word in question, as in UNION ALL|SELECT. A line break must not end a statement that is
    // still waiting for its rest. The INSERT entries test the same for a SELECT that feeds the
    // INSERT, also where an IF or WHILE stands before it.
    const char* const statements[] = {
        "SELECT a FROM t UNION ALL SELECT a FROM u",
        "SELECT a FROM t UNION ALL|SELECT a FROM u",
        "SELECT a FROM t UNION ALL (SELECT a FROM u)",
        "SELECT a FROM t EXCEPT|SELECT a FROM u",
        "SELECT a FROM t INTERSECT SELECT a FROM u",
        "SELECT ALL a FROM t",
        "SELECT a FROM t WHERE a > ALL|(SELECT b FROM u)",
        "SELECT a FROM t WHERE a = SOME (SELECT b FROM u)",
        "SELECT a FROM t WHERE a < ANY|(SELECT b FROM u)",
        "IF 1 > ALL (SELECT b FROM u) SELECT 1",
        "GRANT ALL ON t TO u",
        "GRANT ALL PRIVILEGES ON t TO u",
        "DENY ALL ON t TO u",
        "REVOKE ALL ON t FROM u",
        "GRANT ALTER ANY USER TO u",
        "ALTER AVAILABILITY GROUP [ag] DENY CREATE ANY DATABASE",
        "ALTER INDEX ALL ON t REBUILD WITH (ONLINE = ON)",
        "ALTER INDEX ALL ON t REBUILD PARTITION = ALL WITH (SORT_IN_TEMPDB = ON)",
        "ALTER ASSEMBLY a DROP FILE ALL",
        "CLOSE ALL SYMMETRIC KEYS",
        "SET OFFSETS SELECT, FROM, ORDER, TABLE, PROCEDURE, STATEMENT, PARAM, EXECUTE ON",
        "SET OFFSETS|SELECT,|EXECUTE OFF",
        "ALTER TABLE t ENABLE TRIGGER tr",
        "ALTER TABLE t|DISABLE TRIGGER ALL",
        "ALTER TABLE t WITH CHECK CHECK CONSTRAINT ALL",
        "ALTER LOGIN l ENABLE",
        "ALTER LOGIN l DISABLE",
        "ALTER INDEX ix ON t DISABLE",
        "ALTER FULLTEXT INDEX ON t ENABLE",
        "ALTER RESOURCE GOVERNOR RECONFIGURE",
        "ALTER RESOURCE GOVERNOR DISABLE",
        "ALTER TABLE t ADD c int, d int",
        "RESTORE DATABASE d FROM DISK = N'd.bak' WITH FILE = 2,|MOVE N'd' TO N'/data/d.mdf',|"
        "MOVE N'l' TO N'/data/l.ldf', RECOVERY",
        "SELECT enable, disable, move, send, get, add, t.receive FROM t",
        "SELECT a receive FROM t ORDER BY receive",
        "SELECT a, receive b, t.receive c FROM t",
        "UPDATE t SET move = 1, get = 2, send = 3",
        "INSERT INTO t (receive, get) VALUES (1, 2)",
        "IF UPDATE(a) SET @x = 1",
        "INSERT INTO t (a)|SELECT a FROM u",
        "IF @x = 1 INSERT INTO t (a)|SELECT a FROM u",
        "IF @x = 1|INSERT INTO t (a)|SELECT a FROM u|ORDER BY a",
        "WHILE @i < 3 INSERT INTO t|SELECT 1",
        "IF EXISTS (SELECT 1 FROM u) INSERT INTO t (a) EXEC p",
        "IF UPDATE(a) OR UPDATE(b) PRINT 1",
        "SHUTDOWN WITH NOWAIT",
        "RECONFIGURE WITH OVERRIDE",
        "REVERT WITH COOKIE = @c",
    };
    for (const char* statement : statements) {
        const QString first = sql(statement);
        // The last gap closes the statement with a semicolon, the other two leave the following
        // SELECT to be recognised by itself.
        for (const char* gap : {"|", " ", ";|"}) {
            const QString text = first + sql(gap) + u"SELECT 9"_s;
            // The semicolon belongs to the statement it ends, so it is expected in the first text;
            // the line break after it is not.
            const QString firstWithEnd = *gap == ';' ? first + u';' : first;
            // Two things are checked at once: the entry is not cut inside, and the SELECT 9 after
            // it is not swallowed. Passing the first by never cutting would fail the second.
            EXPECT_EQ(statementStrings(text),
                      (std::vector<std::string>{firstWithEnd.toStdString(), "SELECT 9"}))
                << statement;
        }
    }
}

// The script of a DBA's day: the statement at the caret on each line is that line's statement.
TEST(StatementSplitter, StatementAtTheCaretIsTheLinesStatement) {
    // None of the lines ends in a semicolon, and several end in ALL or an option, where a
    // statement that ran on would take in the next line.
    const QString lines[] = {
        u"ALTER TABLE dbo.t DISABLE TRIGGER ALL"_s,
        u"DELETE FROM dbo.t"_s,
        u"ALTER TABLE dbo.t ENABLE TRIGGER ALL"_s,
        u"ALTER INDEX ALL ON dbo.t REBUILD PARTITION = ALL"_s,
        u"ALTER INDEX ix ON dbo.u REBUILD PARTITION = ALL"_s,
        u"UPDATE STATISTICS dbo.t WITH ALL"_s,
        u"EXEC sp_configure 'show advanced options', 1"_s,
        u"RECONFIGURE"_s,
        u"SELECT 1"_s,
        u"SHUTDOWN WITH NOWAIT"_s,
    };
    for (const char* lineEnd : {"\n", "\r\n"}) {
        QString text;
        std::vector<qsizetype> starts;
        for (const QString& line : lines) {
            // Noted before the line is added, so it is the offset of the line's first character.
            // The later offsets differ between LF and CR LF, which is why they are collected anew
            // for each.
            starts.push_back(text.size());
            text += line + QString::fromUtf8(lineEnd);
        }
        for (size_t i = 0; i < std::size(lines); ++i) {
            // Both ends of the line are tried. The start of a line is also the place just after
            // the line before it, from where the earlier statement could be reached across one
            // line break; the statement that begins at the caret must win.
            for (const qsizetype offset : {starts[i], starts[i] + lines[i].size()}) {
                const auto got = StatementSplitter::statement(offset, text);
                ASSERT_TRUE(got) << i;
                EXPECT_EQ(text.mid(got->range.start, got->range.length()), lines[i]) << i;
            }
        }
    }
}

// The simple statements over realistic scripts (long procedures, TRY/CATCH, cursors, CASE, labels,
// CR LF breaks) and nested IF, WHILE and block texts: in text order, none empty or overlapping,
// each inside one statement; every code token lies in one but a block's BEGIN, END, TRY and CATCH,
// an ELSE and a ";" standing alone; the same from the code tokens alone, and with the words and
// blocks looked up here or given.
TEST(StatementSplitter, SimpleStatementsCoverEachStatementsCode) {
    namespace scripts = splitter_test_scripts;
    const QString cases[] = {
        scripts::script(2, 5),
        scripts::script(1, 4, true),
        scripts::scriptInterlude(3),
        sql("IF 1=1 BEGIN SELECT 1; IF 2=2 SELECT 2 ELSE BEGIN SELECT 3 END END ELSE IF 3=3 WHILE 1=1 "
            "BEGIN BREAK END ELSE SELECT 4;|BEGIN TRY BEGIN TRAN; UPDATE t SET a = 1; COMMIT END TRY BEGIN "
            "CATCH IF @@TRANCOUNT > 0 ROLLBACK; THROW; END CATCH;|CREATE PROCEDURE p @a AS int AS BEGIN "
            "SET NOCOUNT ON IF @a = 1 RETURN SELECT @a END|GO|ALTER TABLE dbo.t DISABLE TRIGGER ALL|"
            "DELETE FROM dbo.t|ALTER TABLE dbo.t ENABLE TRIGGER ALL;;|IF @a = 1 SELECT 1; ELSE SELECT 2;|"
            "BEGIN END CONVERSATION @h SELECT 1 END|lbl: WHILE @i < 3 SET @i += 1"),
    };
    using enum SqlWord;
    for (const QString& text : cases) {
        // One entry for the list with blanks and one for the list without, kept as text ranges
        // because token indices differ between the two.
        std::vector<std::vector<TextRange>> byList;
        for (const bool blanks : {true, false}) {
            const std::vector<Token> tokens = tokensOf(text, blanks);
            const std::vector<SqlWord> words = StatementSplitter::words(tokens, text);
            const StatementSplitter::BlockJumps jumps = StatementSplitter::blockJumps(tokens, text, words);
            std::vector<TextRange> ranges;
            // Marks the tokens that lie in some simple statement. It is sized for the whole list,
            // so the batches can share it under their own indices.
            std::vector<bool> covered(tokens.size(), false);
            for (const BatchSpan& batch : StatementSplitter::batchSpans(tokens, text)) {
                // The full statements of the same batch, against which the simple ones are checked
                // for lying inside one.
                const auto statements =
                    StatementSplitter::statementSpans(tokens, text, batch.tokens, words, jumps);
                const auto simple =
                    StatementSplitter::simpleStatements(tokens, text, batch.tokens, words, jumps);
                // Empty words and jumps make the call work them out itself, and the result must
                // not change.
                EXPECT_EQ(StatementSplitter::simpleStatements(tokens, text, batch.tokens, {}, {}), simple);
                // Holds the end of the statement before. Starting it at the batch's first token
                // also proves that no statement reaches back into an earlier batch.
                qsizetype last = batch.tokens.start;
                for (const TokenSpan& s : simple) {
                    // Must hold before the checks below, which read the token at end - 1.
                    ASSERT_LT(s.start, s.end);
                    // A start at or after the last end gives text order and rules out overlap in
                    // one check. Gaps are allowed here and examined further down.
                    EXPECT_GE(s.start, last);
                    last = s.end;
                    // A simple statement begins and ends on code, so the comments and blanks
                    // around it stay outside, though those within it are kept.
                    EXPECT_FALSE(tokens[size_t(s.start)].isTrivia());
                    EXPECT_FALSE(tokens[size_t(s.end - 1)].isTrivia());
                    // Comparing with any one statement is enough: a span that crossed the border
                    // between two would be inside neither.
                    EXPECT_TRUE(std::ranges::any_of(statements, [&](const TokenSpan& st) {
                        return st.start <= s.start && s.end <= st.end;
                    })) << text.mid(tokens[size_t(s.start)].range.start, 60).toStdString();
                    for (qsizetype k = s.start; k < s.end; ++k)
                        covered[size_t(k)] = true;
                    ranges.push_back(
                        TextRange{tokens[size_t(s.start)].range.start, tokens[size_t(s.end - 1)].range.end});
                }
                // The opposite direction: the checks so far would pass if statements were missing,
                // so each token left uncovered has to be accounted for. GO tokens are outside the
                // batch spans and do not come up.
                for (qsizetype k = batch.tokens.start; k < batch.tokens.end; ++k) {
                    const Token& t = tokens[size_t(k)];
                    if (covered[size_t(k)] || t.isTrivia()) continue;
                    const SqlWord w = words[size_t(k)];
                    // IF and WHILE are not on this list, so they and their conditions must lie in
                    // a simple statement, as must labels.
                    EXPECT_TRUE(w == BEGIN || w == END || w == TRY || w == CATCH || w == ELSE ||
                                w == semicolon)
                        << text.mid(t.range.start, 60).toStdString();
                }
            }
            byList.push_back(std::move(ranges));
        }
        // The first entry comes from the list with blanks and the second from the one without.
        // Equal ranges mean that blanks play no part in the cut.
        EXPECT_EQ(byList[0], byList[1]);
    }
}
