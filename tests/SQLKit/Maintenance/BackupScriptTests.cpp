/*
 * Pins the T-SQL text that BackupScript builds from a BackupOptions value, along with its helpers
 * for file names, folder joins, backup kinds and compression. The statement tests make one options
 * value and change its fields step by step, so an expectation also depends on the settings left by
 * the lines above it. Results are compared as strings without a server, so a change in spacing,
 * quoting or option order fails here.
 */
#include "SQLKit/Maintenance/BackupScript.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

TEST(BackupScript, Statements) {
    auto o = BackupOptions::make(u"Sales"_s, BackupKind::full, u"/var/opt/mssql/backup/Sales.bak"_s);
    EXPECT_EQ(BackupScript::statements(o),
              QStringList{u"BACKUP DATABASE [Sales]\nTO DISK = N'/var/opt/mssql/backup/Sales.bak'\n"
                          u"WITH NOINIT, NAME = N'Sales-Full Database Backup', STATS = 10;"_s});
    o.kind = BackupKind::differential;
    o.copyOnly = o.compression = o.checksum = true;
    EXPECT_TRUE(
        BackupScript::statements(o)[0].endsWith(u"\nWITH DIFFERENTIAL, COPY_ONLY, COMPRESSION, CHECKSUM, "
                                                u"NOINIT, NAME = N'Sales-Differential Database Backup', "
                                                u"STATS = 10;"_s));
    o.kind = BackupKind::log;
    // The percentage is held to 1 through 100: 0 becomes 1 and 250 becomes 100. Without a value
    // the STATS clause is dropped and NAME comes last.
    o.stats = 0;
    EXPECT_TRUE(BackupScript::statements(o)[0].startsWith(u"BACKUP LOG [Sales]\n"_s));
    EXPECT_TRUE(
        BackupScript::statements(o)[0].endsWith(u"NAME = N'Sales-Transaction Log Backup', STATS = 1;"_s));
    o.stats = 250;
    EXPECT_TRUE(BackupScript::statements(o)[0].endsWith(u"STATS = 100;"_s));
    o.stats.reset();
    EXPECT_TRUE(BackupScript::statements(o)[0].endsWith(u"Backup';"_s));
}

TEST(BackupScript, VerifyFindsTheSetWrittenToThisFile) {
    // The name holds both quoting characters: brackets double only the ], a string literal only
    // the quote.
    auto o = BackupOptions::make(u"Sa]l'es"_s, BackupKind::differential, u"/b/O'x.bak"_s);
    o.verify = true;
    o.checksum = true;
    const QStringList s = BackupScript::statements(o);
    ASSERT_EQ(s.size(), 2);
    EXPECT_TRUE(s[0].startsWith(u"BACKUP DATABASE [Sa]]l'es]\nTO DISK = N'/b/O''x.bak'\n"_s));
    EXPECT_TRUE(s[0].contains(u"NAME = N'Sa]l''es-Differential Database Backup'"_s));
    // NOINIT appends, so the file may hold several sets. The newest matching row in msdb gives the
    // position, and a missing row raises an error instead of verifying another set. It is all one
    // string because a T-SQL variable ends with its batch.
    EXPECT_EQ(
        s[1],
        u"DECLARE @position int = (SELECT TOP (1) b.position FROM msdb.dbo.backupset b JOIN "
        u"msdb.dbo.backupmediafamily f ON f.media_set_id = b.media_set_id WHERE b.database_name = "
        u"N'Sa]l''es' AND "
        u"f.physical_device_name = N'/b/O''x.bak' ORDER BY b.backup_set_id DESC);\n"
        u"IF @position IS NULL RAISERROR(N'Verify failed: no backup of %s was found in msdb.', 16, 1, "
        u"N'Sa]l''es');\nELSE RESTORE VERIFYONLY FROM DISK = N'/b/O''x.bak' WITH FILE = @position, CHECKSUM;"_s);
    o.checksum = false;
    EXPECT_TRUE(BackupScript::statements(o)[1].endsWith(u" WITH FILE = @position;"_s));
    EXPECT_EQ(BackupScript::script(o), BackupScript::statements(o).join(u'\n'));
}

TEST(BackupScript, FileNamesPathsKindsCompression) {
    const QDateTime when(QDate(2026, 3, 5), QTime(14, 7, 9), Qt::UTC);
    const QTimeZone utc = QTimeZone::utc();
    EXPECT_EQ(BackupScript::defaultFileName(u"a/b:c", BackupKind::full, when, utc),
              u"a_b_c_FULL_20260305_140709.bak");
    EXPECT_EQ(BackupScript::defaultFileName(u"S", BackupKind::log, when, utc), u"S_LOG_20260305_140709.trn");
    // The stamp is in the given zone: 14:07:09 UTC at +3600 seconds becomes 150709. Spaces, dots
    // and accents stay in the name.
    EXPECT_EQ(BackupScript::defaultFileName(u"S d.é", BackupKind::differential, when, QTimeZone(3600)),
              u"S d.é_DIFF_20260305_150709.bak");

    struct Join {
        const char16_t* folder;
        QString expected;
    };
    const Join joins[] = {
        {u"/var/opt/mssql/backup", u"/var/opt/mssql/backup/f.bak"_s},
        {u"/var/opt/mssql/backup/", u"/var/opt/mssql/backup/f.bak"_s},
        {u"C:\\Backups", u"C:\\Backups\\f.bak"_s},
        {u"C:\\Backups\\", u"C:\\Backups\\f.bak"_s},
        {u"C:\\a/b\\", u"C:\\a/b\\/f.bak"_s},
        {u"backup", u"backup/f.bak"_s},
        {u"", u"f.bak"_s},
    };
    for (const Join& j : joins)
        EXPECT_EQ(BackupScript::join(QString::fromUtf16(j.folder), u"f.bak"), j.expected);

    // The simple recovery model has no log backups; an unknown model rules nothing out.
    EXPECT_EQ(BackupKinds::allowed(u"sImPlE"_s), (std::vector{BackupKind::full, BackupKind::differential}));
    EXPECT_EQ(BackupKinds::allowed(std::nullopt).size(), 3u);
    EXPECT_EQ(BackupKinds::fromRawValue(u"log"), BackupKind::log);
    EXPECT_FALSE(BackupKinds::fromRawValue(u"Log"));
    // Either argument alone can rule compression out: the number 4 despite an Enterprise name, or
    // Express or Web in the name despite a 2.
    EXPECT_FALSE(BackupScript::supportsCompression(u"Enterprise Edition", 4));
    EXPECT_FALSE(BackupScript::supportsCompression(u"Express Edition", 2));
    EXPECT_FALSE(BackupScript::supportsCompression(u"WEB Edition", 2));
    EXPECT_TRUE(BackupScript::supportsCompression(u"Standard Edition (64-bit)", 2));
}
