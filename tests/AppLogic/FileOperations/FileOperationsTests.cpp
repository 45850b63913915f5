/*
 * Runs file operations on real temporary folders: creating, renaming, trashing, duplicating,
 * moving and copying, and undoing them. In the FileOps tests one FileOperations object keeps the
 * stack of changes, so the steps of a test build on one another and undo takes them back newest
 * first. Other programs change the tree between some of the steps, so that undo meets files that
 * are no longer as it left them. XDG_DATA_HOME points to a temporary folder meanwhile, which keeps
 * the user's own Trash out of it.
 */
#include "AppLogic/FileOperations/FileOperations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// Changes the tree as another program would: through a process of its own, no shell.
void outside(const QString& program, const QStringList& arguments) {
    // A failed ASSERT only leaves this helper; the test that called it goes on, marked as failed.
    ASSERT_EQ(QProcess::execute(program, arguments), 0) << program.toStdString();
}

// The file is closed when f goes out of scope, so the bytes are on disk for the operation that
// follows.
void writeTestFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing file and an empty one both read as empty, so the tests compare against contents that
// aren't.
QByteArray readTestFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// dir is the tree the operations work on. ops lives as long as one test, so each test starts with
// an empty undo stack.
struct FileOps : ::testing::Test {
    QTemporaryDir dir;
    QTemporaryDir data; // the Trash lives under XDG_DATA_HOME
    QByteArray savedData = qgetenv("XDG_DATA_HOME");
    FileOperations ops;
    QString p(const QString& relative) const { return dir.path() + u'/' + relative; }
    QString trashFiles() const { return data.path() + u"/Trash/files"_s; }
    QString trashInfo() const { return data.path() + u"/Trash/info"_s; }
    void SetUp() override { qputenv("XDG_DATA_HOME", data.path().toUtf8()); }
    void TearDown() override {
        // An empty value is treated like an unset one, as the XDG rules do.
        if (savedData.isEmpty())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", savedData);
    }
    // Gives an empty string on success, so an expected message can be compared without first
    // checking that the call failed.
    QString error(const auto& result) { return result ? QString() : errorText(result.error()); }
};

TEST(FileNames, SingleNameRules) {
    struct Case {
        QString name;
        QString text; // empty: no problem
    };
    // The limit is on UTF-8 bytes, not on characters: 128 é take two bytes each, 256 in all, and
    // are refused, while 255 times "a" just fits. Blanks around a name are no problem here, as
    // create and rename trim them.
    const Case cases[] = {
        {QString(255, u'a'), {}},
        {QString(256, u'a'), u"The name is longer than 255 characters."_s},
        {QString(128, QChar(0xE9)), u"The name is longer than 255 characters."_s},
        {u"."_s, u"“.” isn't a valid name."_s},
        {u".."_s, u"“..” isn't a valid name."_s},
        {u"a:b"_s, u"A name can't contain “:”."_s},
        {u""_s, u"A file or folder name must be provided."_s},
        {u" .hidden "_s, {}},
    };
    for (const Case& c : cases) {
        const auto problem = FileOperations::problemInSingleName(c.name);
        EXPECT_EQ(problem ? problem->text() : QString(), c.text) << c.name.toStdString();
    }
}

TEST(FileNames, DuplicateKeepBothAndRenameSelection) {
    QTemporaryDir dir;
    const auto at = [&](const QString& name) { return dir.path() + u'/' + name; };
    // Has to exist as a folder, because only then is the dot in its name not taken for the start
    // of an ending.
    QDir(dir.path()).mkdir(u"my.scripts"_s);
    struct Case {
        QString item;
        QString copy;
    };
    // " copy" goes before the last ending, so archive.tar.gz keeps only .gz behind it. A dot at
    // the start doesn't begin an ending: .gitignore has none, .env.local has .local.
    const Case cases[] = {{u"a.sql"_s, u"a copy.sql"_s},
                          {u"archive.tar.gz"_s, u"archive.tar copy.gz"_s},
                          {u".gitignore"_s, u".gitignore copy"_s},
                          {u".env.local"_s, u".env copy.local"_s},
                          {u"my.scripts"_s, u"my.scripts copy"_s}};
    for (const Case& c : cases)
        EXPECT_EQ(FileOperations::duplicatePath(at(c.item)), at(c.copy));
    // With the first choice taken, the number goes behind "copy" and starts at 2. keepBothPath
    // puts the number directly behind the name.
    writeTestFile(at(u"a copy.sql"_s), "");
    EXPECT_EQ(FileOperations::duplicatePath(at(u"a.sql"_s)), at(u"a copy 2.sql"_s));
    EXPECT_EQ(FileOperations::keepBothPath(at(u"a.sql"_s)), at(u"a 2.sql"_s));
    // The selection covers what a user would retype: the name without its ending, or all of it for
    // a folder and for a name that only starts with a dot.
    EXPECT_EQ(FileOperations::renameSelection(u"query.sql"_s, false), (TextSelection{0, 5}));
    EXPECT_EQ(FileOperations::renameSelection(u".a.sql"_s, false), (TextSelection{0, 2}));
    EXPECT_EQ(FileOperations::renameSelection(u".gitignore"_s, false), (TextSelection{0, 10}));
    EXPECT_EQ(FileOperations::renameSelection(u"my.scripts"_s, true), (TextSelection{0, 10}));
    // The paths are compared by whole parts. /a/bc begins with the same letters as /a/b but
    // doesn't lie in it.
    EXPECT_TRUE(FileOperations::isSelfOrDescendant(u"/a/b/c"_s, u"/a/b"_s));
    EXPECT_FALSE(FileOperations::isSelfOrDescendant(u"/a/bc"_s, u"/a/b"_s));
}

TEST_F(FileOps, CreateMakesMissingFoldersAndUndoTrashesThem) {
    // Only "a" exists beforehand, so create has to make "b" itself. The undo at the end relies on
    // that difference.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"a"_s));
    const auto made = ops.create(u"a/b/c"_s, dir.path(), false);
    ASSERT_TRUE(made) << error(made).toStdString();
    EXPECT_EQ(*made, p(u"a/b/c.sql"_s));
    EXPECT_EQ(ops.undoStack().back().title, u"New File “c.sql”"_s);
    // The blanks are trimmed and .sql is added, since the last argument asks for a file. .env on
    // the next line keeps its name.
    EXPECT_EQ(*ops.create(u"  notes  "_s, dir.path(), false), p(u"notes.sql"_s));
    EXPECT_EQ(*ops.create(u".env"_s, dir.path(), false), p(u".env"_s));
    // An empty part is refused at the end of the path as well as in the middle.
    EXPECT_EQ(error(ops.create(u"x/"_s, dir.path(), false)), u"A file or folder name must be provided."_s);
    EXPECT_EQ(error(ops.create(u"x//y"_s, dir.path(), false)), u"A file or folder name must be provided."_s);
    // Relies on notes.sql having been made above.
    EXPECT_EQ(error(ops.create(u"notes.sql/b"_s, dir.path(), false)),
              u"“notes.sql” is a file, not a folder."_s);
    EXPECT_EQ(error(ops.create(u"a"_s, dir.path(), true)),
              u"A file or folder “a” already exists here. Choose a different name."_s);
    EXPECT_EQ(FileOperations::problemCreating(u"a"_s, dir.path(), true)->kind, FileNameProblem::Kind::exists);
    // The refused calls above left nothing on the stack, so the newest change is .env.
    ops.undo(); // .env
    ops.undo(); // notes.sql
    const auto undone = ops.undo();
    ASSERT_TRUE(undone) << error(undone).toStdString();
    // Undo takes away the folder that create had to make, but leaves "a", which was there before.
    EXPECT_FALSE(QFileInfo::exists(p(u"a/b"_s)));
    EXPECT_TRUE(QFileInfo(p(u"a"_s)).isDir());
    // The filter has no QDir::Hidden, so an entry whose name starts with a dot isn't counted.
    EXPECT_EQ(QDir(trashFiles()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 3);
    EXPECT_EQ(error(ops.undo()), u"Nothing to undo."_s);
}

TEST_F(FileOps, UndoRefusesWhatChangedSince) {
    const auto made = ops.create(u"a.sql"_s, dir.path(), false);
    ASSERT_TRUE(made);
    outside(u"cp"_s, {u"/etc/hostname"_s, p(u"a.sql"_s)}); // edited by another program
    EXPECT_EQ(error(ops.undo()), u"Can't undo: “a.sql” changed since."_s);
    // A refused undo is dropped from the stack. It doesn't stay on top and block the changes below
    // it.
    EXPECT_TRUE(ops.undoStack().empty());
    EXPECT_TRUE(QFileInfo::exists(p(u"a.sql"_s)));

    ASSERT_TRUE(ops.rename(p(u"a.sql"_s), u" b.sql "_s));
    // Moving b.sql back would now overwrite a file that isn't part of the change, so undo refuses.
    // Both a.sql and b.sql exist from here on and are used below.
    outside(u"touch"_s, {p(u"a.sql"_s)}); // something else took the old name
    EXPECT_EQ(error(ops.undo()), u"Can't undo: something else is now called “a.sql”."_s);

    ASSERT_TRUE(ops.trash({p(u"b.sql"_s)}));
    QDir(data.path() + u"/Trash"_s).removeRecursively(); // the Trash was emptied
    EXPECT_EQ(error(ops.undo()), u"Can't undo: “b.sql” is no longer in the Trash."_s);

    // This a.sql is the file that touch made. Its rename has to be undone from c.sql, which is
    // then deleted.
    ASSERT_TRUE(ops.rename(p(u"a.sql"_s), u"c.sql"_s));
    outside(u"rm"_s, {p(u"c.sql"_s)});
    EXPECT_EQ(error(ops.undo()), u"Can't undo: “c.sql” is no longer there."_s);
}

TEST_F(FileOps, RenameRules) {
    writeTestFile(p(u"a.sql"_s), "x");
    writeTestFile(p(u"z.sql"_s), "z");
    // Renaming to the same name succeeds without doing anything, so there is nothing to undo.
    EXPECT_EQ(*ops.rename(p(u"a.sql"_s), u"a.sql"_s), p(u"a.sql"_s));
    EXPECT_TRUE(ops.undoStack().empty());
    EXPECT_EQ(error(ops.rename(p(u"a.sql"_s), u"z.sql"_s)),
              u"A file or folder “z.sql” already exists here. Choose a different name."_s);
    EXPECT_EQ(*ops.rename(p(u"a.sql"_s), u"  b.sql "_s), p(u"b.sql"_s));
    // The title has the old name, and the step holds both full paths, which is what undo needs to
    // move the file back.
    EXPECT_EQ(ops.undoStack().back(),
              (FileChange{u"Rename “a.sql”"_s, {FileStep::moved(p(u"a.sql"_s), p(u"b.sql"_s))}}));
    ASSERT_TRUE(ops.undo());
    EXPECT_EQ(readTestFile(p(u"a.sql"_s)), "x");
}

TEST_F(FileOps, TrashAndUndoRestoreTheItemAndRemoveItsTrashInfo) {
    writeTestFile(p(u"t.sql"_s), "SELECT 1;");
    const auto trashed = ops.trash({p(u"t.sql"_s)});
    ASSERT_TRUE(trashed) << error(trashed).toStdString();
    // The step's target is where the file ended up in the Trash, and undo fetches it from there.
    const QString inTrash = ops.undoStack().back().steps[0].target;
    EXPECT_TRUE(inTrash.startsWith(trashFiles())) << inTrash.toStdString();
    // The Trash keeps an info file for each item. Undo has to remove it along with the item, or
    // the Trash would list something it no longer has.
    EXPECT_EQ(QDir(trashInfo()).entryList(QDir::Files).size(), 1);
    ASSERT_TRUE(ops.undo());
    EXPECT_EQ(readTestFile(p(u"t.sql"_s)), "SELECT 1;");
    EXPECT_TRUE(QDir(trashInfo()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QDir(trashFiles()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(FileOps, TransferConflictsAndUndo) {
    for (const char* folder : {"p", "q", "p/a"})
        ASSERT_TRUE(QDir(dir.path()).mkpath(QString::fromUtf8(folder)));
    writeTestFile(p(u"q/b"_s), "new b");
    writeTestFile(p(u"p/b"_s), "old b");
    writeTestFile(p(u"p/a/a"_s), "inner");
    // The conflict callback can be empty here, as the move is refused before any question comes
    // up.
    EXPECT_EQ(error(ops.transfer({p(u"p"_s)}, p(u"p/a"_s), false, {})),
              u"“p” can't be moved or copied into itself."_s);
    EXPECT_TRUE(ops.undoStack().empty());

    const auto replaced =
        ops.transfer({p(u"q/b"_s)}, p(u"p"_s), false, [](const QString&) { return ConflictChoice::replace; });
    ASSERT_TRUE(replaced) << error(replaced).toStdString();
    EXPECT_EQ(readTestFile(p(u"p/b"_s)), "new b");
    EXPECT_EQ(ops.undoStack().back().title, u"Move “b”"_s);
    // Undo brings back both files, so "replace" has to keep the old p/b somewhere and must not
    // delete it.
    ASSERT_TRUE(ops.undo());
    EXPECT_EQ(readTestFile(p(u"q/b"_s)), "new b");
    EXPECT_EQ(readTestFile(p(u"p/b"_s)), "old b");

    // Moving p/a/a into p collides with the folder p/a, which holds the very file being moved.
    // Replacing the folder would take the source away with it.
    EXPECT_EQ(error(ops.transfer({p(u"p/a/a"_s)}, p(u"p"_s), false,
                                 [](const QString&) { return ConflictChoice::replace; })),
              u"“a” can't replace the folder that contains it."_s);
    EXPECT_TRUE(QFileInfo::exists(p(u"p/a/a"_s)));

    const auto both =
        ops.transfer({p(u"q/b"_s)}, p(u"p"_s), true, [](const QString&) { return ConflictChoice::keepBoth; });
    ASSERT_TRUE(both);
    // Each pair holds the path an item ended up with as its second value, here with the number
    // from keepBothPath.
    EXPECT_EQ(both->front().second, p(u"p/b 2"_s));
    // Same folder: a move does nothing, a copy duplicates.
    EXPECT_TRUE(ops.transfer({p(u"p/b"_s)}, p(u"p"_s), false, {})->empty());
    // A copy into its own folder is named as a duplicate, "b copy", and not as a conflict, so it
    // needs no callback.
    EXPECT_EQ(ops.transfer({p(u"p/b"_s)}, p(u"p"_s), true, {})->front().second, p(u"p/b copy"_s));

    // Cancel on the second of three: the first moved, one pair, "Move 3 Items".
    writeTestFile(p(u"q/x"_s), "x");
    writeTestFile(p(u"q/y"_s), "y");
    writeTestFile(p(u"q/z"_s), "z");
    writeTestFile(p(u"p/y"_s), "in the way");
    // x has no conflict and moves. y meets p/y, and the callback cancels, so z is never reached.
    const auto cancelled = ops.transfer({p(u"q/x"_s), p(u"q/y"_s), p(u"q/z"_s)}, p(u"p"_s), false,
                                        [](const QString&) { return ConflictChoice::cancel; });
    // Cancelling isn't an error: what moved before it stays moved and goes on the undo stack.
    ASSERT_TRUE(cancelled);
    EXPECT_EQ(cancelled->size(), 1u);
    EXPECT_EQ(ops.undoStack().back().title, u"Move 3 Items"_s);
    EXPECT_TRUE(QFileInfo::exists(p(u"q/z"_s)));
}

TEST_F(FileOps, MovesNeverReplaceAndCopiesKeepLinksAsLinks) {
    writeTestFile(p(u"a"_s), "a");
    writeTestFile(p(u"b"_s), "b");
    // moveItem is called directly, without ops, so no undo is recorded. It has to fail with EEXIST
    // where a plain rename() would silently replace b.
    const auto moved = FileOperations::moveItem(p(u"a"_s), p(u"b"_s));
    ASSERT_FALSE(moved);
    EXPECT_EQ(moved.error().code, EEXIST);
    EXPECT_EQ(readTestFile(p(u"b"_s)), "b");
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"f"_s));
    ASSERT_EQ(::symlink("/etc/hostname", QFile::encodeName(p(u"f/link"_s)).constData()), 0);
    ASSERT_TRUE(ops.duplicate(p(u"f"_s)));
    // If the copy followed the link, "f copy" would hold a file with the contents of /etc/hostname
    // instead of a link.
    EXPECT_TRUE(QFileInfo(p(u"f copy/link"_s)).isSymLink());
    EXPECT_EQ(QFileInfo(p(u"f copy/link"_s)).symLinkTarget(), u"/etc/hostname"_s);
}

TEST_F(FileOps, UndoLogHoldsTwentyChanges) {
    // Makes f0 to f20, one more than the stack holds, so the oldest change, f0, falls off the
    // front.
    for (int i = 0; i < 21; ++i)
        ASSERT_TRUE(ops.create(u"f"_s + QString::number(i), dir.path(), false));
    EXPECT_EQ(ops.undoStack().size(), 20u);
    EXPECT_EQ(ops.undoStack().front().title, u"New File “f1.sql”"_s);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(ops.undo());
    // f0 can no longer be undone and stays, while the last of the twenty undos took f1 away.
    EXPECT_TRUE(QFileInfo::exists(p(u"f0.sql"_s)));
    EXPECT_FALSE(QFileInfo::exists(p(u"f1.sql"_s)));
}

} // namespace
