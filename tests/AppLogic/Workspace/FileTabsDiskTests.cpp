/*
 * Checks how open editor tabs react when their files are rewritten, deleted, renamed or moved on
 * disk. A typical test writes a file, opens it through the window, disturbs the disk and runs the
 * window's coroutines to their end with QCoro::waitFor before it looks at the tab. What it
 * compares is the tab's text, saved mark, disk stamp and disk-changed flag, plus the local history
 * reasons collected from a signal. The tests ask for each check themselves, so the order of write,
 * edit, check and expectation is what defines a case.
 */
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/SavedMark.h"
#include "AppLogic/Workspace/MovableKey.h"
#include "WorkspaceTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

namespace orvek {
namespace {

using testing::Workspace;
using testing::writeOutside;

// The window is made from ws, so ws has to be declared first: members are built in this order and
// destroyed in reverse.
struct DiskChanges : ::testing::Test {
    Workspace ws;
    std::unique_ptr<EditorWindowModel> window = ws.window();
    std::vector<LocalHistoryReason> recorded;
    void SetUp() override {
        // Connected before a test body runs, so a reason signalled by the first open would be
        // caught too. The id and the text are dropped, and the reasons stay in the order they were
        // signalled.
        QObject::connect(window.get(), &EditorWindowModel::localHistoryRecorded,
                         [this](const QUuid&, const PackedText&, LocalHistoryReason reason) {
                             recorded.push_back(reason);
                         });
    }
    QString path(const QString& name) const { return ws.file(name); }
    // EXPECT_TRUE does not end the test, so a failed open returns null here instead of reading a
    // tab from an empty result.
    EditorTabModel* open(const QString& file) {
        auto opened = QCoro::waitFor(window->openFile(file));
        EXPECT_TRUE(opened.has_value());
        return opened ? opened->tab : nullptr;
    }
    void check(EditorTabModel& tab) { QCoro::waitFor(window->checkDisk(tab)); }
};

TEST_F(DiskChanges, ACleanTabTakesTheNewTextAndATouchOnlyTakesTheStamp) {
    writeOutside(path("a.sql"), "old");
    EditorTabModel* tab = open(path("a.sql"));
    QString told;
    QObject::connect(tab, &EditorTabModel::textReplacedExternally, tab,
                     [&told](const QString& text) { told = text; });
    // Taken after the open, so a higher number later can come only from the check.
    const int revision = tab->textRevision();
    writeOutside(path("a.sql"), "select 2");
    check(*tab);
    EXPECT_EQ(tab->text(), QStringLiteral("select 2"));
    EXPECT_EQ(told, QStringLiteral("select 2"));
    EXPECT_GT(tab->textRevision(), revision);
    EXPECT_EQ(tab->savedMark(), SavedMark::of(QStringLiteral("select 2")));
    EXPECT_EQ(tab->diskStamp(), FileStamp::of(path("a.sql")));
    // The list is compared whole and was not cleared after the open: opening recorded nothing, and
    // replacing a clean text recorded one entry.
    EXPECT_EQ(recorded, std::vector<LocalHistoryReason>{LocalHistoryReason::reloaded});

    recorded.clear();
    const int afterReload = tab->textRevision();
    // The same bytes are written again. The check may take the new stamp, but a raised revision or
    // a history entry would mean it had replaced the text with itself.
    writeOutside(path("a.sql"), "select 2");
    check(*tab);
    EXPECT_EQ(tab->textRevision(), afterReload);
    EXPECT_EQ(tab->diskStamp(), FileStamp::of(path("a.sql")));
    EXPECT_TRUE(recorded.empty());
}

TEST_F(DiskChanges, ADirtyTabIsFlaggedUntilResolvedAndTheEditorsOwnTextIsNoConflict) {
    writeOutside(path("a.sql"), "old");
    EditorTabModel* tab = open(path("a.sql"));
    tab->setText(QStringLiteral("mine"));
    writeOutside(path("a.sql"), "theirs");
    check(*tab);
    EXPECT_TRUE(tab->diskChanged());
    EXPECT_EQ(tab->text(), QStringLiteral("mine"));
    // A second look at the same unresolved conflict must not lower the flag, as it would if the
    // first check had accepted the foreign version as seen.
    check(*tab);
    EXPECT_TRUE(tab->diskChanged());

    writeOutside(path("b.sql"), "old");
    EditorTabModel* b = open(path("b.sql"));
    b->setText(QStringLiteral("same"));
    // Both sides moved from "old" to "same". The check compares the file with the editor's text as
    // well as with the saved one, so the tab ends up clean rather than in conflict.
    writeOutside(path("b.sql"), "same");
    check(*b);
    EXPECT_FALSE(b->diskChanged());
    EXPECT_FALSE(b->isDirty());
}

TEST_F(DiskChanges, ADeletedFileChangesNothing) {
    writeOutside(path("a.sql"), "old");
    EditorTabModel* tab = open(path("a.sql"));
    tab->setText(QStringLiteral("mine"));
    // Copied before the removal, to show that the check keeps the last known stamp instead of
    // clearing it.
    const auto stamp = tab->diskStamp();
    QFile::remove(path("a.sql"));
    QCoro::waitFor(window->checkAllFiles());
    EXPECT_FALSE(tab->diskChanged());
    EXPECT_EQ(tab->text(), QStringLiteral("mine"));
    EXPECT_EQ(tab->diskStamp(), stamp);
    EXPECT_EQ(tab->fileURL(), path("a.sql"));
}

TEST_F(DiskChanges, ARestoredDirtyTabGetsItsSavedTextOnlyFromAnUnchangedFile) {
    writeOutside(path("a.sql"), "on disk");
    writeOutside(path("b.sql"), "on disk");
    for (const char* name : {"a.sql", "b.sql"}) {
        EditorTabModel* tab = open(path(QString::fromLatin1(name)));
        tab->setText(QStringLiteral("edits"));
        // Leaves the tab with edits and a disk stamp but without the text it was last saved with,
        // so the next check has to get that from the file.
        tab->setSavedText(std::nullopt); // as the session brings it back
    }
    // Only b's file moves on, from 7 bytes to 17. The content of a's file can still stand for the
    // saved text, while b's can't and has to be flagged.
    writeOutside(path("b.sql"), "changed meanwhile");
    EditorTabModel* a = window->tabForFile(path("a.sql"));
    EditorTabModel* b = window->tabForFile(path("b.sql"));
    QCoro::waitFor(window->checkAllFiles());
    EXPECT_EQ(a->savedMark(), SavedMark::of(QStringLiteral("on disk")));
    EXPECT_EQ(a->text(), QStringLiteral("edits"));
    EXPECT_TRUE(a->isDirty());
    EXPECT_FALSE(a->diskChanged());
    EXPECT_TRUE(b->diskChanged());
    EXPECT_EQ(b->text(), QStringLiteral("edits"));
}

TEST_F(DiskChanges, KeepMineReloadAndDiscardResolveAConflict) {
    writeOutside(path("a.sql"), "old");
    EditorTabModel* tab = open(path("a.sql"));
    tab->setText(QStringLiteral("mine"));
    writeOutside(path("a.sql"), "theirs");
    check(*tab);
    ASSERT_TRUE(tab->diskChanged());
    // Keeping the editor's version takes the file's text as the new saved text: "mine" against
    // "theirs" is dirty but no longer a conflict.
    QCoro::waitFor(window->keepMine(*tab));
    EXPECT_FALSE(tab->diskChanged());
    EXPECT_TRUE(tab->isDirty());
    EXPECT_EQ(tab->savedMark(), SavedMark::of(QStringLiteral("theirs")));
    // The file has not moved since, so this check would raise the same conflict again if keepMine
    // had only lowered the flag.
    check(*tab);
    EXPECT_FALSE(tab->diskChanged());
    EXPECT_EQ(tab->text(), QStringLiteral("mine"));

    // Goes back to the saved text, which since keepMine is "theirs" and not the "old" the tab was
    // opened with.
    window->discardEdits(*tab);
    EXPECT_EQ(tab->text(), QStringLiteral("theirs"));
    tab->setText(QStringLiteral("again"));
    writeOutside(path("a.sql"), "reloaded");
    // Set by hand without a check, so the reload starts from a flagged, dirty tab and has to clear
    // both states itself.
    tab->setDiskChanged(true);
    recorded.clear();
    ASSERT_TRUE(QCoro::waitFor(window->reloadFromDisk(*tab)));
    EXPECT_EQ(tab->text(), QStringLiteral("reloaded"));
    EXPECT_FALSE(tab->diskChanged());
    EXPECT_FALSE(tab->isDirty());
    // Unlike the clean tab in the first test, this one had unsaved text, so an auto_ entry comes
    // before the reloaded one. The order matters in this comparison.
    EXPECT_EQ(recorded,
              (std::vector<LocalHistoryReason>{LocalHistoryReason::auto_, LocalHistoryReason::reloaded}));

    QFile::remove(path("a.sql"));
    EXPECT_FALSE(QCoro::waitFor(window->reloadFromDisk(*tab)));
    EXPECT_EQ(tab->text(), QStringLiteral("reloaded"));
    // With the file gone there is nothing to take as saved, so mark and stamp become empty, and a
    // file tab without a saved mark counts as dirty.
    QCoro::waitFor(window->keepMine(*tab));
    EXPECT_FALSE(tab->savedMark());
    EXPECT_FALSE(tab->diskStamp());
    EXPECT_TRUE(tab->isDirty());
}

TEST_F(DiskChanges, RenamingTrimsChecksTheNameAndNeverReplaces) {
    writeOutside(path("a.sql"), "a");
    writeOutside(path("taken.sql"), "t");
    EditorTabModel* tab = open(path("a.sql"));
    // Covers both separators, the two dot names and blank input. The spaces and tab are left empty
    // by trimming, so they must fail just as the empty string does.
    for (const char* bad : {"x/y.sql", "x:y.sql", ".", "..", "  \t ", ""}) {
        SCOPED_TRACE(bad);
        const auto result = QCoro::waitFor(window->renameFile(*tab, QString::fromLatin1(bad)));
        ASSERT_FALSE(result);
        EXPECT_FALSE(result.error().text.isEmpty());
    }
    // The tab's own name exists on disk too, but it has to succeed and not be taken for a
    // collision.
    EXPECT_TRUE(QCoro::waitFor(window->renameFile(*tab, QStringLiteral("a.sql"))));
    const auto taken = QCoro::waitFor(window->renameFile(*tab, QStringLiteral("taken.sql")));
    ASSERT_FALSE(taken);
    EXPECT_EQ(
        taken.error().text,
        QStringLiteral(
            "“a.sql” couldn't be renamed to “taken.sql” because an item with that name already exists."));
    EXPECT_TRUE(QFile::exists(path("a.sql")));
    EXPECT_EQ(tab->fileURL(), path("a.sql"));

    // Only the ends are trimmed: two leading spaces and the trailing tab go, the space inside "b
    // c.txt" stays.
    ASSERT_TRUE(QCoro::waitFor(window->renameFile(*tab, QStringLiteral("  b c.txt\t"))));
    EXPECT_EQ(tab->fileURL(), path("b c.txt"));
    EXPECT_EQ(tab->title(), QStringLiteral("b c.txt"));
    EXPECT_EQ(tab->language(), EditorLanguage::sql); // the name changes, not the language
    EXPECT_FALSE(QFile::exists(path("a.sql")));
    EXPECT_TRUE(QFile::exists(path("b c.txt")));
}

TEST_F(DiskChanges, TabsFollowAMovedFolderAndARenamedFile) {
    QDir root(ws.dir.path());
    root.mkpath(QStringLiteral("w/scripts/q"));
    // "scripts2" begins with the letters of "scripts", so a plain prefix comparison of paths would
    // wrongly draw b into the move.
    root.mkpath(QStringLiteral("w/scripts2"));
    writeOutside(path("w/scripts/q/a.sql"), "a");
    writeOutside(path("w/scripts2/b.sql"), "b");
    writeOutside(path("w/scripts/p.sqlplan"), "<x/>");
    EditorTabModel* a = open(path("w/scripts/q/a.sql"));
    EditorTabModel* b = open(path("w/scripts2/b.sql"));
    // This tab has a plan path but no file path, so fileTabs leaves it out below, while
    // retargetTabs still has to move it.
    EditorTabModel* plan = window->openText({}, EditorLanguage::text, QStringLiteral("p.sqlplan"));
    plan->setPlanURL(path("w/scripts/p.sqlplan"));
    EXPECT_EQ(window->fileTabs(path("w/scripts")), std::vector<EditorTabModel*>{a});
    ASSERT_TRUE(root.rename(QStringLiteral("w/scripts"), QStringLiteral("w/sql")));
    // Called after the rename on disk. The old folder part is swapped and the rest kept, so
    // w/scripts/q/a.sql becomes w/sql/q/a.sql.
    window->retargetTabs(path("w/scripts"), path("w/sql"));
    EXPECT_EQ(a->fileURL(), path("w/sql/q/a.sql"));
    EXPECT_EQ(a->title(), QStringLiteral("a.sql"));
    EXPECT_EQ(b->fileURL(), path("w/scripts2/b.sql"));
    EXPECT_EQ(plan->planURL(), path("w/sql/p.sqlplan"));

    ASSERT_TRUE(QFile::rename(path("w/sql/q/a.sql"), path("w/sql/q/a.json")));
    // Given a file instead of a folder, the same call matches the path itself. The language
    // follows the new ending here, whereas renameFile above kept SQL for a .txt name.
    window->retargetTabs(path("w/sql/q/a.sql"), path("w/sql/q/a.json"));
    EXPECT_EQ(a->title(), QStringLiteral("a.json"));
    EXPECT_EQ(a->language(), EditorLanguage::json);

    // The folder is still on disk, so the tabs under it are flagged by their paths alone, without
    // a look at the files.
    window->markFilesGone(path("w/sql"));
    EXPECT_TRUE(a->diskChanged());
    EXPECT_FALSE(b->diskChanged());
}

TEST_F(DiskChanges, ALinkedFolderAndItsRealPathShareAKeyAlsoAfterAMove) {
    QDir root(ws.dir.path());
    root.mkpath(QStringLiteral("real"));
    ASSERT_TRUE(QFile::link(path("real"), path("link")));
    EXPECT_EQ(movableKey(path("link/x.sql")), movableKey(path("real/x.sql")));
    // Neither y nor x.sql exists, so the key has to be worked out for paths whose last parts are
    // not on disk.
    EXPECT_EQ(movableKey(path("link/./y/../x.sql")), movableKey(path("real/x.sql")));
    const QString before = movableKey(path("real/x.sql"));
    // Leaves the link dangling. Keys made now must still equal the one made before the move, or a
    // path could not be matched once its folder has gone.
    ASSERT_TRUE(root.rename(QStringLiteral("real"), QStringLiteral("gone")));
    EXPECT_EQ(movableKey(path("link/x.sql")), movableKey(path("real/x.sql")));
    EXPECT_EQ(movableKey(path("real/x.sql")), before);
    EXPECT_TRUE(keyIsUnder(movableKey(path("w/a.sql")), movableKey(path("w"))));
    // Being under a path goes by whole path parts: "a.sql2" starts with "a.sql" but is not inside
    // it.
    EXPECT_FALSE(keyIsUnder(movableKey(path("w/a.sql2")), movableKey(path("w/a.sql"))));
}

} // namespace
} // namespace orvek
