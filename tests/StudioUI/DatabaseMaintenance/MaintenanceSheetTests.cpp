// The sheet the explorer presents for Back Up and Restore: the right form over the right saved
// connection, the notice for a server that is gone, a running step never cut off, and the store's
// own error when the password can't be read.
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "MaintenanceTestSupport.h"

#include <QTest>

using namespace orvek;
using namespace orvek::testing;

using MaintenanceHostTest = MaintenanceSheetTest;

TEST_F(MaintenanceHostTest, PicksTheFormAndTheSavedConnectionOrSaysTheServerIsGone) {
    serveDefaults();
    serveRecoveryModel(u"Sales"_s, u"FULL"_s);
    serveDatabaseNames({u"master"_s, u"Sales"_s});
    connectLocal();
    // The stored copy names another port: a connected server is reached as the explorer reaches it.
    SavedConnection stale = saved;
    stale.port = 1;
    ASSERT_TRUE(env.connectionStore->save({stale}).has_value());

    MaintenanceSheet* backup = present(MaintenanceRequest::backup(u"Sales"_s, saved.id));
    ASSERT_TRUE(backup && backup->backupSheet());
    EXPECT_FALSE(backup->restoreSheet());
    EXPECT_EQ(backup->backupSheet()->model().session().port(), server->port());
    EXPECT_EQ(backup->backupSheet()->title()->text(), u"Back Up \u201CSales\u201D"_s);
    EXPECT_EQ(backup->windowModality(), Qt::WindowModal);
    ASSERT_TRUE(waitUntil([&] { return !backup->backupSheet()->model().path().isEmpty(); }));
    EXPECT_FALSE(backup->backupSheet()->model().session().error())
        << backup->backupSheet()->model().session().error()->toStdString();

    // A second request opens a fresh sheet with a model of its own.
    const BackupDatabaseModel* first = &backup->backupSheet()->model();
    MaintenanceSheet* again = present(MaintenanceRequest::backup(u"Sales"_s, saved.id));
    ASSERT_TRUE(again && again->backupSheet());
    EXPECT_NE(&again->backupSheet()->model(), first);

    MaintenanceSheet* restore = present(MaintenanceRequest::restore(saved.id));
    ASSERT_TRUE(restore && restore->restoreSheet());
    EXPECT_FALSE(restore->backupSheet());

    const MaintenanceSheet* gone = present(MaintenanceRequest::restore(QUuid::createUuid()));
    ASSERT_TRUE(gone && gone->notice());
    EXPECT_EQ(gone->notice()->text(), u"That server is no longer connected."_s);
    EXPECT_FALSE(gone->backupSheet() || gone->restoreSheet());
}

TEST_F(MaintenanceHostTest, ASavedServerNotInTheExplorerOpensItsFormWhichConnectsByItself) {
    serveDefaults(u"C:\\Backups"_s);
    serveRecoveryModel(u"Sales"_s, u"FULL"_s);
    BackupDatabaseSheet* sheet = presentBackup();
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(explorer->server(saved.id));
    ASSERT_TRUE(waitUntil([&] { return !sheet->model().path().isEmpty(); }));
    EXPECT_TRUE(sheet->model().path().startsWith(u"C:\\Backups\\Sales_FULL_"_s))
        << sheet->model().path().toStdString();
    EXPECT_EQ(server->sessions().size(), 1u);
    EXPECT_EQ(server->sessions().front().database, u"master"_s);
}

// A store that fails stops the sheet's open before the server: its own error in the strip, and no
// login the server could count toward a lockout.
TEST_F(MaintenanceHostTest, AFailingPasswordStoreShowsItsErrorAndNeverLogsIn) {
    serveDefaults();
    auto failing = std::make_shared<MemoryPasswordStore>();
    failing->failing = true;
    EditorWindowServices s{.env = env};
    s.env.passwords = failing;
    s.defaults = defaults;
    s.actualPlan = &actualPlan;
    s.statistics = &statistics;
    EditorWindowModel locked(std::move(s));
    makeMaintenanceView(&locked);
    BackupDatabaseSheet* sheet = presentBackup();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->model().session().error().has_value(); }));
    EXPECT_EQ(*sheet->model().session().error(), u"The keyring is locked."_s);
    EXPECT_TRUE(sheet->status()->errorLabel()->isVisible());
    EXPECT_EQ(sheet->status()->errorLabel()->text(), u"The keyring is locked."_s);
    EXPECT_GE(failing->reads, 1);
    EXPECT_TRUE(server->sessions().empty());
    // Back Up tries again, and fails the same way.
    sheet->backUp();
    settle();
    ASSERT_TRUE(waitUntil([&] { return !sheet->isBusy(); }));
    EXPECT_TRUE(server->sessions().empty());
    EXPECT_FALSE(sheet->successLabel()->isVisible());
    delete view; // before the window model it was given
    view = nullptr;
}

// While a BACKUP runs the sheet can't be closed by any means, and stays even when its server goes
// away; the notice replaces it only once the step has ended.
TEST_F(MaintenanceHostTest, ARunningStepIsNeverCutOff) {
    serveDefaults();
    serveRecoveryModel(u"Sales"_s, u"FULL"_s);
    server->addRule(gate.rule(u"^BACKUP DATABASE"_s, {MaintenanceShapes::info(u"100 percent processed."_s)}));
    connectLocal();
    MaintenanceSheet* host = present(MaintenanceRequest::backup(u"Sales"_s, saved.id));
    ASSERT_TRUE(host && host->backupSheet());
    BackupDatabaseSheet* sheet = host->backupSheet();
    ASSERT_TRUE(waitUntil([&] { return sheet->model().canBackUp(); }));
    QTest::mouseClick(sheet->backUpButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet->isBusy(); }));
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    EXPECT_FALSE(sheet->scriptButton()->isEnabled());
    EXPECT_FALSE(sheet->backUpButton()->isEnabled());

    QPointer<MaintenanceSheet> guard(host);
    QTest::keyClick(host, Qt::Key_Escape);
    host->reject();
    host->close();
    settle();
    ASSERT_TRUE(guard);
    EXPECT_TRUE(host->isVisible());

    // The server leaves the explorer and the saved connections while the step runs.
    QCoro::waitFor(explorer->disconnect(saved.id));
    ASSERT_TRUE(env.connectionStore->save({}).has_value());
    settle();
    ASSERT_TRUE(guard);
    EXPECT_EQ(host->backupSheet(), sheet);
    EXPECT_FALSE(host->notice());

    gate.release();
    ASSERT_TRUE(waitUntil([&] { return guard && host->notice(); }));
    EXPECT_FALSE(host->backupSheet());
    EXPECT_EQ(sentMatching(u"BACKUP DATABASE [Sales]"_s), 1);
    host->reject();
    settle();
    EXPECT_FALSE(view->maintenance());
}
