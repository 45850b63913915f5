/*
 * Pins the T-SQL that IndexAdvisor::script writes for an index suggestion, in several tests as one
 * whole text, so wording, line order and quoting all count. Helpers build a plain or an awkwardly
 * named suggestion, and the tests then change single fields. The suggestion's kind picks the form
 * of the script: create, primary key rebuild or widening. The optional third argument is the index
 * already in the catalog; it decides which columns are new and which storage options can be
 * restated.
 */
#include "AdvisorFixtures.h"
#include "SQLKit/Advisor/IndexAdvisor.h"
#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::AdvisorFixtures;
using namespace Qt::Literals::StringLiterals;
using SuggestionKind = IndexSuggestion::Kind;

namespace {

// Fields not filled here, such as database, reasons and filter, keep their defaults, and
// StatementLine relies on that. The table is passed already bracket-quoted, while the index name,
// keys and includes are raw. The flag in a key means descending: Cust]ID with true prints as
// [Cust]]ID] DESC.
IndexSuggestion suggestion(SuggestionKind kind, const QString& table, const QString& name,
                           std::vector<IndexKey> keys, QStringList includes = {}) {
    IndexSuggestion s;
    s.kind = kind;
    s.table = table;
    s.name = name;
    s.keys = std::move(keys);
    s.includes = std::move(includes);
    return s;
}

// The hostile names: brackets, apostrophes and line breaks wherever a name or text can carry them.
IndexSuggestion hostile(SuggestionKind kind) {
    IndexSuggestion s = suggestion(kind, u"[s'x].[Or]]der's]"_s, u"IX_Or]der's\nGO"_s,
                                   {{u"Cust]ID"_s, true}, {u"O'Date"_s, false}}, {u"To'tal"_s});
    // Bracket-quoted here but plain in ExampleNonclustered; both must end up quoted exactly once,
    // as [Sh]]op] and [Sales].
    s.database = u"[Sh]]op]"_s;
    // Each line break, U+2028 included, has to become a space: a GO alone on its line would end
    // the batch and leave the DROP TABLE outside the comment.
    s.reasons = {u"First line\nGO\nDROP TABLE x"_s, u"second\u2028reason"_s};
    return s;
}

// The script quotes the first line that has text. The leading CR LF is skipped, and U+0085 counts
// as a line end, so GO and DROP TABLE do not reach the header.
const QString hostileStatement = u"\r\n   SELECT [To'tal] FROM [s'x].[Or]]der's] --\u0085GO\nDROP TABLE x"_s;

// The second -- belongs to the quoted statement. USE is followed by GO so that the rest runs as
// its own batch in the chosen database.
const QString hostileHeader =
    u"-- Suggested by Orvek Riva Dovero from the execution plan of: SELECT [To'tal] FROM [s'x].[Or]]der's] "
    u"--\n"
    "-- Why: First line GO DROP TABLE x second reason\n"
    "-- Review before running. Creating an index locks or slows writes on large tables.\n"
    "USE [Sh]]op];\n"
    "GO\n"_s;

} // namespace

TEST(SuggestionScript, ExampleNonclustered) {
    IndexSuggestion s = suggestion(SuggestionKind::createNonclustered, u"[dbo].[Orders]"_s,
                                   u"IX_Orders_CustomerID"_s, {{u"CustomerID"_s, false}}, {u"Total"_s});
    s.isUnique = true;
    s.database = u"Sales"_s;
    s.reasons = {u"One."_s, u"Two."_s};
    // The guard looks the index up by table and name, so a second run creates nothing. The
    // semicolon has its own line because the ONLINE hint is a comment up to the end of its line
    // and would swallow it.
    EXPECT_EQ(
        IndexAdvisor::script(s, u"SELECT Total FROM dbo.Orders WHERE CustomerID = 42"_s, std::nullopt),
        u"-- Suggested by Orvek Riva Dovero from the execution plan of: SELECT Total FROM dbo.Orders WHERE "
        "CustomerID = 42\n"
        "-- Why: One. Two.\n"
        "-- Review before running. Creating an index locks or slows writes on large tables.\n"
        "USE [Sales];\n"
        "GO\n"
        "IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE object_id = OBJECT_ID(N'[dbo].[Orders]') AND name = "
        "N'IX_Orders_CustomerID')\n"
        "    CREATE UNIQUE NONCLUSTERED INDEX [IX_Orders_CustomerID]\n"
        "    ON [dbo].[Orders] ([CustomerID])\n"
        "    INCLUDE ([Total])\n"
        "    -- WITH (ONLINE = ON) -- Enterprise / Azure SQL only; remove on Standard\n"
        ";\n"
        "GO\n"_s);
}

TEST(SuggestionScript, HostileNonclustered) {
    IndexSuggestion s = hostile(SuggestionKind::createNonclustered);
    s.filter = u"[Status]=(1)"_s;
    // Names need three spellings. In OBJECT_ID the table is already bracketed, so just its
    // apostrophes double. Compared with sys.indexes.name, the index name stays raw apart from the
    // apostrophe: IX_Or]der''s. As an identifier in CREATE the bracket doubles and the apostrophe
    // does not: [IX_Or]]der's. Mixing them would make the guard miss the index or break the
    // statement.
    EXPECT_EQ(IndexAdvisor::script(s, hostileStatement, std::nullopt),
              hostileHeader + u"IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE object_id = "
                              u"OBJECT_ID(N'[s''x].[Or]]der''s]') AND "
                              "name = N'IX_Or]der''s\nGO')\n"
                              "    CREATE NONCLUSTERED INDEX [IX_Or]]der's\nGO]\n"
                              "    ON [s'x].[Or]]der's] ([Cust]]ID] DESC, [O'Date])\n"
                              "    INCLUDE ([To'tal])\n"
                              "    WHERE [Status]=(1)\n"
                              "    -- WITH (ONLINE = ON) -- Enterprise / Azure SQL only; remove on Standard\n"
                              ";\n"
                              "GO\n"_s);
}

TEST(SuggestionScript, HostileClusteredNeverIncludesOrFilters) {
    IndexSuggestion s = hostile(SuggestionKind::createClustered);
    s.isUnique = true;
    s.filter = u"[a]>(0)"_s;
    // The guard asks for an index type instead of a name, because a clustered index under another
    // name blocks the create just as well. The filter and the include are set but dropped, and a
    // note says so.
    EXPECT_EQ(IndexAdvisor::script(s, hostileStatement, std::nullopt),
              hostileHeader +
                  u"-- A table can have only one clustered index (it is the table, stored in key order), so "
                  u"this runs "
                  "only while\n"
                  "-- [s'x].[Or]]der's] has none (no clustered rowstore or clustered columnstore index).\n"
                  "-- Included columns and filters don't apply to a clustered index and are left out.\n"
                  "IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE object_id = "
                  "OBJECT_ID(N'[s''x].[Or]]der''s]') AND "
                  "type IN (1, 5))\n"
                  "    CREATE UNIQUE CLUSTERED INDEX [IX_Or]]der's\nGO]\n"
                  "    ON [s'x].[Or]]der's] ([Cust]]ID] DESC, [O'Date])\n"
                  "    -- WITH (ONLINE = ON) -- Enterprise / Azure SQL only; remove on Standard\n"
                  ";\n"
                  "GO\n"_s);

    // With nothing left to drop, the note must disappear too.
    s.includes.clear();
    s.filter.reset();
    const QString plain = IndexAdvisor::script(s, hostileStatement, std::nullopt);
    EXPECT_FALSE(plain.contains(u"left out"_s));
    EXPECT_FALSE(plain.contains(u"INCLUDE"_s));
}

TEST(SuggestionScript, HostilePrimaryKeyRebuild) {
    IndexSuggestion s = hostile(SuggestionKind::createClustered);
    // Switches the clustered script from CREATE INDEX to dropping and re-adding the constraint.
    // UNIQUE is not printed despite isUnique, since a primary key is unique by definition.
    s.rebuildsPrimaryKey = true;
    s.isUnique = true;
    // In comment lines CR and LF each become a space, hence the two spaces in the expected notes.
    // The ALTER TABLE statements keep the breaks, as they must name the real constraint.
    s.name = u"PK_O]'\r\nx"_s;
    // RAISERROR with severity 16 does not end the batch, so RETURN must follow before the
    // constraint is dropped. With XACT_ABORT on, a failing ADD also rolls back the DROP, and the
    // table keeps its key. No existing index is passed, so each storage setting is listed as not
    // known.
    EXPECT_EQ(
        IndexAdvisor::script(s, hostileStatement, std::nullopt),
        hostileHeader +
            u"-- A table can have only one clustered index (it is the table, stored in key order). This "
            u"rebuilds "
            "the nonclustered\n"
            "-- primary key [PK_O]]'  x] as clustered, and runs only while [s'x].[Or]]der's] has no "
            "clustered "
            "index.\n"
            "-- Foreign keys that reference the key must be dropped first and re-created afterwards; the "
            "script "
            "stops if there are any.\n"
            "-- Not known from the catalog for [PK_O]]'  x]: FILLFACTOR, PAD_INDEX, IGNORE_DUP_KEY, "
            "STATISTICS_NORECOMPUTE, ALLOW_ROW_LOCKS, ALLOW_PAGE_LOCKS, DATA_COMPRESSION, filegroup or "
            "partition scheme. The rebuild resets them to the defaults: restate them below before running.\n"
            "IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE object_id = OBJECT_ID(N'[s''x].[Or]]der''s]') "
            "AND "
            "type IN (1, 5))\n"
            "BEGIN\n"
            "    IF EXISTS (SELECT 1 FROM sys.foreign_keys WHERE referenced_object_id = "
            "OBJECT_ID(N'[s''x].[Or]]der''s]'))\n"
            "    BEGIN\n"
            "        RAISERROR (N'Foreign keys reference this table: drop them first and re-create them "
            "afterwards.', 16, 1);\n"
            "        RETURN;\n"
            "    END;\n"
            "    SET XACT_ABORT ON;\n"
            "    BEGIN TRANSACTION;\n"
            "    ALTER TABLE [s'x].[Or]]der's] DROP CONSTRAINT [PK_O]]'\r\nx];\n"
            "    ALTER TABLE [s'x].[Or]]der's] ADD CONSTRAINT [PK_O]]'\r\nx] PRIMARY KEY CLUSTERED "
            "([Cust]]ID] "
            "DESC, [O'Date]);\n"
            "    COMMIT TRANSACTION;\n"
            "END;\n"
            "GO\n"_s);
}

TEST(SuggestionScript, HostileWideningRestatesStorage) {
    IndexSuggestion s = hostile(SuggestionKind::widenExisting);
    s.isUnique = true;
    // Old is already in the target as old, and case does not matter, so it is not new. That leaves
    // O'Date as a key and To'tal as an include: two new columns, hence the < 2 in the guard.
    s.includes = {u"Old"_s, u"To'tal"_s};
    ExistingIndex target(s.name, ExistingIndex::Kind::nonclustered, true, false, false,
                         {{u"Cust]ID"_s, true}}, {u"old"_s}, {}, false);
    target.storage.fillFactor = 90;
    target.storage.padIndex = false;
    target.storage.ignoreDupKey = true;
    target.storage.statisticsNoRecompute = false;
    target.storage.allowRowLocks = true;
    target.storage.allowPageLocks = false;
    target.storage.dataCompression = u"ROW"_s;
    // A placement with a column is a partition scheme, printed as scheme(column). The bracket in
    // ps'Date] doubles before the closing one: [ps'Date]]].
    target.storage.placement = IndexPlacement{u"ps'Date]"_s, u"O'Date"_s};
    // A new key column counts only with key_ordinal above 0, so an index that merely includes
    // O'Date is still widened; To'tal counts in either role. The placement needs a new line
    // because the ONLINE hint comments out the rest of the WITH line.
    EXPECT_EQ(
        IndexAdvisor::script(s, hostileStatement, target),
        hostileHeader +
            u"-- Widens [IX_Or]]der's GO] in place (same name, keys first, uniqueness and filter kept). Runs "
            "only while it lacks a new column.\n"
            "IF EXISTS (SELECT 1 FROM sys.indexes WHERE object_id = OBJECT_ID(N'[s''x].[Or]]der''s]') AND "
            "name = "
            "N'IX_Or]der''s\nGO')\n"
            "    AND (SELECT COUNT(*) FROM sys.indexes i\n"
            "         JOIN sys.index_columns ic ON ic.object_id = i.object_id AND ic.index_id = i.index_id\n"
            "         JOIN sys.columns c ON c.object_id = ic.object_id AND c.column_id = ic.column_id\n"
            "         WHERE i.object_id = OBJECT_ID(N'[s''x].[Or]]der''s]') AND i.name = "
            "N'IX_Or]der''s\nGO'\n"
            "           AND ((ic.key_ordinal > 0 AND c.name IN (N'O''Date')) OR c.name IN (N'To''tal'))) < "
            "2\n"
            "    CREATE UNIQUE NONCLUSTERED INDEX [IX_Or]]der's\nGO]\n"
            "    ON [s'x].[Or]]der's] ([Cust]]ID] DESC, [O'Date])\n"
            "    INCLUDE ([Old], [To'tal])\n"
            "    WITH (DROP_EXISTING = ON, FILLFACTOR = 90, PAD_INDEX = OFF, IGNORE_DUP_KEY = ON, "
            "STATISTICS_NORECOMPUTE = OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = OFF, DATA_COMPRESSION = "
            "ROW) "
            "-- add ONLINE = ON on Enterprise / Azure SQL\n"
            "    ON [ps'Date]]]([O'Date])\n"
            ";\n"
            "GO\n"_s);
}

TEST(SuggestionScript, WideningConditions) {
    struct Case {
        const char* what;
        std::optional<ExistingIndex> target;
        QString guard; // the text after the IF EXISTS line, up to the CREATE line
    };
    const auto target = [](std::vector<IndexKey> keys, QStringList includes) {
        return ExistingIndex(u"IX"_s, ExistingIndex::Kind::nonclustered, false, false, false, std::move(keys),
                             std::move(includes), {}, false);
    };
    const QString count =
        u"    AND (SELECT COUNT(*) FROM sys.indexes i\n"
        "         JOIN sys.index_columns ic ON ic.object_id = i.object_id AND ic.index_id = "
        "i.index_id\n"
        "         JOIN sys.columns c ON c.object_id = ic.object_id AND c.column_id = ic.column_id\n"
        "         WHERE i.object_id = OBJECT_ID(N'[dbo].[T]') AND i.name = N'IX'\n"_s;
    // The suggestion has keys A and B and includes X and Y. With b already a key and X included,
    // just Y is new, so the count is compared with 1; without a target all four are new and it is
    // compared with 4. A half with no names is left out, since an empty IN () is not valid T-SQL.
    const Case cases[] = {
        {"only included columns are new", target({{u"A"_s, false}, {u"b"_s, false}}, {u"X"_s}),
         count + u"           AND (c.name IN (N'Y'))) < 1\n"_s},
        {"only key columns are new", target({{u"a"_s, false}}, {u"x"_s, u"Y"_s}),
         count + u"           AND ((ic.key_ordinal > 0 AND c.name IN (N'B')))) < 1\n"_s},
        {"nothing is new", target({{u"A"_s, false}, {u"B"_s, false}}, {u"X"_s, u"Y"_s}), QString()},
        {"no target: everything is new", std::nullopt,
         count +
             u"           AND ((ic.key_ordinal > 0 AND c.name IN (N'A', N'B')) OR c.name IN (N'X', N'Y'))) < "
             "4\n"_s},
    };
    IndexSuggestion s = suggestion(SuggestionKind::widenExisting, u"[dbo].[T]"_s, u"IX"_s,
                                   {{u"A"_s, false}, {u"B"_s, false}}, {u"X"_s, u"Y"_s});
    for (const Case& c : cases) {
        const QString text = IndexAdvisor::script(s, u"SELECT 1"_s, c.target);
        const QString ifLine =
            u"IF EXISTS (SELECT 1 FROM sys.indexes WHERE object_id = OBJECT_ID(N'[dbo].[T]') AND name = N'IX')\n"_s;
        // Cuts out the text between the IF EXISTS and CREATE lines. If they touch, the length is 0
        // and the result equals the null QString expected when nothing is new.
        const qsizetype from = text.indexOf(ifLine);
        const qsizetype to = text.indexOf(u"    CREATE NONCLUSTERED INDEX [IX]"_s);
        ASSERT_GE(from, 0) << c.what;
        ASSERT_GT(to, from) << c.what;
        EXPECT_EQ(text.mid(from + ifLine.size(), to - from - ifLine.size()), c.guard) << c.what;
    }
}

TEST(SuggestionScript, UnknownStorageIsSaid) {
    IndexSuggestion s =
        suggestion(SuggestionKind::widenExisting, u"[dbo].[T]"_s, u"IX"_s, {{u"A"_s, false}}, {u"X"_s});
    ExistingIndex target(u"IX"_s, ExistingIndex::Kind::nonclustered, false, false, false, {{u"A"_s, false}},
                         {}, {}, false);
    // 0 is a known value, so FILLFACTOR is not in the note, yet it is not written either: T-SQL
    // takes 1 to 100 there. A false flag also differs from an unset one: IGNORE_DUP_KEY prints as
    // OFF, PAD_INDEX is listed as not known.
    target.storage.fillFactor = 0;
    target.storage.ignoreDupKey = false;
    const QString text = IndexAdvisor::script(s, u"SELECT 1"_s, target);
    EXPECT_TRUE(
        text.contains(u"-- Not known from the catalog for [IX]: PAD_INDEX, STATISTICS_NORECOMPUTE, "
                      "ALLOW_ROW_LOCKS, ALLOW_PAGE_LOCKS, DATA_COMPRESSION, filegroup or partition scheme. "
                      "The rebuild resets them to the defaults: restate them below before running.\n"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(u"    WITH (DROP_EXISTING = ON, IGNORE_DUP_KEY = OFF) -- add ONLINE"_s));
    EXPECT_TRUE(text.endsWith(u"-- add ONLINE = ON on Enterprise / Azure SQL\n;\nGO\n"_s));
}

TEST(SuggestionScript, StatementLine) {
    struct Case {
        QString statement;
        QString line;
    };
    const QString long250 = QString(250, u'x');
    // The quoted line is trimmed and holds at most 200 characters: 250 letters become 199 and an
    // ellipsis, exactly 200 stay whole. In the emoji case a cut after 199 code units would split
    // the first emoji; it is kept, giving 200 characters in 201 code units.
    const Case cases[] = {
        {u"\n\n\t  SELECT 1  \t\nFROM t"_s, u"SELECT 1"_s},
        {u"  \t \r\n SELECT 2"_s, u"SELECT 2"_s},
        {QString(), QString()},
        {u"\n\n"_s, QString()},
        {long250, QString(199, u'x') + u'\u2026'},
        {QString(200, u'y'), QString(200, u'y')},
        // A character made of two code units is never cut apart.
        {QString(198, u'z') + u"\U0001F600\U0001F600\U0001F600"_s,
         QString(198, u'z') + u"\U0001F600\u2026"_s},
    };
    IndexSuggestion s =
        suggestion(SuggestionKind::createNonclustered, u"[dbo].[T]"_s, u"IX"_s, {{u"A"_s, false}});
    for (const Case& c : cases) {
        const QString text = IndexAdvisor::script(s, c.statement, std::nullopt);
        EXPECT_EQ(text.section(u'\n', 0, 0),
                  u"-- Suggested by Orvek Riva Dovero from the execution plan of: "_s + c.line)
            << c.statement.toStdString();
        EXPECT_EQ(text.section(u'\n', 1, 1), u"-- Why: "_s);
        EXPECT_FALSE(text.contains(u"USE "_s));
    }
    // An empty name acts like one that was not set, since USE [] would be an error.
    s.database = QString();
    EXPECT_FALSE(IndexAdvisor::script(s, u"x"_s, std::nullopt).contains(u"USE"_s));
}

TEST(SuggestionScript, PrimaryKeyRebuildKeepsTheKeysStorage) {
    IndexSuggestion s =
        suggestion(SuggestionKind::createClustered, u"[dbo].[T]"_s, u"PK_T"_s, {{u"Id"_s, false}});
    s.rebuildsPrimaryKey = true;
    s.isUnique = true;
    // statisticsNoRecompute and allowPageLocks stay unset below, so the note must list just these
    // two.
    ExistingIndex key(u"PK_T"_s, ExistingIndex::Kind::nonclustered, true, true, false, {{u"Id"_s, false}}, {},
                      {}, false);
    key.storage.fillFactor = 90;
    key.storage.padIndex = true;
    key.storage.ignoreDupKey = false;
    key.storage.allowRowLocks = true;
    key.storage.dataCompression = u"page"_s;
    // Without a partition column the placement is a filegroup and prints as a bare name.
    key.storage.placement = IndexPlacement{u"FG_Keys"_s, std::nullopt};
    const QString text = IndexAdvisor::script(s, u"SELECT 1"_s, key);
    EXPECT_TRUE(text.contains(u"-- Not known from the catalog for [PK_T]: STATISTICS_NORECOMPUTE, "
                              "ALLOW_PAGE_LOCKS. The rebuild resets them to the defaults: restate them below "
                              "before running.\nIF NOT EXISTS"_s))
        << text.toStdString();
    EXPECT_TRUE(text.contains(
        u"    ALTER TABLE [dbo].[T] ADD CONSTRAINT [PK_T] PRIMARY KEY CLUSTERED ([Id]) WITH (FILLFACTOR = "
        u"90, "
        "PAD_INDEX = ON, IGNORE_DUP_KEY = OFF, ALLOW_ROW_LOCKS = ON, DATA_COMPRESSION = PAGE) ON [FG_Keys];\n"
        "    COMMIT TRANSACTION;\n"_s))
        << text.toStdString();

    // Everything known and at the defaults, partitioned: no note, the scheme kept.
    key.storage = IndexStorageOptions{0,    false, false,     false,
                                      true, true,  u"NONE"_s, IndexPlacement{u"PS_Date"_s, u"OrderDate"_s}};
    const QString known = IndexAdvisor::script(s, u"SELECT 1"_s, key);
    EXPECT_FALSE(known.contains(u"Not known"_s));
    // Settings equal to the defaults are still written out; the fill factor of 0 is the exception.
    EXPECT_TRUE(known.contains(
        u"PRIMARY KEY CLUSTERED ([Id]) WITH (PAD_INDEX = OFF, IGNORE_DUP_KEY = OFF, STATISTICS_NORECOMPUTE = "
        "OFF, ALLOW_ROW_LOCKS = ON, ALLOW_PAGE_LOCKS = ON, DATA_COMPRESSION = NONE) ON [PS_Date]([OrderDate]);\n"_s))
        << known.toStdString();
}
