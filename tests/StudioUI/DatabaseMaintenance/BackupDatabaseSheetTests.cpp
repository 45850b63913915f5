// The Back Up Database form driven through its widgets against the test server: kinds by recovery
// model, the proposed file following the kind, compression by edition, the run with progress and
// messages, success and failure, Script opening an unrun tab on master, and the copy out of a
// local container.
#include "MaintenanceTestSupport.h"

#include "AppLogic/Workspace/EditorTabModel.h"
#include "StudioUI/DatabaseMaintenance/MaintenanceText.h"

#include <QTest>

using namespace orvek;
using namespace orvek::testing;

namespace {

// Titles come back in list order, so comparing them with an expected list checks the order of the
// kinds as well as which ones are offered.
QStringList backupKindTitles(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

// Each test gets its sheet through loaded(), after serving whatever defaults, container and backup
// answers it needs; rules added later could miss the queries the sheet sends as it opens.
class BackupSheetTest : public MaintenanceSheetTest {
protected:
    // Serves the recovery model first, then presents the sheet and waits until a proposed path has
    // arrived. EXPECT is used because ASSERT can't return from a function with a result. A sheet
    // that didn't open therefore comes back as null, and callers must assert on it before using
    // it.
    BackupDatabaseSheet* loaded(const QString& recovery = u"FULL"_s) {
        serveRecoveryModel(u"Sales"_s, recovery);
        BackupDatabaseSheet* sheet = presentBackup();
        EXPECT_TRUE(sheet && waitUntil([&] { return !sheet->model().path().isEmpty(); }));
        settle();
        return sheet;
    }
};

TEST_F(BackupSheetTest, KindsFollowTheRecoveryModelAndTheProposedFileFollowsTheKind) {
    // Declared outside the loop because the steps after it go on with the sheet of the last case,
    // BULK_LOGGED, which offers all three kinds.
    BackupDatabaseSheet* sheet = nullptr;
    struct Case {
        const char* recovery;
        QStringList kinds;
        bool note;
    };
    const Case cases[] = {
        {"SIMPLE", {u"Full"_s, u"Differential"_s}, true},
        {"FULL", {u"Full"_s, u"Differential"_s, u"Transaction Log"_s}, false},
        {"BULK_LOGGED", {u"Full"_s, u"Differential"_s, u"Transaction Log"_s}, false},
    };
    for (const Case& c : cases) {
        // Clearing drops the previous round's answers, its recovery model among them, so the
        // probe, catalog and defaults have to be served again before the next sheet opens.
        server->clearRules();
        addProbe(*server);
        addExplorerCatalog(*server);
        serveDefaults();
        sheet = loaded(QString::fromLatin1(c.recovery));
        ASSERT_TRUE(sheet) << c.recovery;
        // loaded() waits only for the path. The recovery model is awaited separately, since the
        // kinds and the note depend on it.
        ASSERT_TRUE(waitUntil([&] { return sheet->model().recoveryModel().has_value(); })) << c.recovery;
        settle();
        EXPECT_EQ(backupKindTitles(sheet->kindPicker()), c.kinds) << c.recovery;
        EXPECT_EQ(sheet->recoveryNote()->isVisible(), c.note) << c.recovery;
        if (c.note) {
            EXPECT_EQ(
                sheet->recoveryNote()->text(),
                u"Log backups need the FULL or BULK_LOGGED recovery model; this database uses SIMPLE."_s);
        }
        EXPECT_EQ(sheet->pathCaption()->text(),
                  u"The path is on the server's disk. Default backup folder: /var/opt/mssql/backup"_s);
    }

    // With the proposal in the field, the kind changes the file; once edited, it stays.
    const QString full = sheet->pathField()->text();
    // Only the start and end of the name are compared; the part between them is left open.
    EXPECT_TRUE(full.startsWith(u"/var/opt/mssql/backup/Sales_FULL_"_s) && full.endsWith(u".bak"_s))
        << full.toStdString();
    // End picks the last entry, Transaction Log in this case. The untouched proposal then goes
    // from Sales_FULL_ with .bak to Sales_LOG_ with .trn.
    sheet->kindPicker()->setFocus();
    QTest::keyClick(sheet->kindPicker(), Qt::Key_End);
    settle();
    EXPECT_EQ(sheet->model().kind(), BackupKind::log);
    EXPECT_TRUE(sheet->pathField()->text().contains(u"/Sales_LOG_"_s));
    EXPECT_TRUE(sheet->pathField()->text().endsWith(u".trn"_s));
    // With everything selected, the typed keys replace the proposal, and they reach the field as
    // user edits, which setText would not.
    sheet->pathField()->selectAll();
    QTest::keyClicks(sheet->pathField(), u"/backups/mine.bak"_s);
    // Home goes back to Full. The kind in the model changes, but the typed path has to survive it.
    QTest::keyClick(sheet->kindPicker(), Qt::Key_Home);
    settle();
    EXPECT_EQ(sheet->model().kind(), BackupKind::full);
    EXPECT_EQ(sheet->pathField()->text(), u"/backups/mine.bak"_s);
    // Blanks only: neither Back Up nor Script.
    sheet->pathField()->selectAll();
    QTest::keyClicks(sheet->pathField(), u"   "_s);
    settle();
    EXPECT_FALSE(sheet->backUpButton()->isEnabled());
    EXPECT_FALSE(sheet->scriptButton()->isEnabled());
}

// The edition served with the defaults decides whether the toggle can be used. An edition without
// compression must also explain itself in the tooltip, while a supported one leaves the tooltip
// empty.
TEST_F(BackupSheetTest, CompressionOnlyWhereTheEditionHasIt) {
    struct Case {
        const char* edition;
        int engine;
        bool supported;
    };
    const Case cases[] = {
        {"Express Edition (64-bit)", 4, false},
        {"Web Edition (64-bit)", 2, false},
        {"Developer Edition (64-bit)", 3, true},
    };
    for (const Case& c : cases) {
        server->clearRules();
        addProbe(*server);
        serveDefaults(u"/var/opt/mssql/backup"_s, QString::fromLatin1(c.edition), c.engine);
        BackupDatabaseSheet* sheet = loaded();
        ASSERT_TRUE(sheet) << c.edition;
        // The edition arrives with the defaults, so the toggle is judged only once they are in the
        // session.
        ASSERT_TRUE(waitUntil([&] { return sheet->model().session().defaults().has_value(); })) << c.edition;
        settle();
        EXPECT_EQ(sheet->compressionToggle()->isEnabled(), c.supported) << c.edition;
        EXPECT_EQ(sheet->compressionToggle()->toolTip(),
                  c.supported ? QString() : u"This edition can't compress backups"_s)
            << c.edition;
        // Only a usable toggle is clicked. For Developer one click must take the option from off
        // to on; for Express and Web it must be off without any click.
        if (c.supported) clickToggle(sheet->compressionToggle());
        EXPECT_EQ(sheet->model().options().compression, c.supported) << c.edition;
    }
}

TEST_F(BackupSheetTest, BackUpShowsProgressMessagesAndTheResultThenAFailureTakesTheSuccessAway) {
    serveDefaults();
    // Two answers share this pattern. The test relies on the first run getting these four messages
    // and the second run getting the error registered next.
    answer(u"^BACKUP DATABASE"_s,
           {MaintenanceShapes::info(u"50 percent processed."_s),
            MaintenanceShapes::info(u"Processed 456 pages for database 'Sales', file 'Sales' on file 1."_s,
                                    4035),
            MaintenanceShapes::info(u"100 percent processed."_s),
            MaintenanceShapes::info(u"BACKUP DATABASE successfully processed 458 pages in 0.042 seconds."_s,
                                    3014)},
           1);
    answer(u"^BACKUP DATABASE"_s,
           {MaintenanceShapes::error(3201,
                                     u"Cannot open backup device '/nope/x.bak'. Operating system error 2."_s),
            TdsDone{std::nullopt, true}});
    BackupDatabaseSheet* sheet = loaded();
    ASSERT_TRUE(sheet);
    clickToggle(sheet->checksumToggle());
    EXPECT_TRUE(sheet->model().checksum());
    // Kept from before the run because the field is retyped later. The success text, the sent
    // statement and the last backup are all compared with this value.
    const QString path = sheet->model().options().path;
    QTest::mouseClick(sheet->backUpButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet->isDone(); }));
    settle();
    EXPECT_TRUE(sheet->successLabel()->isVisible());
    EXPECT_EQ(sheet->successLabel()->text(), u"Backed up to "_s + path + u'.');
    EXPECT_EQ(sheet->cancelButton()->text(), u"Close"_s);
    EXPECT_FALSE(sheet->copyButton()->isVisible()); // no local container
    EXPECT_TRUE(sheet->status()->logBox()->isVisible());
    // Four messages were served but two are expected here: the percent lines count as progress and
    // stay out of the log.
    EXPECT_EQ(sheet->status()->logBox()->toPlainText(),
              u"Processed 456 pages for database 'Sales', file 'Sales' on file 1.\n"
              u"BACKUP DATABASE successfully processed 458 pages in 0.042 seconds."_s);
    EXPECT_FALSE(sheet->status()->errorRow()->isVisible());
    // Picks the BACKUP statements out of everything the sheet sent, as opening it sends queries
    // too. Exactly one shows that a single click ran a single backup.
    const auto backups = [&] {
        QStringList out;
        for (const QString& t : sheetSent())
            if (t.startsWith(u"BACKUP"_s)) out << t;
        return out;
    }();
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(backups.front().contains(u"CHECKSUM"_s));
    EXPECT_TRUE(backups.front().contains(path));

    // The second run starts from the same finished sheet, so the success state has to be withdrawn
    // rather than merely never set.
    sheet->pathField()->selectAll();
    QTest::keyClicks(sheet->pathField(), u"/nope/x.bak"_s);
    QTest::mouseClick(sheet->backUpButton(), Qt::LeftButton);
    // Both conditions are needed: the sheet still counts as done from the first run, and while the
    // second is under way it is busy.
    ASSERT_TRUE(waitUntil([&] { return !sheet->isDone() && !sheet->isBusy(); }));
    settle();
    EXPECT_FALSE(sheet->successLabel()->isVisible());
    EXPECT_EQ(sheet->cancelButton()->text(), u"Cancel"_s);
    EXPECT_TRUE(sheet->status()->errorLabel()->isVisible());
    EXPECT_TRUE(sheet->status()->errorLabel()->text().contains(u"Cannot open backup device"_s));
    // The failed run must not replace the record: the last backup is still the first path, not
    // /nope/x.bak.
    EXPECT_EQ(sheet->model().lastBackup(), path);
}

TEST_F(BackupSheetTest, ReturnScriptsIntoAnUnrunTabOnMasterAndClosesTheSheet) {
    serveDefaults();
    BackupDatabaseSheet* sheet = loaded();
    ASSERT_TRUE(sheet);
    auto* host = qobject_cast<MaintenanceSheet*>(view->presented());
    ASSERT_TRUE(host);
    // Script and tab count are read before Return, because the key closes the sheet and it isn't
    // touched afterwards.
    const QString expected = sheet->model().script();
    const std::size_t tabs = editor->tabs().size();
    // Return from the path field and from the focused Back Up button alike: Script, never Back Up.
    sheet->backUpButton()->setFocus();
    QTest::keyClick(sheet->backUpButton(), Qt::Key_Return);
    settle();
    EXPECT_FALSE(view->maintenance());
    ASSERT_EQ(editor->tabs().size(), tabs + 1);
    EditorTabModel* tab = editor->selectedTab();
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->title(), u"Back up Sales"_s);
    // The tab is on master although the script backs up Sales; the statement names its database
    // itself.
    EXPECT_EQ(tab->database(), u"master"_s);
    EXPECT_EQ(tab->connectionID(), saved.id);
    EXPECT_EQ(tab->text(), expected);
    EXPECT_TRUE(expected.startsWith(u"BACKUP DATABASE [Sales]"_s)) << expected.toStdString();
    // Two checks that nothing was executed: no BACKUP reached the server, and no run was recorded.
    EXPECT_EQ(sentMatching(u"BACKUP"_s), 0);
    EXPECT_TRUE(ran.empty());
}

TEST_F(BackupSheetTest, ALocalContainerLetsTheFinishedFileBeCopiedOut) {
    serveDefaults(QVariant()); // no default folder: the container's backup folder is proposed
    serveContainer();
    answer(u"^BACKUP DATABASE"_s, {MaintenanceShapes::info(u"100 percent processed."_s)});
    BackupDatabaseSheet* sheet = loaded();
    ASSERT_TRUE(sheet);
    // The container is looked up apart from the path, so it is awaited too; the copy button
    // depends on it.
    ASSERT_TRUE(waitUntil([&] { return sheet->model().session().container().has_value(); }));
    const QString path = sheet->model().path();
    EXPECT_TRUE(path.startsWith(u"/var/opt/mssql/backup/Sales_FULL_"_s)) << path.toStdString();
    // Knowing the container isn't enough: the button stays hidden until a backup has finished.
    EXPECT_FALSE(sheet->copyButton()->isVisible());
    QTest::mouseClick(sheet->backUpButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet->isDone(); }));
    settle();
    ASSERT_TRUE(sheet->copyButton()->isVisible());
    EXPECT_EQ(sheet->copyButton()->toolTip(), u"docker cp out of \u201Csql1\u201D"_s);

    // A cancelled chooser copies nothing.
    QTest::mouseClick(sheet->copyButton(), Qt::LeftButton);
    settle();
    // No answer was queued for this chooser, which makes it count as cancelled, but the request is
    // still recorded.
    ASSERT_FALSE(Modal::shown().empty());
    // This points into the recorded list, so it is read before the next click adds another
    // request.
    const auto* asked = std::get_if<ModalFileRequest>(&Modal::shown().back());
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->kind, ModalFileRequest::Kind::save);
    EXPECT_EQ(asked->suggestedName, MaintenanceText::lastComponent(path));
    // Other docker calls may have been recorded by now, so the whole list is searched, not just
    // its end.
    EXPECT_TRUE(std::none_of(docker->calls.begin(), docker->calls.end(),
                             [](const QStringList& c) { return c.front() == u"copyOut"_s; }));

    const QString local = dir.path() + u"/Sales.bak"_s;
    // A chooser that succeeds needs both a chosen path and a queued OK.
    Modal::setChosenPaths({local});
    Modal::queueAnswer(ModalAnswer::ok);
    QTest::mouseClick(sheet->copyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] {
        // Waiting for the sheet to be idle as well keeps the next click from landing while this
        // copy is still being finished.
        return !docker->calls.empty() && docker->calls.back().front() == u"copyOut"_s && !sheet->isBusy();
    }));
    // The order is source path in the container, container name, then local target.
    EXPECT_EQ(docker->calls.back(), (QStringList{u"copyOut"_s, path, u"sql1"_s, local}));
    EXPECT_TRUE(sheet->successLabel()->isVisible());

    docker->copyOutResult = std::unexpected(ToolError{u"docker cp failed (exit 1)."_s});
    // Only the OK is queued again; the path chosen above is expected to still be in place.
    Modal::queueAnswer(ModalAnswer::ok);
    QTest::mouseClick(sheet->copyButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return sheet->model().session().error().has_value(); }));
    settle();
    EXPECT_EQ(sheet->status()->errorLabel()->text(),
              u"Couldn't copy the backup out of sql1: docker cp failed (exit 1)."_s);
    // A failed copy leaves the success text standing, unlike a failed backup, because the file on
    // the server is still there.
    EXPECT_TRUE(sheet->successLabel()->isVisible());
}
