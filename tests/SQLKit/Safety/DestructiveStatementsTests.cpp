/*
 * Checks the scan that finds statements in a SQL script which destroy data: drops, truncates,
 * dropped columns and restores that overwrite. One helper turns a script into the descriptions of
 * what was found, and tables of scripts pair each text with its expected result. Separate tests
 * cover writes without a WHERE, temporary names and the database a statement destroys. Many cases
 * expect nothing, because the same words also occur in comments, strings, names, permissions and
 * procedure bodies.
 */
#include "SQLKit/Safety/DestructiveStatements.h"

#include <gtest/gtest.h>

#include <optional>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// The descriptions keep the order in which find returns the statements, so the tests check order
// as well as content.
QStringList descriptions(const char* text) {
    QStringList out;
    for (const DestructiveStatement& d : DestructiveStatements::find(QString::fromUtf8(text)))
        out << d.description();
    return out;
}

} // namespace

TEST(DestructiveStatements, Find) {
    struct Case {
        const char* text;
        QStringList expected;
    };
    // Temporary objects are left out of a DROP list, and a DROP of nothing else is not reported.
    // Comments, strings and bracketed names are not keywords. The body of a CREATE or ALTER
    // PROCEDURE only defines code, so its statements don't count until GO ends the batch. A DROP
    // TABLE still missing its name is reported with an empty list, while DROP COLUMN or DROP
    // CONSTRAINT outside the known forms gives nothing. ALTER TABLE #t DROP COLUMN is reported
    // even though the table is temporary.
    const Case cases[] = {
        {"", {}},
        {"-- DROP TABLE t\n/* TRUNCATE TABLE u */", {}},
        {"DROP TABLE dbo.Orders, #tmp, [Sales].[Items]", {u"DROP TABLE dbo.Orders, [Sales].[Items]"_s}},
        {"DROP TABLE #a, ##b, @t", {}},
        {"DROP TABLE IF EXISTS dbo.t", {u"DROP TABLE dbo.t"_s}},
        {"drop proc p", {u"DROP PROC p"_s}},
        {"SELECT 1; DROP TABLE", {u"DROP TABLE "_s}},
        {"DROP EXTERNAL TABLE x; DROP PARTITION FUNCTION pf", {u"DROP EXTERNAL "_s, u"DROP PARTITION "_s}},
        {"DROP INDEX ix ON dbo.t", {u"DROP INDEX ix"_s}},
        {"DROP COLUMN c", {}},
        {"DROP TABLE dbo.[order], tempdb..#x, [#t], [t#]", {u"DROP TABLE dbo.[order], [t#]"_s}},
        {"TRUNCATE TABLE a, b", {u"TRUNCATE TABLE a"_s}},
        {"TRUNCATE TABLE #a; TRUNCATE t", {}},
        {"ALTER TABLE dbo.t DROP COLUMN c1, c2", {u"ALTER TABLE dbo.t DROP COLUMN"_s}},
        {"ALTER TABLE #t DROP COLUMN c", {u"ALTER TABLE #t DROP COLUMN"_s}},
        {"ALTER TABLE t DROP CONSTRAINT ck_x", {}},
        {"ALTER ROLE r DROP MEMBER u", {}},
        {"CREATE PROCEDURE p AS BEGIN DROP TABLE t; TRUNCATE TABLE u; DELETE FROM v END", {}},
        {"ALTER PROCEDURE p AS BEGIN DROP TABLE t END", {}},
        {"CREATE OR ALTER PROCEDURE p AS DROP TABLE t\nGO\nDROP VIEW v", {u"DROP VIEW v"_s}},
        {"SELECT 'DROP TABLE x', [DROP] FROM t", {}},
        // A deferred ALTER ends where Run Statement ends it: the DROP after it is a statement that runs.
        {"ALTER INDEX ALL ON dbo.t REBUILD PARTITION = ALL\nDROP TABLE dbo.t", {u"DROP TABLE dbo.t"_s}},
        {"ALTER INDEX ix ON dbo.t REBUILD PARTITION = ALL\r\nTRUNCATE TABLE dbo.t",
         {u"TRUNCATE TABLE dbo.t"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(descriptions(c.text), c.expected) << c.text;

    // The earlier cases compare descriptions only; here the kind and the objects are checked as
    // separate fields.
    const auto found =
        DestructiveStatements::find(u"DROP SCHEMA s; TRUNCATE TABLE t; ALTER TABLE u DROP COLUMN c"_s);
    // The size must hold before the lines below index into the result, so a mismatch ends the test
    // here.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0], (DestructiveStatement{DestructiveStatement::Kind::drop(u"SCHEMA"_s), {u"s"_s}}));
    EXPECT_EQ(found[1].kind, DestructiveStatement::Kind::truncate());
    EXPECT_EQ(found[2].kind, DestructiveStatement::Kind::dropColumn());
    // For a dropped column the object is the table, not the column.
    EXPECT_EQ(found[2].objects, QStringList{u"u"_s});
    // This pins the number of object types a DROP is recognised for, so a change to that list has
    // to change the number too.
    EXPECT_EQ(DestructiveStatements::droppedTypes().size(), 21);
}

TEST(DestructiveStatements, UnfilteredWrites) {
    struct Case {
        const char* text;
        bool unfiltered;
    };
    // Only a WHERE at the top level of the write itself counts. One inside a subquery's
    // parentheses doesn't, nor does one after a word that starts the next statement: in SET a = 1
    // SET b = 2 WHERE id = 1, the second SET ends the UPDATE, which is left without a filter. A
    // CASE with its WHEN and END must not end the statement early. UPDATE and DELETE in grants,
    // cursors, MERGE branches, foreign key actions and trigger definitions are not writes of their
    // own.
    const Case cases[] = {
        {"", false},
        {"DELETE FROM t", true},
        {"UPDATE t SET a = 1", true},
        {"DELETE FROM t WHERE id = 1", false},
        {"UPDATE t SET a = 1 FROM t JOIN u ON u.id = t.id WHERE u.x = 2", false},
        {"UPDATE t SET a = (SELECT 1 WHERE 1 = 1)", true},
        {"UPDATE t SET a = CASE WHEN b = 1 THEN 2 ELSE 3 END WHERE id = 4", false},
        {"UPDATE t SET a = 1 SELECT * FROM t WHERE id = 1", true},
        {"UPDATE t WITH (ROWLOCK) SET a = 1 WHERE id = 1", false},
        {"DELETE FROM t; SELECT 1 WHERE 1 = 1", true},
        {"UPDATE t SET a = 1 SET b = 2 WHERE id = 1", true},
        {"DELETE t SET a = 1 WHERE id = 1", true},
        {"UPDATE STATISTICS dbo.t", false},
        {"IF UPDATE(col) PRINT 1", false},
        {"GRANT UPDATE, DELETE ON t TO u", false},
        {"DECLARE c CURSOR FOR SELECT a FROM t FOR UPDATE OF a", false},
        {"MERGE t USING s ON t.id = s.id WHEN MATCHED THEN DELETE;", false},
        {"ALTER TABLE t ADD CONSTRAINT fk FOREIGN KEY (a) REFERENCES u (id) ON DELETE CASCADE", false},
        {"CREATE TRIGGER tr ON t AFTER INSERT AS DELETE FROM u", false},
        {"SELECT 1\nGO\nDELETE FROM t", true},
        // The DELETE between the triggers' ALTERs is a statement of its own, and the statement after
        // a DELETE lends it no WHERE.
        {"ALTER TABLE dbo.t DISABLE TRIGGER ALL\nDELETE FROM dbo.t\nALTER TABLE dbo.t ENABLE TRIGGER ALL",
         true},
        {"ALTER TABLE dbo.t NOCHECK CONSTRAINT ALL\r\nUPDATE dbo.t SET a = 1\r\n", true},
        {"DELETE FROM dbo.t\nRECEIVE * FROM q WHERE conversation_group_id = @g", true},
        {"DELETE FROM dbo.t WHERE a = 1\nRECEIVE * FROM q", false},
    };
    // The result is one answer for the whole script, so a single unfiltered write anywhere makes
    // it true.
    for (const Case& c : cases)
        EXPECT_EQ(DestructiveStatements::hasUnfilteredWrite(QString::fromUtf8(c.text)), c.unfiltered)
            << c.text;
}

TEST(DestructiveStatements, TemporaryNames) {
    // The last part of the name decides, after its quotes are taken off, so tempdb..#t and [#t]
    // are both temporary. A variable starting with @ counts as well.
    for (const char* n : {"#t", "##t", "tempdb..#t", "[#t]", "@t", "\"#x\""})
        EXPECT_TRUE(DestructiveStatements::isTemporary(QString::fromUtf8(n))) << n;
    // The mark must come first in the name: [t#] has it at the end and is an ordinary table.
    for (const char* n : {"dbo.t", "[t#]", "", "t"})
        EXPECT_FALSE(DestructiveStatements::isTemporary(QString::fromUtf8(n))) << n;
}

// A restore with REPLACE overwrites the database of that name, whoever wrote the script: it is
// reported like a DROP. Without REPLACE a restore refuses to overwrite, and is not reported.
TEST(DestructiveStatements, RestoreWithReplace) {
    struct Case {
        const char* text;
        QStringList expected;
    };
    // REPLACE counts only as an option in the WITH list of the restore itself, at any position.
    // The same word in a file path, a MOVE name, a comment, the string function or a following
    // statement's alias must not match. RESTORE HEADERONLY just reads the backup, so REPLACE there
    // is ignored. Keywords are reported in capitals even when typed in lower case, while the name
    // stays as written, brackets or variable included.
    const Case cases[] = {
        {"RESTORE DATABASE Sales FROM DISK = N'/b/s.bak' WITH REPLACE",
         {u"RESTORE DATABASE Sales WITH REPLACE"_s}},
        {"USE [master];\nRESTORE DATABASE [Sales]\nFROM DISK = N'/var/opt/mssql/backup/s.bak'\n"
         "WITH FILE = 1,\n    MOVE N'Sales' TO N'/d/Sales.mdf',\n    MOVE N'Sales_log' TO "
         "N'/d/Sales_log.ldf',\n"
         "    RECOVERY,\n    REPLACE,\n    STATS = 5;",
         {u"RESTORE DATABASE [Sales] WITH REPLACE"_s}},
        {"restore log Sales from disk = 'l.trn' with norecovery, replace",
         {u"RESTORE LOG Sales WITH REPLACE"_s}},
        {"RESTORE DATABASE @db FROM DISK = @path WITH REPLACE", {u"RESTORE DATABASE @db WITH REPLACE"_s}},
        {"RESTORE DATABASE Sales FROM DISK = N'/b/s.bak' WITH MOVE 'a' TO 'b', RECOVERY, STATS = 5", {}},
        {"RESTORE DATABASE Sales FROM DISK = N'/b/REPLACE.bak' WITH MOVE N'REPLACE' TO N'/d/x.mdf'", {}},
        {"RESTORE DATABASE Sales FROM DISK = N'/b/s.bak' WITH RECOVERY -- , REPLACE\n/* REPLACE */", {}},
        {"RESTORE DATABASE Sales FROM DISK = N'/b/s.bak' WITH RECOVERY\nSELECT a, REPLACE(b, 'x', 'y') FROM "
         "t",
         {}},
        {"RESTORE DATABASE Sales FROM DISK = N'/b/s.bak'; WITH r AS (SELECT 1 AS REPLACE) SELECT * FROM r",
         {}},
        {"SELECT REPLACE(name, 'a', 'b') FROM sys.databases", {}},
        {"RESTORE HEADERONLY FROM DISK = N'/b/s.bak' WITH REPLACE", {}},
        {"RESTORE FILELISTONLY FROM DISK = N'/b/s.bak' WITH FILE = 1", {}},
        {"CREATE PROCEDURE p AS RESTORE DATABASE Sales FROM DISK = N'/b/s.bak' WITH REPLACE", {}},
        {"RESTORE DATABASE Sales FROM DISK = N'/b/s.bak' WITH REPLACE\nGO\nDROP TABLE t",
         {u"RESTORE DATABASE Sales WITH REPLACE"_s, u"DROP TABLE t"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(descriptions(c.text), c.expected) << c.text;
    const auto found = DestructiveStatements::find(u"RESTORE LOG [Sales] FROM DISK = N'x' WITH REPLACE"_s);
    ASSERT_EQ(found.size(), 1u);
    // The kind carries which restore it was, LOG or DATABASE, and the object keeps its brackets.
    EXPECT_EQ(found[0],
              (DestructiveStatement{DestructiveStatement::Kind::restoreOver(u"LOG"_s), {u"[Sales]"_s}}));
}

// The database a statement destroys, as the user knows it: unquoted, and only where the statement
// names one (a variable's value is not known before the run).
TEST(DestructiveStatements, TheDatabaseARestoreOrADropDestroys) {
    struct Case {
        const char* text;
        // Empty when the statement is found but names no database, as with a dropped table or a
        // variable.
        std::optional<QString> database;
    };
    // A doubled closing bracket stands for one, so [Sh]]op] becomes Sh]op. When a DROP DATABASE
    // lists several names, the first is the one returned: Old, not Older.
    const Case cases[] = {
        {"RESTORE DATABASE [Shop] FROM DISK = N'/b/s.bak' WITH REPLACE", u"Shop"_s},
        {"RESTORE LOG Sales FROM DISK = N'l.trn' WITH NORECOVERY, REPLACE", u"Sales"_s},
        {"RESTORE DATABASE [Sh]]op] FROM DISK = N'/b/s.bak' WITH REPLACE", u"Sh]op"_s},
        {"RESTORE DATABASE \"Shop\" FROM DISK = N'/b/s.bak' WITH REPLACE", u"Shop"_s},
        {"RESTORE DATABASE @db FROM DISK = @path WITH REPLACE", std::nullopt},
        {"DROP DATABASE IF EXISTS [Old], Older", u"Old"_s},
        {"DROP TABLE [Shop]", std::nullopt},
        {"TRUNCATE TABLE Shop", std::nullopt},
        {"ALTER TABLE Shop DROP COLUMN c", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = DestructiveStatements::find(QString::fromUtf8(c.text));
        // Each script must yield exactly one statement before its first element is read; a failure
        // here also skips the remaining cases.
        ASSERT_EQ(found.size(), 1u) << c.text;
        EXPECT_EQ(found[0].database(), c.database) << c.text;
    }
}
