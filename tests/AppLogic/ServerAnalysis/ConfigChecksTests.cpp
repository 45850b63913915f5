/*
 * Feeds literal facts to ConfigChecks and compares the findings that come back, so no server is
 * needed. One test runs a table of server options, each row holding a finished finding beside the
 * severity, title and script expected of it. The other passes a handful of databases through the
 * per-database checks and looks at which of them turn up in the evidence. setting spells out the
 * expected option script, and db supplies an unremarkable database whose fields the tests then
 * push over a limit.
 */
#include "AppLogic/ServerAnalysis/ConfigChecks.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

// The options scripted here are advanced ones, which sp_configure only accepts once 'show advanced
// options' is in force, hence a RECONFIGURE after each of the two steps. The arg calls bind to the
// literal alone, so the header's text is never searched for placeholders.
QString setting(const QString& option, int value) {
    return ConfigChecks::header() +
           u"EXEC sys.sp_configure N'show advanced options', 1;\nRECONFIGURE;\nEXEC sys.sp_configure N'%1', %2;\nRECONFIGURE;"_s
               .arg(option)
               .arg(value);
}

// The baseline is within the limits of the checks: CHECKSUM, a backup one hour old, a log a tenth
// of the data. A test changes only the fields it is about, so a finding can be traced to them.
DatabaseFacts db(const QString& name) {
    DatabaseFacts d;
    d.name = name;
    d.isUserDatabase = true;
    d.pageVerify = u"CHECKSUM"_s;
    d.compatibilityLevel = 160;
    d.hoursSinceFullBackup = 1;
    d.dataMB = 100;
    d.logMB = 10;
    d.checkDB = CheckDBState::daysAgo(3);
    return d;
}

TEST(ConfigChecks, ServerOptions) {
    struct Case {
        const char* name;
        ServerFinding finding;
        FindingSeverity severity;
        QString title;
        // Unset means that the finding must offer no script, and then no database to run one in
        // either.
        std::optional<QString> script;
    };
    // The MAXDOP rows expect the cores of a node, capped at 8: 12 cores give 8, 6 give 6 and 4
    // give 4. A value of 0 passes on 4 cores but not on 12, and MAXDOP 1 passes where the node
    // count is 0.
    const QString maxdop = u"max degree of parallelism"_s;
    // The memory rows leave the system the larger of 4096 MB and a tenth of the machine: 16384 -
    // 4096 = 12288, and 65536 - 6553 for 64 GB. At 40960 MB both come to 4096. On a 4096 MB
    // machine nothing would be left, so the suggestion stops at 1024. With physical memory unknown
    // there is a finding but no script.
    const QString memory = u"max server memory (MB)"_s;
    const Case cases[] = {
        {"maxdop 0, 4 per node", ConfigChecks::maxdop(0, 4), FindingSeverity::pass, u"MAXDOP 0"_s, {}},
        {"maxdop 0, 12 per node", ConfigChecks::maxdop(0, 12), FindingSeverity::medium,
         u"MAXDOP 0 on 12 cores per NUMA node"_s, setting(maxdop, 8)},
        {"maxdop 8, 6 per node", ConfigChecks::maxdop(8, 6), FindingSeverity::medium,
         u"MAXDOP 8 on 6 cores per NUMA node"_s, setting(maxdop, 6)},
        {"maxdop 4, 6 per node", ConfigChecks::maxdop(4, 6), FindingSeverity::pass, u"MAXDOP 4"_s, {}},
        {"maxdop 1, 0 per node", ConfigChecks::maxdop(1, 0), FindingSeverity::pass, u"MAXDOP 1"_s, {}},
        {"maxdop 1, 4 per node", ConfigChecks::maxdop(1, 4), FindingSeverity::low,
         u"Parallelism is off (MAXDOP 1)"_s, setting(maxdop, 4)},
        {"cost 5", ConfigChecks::costThreshold(5), FindingSeverity::medium,
         u"Cost threshold for parallelism is the default 5"_s,
         setting(u"cost threshold for parallelism"_s, 50)},
        {"cost 6",
         ConfigChecks::costThreshold(6),
         FindingSeverity::pass,
         u"Cost threshold for parallelism 6"_s,
         {}},
        {"memory unlimited, physical unknown",
         ConfigChecks::maxServerMemory(2147483647, std::nullopt),
         FindingSeverity::medium,
         u"Max server memory is left at the default"_s,
         {}},
        {"memory unlimited, 16 GB", ConfigChecks::maxServerMemory(2147483647, 16384), FindingSeverity::medium,
         u"Max server memory is left at the default"_s, setting(memory, 12288)},
        {"memory unlimited, 64 GB", ConfigChecks::maxServerMemory(2147483647, 65536), FindingSeverity::medium,
         u"Max server memory is left at the default"_s, setting(memory, 65536 - 6553)},
        {"memory unlimited, 4 GB", ConfigChecks::maxServerMemory(2147483647, 4096), FindingSeverity::medium,
         u"Max server memory is left at the default"_s, setting(memory, 1024)},
        {"memory unlimited, 40 GB", ConfigChecks::maxServerMemory(2147483647, 40960), FindingSeverity::medium,
         u"Max server memory is left at the default"_s, setting(memory, 36864)},
        {"memory above physical", ConfigChecks::maxServerMemory(8192, 4096), FindingSeverity::medium,
         u"Max server memory is more than the machine has"_s, setting(memory, 1024)},
        {"memory fits",
         ConfigChecks::maxServerMemory(4096, 4096),
         FindingSeverity::pass,
         u"Max server memory is set"_s,
         {}},
        {"ad hoc off 24.6%", ConfigChecks::optimizeForAdHoc(false, 24.6), FindingSeverity::low,
         u"Optimize for ad hoc workloads is off"_s, setting(u"optimize for ad hoc workloads"_s, 1)},
        {"ad hoc off 25%", ConfigChecks::optimizeForAdHoc(false, 25.0), FindingSeverity::medium,
         u"Optimize for ad hoc workloads is off"_s, setting(u"optimize for ad hoc workloads"_s, 1)},
        {"ad hoc on",
         ConfigChecks::optimizeForAdHoc(true, 80),
         FindingSeverity::pass,
         u"Optimize for ad hoc workloads is on"_s,
         {}},
        {"tempdb 1 on 4",
         ConfigChecks::tempdbFiles(1, 4),
         FindingSeverity::medium,
         u"TempDB has fewer data files than cores"_s,
         {}},
        {"tempdb 8 on 32",
         ConfigChecks::tempdbFiles(8, 32),
         FindingSeverity::pass,
         u"TempDB has 8 data files"_s,
         {}},
        {"tempdb 2 on 1",
         ConfigChecks::tempdbFiles(2, 1),
         FindingSeverity::pass,
         u"TempDB has 2 data files"_s,
         {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.finding.severity, c.severity) << c.name;
        EXPECT_EQ(c.finding.title, c.title) << c.name;
        EXPECT_EQ(c.finding.fixScript, c.script) << c.name;
        EXPECT_EQ(c.finding.fixDatabase, c.script ? std::optional(u"master"_s) : std::nullopt) << c.name;
        EXPECT_EQ(c.finding.section, FindingSection::configuration) << c.name;
        // The title is part of the id, so rewording a title also changes the identity of its
        // finding.
        EXPECT_EQ(c.finding.id, FindingCategories::rawValue(c.finding.category) + u'|' + c.title) << c.name;
    }
    EXPECT_EQ(ConfigChecks::maxdop(0, 12).what,
              u"MAXDOP is 0, so one query can use all 12 cores of a node."_s);
    EXPECT_EQ(ConfigChecks::maxdop(8, 6).what, u"MAXDOP 8 is more than the 6 cores in a NUMA node."_s);
    // A count of 0 schedulers is reported as 1.
    EXPECT_EQ(ConfigChecks::maxdop(1, 0).evidence.at(1), u"1 schedulers per NUMA node"_s);
    EXPECT_EQ(ConfigChecks::maxServerMemory(8192, 4096).what,
              u"Max server memory (8192 MB) is more than the 4096 MB of physical memory."_s);
    // The text rounds 24.6 to 25%, while the table above expects low for 24.6 and medium for 25.0:
    // severity goes by the unrounded share.
    EXPECT_EQ(ConfigChecks::optimizeForAdHoc(false, 24.6).evidence.at(1),
              u"single-use plans: 25% of the plan cache"_s);
    // An unknown share drops its evidence line instead of showing a made-up number.
    EXPECT_EQ(ConfigChecks::optimizeForAdHoc(false, std::nullopt).evidence.size(), 1);
    EXPECT_EQ(ConfigChecks::tempdbFiles(1, 4).what,
              u"TempDB has 1 data file for 4 cores; 4 is recommended."_s);
    EXPECT_TRUE(ConfigChecks::costThreshold(5).why.contains(u"30\u201350"_s));
}

TEST(ConfigChecks, DatabaseChecks) {
    // The bracket in the name shows the quoting: inside [ ] a closing bracket is doubled, giving
    // [Sh]]op]. The values lie just past the limits, such as 169 hours where 168 still passes.
    DatabaseFacts both = db(u"Sh]op"_s);
    both.autoShrink = both.autoClose = true;
    both.pageVerify = u"TORN_PAGE_DETECTION"_s;
    both.hoursSinceFullBackup = 169;
    both.logMB = 100;
    both.dataMB = 49.9;
    both.checkDB = CheckDBState::never();
    both.compatibilityLevel = 150;
    // This one sits exactly on the limits and must pass: 168 hours, a log of exactly twice the
    // data, and CHECKSUM in lower case.
    DatabaseFacts fine = db(u"Fine"_s);
    fine.pageVerify = u"checksum"_s;
    fine.hoursSinceFullBackup = 168;
    fine.logMB = 100;
    fine.dataMB = 50;
    // TempDB would fail on shrink, page verification, backup and CHECKDB, yet appears in no
    // evidence below. The mixed case shows that its name is matched without regard to case.
    DatabaseFacts temp = db(u"TempDB"_s);
    temp.autoShrink = true;
    temp.pageVerify = u"NONE"_s;
    temp.hoursSinceFullBackup.reset();
    temp.checkDB = CheckDBState::never();
    // A system database still needs backups, but its old compatibility level is not reported.
    DatabaseFacts system = db(u"msdb"_s);
    system.isUserDatabase = false;
    system.compatibilityLevel = 100;
    system.hoursSinceFullBackup.reset();
    system.checkDB = CheckDBState::unavailable();
    const std::vector<DatabaseFacts> all = {both, fine, temp, system};

    const auto shrink = ConfigChecks::autoShrinkClose(all);
    EXPECT_EQ(shrink.evidence, (QStringList{u"[Sh]]op]: AUTO_SHRINK on"_s, u"[Sh]]op]: AUTO_CLOSE on"_s}));
    // Settings and databases are counted apart: both settings belong to the same database.
    EXPECT_EQ(shrink.what, u"2 settings on 1 database(s)."_s);
    EXPECT_EQ(
        shrink.fixScript,
        ConfigChecks::header() +
            u"ALTER DATABASE [Sh]]op] SET AUTO_SHRINK OFF;\nALTER DATABASE [Sh]]op] SET AUTO_CLOSE OFF;"_s);

    const auto verify = ConfigChecks::pageVerify(all);
    EXPECT_EQ(verify.evidence, QStringList{u"[Sh]]op]: TORN_PAGE_DETECTION"_s});
    EXPECT_EQ(verify.what, u"1 database without CHECKSUM page verification."_s);

    const auto backups = ConfigChecks::backups(all);
    EXPECT_EQ(backups.severity, FindingSeverity::high);
    // 169 hours are cut to 7 whole days. An unset backup age reads as never backed up, and that
    // includes msdb.
    EXPECT_EQ(backups.evidence,
              (QStringList{u"[Sh]]op]: last full backup 7 days ago"_s, u"[msdb]: never backed up"_s}));
    EXPECT_EQ(backups.fixScript, std::nullopt);

    const auto log = ConfigChecks::logSize(all);
    // 49.9 MB is printed as 50, but the comparison uses the exact figure: 100 is more than 2 x
    // 49.9 = 99.8, whereas 2 x 50 would pass.
    EXPECT_EQ(log.evidence, QStringList{u"[Sh]]op]: log 100 MB, data 50 MB"_s});

    const auto check = ConfigChecks::checkDB(all);
    ASSERT_TRUE(check);
    EXPECT_EQ(check->severity, FindingSeverity::high);
    EXPECT_EQ(check->evidence, QStringList{u"[Sh]]op]: no successful DBCC CHECKDB on record"_s});
    // With no database whose CHECKDB state can be read there is no finding at all, not a pass. One
    // readable state, as in the third call, is enough for a result.
    EXPECT_EQ(ConfigChecks::checkDB({system}), std::nullopt);
    EXPECT_EQ(ConfigChecks::checkDB({}), std::nullopt);
    EXPECT_EQ(ConfigChecks::checkDB({fine, system})->severity, FindingSeverity::pass);
    // Here the name goes into a string literal, so it is the single quote that is doubled and not
    // a bracket.
    DatabaseFacts obrien = db(u"O'Brien"_s);
    obrien.checkDB = CheckDBState::never();
    EXPECT_EQ(ConfigChecks::checkDB({obrien})->fixScript,
              ConfigChecks::header() + u"DBCC CHECKDB (N'O''Brien') WITH NO_INFOMSGS, ALL_ERRORMSGS;"_s);

    const auto compat = ConfigChecks::compatibility(all, 160);
    EXPECT_EQ(compat.evidence, QStringList{u"[Sh]]op]: 150 (server 160)"_s});
    EXPECT_EQ(compat.fixScript,
              ConfigChecks::header() + u"ALTER DATABASE [Sh]]op] SET COMPATIBILITY_LEVEL = 160;"_s);

    const std::vector<DatabaseFacts> clean = {fine};
    for (const auto& f :
         {ConfigChecks::autoShrinkClose(clean), ConfigChecks::pageVerify(clean), ConfigChecks::backups(clean),
          ConfigChecks::logSize(clean), ConfigChecks::compatibility(clean, 160)}) {
        EXPECT_EQ(f.severity, FindingSeverity::pass) << f.title.toStdString();
        EXPECT_TRUE(f.evidence.isEmpty()) << f.title.toStdString();
        EXPECT_EQ(f.fixDatabase, std::nullopt);
    }
    // The log is almost ten times the data but under 100 MB, and logs that small are left alone
    // whatever the ratio.
    DatabaseFacts small = db(u"Small"_s);
    small.logMB = 99;
    small.dataMB = 10;
    EXPECT_EQ(ConfigChecks::logSize({small}).severity, FindingSeverity::pass);
}

} // namespace
} // namespace orvek
