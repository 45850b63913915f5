#include "AppLogic/Workspace/EditorTabModel.h"
#include "FilePaneFixture.h"

#include <QSignalSpy>

#include <cerrno>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::FilePane;

using ActionResult = FileTreeModel::ActionResult;

QString failure(const ActionResult& result) {
    return result ? QString() : errorText(result.error());
}

struct FilePaneActions : FilePane {
    QStringList trashed() const {
        return QDir(data.path() + u"/Trash/files"_s).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    }
    QStringList trashInfo() const {
        return QDir(data.path() + u"/Trash/info"_s).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    }
    ActionResult trash(const QStringList& relatives) {
        QStringList items;
        for (const QString& r : relatives)
            items << p(r);
        return QCoro::waitFor(model->trash(items));
    }
    ActionResult drop(const QStringList& relatives, const QString& folder, bool copy,
                      ConflictChoice choice = ConflictChoice::cancel) {
        QStringList items;
        for (const QString& r : relatives)
            items << p(r);
        return QCoro::waitFor(
            model->drop(items, p(folder), copy, [choice](const QString&) { return choice; }));
    }
    std::optional<QString> undo() { return QCoro::waitFor(model->undo()); }
};

TEST_F(FilePaneActions, TrashMarksTabsDeselectsAndUndoBringsItAllBack) {
    EditorTabModel* one = open(u"a/one.sql"_s);
    EditorTabModel* deep = open(u"a/inner/deep.sql"_s);
    EditorTabModel* top = open(u"top.sql"_s);
    EditorTabModel* kept = open(u"sales.sql"_s);
    ASSERT_TRUE(one && deep && top && kept);
    top->setText(u"select 2 -- unsaved\n"_s);
    run(model->expand(p(u"a"_s)));
    model->setSelection(paths({u"a/one.sql"_s, u"a/inner"_s, u"top.sql"_s, u"b"_s}));

    EXPECT_EQ(failure(trash({})), QString());
    EXPECT_TRUE(model->operations().undoStack().empty());

    EXPECT_EQ(failure(trash({u"a"_s, u"top.sql"_s})), QString());
    EXPECT_FALSE(exists(u"a"_s));
    EXPECT_EQ(trashed().size(), 2);
    for (EditorTabModel* tab : {one, deep, top})
        EXPECT_TRUE(tab->diskChanged()) << tab->fileURL()->toStdString();
    EXPECT_FALSE(kept->diskChanged());
    EXPECT_EQ(selection(), QStringList{u"b"_s});
    EXPECT_FALSE(ids().contains(u"a"_s));
    EXPECT_FALSE(model->expanded().contains(p(u"a"_s))); // gone from the disk
    EXPECT_EQ(top->text(), u"select 2 -- unsaved\n"_s);  // tabs keep their text

    EXPECT_EQ(undo(), std::nullopt);
    EXPECT_TRUE(exists(u"a/inner/deep.sql"_s));
    EXPECT_TRUE(exists(u"top.sql"_s));
    EXPECT_TRUE(trashed().isEmpty());
    EXPECT_TRUE(trashInfo().isEmpty());
    for (EditorTabModel* tab : {one, deep, top})
        EXPECT_FALSE(tab->diskChanged()) << tab->fileURL()->toStdString();
    EXPECT_EQ(top->text(), u"select 2 -- unsaved\n"_s);
    EXPECT_TRUE(ids().contains(u"a"_s));
    EXPECT_FALSE(model->toast());
}

struct FailingTrash : FilePaneActions {
    FailingTrash() {
        operations = std::make_shared<FileOperations>(
            [](const QString& path) -> std::expected<QString, FileSystemError> {
                if (QFileInfo(path).fileName() == u"b"_s)
                    return std::unexpected(FileSystemError{EACCES, u"“b” couldn't be moved to the Trash."_s});
                return FileOperations::moveToTrash(path);
            });
    }
};

TEST_F(FailingTrash, AFailureMidwayStillRelistsAndWhatMovedCanBeRestored) {
    QSignalSpy listed(model.get(), &FileTreeModel::listingsChanged);
    EXPECT_EQ(failure(trash({u"top.sql"_s, u"b"_s, u"sales.sql"_s})),
              u"“b” couldn't be moved to the Trash."_s);
    EXPECT_GT(listed.count(), 0);
    EXPECT_FALSE(ids().contains(u"top.sql"_s));
    EXPECT_TRUE(ids().contains(u"b"_s));
    EXPECT_TRUE(ids().contains(u"sales.sql"_s)); // later items are left alone
    EXPECT_EQ(undo(), std::nullopt);
    EXPECT_TRUE(ids().contains(u"top.sql"_s));
    EXPECT_TRUE(trashed().isEmpty());
}

TEST_F(FailingTrash, WhatWentBeforeAFailureMarksItsTabsAndLeavesTheSelection) {
    EditorTabModel* top = open(u"top.sql"_s);
    EditorTabModel* sales = open(u"sales.sql"_s);
    ASSERT_TRUE(top && sales);
    model->setSelection(paths({u"top.sql"_s, u"b"_s, u"sales.sql"_s}));
    EXPECT_FALSE(trash({u"top.sql"_s, u"b"_s, u"sales.sql"_s}));
    EXPECT_TRUE(top->diskChanged()) << "its file is in the Trash";
    EXPECT_FALSE(sales->diskChanged()) << "never reached";
    EXPECT_EQ(selection(), (QStringList{u"b"_s, u"sales.sql"_s}));
    EXPECT_EQ(undo(), std::nullopt);
    EXPECT_FALSE(top->diskChanged());
    EXPECT_TRUE(exists(u"top.sql"_s));
}

TEST_F(FilePaneActions, ADropFailingMidwayTakesTheTabsOfWhatMovedAlong) {
    ASSERT_TRUE(QDir(p(u"b"_s)).mkpath(u"b"_s)); // b/b would replace the folder holding it
    EditorTabModel* tab = open(u"a/one.sql"_s);
    ASSERT_TRUE(tab);
    run(model->expand(p(u"a"_s)));
    model->setSelection(paths({u"a/one.sql"_s}));
    EXPECT_EQ(failure(drop({u"a/one.sql"_s, u"b/b"_s}, u""_s, false, ConflictChoice::replace)),
              u"“b” can't replace the folder that contains it."_s);
    EXPECT_TRUE(exists(u"one.sql"_s));
    EXPECT_EQ(tab->fileURL(), p(u"one.sql"_s)) << "the tab follows its file";
    EXPECT_EQ(selection(), QStringList{u"one.sql"_s});
    EXPECT_TRUE(ids().contains(u"one.sql"_s));
    // Undoing the part that was done takes the file and its tab back.
    EXPECT_EQ(undo(), std::nullopt);
    EXPECT_TRUE(exists(u"a/one.sql"_s));
    EXPECT_EQ(tab->fileURL(), p(u"a/one.sql"_s));
    EXPECT_EQ(selection(), QStringList{u"a/one.sql"_s});
    EXPECT_TRUE(ids().contains(u"a/one.sql"_s));
}

TEST_F(FilePaneActions, DuplicateSelectsExactlyTheCopies) {
    model->setSelection(paths({u"b"_s}));
    EXPECT_EQ(failure(QCoro::waitFor(model->duplicate({p(u"top.sql"_s), p(u"notes.txt"_s)}))), QString());
    EXPECT_EQ(selection(), (QStringList{u"notes copy.txt"_s, u"top copy.sql"_s}));
    EXPECT_TRUE(ids().contains(u"top copy.sql"_s));
    // A failure: the copies made before stay, the selection stays, the tree is listed again.
    const auto failed = QCoro::waitFor(model->duplicate({p(u"top.sql"_s), p(u"gone.sql"_s)}));
    EXPECT_TRUE(failure(failed).startsWith(u"“gone.sql” couldn't be"_s)) << failure(failed).toStdString();
    EXPECT_TRUE(ids().contains(u"top copy 2.sql"_s));
    EXPECT_EQ(selection(), (QStringList{u"notes copy.txt"_s, u"top copy.sql"_s}));
    EXPECT_EQ(failure(QCoro::waitFor(model->duplicate({}))), QString());
    EXPECT_TRUE(model->selection().isEmpty());
}

TEST_F(FilePaneActions, DropTargetsRefuseAFolderOntoItselfOrInside) {
    struct Case {
        QStringList dragged;
        QString target;
        bool allowed;
    };
    const Case cases[] = {
        {{}, u"a"_s, true},
        {{u"a"_s}, u"a"_s, false},
        {{u"a"_s}, u"a/inner"_s, false},
        {{u"a/"_s}, u"a/inner/"_s, false},
        {{u"top.sql"_s, u"a"_s}, u"a/inner"_s, false},
        {{u"a/inner"_s}, u"a"_s, true},           // onto its parent
        {{u"a/one.sql"_s}, u"a"_s, true},         // a file onto its own folder
        {{u"a"_s}, u"ab"_s, true},                // a name that only begins alike
        {{u"gone"_s}, u"gone/x"_s, true},         // nothing there: not checked
        {{u"a/inner/.."_s}, u"a/inner"_s, false}, // standardized
    };
    for (const Case& c : cases) {
        QStringList items;
        for (const QString& r : c.dragged)
            items << p(r);
        EXPECT_EQ(model->canDrop(items, p(c.target)), c.allowed)
            << c.dragged.join(u',').toStdString() << " -> " << c.target.toStdString();
    }
}

TEST_F(FilePaneActions, DropMovesOrCopiesAndTheTreeFollows) {
    EditorTabModel* tab = open(u"a/one.sql"_s);
    ASSERT_TRUE(tab);
    QFile(p(u"b/setup.sql"_s)).open(QIODevice::WriteOnly); // a name conflict waiting in b
    struct Step {
        QStringList items;
        QString into;
        bool copy;
        QStringList selection;
        QStringList expanded;
        QString error;
    };
    const Step steps[] = {
        // A moved file takes its tab along; the target folder opens; the moved item is selected.
        {{u"a/one.sql"_s}, u"b"_s, false, {u"b/one.sql"_s}, {u"b"_s}, {}},
        // Into the root: the root is not added to the open folders.
        {{u"b/two.sql"_s}, u""_s, false, {u"two.sql"_s}, {u"b"_s}, {}},
        // Onto its own folder: a copy is a duplicate, a move does nothing.
        {{u"top.sql"_s}, u""_s, true, {u"top copy.sql"_s}, {u"b"_s}, {}},
        {{u"sales.sql"_s}, u""_s, false, {u"top copy.sql"_s}, {u"b"_s}, {}},
        // Cancelled at the first conflict: the selection stays.
        {{u"setup.sql"_s, u"ssis.sql"_s}, u"b"_s, false, {u"top copy.sql"_s}, {u"b"_s}, {}},
        // Cancelled at a later one: what went before is selected.
        {{u"ssis.sql"_s, u"setup.sql"_s}, u"b"_s, false, {u"b/ssis.sql"_s}, {u"b"_s}, {}},
        {{u"a"_s},
         u"a/inner"_s,
         false,
         {u"b/ssis.sql"_s},
         {u"b"_s},
         u"“a” can't be moved or copied into itself."_s},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(failure(drop(s.items, s.into, s.copy)), s.error) << s.items.join(u',').toStdString();
        EXPECT_EQ(selection(), s.selection) << s.items.join(u',').toStdString();
        EXPECT_EQ(expanded(), s.expanded) << s.items.join(u',').toStdString();
    }
    EXPECT_EQ(tab->fileURL(), p(u"b/one.sql"_s));
    EXPECT_TRUE(exists(u"setup.sql"_s));
    EXPECT_TRUE(exists(u"sales.sql"_s));
    EXPECT_TRUE(ids().contains(u"b/ssis.sql"_s));

    // A copy leaves the tab where it was.
    EXPECT_EQ(failure(drop({u"b/one.sql"_s}, u"empty"_s, true)), QString());
    EXPECT_EQ(tab->fileURL(), p(u"b/one.sql"_s));
    EXPECT_EQ(selection(), QStringList{u"empty/one.sql"_s});
}

TEST_F(FilePaneActions, UndoRetargetsMarksAndReportsAsAToast) {
    EXPECT_EQ(undo(), u"Nothing to undo."_s);
    EXPECT_EQ(model->toast(), u"Nothing to undo."_s);

    // A rename, undone: the tab goes back with the file.
    EditorTabModel* tab = open(u"top.sql"_s);
    model->beginRename(p(u"top.sql"_s));
    model->setEditText(u"renamed.sql"_s);
    ASSERT_TRUE(QCoro::waitFor(model->commitEdit()));
    EXPECT_EQ(tab->fileURL(), p(u"renamed.sql"_s));
    EXPECT_EQ(undo(), std::nullopt);
    EXPECT_EQ(tab->fileURL(), p(u"top.sql"_s));
    EXPECT_TRUE(exists(u"top.sql"_s));
    EXPECT_EQ(selection(), QStringList{u"top.sql"_s});

    // A creation, undone: the new file goes to the Trash and its tab says so.
    run(model->beginNew(false));
    model->setEditText(u"made"_s);
    ASSERT_TRUE(QCoro::waitFor(model->commitEdit()));
    EditorTabModel* made = window->tabForFile(p(u"made.sql"_s));
    ASSERT_TRUE(made);
    EXPECT_EQ(undo(), std::nullopt);
    EXPECT_FALSE(exists(u"made.sql"_s));
    EXPECT_TRUE(made->diskChanged());
    EXPECT_FALSE(ids().contains(u"made.sql"_s));

    // A creation whose file was edited since: refused, shown, and gone from the log.
    run(model->beginNew(false));
    model->setEditText(u"edited"_s);
    ASSERT_TRUE(QCoro::waitFor(model->commitEdit()));
    QFile f(p(u"edited.sql"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("select 3\n");
    f.close();
    EXPECT_EQ(undo(), u"Can't undo: “edited.sql” changed since."_s);
    EXPECT_EQ(model->toast(), u"Can't undo: “edited.sql” changed since."_s);
    EXPECT_TRUE(exists(u"edited.sql"_s));
    EXPECT_EQ(model->operations().undoStack().size(), 0u);
}

TEST_F(FilePaneActions, LocateRevealsTheTabsFileOrSaysWhyNot) {
    QSignalSpy requests(model.get(), &FileTreeModel::revealRequestChanged);
    EXPECT_TRUE(QCoro::waitFor(model->locate(p(u"a/inner/deep.sql"_s))));
    EXPECT_EQ(expanded(), (QStringList{u"a"_s, u"a/inner"_s}));
    EXPECT_EQ(selection(), QStringList{u"a/inner/deep.sql"_s});
    EXPECT_EQ(model->clickAnchor(), p(u"a/inner/deep.sql"_s));
    EXPECT_EQ(model->revealRequest(), p(u"a/inner/deep.sql"_s));
    EXPECT_EQ(requests.count(), 1);
    EXPECT_TRUE(model->entry(p(u"a/inner/deep.sql"_s)));

    const QString folder = QFileInfo(scripts.path()).fileName();
    struct Case {
        std::optional<QString> file;
        QString toast;
    };
    const Case cases[] = {
        {std::nullopt, u"This tab is not saved to a file."_s},
        {u"/srv/orders.sql"_s, u"orders.sql isn't in "_s + folder + u"."_s},
        {scripts.path(), folder + u" isn't in "_s + folder + u"."_s}, // the root itself
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(QCoro::waitFor(model->locate(c.file)));
        EXPECT_EQ(model->toast(), c.toast);
    }
    FileTreeModel unrooted(*window, operations, nullptr, clock.time(), false);
    EXPECT_FALSE(QCoro::waitFor(unrooted.locate(p(u"top.sql"_s))));
    EXPECT_EQ(unrooted.toast(), u"top.sql isn't in the open folder."_s);
}

TEST_F(FilePaneActions, ANewerToastReplacesTheOlderAndStaysItsFullTime) {
    model->showToast(u"one"_s);
    clock.advance(1);
    model->showToast(u"two"_s);
    EXPECT_EQ(model->toast(), u"two"_s);
    clock.advance(2.5); // the first one's time has passed
    EXPECT_EQ(model->toast(), u"two"_s);
    clock.advance(0.5);
    EXPECT_FALSE(model->toast());
    // The same text again is shown again for its full time.
    model->showToast(u"two"_s);
    clock.advance(2.9);
    model->showToast(u"two"_s);
    clock.advance(2.9);
    EXPECT_EQ(model->toast(), u"two"_s);
    clock.advance(0.1);
    EXPECT_FALSE(model->toast());
    // A removal that falls due after the model has gone does nothing.
    model->showToast(u"three"_s);
    model.reset();
    clock.advance(3);
}

} // namespace
} // namespace orvek
