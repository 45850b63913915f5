#include "MaintenanceServer.h"

using namespace orvek;
using namespace orvek::testing;

namespace {

class MaintenanceSessionTest : public MaintenanceServerTest {};

} // namespace

TEST_F(MaintenanceSessionTest, CallersAskingAtOnceShareOneOpen) {
    auto session = makeSession();
    auto first = session->connection();
    auto second = session->connection();
    auto a = wait(std::move(first));
    auto b = wait(std::move(second));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->pointer, b->pointer);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(server->sessions().size(), 1u);
    auto third = wait(session->connection());
    ASSERT_TRUE(third);
    EXPECT_EQ(third->pointer, a->pointer);
    EXPECT_EQ(opens, 1);
}

TEST_F(MaintenanceSessionTest, AFailedOpenLeavesNothingAndTheNextCallTriesAgain) {
    MaintenanceSession session(u"127.0.0.1"_s, 1433, opener(u"wrong"_s), docker);
    auto failed = wait(session.connection());
    ASSERT_FALSE(failed);
    // The server's own "Login failed for user …", said once.
    EXPECT_TRUE(session.failure(failed.error()).startsWith(u"Login failed"_s))
        << session.failure(failed.error()).toStdString();
    EXPECT_FALSE(session.failure(failed.error()).contains(u"Login failed: Login failed"_s));
    auto again = wait(session.connection());
    EXPECT_FALSE(again);
    EXPECT_EQ(opens, 2);
}

TEST_F(MaintenanceSessionTest, AClosedSessionRefusesEverythingAndSendsNothing) {
    auto session = makeSession();
    QSignalSpy closed(session.get(), &MaintenanceSession::isClosedChanged);
    wait(session->close());
    wait(session->close());
    EXPECT_TRUE(session->isClosed());
    EXPECT_EQ(closed.count(), 1);
    auto connection = wait(session->connection());
    ASSERT_FALSE(connection);
    EXPECT_EQ(failureText(connection.error()), u"The dialog was closed."_s);
    const bool ran = wait(
        session->runWithProgress({u"BACKUP DATABASE [Shop] TO DISK = N'x';"_s}, u"Backing up Shop…"_s, {}));
    EXPECT_FALSE(ran);
    EXPECT_EQ(session->error(), u"The dialog was closed."_s);
    EXPECT_EQ(session->busy(), std::nullopt);
    EXPECT_EQ(opens, 0);
}

TEST_F(MaintenanceSessionTest, AnOpenInFlightWhenTheSheetClosesIsClosedAndFails) {
    auto session = makeSession();
    auto connecting = session->connection();
    auto closing = session->close();
    auto result = wait(std::move(connecting));
    wait(std::move(closing));
    ASSERT_FALSE(result);
    EXPECT_EQ(failureText(result.error()), u"The dialog was closed."_s);
    ASSERT_TRUE(waitUntil([&] {
        const auto s = server->sessions();
        return s.size() == 1 && s[0].closed.has_value();
    }));
}

TEST_F(MaintenanceSessionTest, LoadCommonReadsTheDefaultsAndTheContainerOfALocalServer) {
    serveDefaults(u"  /var/opt/mssql/backup \n"_s);
    docker->listing = u"web 0.0.0.0:8080->80/tcp\nsql1 0.0.0.0:1433->1433/tcp, :::1433->1433/tcp\n"_s;
    auto session = makeSession(u" LOCALHOST "_s);
    wait(session->loadCommon());
    ASSERT_TRUE(session->defaults());
    EXPECT_EQ(session->defaults()->backupPath, u"/var/opt/mssql/backup"_s);
    EXPECT_EQ(session->defaults()->dataPath, u"/var/opt/mssql/data/"_s);
    EXPECT_EQ(session->defaults()->edition, u"Developer Edition (64-bit)"_s);
    EXPECT_EQ(session->defaults()->engineEdition, 3);
    EXPECT_TRUE(session->defaults()->supportsCompression());
    ASSERT_TRUE(session->container());
    EXPECT_EQ(session->container()->name, u"sql1"_s);
    EXPECT_EQ(session->error(), std::nullopt);
    EXPECT_EQ(sent(), std::vector<QString>{BackupCatalog::defaultsQuery()});
}

TEST_F(MaintenanceSessionTest, ARemoteHostNeverRunsDockerAndAFailedListingIsNoContainer) {
    serveDefaults();
    docker->listing = u"sql1 0.0.0.0:1433->1433/tcp"_s;
    auto remote = makeSession(u"db.example.com"_s);
    wait(remote->loadCommon());
    EXPECT_EQ(docker->psCalls, 0);
    EXPECT_EQ(remote->container(), std::nullopt);

    docker->listing.reset();
    auto local = makeSession(u"127.0.0.1"_s);
    wait(local->loadCommon());
    EXPECT_EQ(docker->psCalls, 1);
    EXPECT_EQ(local->container(), std::nullopt);
    EXPECT_EQ(local->error(), std::nullopt);
}

TEST_F(MaintenanceSessionTest, ProgressMessagesSetThePercentAndOthersGoToTheLog) {
    answer(u"^RESTORE DATABASE \\[Shop\\]"_s,
           {info(u"  10 percent processed.  "_s), info(u"45 percent processed"_s),
            info(u"1000 percent processed."_s),
            info(u"Processed 360 pages for database 'Shop', file 'Shop' on file 1."_s, 4035),
            info(u"RESTORE DATABASE successfully processed 362 pages in 0.052 seconds (54.293 MB/sec)."_s,
                 3014)});
    auto session = makeSession();
    QSignalSpy busy(session.get(), &MaintenanceSession::busyChanged);
    const bool ok = wait(session->runWithProgress(
        {u"USE [master];"_s, u"RESTORE DATABASE [Shop] FROM DISK = N'/b/shop.bak' WITH STATS = 10;"_s},
        u"Restoring Shop…"_s, {}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(session->percent(), 45);
    EXPECT_EQ(session->log(),
              (QStringList{
                  u"Changed database context to 'master'."_s, u"1000 percent processed."_s,
                  u"Processed 360 pages for database 'Shop', file 'Shop' on file 1."_s,
                  u"RESTORE DATABASE successfully processed 362 pages in 0.052 seconds (54.293 MB/sec)."_s}));
    EXPECT_EQ(session->busy(), std::nullopt);
    EXPECT_EQ(busy.count(), 2);
    EXPECT_EQ(session->error(), std::nullopt);
}

TEST_F(MaintenanceSessionTest, AFailedStepStopsItsStatementsRunsTheCleanupAndKeepsBothTexts) {
    answer(
        u"^RESTORE DATABASE"_s,
        {info(u"10 percent processed."_s),
         error(
             3201,
             u"Cannot open backup device '/b/x.bak'. Operating system error 2(The system cannot find the file specified.)."_s),
         error(3013, u"RESTORE DATABASE is terminating abnormally."_s), TdsDone{std::nullopt, true}});
    answer(u"SET MULTI_USER"_s,
           {error(5069, u"ALTER DATABASE statement failed."_s), TdsDone{std::nullopt, true}});
    auto session = makeSession();
    const bool ok = wait(session->runWithProgress(
        {u"USE [master];"_s, u"RESTORE DATABASE [Shop] FROM DISK = N'/b/x.bak';"_s, u"SELECT 1;"_s},
        u"Restoring Shop…"_s, {u"ALTER DATABASE [Shop] SET MULTI_USER;"_s}));
    EXPECT_FALSE(ok);
    EXPECT_EQ(sent(),
              (std::vector<QString>{u"USE [master];"_s, u"RESTORE DATABASE [Shop] FROM DISK = N'/b/x.bak';"_s,
                                    u"ALTER DATABASE [Shop] SET MULTI_USER;"_s}));
    ASSERT_TRUE(session->error());
    const QStringList lines = session->error()->split(u'\n');
    ASSERT_EQ(lines.size(), 2) << session->error()->toStdString();
    EXPECT_TRUE(lines[0].startsWith(u"SQL Server error 3"_s)) << lines[0].toStdString();
    EXPECT_EQ(
        lines[1],
        u"The database couldn't be set back to MULTI_USER: SQL Server error 5069: ALTER DATABASE statement failed."_s);
    EXPECT_EQ(session->percent(), 10);
    EXPECT_TRUE(session->log().contains(u"RESTORE DATABASE is terminating abnormally."_s))
        << session->log().join(u" | ").toStdString();
    EXPECT_EQ(session->busy(), std::nullopt);
}

TEST_F(MaintenanceSessionTest, ASuccessfulStepWhoseCleanupFailsStillSucceeds) {
    answer(u"SET MULTI_USER"_s,
           {error(5069, u"ALTER DATABASE statement failed."_s), TdsDone{std::nullopt, true}});
    auto session = makeSession();
    const bool ok = wait(session->runWithProgress({u"USE [master];"_s}, u"Restoring Shop…"_s,
                                                  {u"ALTER DATABASE [Shop] SET MULTI_USER;"_s}));
    EXPECT_TRUE(ok);
    EXPECT_EQ(
        session->error(),
        u"The database couldn't be set back to MULTI_USER: SQL Server error 5069: ALTER DATABASE statement failed."_s);
}

TEST_F(MaintenanceSessionTest, AConnectionDroppedMidStepFailsItAndTheNextStepReconnects) {
    answer(u"^BACKUP DATABASE"_s,
           {info(u"10 percent processed."_s), TdsDelay{std::chrono::milliseconds(20)}, TdsDisconnect{}}, 1);
    auto session = makeSession();
    const QStringList step{u"BACKUP DATABASE [Shop] TO DISK = N'/b/s.bak' WITH STATS = 10;"_s};
    const bool first = wait(session->runWithProgress(step, u"Backing up Shop…"_s, {}));
    EXPECT_FALSE(first);
    ASSERT_TRUE(session->error());
    EXPECT_TRUE(session->error()->startsWith(u"Connection lost: "_s)) << session->error()->toStdString();
    const bool second = wait(session->runWithProgress(step, u"Backing up Shop…"_s, {}));
    EXPECT_TRUE(second);
    EXPECT_EQ(session->error(), std::nullopt);
    EXPECT_EQ(opens, 2);
}
