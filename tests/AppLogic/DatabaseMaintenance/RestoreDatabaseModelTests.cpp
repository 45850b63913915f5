#include "MaintenanceServer.h"

#include "AppLogic/DatabaseMaintenance/RestoreDatabaseModel.h"
#include "SQLKit/Maintenance/RestoreScript.h"

using namespace orvek;
using namespace orvek::testing;

namespace {

class RestoreModelTest : public MaintenanceServerTest {
protected:
    std::unique_ptr<RestoreDatabaseModel> makeModel(QString host = u"db.example.com"_s) {
        return std::make_unique<RestoreDatabaseModel>(host, 1433, opener(), docker);
    }
    void serveBackup(const QString& path, const std::vector<std::pair<int, QString>>& sets,
                     const QString& stem) {
        answer(u"^RESTORE HEADERONLY FROM DISK = N'"_s + QRegularExpression::escape(path) + u"';$"_s,
               {header(sets)});
        answer(u"^RESTORE FILELISTONLY FROM DISK = N'"_s + QRegularExpression::escape(path) + u"'"_s,
               {fileList(stem)});
    }
};

} // namespace

TEST_F(RestoreModelTest, LoadPresetsTheServerFolderTheDatabasesAndTheContainerSource) {
    serveDefaults(u"C:\\Program Files\\Microsoft SQL Server\\MSSQL16\\Backup"_s);
    serveDatabases({u"master"_s, u"Shop"_s});
    auto model = makeModel();
    wait(model->load());
    EXPECT_EQ(model->serverPath(), u"C:\\Program Files\\Microsoft SQL Server\\MSSQL16\\Backup\\"_s);
    EXPECT_EQ(model->existingDatabases(), (QSet<QString>{u"master"_s, u"shop"_s}));
    EXPECT_EQ(model->source(), RestoreDatabaseModel::Source::server);
    EXPECT_FALSE(model->canUseMacFile());
    EXPECT_TRUE(model->macFileExplanation().endsWith(
        u" Its default backup folder is C:\\Program Files\\Microsoft SQL Server\\MSSQL16\\Backup."_s));

    docker->listing = u"sql1 0.0.0.0:1433->1433/tcp"_s;
    auto local = makeModel(u"localhost"_s);
    local->setServerPath(u"/mine.bak"_s);
    wait(local->load());
    EXPECT_EQ(local->serverPath(), u"/mine.bak"_s);
    EXPECT_EQ(local->source(), RestoreDatabaseModel::Source::mac);
    EXPECT_EQ(
        local->macFileExplanation(),
        u"The file is copied into the Docker container “sql1” at /var/opt/mssql/backup/ first, then restored from there."_s);
}

TEST_F(RestoreModelTest, ReadingAFilePreselectsTheFirstSetAndItsDatabaseUnlessTheUserTypedOne) {
    serveBackup(u"/b/shop.bak"_s, {{1, u"Shop"_s}, {2, u"Shop"_s}, {3, u"ShopArchive"_s}}, u"Shop"_s);
    serveBackup(u"/b/sales.bak"_s, {{1, u"Sales"_s}}, u"Sales"_s);
    auto model = makeModel();
    model->setServerPath(u"  /b/shop.bak "_s);
    wait(model->readBackup());
    EXPECT_EQ(model->session().error(), std::nullopt);
    ASSERT_EQ(model->sets().size(), 3u);
    EXPECT_EQ(model->selectedSet(), 1);
    EXPECT_EQ(model->readPath(), u"/b/shop.bak"_s);
    EXPECT_EQ(model->targetName(), u"Shop"_s);
    ASSERT_EQ(model->files().size(), 2u);
    EXPECT_EQ(model->files()[1].type.kind, BackupFile::FileType::Kind::log);
    EXPECT_EQ(model->session().busy(), std::nullopt);

    wait(model->selectSet(3));
    EXPECT_EQ(model->selectedSet(), 3);
    EXPECT_EQ(sent().back(), u"RESTORE FILELISTONLY FROM DISK = N'/b/shop.bak' WITH FILE = 3;"_s);
    wait(model->selectSet(7));
    EXPECT_EQ(model->selectedSet(), 3);

    // The target still names the selected set's database only if it was taken from it.
    model->setTargetName(u"ShopArchive"_s);
    model->setServerPath(u"/b/sales.bak"_s);
    wait(model->readBackup());
    EXPECT_EQ(model->targetName(), u"Sales"_s);
    model->setTargetName(u"Mine"_s);
    model->setServerPath(u"/b/shop.bak"_s);
    wait(model->readBackup());
    EXPECT_EQ(model->targetName(), u"Mine"_s);
}

TEST_F(RestoreModelTest, AnUnreadableBackupEmptiesTheSetsAndShowsTheServersError) {
    serveBackup(u"/b/shop.bak"_s, {{1, u"Shop"_s}}, u"Shop"_s);
    answer(
        u"^RESTORE HEADERONLY FROM DISK = N'/b/missing.bak';$"_s,
        {error(
             3201,
             u"Cannot open backup device '/b/missing.bak'. Operating system error 2(The system cannot find the file specified.)."_s),
         error(3013, u"RESTORE HEADERONLY is terminating abnormally."_s), TdsDone{std::nullopt, true}});
    auto model = makeModel();
    model->setServerPath(u"/b/shop.bak"_s);
    wait(model->readBackup());
    ASSERT_EQ(model->sets().size(), 1u);
    model->setServerPath(u"/b/missing.bak"_s);
    wait(model->readBackup());
    EXPECT_TRUE(model->sets().empty());
    EXPECT_TRUE(model->files().empty());
    EXPECT_EQ(model->selectedSet(), std::nullopt);
    EXPECT_EQ(model->readPath(), u"/b/shop.bak"_s);
    ASSERT_TRUE(model->session().error());
    EXPECT_TRUE(model->session().error()->startsWith(u"SQL Server error 3"_s))
        << model->session().error()->toStdString();
    EXPECT_EQ(model->session().busy(), std::nullopt);
}

TEST_F(RestoreModelTest, TheTargetNameIsTrimmedAndComparedIgnoringCase) {
    serveDatabases({u"shop"_s});
    serveBackup(u"/b/shop.bak"_s, {{1, u"Shop"_s}}, u"Shop"_s);
    auto model = makeModel();
    wait(model->load());
    model->setServerPath(u"/b/shop.bak"_s);
    wait(model->readBackup());
    model->setTargetName(u"  SHOP "_s);
    EXPECT_TRUE(model->targetExists());
    EXPECT_EQ(model->options().database, u"SHOP"_s);
    EXPECT_TRUE(model->canScript());
    EXPECT_FALSE(model->canRestore());
    model->setReplace(true);
    EXPECT_TRUE(model->canRestore());
    model->setTargetName(u"   "_s);
    EXPECT_FALSE(model->canScript());
    EXPECT_FALSE(model->canRestore());
    model->setTargetName(u"NewShop"_s);
    model->setStats(false);
    EXPECT_EQ(model->options().stats, std::nullopt);
    model->setStats(true);
    EXPECT_EQ(model->options().stats, 10);

    const QString proposed = model->moves().front().physicalPath;
    model->setPath(u"/data/elsewhere.mdf"_s, u"Shop"_s);
    EXPECT_EQ(model->moves().front().physicalPath, u"/data/elsewhere.mdf"_s);
    EXPECT_TRUE(model->script().contains(u"N'/data/elsewhere.mdf'"_s));
    model->setPath(QString(), u"Shop"_s);
    EXPECT_EQ(model->moves().front().physicalPath, proposed);
}

TEST_F(RestoreModelTest, AFailedRestoreThatClosesConnectionsIsAFailureAndTheGuardRunsAgainAsCleanup) {
    serveDatabases({u"master"_s});
    serveBackup(u"/b/shop.bak"_s, {{1, u"Shop"_s}}, u"Shop"_s);
    answer(u"^RESTORE DATABASE \\[Shop\\]"_s,
           {info(u"Nonqualified transactions are being rolled back. Estimated rollback completion: 100%."_s,
                 5060),
            error(3159, u"The tail of the log for the database \"Shop\" has not been backed up."_s),
            error(3013, u"RESTORE DATABASE is terminating abnormally."_s), TdsDone{std::nullopt, true}});
    answer(u"SET SINGLE_USER"_s,
           {info(u"Nonqualified transactions are being rolled back. Estimated rollback completion: 100%."_s,
                 5060),
            error(3159, u"The tail of the log for the database \"Shop\" has not been backed up."_s),
            error(3013, u"RESTORE DATABASE is terminating abnormally."_s), TdsDone{std::nullopt, true}});
    auto model = makeModel();
    wait(model->load());
    model->setServerPath(u"/b/shop.bak"_s);
    wait(model->readBackup());
    model->setCloseConnections(true);
    const std::size_t before = sent().size();
    const bool ok = wait(model->restore());
    EXPECT_FALSE(ok);
    const std::vector<QString> all = sent();
    const std::vector<QString> restoreBatches(all.begin() + before, all.end());
    const QStringList statements = RestoreScript::statements(model->options());
    ASSERT_EQ(statements.size(), 2);
    ASSERT_GE(restoreBatches.size(), 3u);
    EXPECT_EQ(restoreBatches[0], statements[0]);
    EXPECT_EQ(restoreBatches[1], statements[1]);
    EXPECT_TRUE(restoreBatches[1].contains(u"RESTORE DATABASE [Shop]"_s));
    EXPECT_EQ(restoreBatches[2], RestoreScript::multiUser(u"Shop"));
    EXPECT_TRUE(model->session().error()->contains(u"3159"_s)) << model->session().error()->toStdString();
    EXPECT_EQ(model->session().busy(), std::nullopt);
}

TEST_F(RestoreModelTest, ASuccessfulRestoreReportsProgressAndReadsTheDatabasesAgain) {
    serveDatabases({u"master"_s});
    serveBackup(u"/b/shop.bak"_s, {{1, u"Shop"_s}}, u"Shop"_s);
    answer(u"^RESTORE DATABASE \\[Shop\\]"_s,
           {info(u"10 percent processed."_s), info(u"100 percent processed."_s),
            info(u"RESTORE DATABASE successfully processed 362 pages in 0.052 seconds (54.293 MB/sec)."_s,
                 3014)});
    auto model = makeModel();
    wait(model->load());
    model->setServerPath(u"/b/shop.bak"_s);
    wait(model->readBackup());
    const bool ok = wait(model->restore());
    EXPECT_TRUE(ok);
    EXPECT_EQ(model->session().percent(), 100);
    EXPECT_EQ(sent().back(), BackupCatalog::databasesQuery());
    EXPECT_FALSE(model->session().error());
}

TEST_F(RestoreModelTest, BrowsingSortsFoldersFirstAndQuotesTheFolder) {
    answer(u"^EXEC master\\.sys\\.xp_dirtree N'/var/opt/it''s', 1, 1;$"_s,
           {dirtree({{u"b.bak"_s, 1}, {u"A"_s, 0}, {u"a.bak"_s, 1}, {u"c"_s, 0}})});
    answer(u"^EXEC master\\.sys\\.xp_dirtree N'/nope'"_s,
           {error(22049, u"xp_dirtree() returned error 2, 'The system cannot find the file specified.'"_s),
            TdsDone{std::nullopt, true}});
    auto model = makeModel();
    const auto listing = wait(model->browse(u"/var/opt/it's"_s));
    ASSERT_TRUE(listing);
    EXPECT_EQ(*listing, (std::vector<ServerFolderEntry>{
                            {u"A"_s, false}, {u"c"_s, false}, {u"a.bak"_s, true}, {u"b.bak"_s, true}}));
    const auto failed = wait(model->browse(u"/nope"_s));
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().message.startsWith(
        u"The server's folder couldn't be listed (xp_dirtree): SQL Server error 22049"_s));
    model->session().setBusy(u"Reading the backup…"_s);
    const auto busy = wait(model->browse(u"/"_s));
    ASSERT_FALSE(busy);
    EXPECT_EQ(busy.error().message, u"Wait for the current step to finish."_s);
}

TEST_F(RestoreModelTest, AFileOnThisComputerIsCopiedIntoTheContainerAndRead) {
    serveBackup(u"/var/opt/mssql/backup/shop.bak"_s, {{1, u"Shop"_s}}, u"Shop"_s);
    docker->listing = u"sql1 127.0.0.1:1433->1433/tcp"_s;
    docker->copyInResult = u"/var/opt/mssql/backup/shop.bak"_s;
    auto model = makeModel(u"127.0.0.1"_s);
    wait(model->load());
    model->setMacFile(u"/home/ada/shop.bak"_s);
    wait(model->copyMacFileIntoContainer());
    EXPECT_EQ(docker->calls.back(),
              (QStringList{u"copyIn"_s, u"/home/ada/shop.bak"_s, u"sql1"_s, u"/var/opt/mssql/backup"_s}));
    EXPECT_EQ(model->serverPath(), u"/var/opt/mssql/backup/shop.bak"_s);
    EXPECT_EQ(model->sets().size(), 1u);

    docker->copyInResult = std::unexpected(ToolError{u"no space left on device"_s});
    wait(model->copyMacFileIntoContainer());
    EXPECT_EQ(model->session().error(), u"Couldn't copy the file into sql1: no space left on device"_s);
    EXPECT_EQ(model->session().busy(), std::nullopt);
}
