// The Restore Database form driven through its widgets against the test server: the source by
// container, the server folder browser, the backup's sets and files, the target checked against the
// server's databases, the restore with REPLACE and moves, the explorer's Databases folder read again,
// Script opening an unrun tab on master, and a .bak from this computer copied into the container.
#include "MaintenanceTestSupport.h"

#include "AppLogic/Settings/AppSettings.h"
#include "AppLogic/Settings/DestructiveGuardLevels.h"
#include "AppLogic/Workspace/EditorTabModel.h"

#include <QListWidget>
#include <QRadioButton>
#include <QTest>

using namespace orvek;
using namespace orvek::testing;

// Drives the Restore form by clicks and keys and checks three things: what the widgets show, what
// the model holds and which statements reached the server. Each test first sets the server's
// answers, then opens the form through loaded(), since the form queries as it opens. From there a
// path is typed, browsed to or copied in, the backup's sets and files are read, and the restore is
// started, refused or turned into a script. Questions to the user go through Modal, whose answers
// are queued before the click that raises them.
class RestoreSheetTest : public MaintenanceSheetTest {
protected:
    // Answers both reads of one backup: two sets, at positions 1 and 2, and the file list, which
    // is the same whichever set is asked for.
    void serveBackup(const QString& path, const QString& database = u"Shop"_s) {
        // The rules are regular expressions, so the path is escaped to keep its dots literal. The
        // quotes on both sides make it match as a whole: the rule for Shop.bak leaves a read of
        // Shop_1.bak unanswered.
        const QString quoted = QRegularExpression::escape(u"N'"_s + path + u"'"_s);
        answer(u"^RESTORE HEADERONLY FROM DISK = "_s + quoted,
               {MaintenanceShapes::header({{1, database}, {2, database}})});
        answer(u"^RESTORE FILELISTONLY FROM DISK = "_s + quoted, {MaintenanceShapes::fileList(database)});
    }
    // Opens the form and waits for its opening queries. A wait that runs out is recorded as a
    // failure but the sheet is still returned, so callers check for null alone.
    RestoreDatabaseSheet* loaded() {
        RestoreDatabaseSheet* sheet = presentRestore();
        // The server's databases are the load's last read; the default folder is filled in the
        // same turn, so waiting on the defaults alone races it on a loaded machine.
        EXPECT_TRUE(sheet && waitUntil([&] {
                        // An empty list of databases looks the same as one not read yet, so a test
                        // has to serve at least one name before calling this.
                        return sheet->model().session().defaults().has_value() &&
                               !sheet->model().existingDatabases().isEmpty();
                    }));
        settle();
        return sheet;
    }
    // The form over Shop's backup read from the server, set to replace Shop, which exists there.
    RestoreDatabaseSheet* replacingShop() {
        serveDefaults();
        serveDatabaseNames({u"master"_s, u"Shop"_s});
        serveBackup(u"/var/opt/mssql/backup/Shop.bak"_s);
        answer(u"^RESTORE DATABASE"_s,
               {MaintenanceShapes::info(
                   u"RESTORE DATABASE successfully processed 458 pages in 0.051 seconds."_s, 3014)});
        RestoreDatabaseSheet* sheet = loaded();
        if (!sheet) return nullptr;
        // The field opens holding the default folder, so its text is selected first; otherwise the
        // typed path would be added to it.
        sheet->serverPathField()->selectAll();
        QTest::keyClicks(sheet->serverPathField(), u"/var/opt/mssql/backup/Shop.bak"_s);
        QTest::mouseClick(sheet->readButton(), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return !sheet->model().files().empty() && !sheet->isBusy(); }));
        settle();
        // The backup proposes Shop as the target and the server lists Shop, so Restore stays
        // disabled until this tick.
        clickToggle(sheet->replaceToggle());
        return sheet;
    }
    // ALTER DATABASE is counted too, so a size of 1 shows that the restore went out with no such
    // statement before or after it.
    QStringList restoresSent() const {
        QStringList out;
        for (const QString& t : sheetSent())
            if (t.startsWith(u"RESTORE DATABASE"_s) || t.startsWith(u"ALTER DATABASE"_s)) out << t;
        return out;
    }
};

TEST_F(RestoreSheetTest, BrowseReadRestoreWithReplaceAndTheExplorerSeesTheDatabase) {
    serveDefaults();
    // Differs in case from the backup's Shop and from the target typed below, so the checks for an
    // existing database pass only if case is ignored.
    serveDatabaseNames({u"master"_s, u"SHOP"_s});
    // The quote that closes the folder keeps the two listing rules apart: this one can't match the
    // request for the daily folder.
    answer(u"^EXEC master\\.sys\\.xp_dirtree N'/var/opt/mssql/backup', 1, 1;"_s,
           {MaintenanceShapes::dirtree({{u"daily"_s, 0}, {u"Shop.bak"_s, 1}})});
    answer(u"^EXEC master\\.sys\\.xp_dirtree N'/var/opt/mssql/backup/daily', 1, 1;"_s,
           {MaintenanceShapes::dirtree({{u"Shop_1.bak"_s, 1}})});
    serveBackup(u"/var/opt/mssql/backup/daily/Shop_1.bak"_s);
    answer(u"^RESTORE DATABASE"_s,
           {MaintenanceShapes::info(u"40 percent processed."_s),
            MaintenanceShapes::info(u"100 percent processed."_s),
            MaintenanceShapes::info(u"RESTORE DATABASE successfully processed 458 pages in 0.051 seconds."_s,
                                    3014)});
    openDownToOrders(); // the explorer has the server's Databases folder loaded
    // Counted after the explorer has loaded its folder and before the restore, so that a higher
    // count later can only come from reading the folder again.
    const int databaseReads = countSent(*server, u"WHERE source_database_id IS NULL AND name NOT IN"_s);

    RestoreDatabaseSheet* sheet = loaded();
    ASSERT_TRUE(sheet);
    // No container: the path on the server, the default folder ready for a file name.
    EXPECT_TRUE(sheet->serverSourceButton()->isChecked());
    EXPECT_TRUE(sheet->serverRow()->isVisible());
    // The server names the folder without a closing slash. The field adds one, while the caption
    // and the browser show the folder as the server gave it.
    EXPECT_EQ(sheet->serverPathField()->text(), u"/var/opt/mssql/backup/"_s);
    EXPECT_EQ(
        sheet->serverCaption()->text(),
        u"The path is on the server's disk, not this computer's. Default backup folder: /var/opt/mssql/backup"_s);
    // Until a backup has been read there is nothing to restore, so its section is hidden and both
    // actions are off.
    EXPECT_FALSE(sheet->backupSection()->isVisible());
    EXPECT_FALSE(sheet->restoreButton()->isEnabled());
    EXPECT_FALSE(sheet->scriptButton()->isEnabled());

    QTest::mouseClick(sheet->browseButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet->browser() && sheet->browser()->list()->count() == 2; }));
    ServerFolderBrowser* browser = sheet->browser();
    EXPECT_EQ(browser->folderField()->text(), u"/var/opt/mssql/backup"_s);
    EXPECT_EQ(browser->list()->item(0)->text(), u"daily"_s);
    // An item view takes mouse events on its viewport, and visualItemRect answers in the
    // viewport's coordinates, so the clicks go there and not to the list itself.
    const QPoint daily = browser->list()->visualItemRect(browser->list()->item(0)).center();
    QTest::mouseClick(browser->list()->viewport(), Qt::LeftButton, {}, daily);
    EXPECT_FALSE(browser->chooseButton()->isEnabled()); // a folder
    QTest::mouseDClick(browser->list()->viewport(), Qt::LeftButton, {}, daily);
    // The first listing has 2 entries and the second 1, which lets the count tell that the new
    // folder has arrived.
    ASSERT_TRUE(waitUntil([&] { return browser->list()->count() == 1; }));
    EXPECT_EQ(browser->folderField()->text(), u"/var/opt/mssql/backup/daily"_s);
    browser->list()->setCurrentRow(0);
    EXPECT_TRUE(browser->chooseButton()->isEnabled());
    QTest::keyClick(browser, Qt::Key_Return); // Choose
    settle();
    EXPECT_FALSE(sheet->browser());
    // The path is the folder shown, a slash and the name in the chosen row. The read that follows
    // starts without a click on the Read button.
    EXPECT_EQ(sheet->model().serverPath(), u"/var/opt/mssql/backup/daily/Shop_1.bak"_s);

    // The backup is read: its sets, the first chosen, its files and the proposed target.
    ASSERT_TRUE(waitUntil([&] { return !sheet->model().files().empty() && !sheet->isBusy(); }));
    settle();
    ASSERT_TRUE(sheet->backupSection()->isVisible());
    ASSERT_EQ(sheet->setsTable()->rowCount(), 2);
    EXPECT_EQ(sheet->setsTable()->item(0, 0)->text(), u"1"_s);
    EXPECT_EQ(sheet->setsTable()->item(0, 1)->text(), u"Shop-Full Database Backup"_s);
    EXPECT_EQ(sheet->setsTable()->item(0, 3)->text(), u"Shop"_s);
    // The expected text comes from the same locale call, so the check holds in any locale: 3420160
    // bytes are 3.4 MB in SI units, with the decimal sign of the locale.
    EXPECT_EQ(sheet->setsTable()->item(0, 5)->text(),
              QLocale().formattedDataSize(3420160, 1, QLocale::DataSizeSIFormat));
    ASSERT_EQ(sheet->filesTable()->rowCount(), 2);
    EXPECT_EQ(sheet->filesTable()->item(0, 1)->text(), u"Rows data"_s);
    EXPECT_EQ(sheet->filesTable()->item(1, 1)->text(), u"Log"_s);
    ASSERT_TRUE(sheet->restoreAsField(0));
    const QString proposed = sheet->restoreAsField(0)->text();
    // Only the folder is checked, which is the data path the server reported; the proposed file
    // name is left open.
    EXPECT_TRUE(proposed.startsWith(u"/var/opt/mssql/data/"_s)) << proposed.toStdString();
    EXPECT_EQ(sheet->targetField()->text(), u"Shop"_s);

    // Another set: its files again, the target kept.
    sheet->targetField()->selectAll();
    QTest::keyClicks(sheet->targetField(), u"shop"_s);
    sheet->setsTable()->selectRow(1);
    ASSERT_TRUE(waitUntil([&] { return sheet->model().selectedSet() == 2 && !sheet->isBusy(); }));
    // One read for each set chosen: the first when the backup was opened, the second for set 2.
    EXPECT_EQ(sentMatching(u"RESTORE FILELISTONLY"_s), 2);
    // Set 2 holds Shop as well, so a target proposed afresh would have turned the typed "shop"
    // back into "Shop".
    EXPECT_EQ(sheet->targetField()->text(), u"shop"_s);

    // "shop" exists as SHOP: warned, no Restore until Overwrite is ticked.
    settle();
    EXPECT_TRUE(sheet->targetWarning()->isVisible());
    EXPECT_EQ(
        sheet->targetWarning()->text(),
        u"A database named \u201Cshop\u201D already exists. Tick Overwrite (REPLACE) to restore over it."_s);
    EXPECT_FALSE(sheet->restoreButton()->isEnabled());
    // A script runs nothing by itself, so it is offered even while Restore is held back by the
    // existing database.
    EXPECT_TRUE(sheet->scriptButton()->isEnabled());
    clickToggle(sheet->replaceToggle());
    EXPECT_TRUE(sheet->restoreButton()->isEnabled());
    EXPECT_FALSE(sheet->targetWarning()->isVisible()); // heeded
    // Unticked and ticked again to see the warning and the button follow in both directions; it
    // ends ticked, as the restore below needs.
    clickToggle(sheet->replaceToggle());
    EXPECT_TRUE(sheet->targetWarning()->isVisible());
    EXPECT_FALSE(sheet->restoreButton()->isEnabled());
    clickToggle(sheet->replaceToggle());

    // A path of the user's own, then cleared: the proposal comes back.
    QLineEdit* data = sheet->restoreAsField(0);
    data->selectAll();
    QTest::keyClicks(data, u"/mnt/fast/shop.mdf"_s);
    EXPECT_EQ(sheet->model().moves().front().physicalPath, u"/mnt/fast/shop.mdf"_s);
    data->selectAll();
    QTest::keyClick(data, Qt::Key_Backspace);
    // Clearing the field must reset the model as well, or the restore would be sent with an empty
    // path for this file.
    EXPECT_EQ(sheet->restoreAsField(0)->text(), sheet->model().moves().front().physicalPath);
    EXPECT_FALSE(sheet->restoreAsField(0)->text().isEmpty());
    // The field is asked for again instead of reusing the pointer, so the test holds even if the
    // row was built anew when the proposal came back.
    data = sheet->restoreAsField(0);
    data->selectAll();
    QTest::keyClicks(data, u"/mnt/fast/shop.mdf"_s);

    // Replacing a database destroys it: a development connection still confirms first.
    Modal::clearShown();
    // The answer is queued before the click, so that it is there when the question comes up.
    Modal::queueAnswer(ModalAnswer::firstButton); // Run
    QTest::mouseClick(sheet->restoreButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet->isDone(); }));
    ASSERT_EQ(Modal::shown().size(), 1u);
    const auto* asked = std::get_if<ModalAlert>(&Modal::shown().front());
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->buttons, (QStringList{u"Run"_s, u"Cancel"_s}));
    // On a development connection Run alone is enough; there is no name to type.
    EXPECT_FALSE(asked->textField);
    EXPECT_TRUE(asked->informativeText.contains(u"RESTORE DATABASE shop WITH REPLACE"_s))
        << asked->informativeText.toStdString();
    // The sheet being done doesn't mean the explorer has read its folder again, so that gets a
    // wait of its own.
    ASSERT_TRUE(waitUntil([&] {
        return countSent(*server, u"WHERE source_database_id IS NULL AND name NOT IN"_s) > databaseReads;
    }));
    settle();
    const QStringList restores = restoresSent();
    ASSERT_EQ(restores.size(), 1);
    // The statement has to carry what the form was left with: the ticked Overwrite, set 2 from the
    // table and the typed path for the data file.
    EXPECT_TRUE(restores.front().contains(u"REPLACE"_s));
    EXPECT_TRUE(restores.front().contains(u"FILE = 2"_s));
    EXPECT_TRUE(restores.front().contains(u"N'/mnt/fast/shop.mdf'"_s));
    EXPECT_TRUE(sheet->successLabel()->isVisible());
    EXPECT_EQ(sheet->successLabel()->text(), u"Restored shop."_s);
    EXPECT_EQ(sheet->cancelButton()->text(), u"Close"_s);
    EXPECT_FALSE(sheet->targetWarning()->isVisible());
    // The closing message is the log's last line, and the percent messages sent before it are kept
    // out of the log.
    EXPECT_TRUE(sheet->status()->logBox()->toPlainText().endsWith(
        u"RESTORE DATABASE successfully processed 458 pages in 0.051 seconds."_s));
    EXPECT_FALSE(sheet->status()->logBox()->toPlainText().contains(u"percent processed"_s));
    // The button that was Cancel now reads Close, and pressing it also clears the explorer's
    // request.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(view->maintenance());
}

// On a production connection restoring over an existing database waits for its name typed, as the
// guard asks before a DROP there; Cancel or a wrong name send nothing, and the form stays as it was.
TEST_F(RestoreSheetTest, ReplacingAProductionDatabaseWaitsForItsNameTyped) {
    // The sheet is opened by the connection's id, so the tag has to be in the store before that.
    saved.colorTag = ConnectionColorTag::production;
    ASSERT_TRUE(env.connectionStore->save({saved}).has_value());
    RestoreDatabaseSheet* sheet = replacingShop();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->restoreButton()->isEnabled());
    EXPECT_FALSE(sheet->targetWarning()->isVisible());

    struct Case {
        ModalAnswer answer;
        bool restores;
    };
    const int run = ModalAnswer::firstButton;
    // "Sho" with Run fails on the name. The full name with the second button, Cancel, fails on the
    // button. " [shop] " with Run passes, so blanks around the name, brackets and case don't
    // count. The passing case comes last, because the two before it need a form that has not
    // restored yet.
    const Case cases[] = {
        {ModalAnswer{run, false, u"Sho"_s}, false},
        {ModalAnswer{run + 1, false, u"Shop"_s}, false},
        {ModalAnswer{run, false, u" [shop] "_s}, true},
    };
    for (const Case& c : cases) {
        // Without this the wait for exactly one alert would also count those of the earlier cases.
        Modal::clearShown();
        Modal::queueAnswer(c.answer);
        QTest::mouseClick(sheet->restoreButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return Modal::shown().size() == 1u; }));
        const auto* asked = std::get_if<ModalAlert>(&Modal::shown().front());
        ASSERT_TRUE(asked);
        EXPECT_EQ(asked->style, ModalAlert::Style::critical);
        EXPECT_EQ(asked->textFieldPlaceholder, u"Shop"_s);
        EXPECT_TRUE(asked->informativeText.endsWith(u"Type Shop to run it."_s))
            << asked->informativeText.toStdString();
        if (c.restores) {
            ASSERT_TRUE(waitUntil([&] { return sheet->isDone(); }));
            // The count covers the whole test, so 1 also confirms that the two refused cases sent
            // nothing.
            EXPECT_EQ(restoresSent().size(), 1);
        } else {
            // A refused restore gives no signal to wait for, so pending work is given time to run
            // before checking that nothing was sent.
            settle();
            EXPECT_FALSE(sheet->isDone());
            EXPECT_TRUE(restoresSent().isEmpty());
            EXPECT_TRUE(sheet->restoreButton()->isEnabled());
            EXPECT_FALSE(sheet->targetWarning()->isVisible());
        }
    }
}

// The question follows the guard levels of the settings the explorer hands the form, as the
// editor's guard does: production set to ask, replacing asks without the name to type.
TEST_F(RestoreSheetTest, ReplacingFollowsTheGuardLevelsOfTheGivenSettings) {
    saved.colorTag = ConnectionColorTag::production;
    ASSERT_TRUE(env.connectionStore->save({saved}).has_value());
    DestructiveGuardLevels levels;
    levels.set(GuardLevel::ask, ConnectionColorTag::production);
    // Written to the settings object that the explorer view passes on to its sheets, and before
    // replacingShop() creates that view.
    AppSettings::setDestructiveGuard(levels, *defaults);
    RestoreDatabaseSheet* sheet = replacingShop();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->restoreButton()->isEnabled());

    Modal::clearShown();
    Modal::queueAnswer(ModalAnswer::firstButton);
    QTest::mouseClick(sheet->restoreButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return Modal::shown().size() == 1u; }));
    const auto* asked = std::get_if<ModalAlert>(&Modal::shown().front());
    ASSERT_TRUE(asked);
    // The same connection tag as in the test above, but at the ask level there is no name to type
    // and Run alone starts the restore.
    EXPECT_TRUE(asked->textFieldPlaceholder.isEmpty());
    EXPECT_FALSE(asked->informativeText.contains(u"Type Shop"_s)) << asked->informativeText.toStdString();
    ASSERT_TRUE(waitUntil([&] { return sheet->isDone(); }));
    EXPECT_EQ(restoresSent().size(), 1);
}

TEST_F(RestoreSheetTest, AFailingRestoreStaysOpenWithTheServersErrorAndScriptRunsNothing) {
    serveDefaults();
    // Only master exists, so Shop is a new name: no warning is shown and Restore is enabled
    // without Overwrite.
    serveDatabaseNames({u"master"_s});
    serveBackup(u"/var/opt/mssql/backup/Shop.bak"_s);
    // SQL Server reports a failed restore with two errors, the cause first and then the general
    // 3013, and the sheet has to cope with both.
    answer(u"^RESTORE DATABASE"_s,
           {MaintenanceShapes::error(
                3159, u"The tail of the log for the database \"Shop\" has not been backed up."_s),
            MaintenanceShapes::error(3013, u"RESTORE DATABASE is terminating abnormally."_s),
            TdsDone{std::nullopt, true}});
    RestoreDatabaseSheet* sheet = loaded();
    ASSERT_TRUE(sheet);
    // Blanks read nothing.
    sheet->serverPathField()->selectAll();
    QTest::keyClicks(sheet->serverPathField(), u"   "_s);
    // The Read button doesn't react to blanks, so what shows that they are ignored is that no
    // HEADERONLY is sent.
    EXPECT_TRUE(sheet->readButton()->isEnabled());
    QTest::mouseClick(sheet->readButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(sentMatching(u"RESTORE HEADERONLY"_s), 0);

    sheet->serverPathField()->selectAll();
    QTest::keyClicks(sheet->serverPathField(), u"/var/opt/mssql/backup/Shop.bak"_s);
    QTest::keyClick(sheet->serverPathField(), Qt::Key_Return); // Script is disabled: nothing
    QTest::mouseClick(sheet->readButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet->model().files().empty() && !sheet->isBusy(); }));
    settle();
    EXPECT_FALSE(sheet->targetWarning()->isVisible());
    QTest::mouseClick(sheet->restoreButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet->model().session().error().has_value() && !sheet->isBusy(); }));
    settle();
    EXPECT_FALSE(sheet->isDone());
    EXPECT_FALSE(sheet->successLabel()->isVisible());
    const QString shown = sheet->status()->errorLabel()->text();
    // Only the start of the error text is fixed here; the second message is looked for in the log,
    // which has to keep it.
    EXPECT_TRUE(shown.startsWith(u"SQL Server error "_s)) << shown.toStdString();
    EXPECT_TRUE(
        sheet->status()->logBox()->toPlainText().contains(u"RESTORE DATABASE is terminating abnormally."_s))
        << sheet->status()->logBox()->toPlainText().toStdString();
    EXPECT_TRUE(view->maintenance());

    // Blanks as the target: neither Script nor Restore.
    sheet->targetField()->selectAll();
    QTest::keyClicks(sheet->targetField(), u"  "_s);
    EXPECT_FALSE(sheet->scriptButton()->isEnabled());
    EXPECT_FALSE(sheet->restoreButton()->isEnabled());
    sheet->targetField()->selectAll();
    QTest::keyClicks(sheet->targetField(), u"Shop_Copy"_s);

    // Both values are taken before Return is pressed: scripting closes the sheet, and neither it
    // nor its model is used after that.
    const int restores = int(restoresSent().size());
    const QString expected = sheet->model().script();
    // Return in the target field stands for Script, not Restore, so a stray key press can't start
    // a restore.
    QTest::keyClick(sheet->targetField(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(view->maintenance());
    EditorTabModel* tab = editor->selectedTab();
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->title(), u"Restore Shop_Copy"_s);
    // Shop_Copy doesn't exist on the server yet, so the tab can't use it as its database.
    EXPECT_EQ(tab->database(), u"master"_s);
    EXPECT_EQ(tab->text(), expected);
    EXPECT_TRUE(expected.contains(u"RESTORE DATABASE [Shop_Copy]"_s)) << expected.toStdString();
    // The count is the same as before Return: the script was put in a tab and not run.
    EXPECT_EQ(int(restoresSent().size()), restores);
}

TEST_F(RestoreSheetTest, AFileOnThisComputerGoesThroughTheLocalContainer) {
    serveDefaults();
    serveDatabaseNames({u"master"_s});
    serveBackup(u"/var/opt/mssql/backup/Shop.bak"_s);
    // Has to come before loaded(), because the form looks for a container publishing the server's
    // port when it opens.
    serveContainer();
    docker->copyInResult = FakeDocker::Result<QString>(u"/var/opt/mssql/backup/Shop.bak"_s);
    RestoreDatabaseSheet* sheet = loaded();
    ASSERT_TRUE(sheet);
    // The form switches to a file on this computer by itself once it has found the container. That
    // is not part of the load loaded() waits for, so it is waited for here.
    ASSERT_TRUE(waitUntil([&] { return sheet->model().source() == RestoreDatabaseModel::Source::mac; }));
    settle();
    EXPECT_TRUE(sheet->macSourceButton()->isChecked());
    EXPECT_TRUE(sheet->macRow()->isVisible());
    EXPECT_FALSE(sheet->serverRow()->isVisible());
    EXPECT_TRUE(sheet->chooseButton()->isEnabled());
    EXPECT_EQ(sheet->macFileLabel()->text(), u"No file chosen"_s);
    // The button names the container and the folder, so the user sees where the file will go
    // before copying it.
    EXPECT_EQ(sheet->copyButton()->text(),
              u"Copy into container \u201Csql1\u201D at /var/opt/mssql/backup/ and Read"_s);
    EXPECT_FALSE(sheet->copyButton()->isEnabled());

    // The test doesn't write this file; only its path is passed on, from the dialog to the model
    // and then to docker.
    const QString local = dir.path() + u"/Shop.bak"_s;
    Modal::setChosenPaths({local});
    Modal::queueAnswer(ModalAnswer::ok);
    QTest::mouseClick(sheet->chooseButton(), Qt::LeftButton);
    settle();
    EXPECT_EQ(sheet->model().macFile(), local);
    EXPECT_TRUE(sheet->copyButton()->isEnabled());
    QTest::mouseClick(sheet->copyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !sheet->model().files().empty() && !sheet->isBusy(); }));
    // Docker is given the folder as the destination, not a file path, and without the slash that
    // the button shows.
    EXPECT_EQ(docker->calls.back(), (QStringList{u"copyIn"_s, local, u"sql1"_s, u"/var/opt/mssql/backup"_s}));
    // This is the path the copy returned. It is also the one serveBackup() answers for, so the
    // files could be read without typing anything.
    EXPECT_EQ(sheet->model().serverPath(), u"/var/opt/mssql/backup/Shop.bak"_s);

    // Back to the server path: it holds the copied file.
    QTest::mouseClick(sheet->serverSourceButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(sheet->serverRow()->isVisible());
    EXPECT_EQ(sheet->serverPathField()->text(), u"/var/opt/mssql/backup/Shop.bak"_s);
}

TEST_F(RestoreSheetTest, WithoutAContainerAFileOnThisComputerIsExplainedNotOffered) {
    serveDefaults(u"C:\\Backups"_s);
    serveDatabaseNames({u"master"_s});
    RestoreDatabaseSheet* sheet = loaded();
    ASSERT_TRUE(sheet);
    // The separator follows the server's own kind of path: C:\\Backups gets a backslash here,
    // where /var/opt/mssql/backup gets a slash.
    EXPECT_EQ(sheet->serverPathField()->text(), u"C:\\Backups\\"_s);
    // With no container the source can still be picked, but its row then only explains: choosing a
    // file is disabled and the copy button is hidden.
    QTest::mouseClick(sheet->macSourceButton(), Qt::LeftButton);
    settle();
    EXPECT_TRUE(sheet->macRow()->isVisible());
    EXPECT_FALSE(sheet->chooseButton()->isEnabled());
    EXPECT_FALSE(sheet->copyButton()->isVisible());
    EXPECT_TRUE(sheet->macCaption()->text().startsWith(
        u"SQL Server reads backup files from its own disks, so a file on this computer can't be restored directly"_s));
    // The caption ends by naming the folder as the server reported it, without the added
    // backslash, so the user knows where to put the file.
    EXPECT_TRUE(sheet->macCaption()->text().endsWith(u" Its default backup folder is C:\\Backups."_s));
}
