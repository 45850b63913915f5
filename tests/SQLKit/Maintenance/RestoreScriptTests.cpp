/*
 * Checks the RESTORE statements built from RestoreOptions, the file moves proposed for a backup's
 * file list, and the reading of backup records and progress messages. Options flow through
 * statements, which returns USE [master] first and the restore second, so the tests look at index
 * 1 for the restore itself. The final test joins these into a script and passes it through the
 * code analysis and local diagnostics, where no finding is allowed. Everything runs on text and
 * in-memory values.
 */
#include "SQLKit/Maintenance/RestoreScript.h"

#include "SQLKit/Analysis/CodeAnalyzer.h"
#include "SQLKit/Diagnostics/SQLDiagnostics.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

TEST(RestoreScript, ListingStatements) {
    EXPECT_EQ(RestoreScript::headerOnly(u"/b/O'x.bak"), u"RESTORE HEADERONLY FROM DISK = N'/b/O''x.bak';");
    EXPECT_EQ(RestoreScript::fileListOnly(u"/b/x.bak", 0),
              u"RESTORE FILELISTONLY FROM DISK = N'/b/x.bak' WITH FILE = 0;");
}

TEST(RestoreScript, PlainRestore) {
    // Position 0 comes out as FILE = 1, the first set in the file. The switch to master comes
    // first because a database can't be restored while the session is using it.
    auto o = RestoreOptions::make(u"/b/S.bak"_s, 0, u"Sales"_s, {});
    EXPECT_EQ(RestoreScript::statements(o),
              (QStringList{u"USE [master];"_s,
                           u"RESTORE DATABASE [Sales]\nFROM DISK = N'/b/S.bak'\nWITH FILE = 1,\n"
                           u"    RECOVERY,\n    STATS = 10;"_s}));
    o.recovery = false;
    o.replace = true;
    o.stats = 500;
    EXPECT_TRUE(RestoreScript::statements(o)[1].endsWith(u"NORECOVERY,\n    REPLACE,\n    STATS = 100;"_s));
    // Without STATS the option before it closes the list, so the semicolon must move to REPLACE
    // with no comma left behind.
    o.stats.reset();
    EXPECT_TRUE(RestoreScript::statements(o)[1].endsWith(u"REPLACE;"_s));
}

TEST(RestoreScript, CloseConnectionsIsOneBatchThatAlwaysReturnsToMultiUser) {
    auto o = RestoreOptions::make(u"/var/opt/mssql/backup/Sales.bak"_s, 1, u"Sa]l'es"_s,
                                  {{u"Sales"_s, u"/var/opt/mssql/data/Sales.mdf"_s},
                                   {u"Sales_log"_s, u"/var/opt/mssql/data/Sa'les_log.ldf"_s}});
    o.replace = true;
    o.closeConnections = true;
    // Both ALTER DATABASE lines are guarded. DB_ID is null when the restore creates the database,
    // so there is nothing to switch to single-user. After NORECOVERY or a failed restore the
    // database may not be online, and the ONLINE check then skips the MULTI_USER change.
    const QStringList s = RestoreScript::statements(o);
    ASSERT_EQ(s.size(), 2);
    EXPECT_EQ(s[0], u"USE [master];");
    // Single-user, RESTORE and multi-user in one batch: no other session can take the single slot
    // in between, and a failed RESTORE still reaches the last line.
    EXPECT_EQ(
        s[1],
        u"IF DB_ID(N'Sa]l''es') IS NOT NULL ALTER DATABASE [Sa]]l'es] SET SINGLE_USER WITH ROLLBACK "
        u"IMMEDIATE;\n"
        u"RESTORE DATABASE [Sa]]l'es]\nFROM DISK = N'/var/opt/mssql/backup/Sales.bak'\nWITH FILE = 1,\n"
        u"    MOVE N'Sales' TO N'/var/opt/mssql/data/Sales.mdf',\n"
        u"    MOVE N'Sales_log' TO N'/var/opt/mssql/data/Sa''les_log.ldf',\n    RECOVERY,\n    REPLACE,\n"
        u"    STATS = 10;\n"
        u"IF DATABASEPROPERTYEX(N'Sa]l''es', 'Status') = N'ONLINE' ALTER DATABASE [Sa]]l'es] SET MULTI_USER;"_s);
    // GO would split the batch and open the gap between single-user and RESTORE.
    EXPECT_FALSE(s[1].contains(u"\nGO"_s));
}

TEST(RestoreScript, DefaultMoves) {
    using FT = BackupFile::FileType;
    // The physical path defaults to empty, since it matters only where no target folder is given.
    auto file = [](const char16_t* logical, const char16_t* code, const char16_t* physical = u"") {
        BackupFile f;
        f.logicalName = QString::fromUtf16(logical);
        f.physicalName = QString::fromUtf16(physical);
        f.type = FT::fromCode(QString::fromUtf16(code));
        return f;
    };
    // The list mixes cases on purpose: a lower-case type code, a second data file, a second log,
    // and two names, "a b" and "a.b", that clean up to the same file name.
    const std::vector<BackupFile> files{
        file(u"Sales", u"D"), file(u"Sales_2", u"d"), file(u"Sales_log", u"L"), file(u"Catalog", u"F"),
        file(u"a b", u"S"),   file(u"a.b", u"S"),     file(u"L2", u"L")};
    // The log folder is only whitespace, which counts as not given, so logs go to the data folder.
    const auto moves = RestoreScript::defaultMoves(files, u"Sales", u"/var/opt/mssql/data"_s, u" \t"_s);
    // The first data file takes the database name and .mdf, later ones add their logical name and
    // get .ndf. Logs are numbered from the second on: _log, then _log2. Other types get no
    // extension. "a b" and "a.b" both become Sales_a_b, so the later one gets _2.
    const QStringList expected{
        u"/var/opt/mssql/data/Sales.mdf"_s,     u"/var/opt/mssql/data/Sales_Sales_2.ndf"_s,
        u"/var/opt/mssql/data/Sales_log.ldf"_s, u"/var/opt/mssql/data/Sales_Catalog"_s,
        u"/var/opt/mssql/data/Sales_a_b"_s,     u"/var/opt/mssql/data/Sales_a_b_2"_s,
        u"/var/opt/mssql/data/Sales_log2.ldf"_s};
    ASSERT_EQ(moves.size(), files.size());
    // Moves come back in the order of the files, one for each, so index i pairs a path with its
    // logical name.
    for (size_t i = 0; i < moves.size(); ++i) {
        EXPECT_EQ(moves[i].physicalPath, expected[qsizetype(i)]);
        EXPECT_EQ(moves[i].logicalName, files[i].logicalName);
    }
    // A log folder that is given takes the logs, and spaces and dots in the database name become
    // underscores.
    const auto logs = RestoreScript::defaultMoves({file(u"x", u"L")}, u"My DB.old", u"/d"_s, u"/l"_s);
    EXPECT_EQ(logs[0].physicalPath, u"/l/My_DB_old_log.ldf");
    // With no folders given, each file stays in the folder recorded in the backup, with that
    // path's own separator. A bare file name has no folder, so the result has none either.
    // Accented letters are kept.
    const auto recorded = RestoreScript::defaultMoves(
        {file(u"é", u"D", u"C:\\Data\\x.mdf"), file(u"y", u"D", u"bare.ndf"), file(u"Z", u"D", u"/d/z.ndf")},
        u"Café", std::nullopt, std::nullopt);
    EXPECT_EQ(recorded[0].physicalPath, u"C:\\Data\\Café.mdf");
    EXPECT_EQ(recorded[1].physicalPath, u"Café_y.ndf");
    EXPECT_EQ(recorded[2].physicalPath, u"/d/Café_Z.ndf");
    // Paths equal but for case count as taken.
    const auto cased =
        RestoreScript::defaultMoves({file(u"A", u"X"), file(u"a", u"X")}, u"d", u"/f"_s, std::nullopt);
    EXPECT_EQ(cased[1].physicalPath, u"/f/d_a_2");
    EXPECT_TRUE(RestoreScript::defaultMoves({}, u"d", std::nullopt, std::nullopt).empty());
}

TEST(RestoreScript, RecordTexts) {
    BackupSet set;
    set.type = 6;
    EXPECT_EQ(set.typeName(), u"Differential file");
    set.type = 8;
    EXPECT_EQ(set.typeName(), u"Differential partial");
    // A type without a name of its own shows its number instead of failing.
    set.type = 3;
    EXPECT_EQ(set.typeName(), u"Type 3");
    EXPECT_EQ(BackupFile::FileType::fromCode(u"d"_s).kind, BackupFile::FileType::Kind::data);
    // An unknown file code is kept as the name, so it can still be shown.
    EXPECT_EQ(BackupFile::FileType::fromCode(u"X"_s).name(), u"X");
    EXPECT_EQ(BackupFile::FileType::fromCode(QString()).kind, BackupFile::FileType::Kind::other);
}

TEST(RestoreMessage, Progress) {
    struct Case {
        const char16_t* text;
        std::optional<int> percent;
    };
    // Only a whole message counts as progress. Surrounding whitespace and a missing full stop are
    // accepted, and 007 reads as 7. Text before or after, a capital P or the number 1000 gives no
    // percentage.
    const Case cases[] = {
        {u"10 percent processed.", 10},   {u"  10 percent processed\r\n", 10},
        {u"100 percent processed.", 100}, {u"007 percent processed.", 7},
        {u"1000 percent processed.", {}}, {u"10 Percent processed.", {}},
        {u"x 10 percent processed.", {}}, {u"10 percent processed. More", {}},
        {u"Processed 10 pages", {}},
    };
    for (const Case& c : cases) {
        const RestoreMessage m = RestoreMessage::read(QString::fromUtf16(c.text));
        EXPECT_EQ(m.percent, c.percent) << QString::fromUtf16(c.text).toStdString();
        // The trimmed text is kept whether or not a percentage was found.
        EXPECT_EQ(m.text, QString::fromUtf16(c.text).trimmed());
    }
}

// The script the Restore sheet opens in a tab is read by the editor's code analysis and local checks
// like any other: it must not come with findings of its own, in any of its shapes.
TEST(RestoreScript, PassesTheCodeAnalysis) {
    struct Case {
        bool replace;
        bool closeConnections;
        bool recovery;
        std::optional<int> stats;
    };
    // Between them the rows switch each flag both ways and cover STATS both present and absent,
    // since each changes which clauses the analysis sees.
    const Case cases[] = {
        {false, false, true, 10},
        {true, false, true, 5},
        {true, true, false, std::nullopt},
        {false, true, true, 100},
    };
    // A tab on a connection analyses with the server's schema at hand, which turns more rules on;
    // the script's USE [master] keeps the name checks on where the tab is in master, with its tables.
    SchemaSnapshot schema;
    schema.defaultSchema = u"dbo"_s;
    schema.schemas = {u"dbo"_s};
    schema.database = u"master"_s;
    // One table is enough to give the snapshot content for name checks to work against.
    schema.objects = {{u"dbo"_s, u"spt_values"_s, SchemaObjectKind::table, {}}};
    JavaScriptRuleSession session;
    for (const Case& c : cases) {
        auto o = RestoreOptions::make(u"/var/opt/mssql/backup/Shop.bak"_s, 2, u"Shop"_s,
                                      {{u"Shop"_s, u"/var/opt/mssql/data/Shop.mdf"_s},
                                       {u"Shop_log"_s, u"/var/opt/mssql/data/Shop_log.ldf"_s}});
        o.replace = c.replace;
        o.closeConnections = c.closeConnections;
        o.recovery = c.recovery;
        o.stats = c.stats;
        const QString script = RestoreScript::script(o);
        QStringList found;
        std::vector<SQLDiagnostic> all = CodeAnalyzer::analyze(script, schema, {}, u"master"_s, session);
        // Local diagnostics join the analysis results in one list, so a failing case reports both
        // together.
        for (SQLDiagnostic& d : SQLDiagnostics::local(script, schema))
            all.push_back(std::move(d));
        // Each finding is listed with its rule, the script text it covers and its message. A
        // diagnostic may have no rule ID, which is shown as "-".
        for (const SQLDiagnostic& d : all)
            found << d.ruleID.value_or(u"-"_s) + u": "_s + script.mid(d.range.start, d.range.length()) +
                         u" \u2014 "_s + d.message;
        EXPECT_TRUE(found.isEmpty()) << script.toStdString() << "\n" << found.join(u"\n"_s).toStdString();
    }
}
