// The Files tree's keys and prompts, typed into the list: rename, Move to Trash with its question
// and undo, arrows, opening, new items, copying paths, showing in the file manager, type-select,
// and the window's own shortcuts on the same chords yielding while the list has the keyboard.
#include "AppLogic/Workspace/EditorTabModel.h"
#include "FilesPaneTestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

using FileTreeKeys = FilesPaneTest;

// Rename wants exactly one item: with two selected the key leaves model->edit() empty, and with
// one it starts an edit of kind rename. The messages print k, so a failure tells which of the two
// keys broke.
TEST_F(FileTreeKeys, ReturnAndF2RenameOneSelectedItemOnly) {
    for (const int k : {int(Qt::Key_Return), int(Qt::Key_F2)}) {
        selectOnly({u"top.sql"_s, u"sales.sql"_s});
        key(k);
        EXPECT_FALSE(model->edit()) << k;
        selectOnly({u"top.sql"_s});
        key(k);
        ASSERT_TRUE(model->edit()) << k;
        EXPECT_EQ(model->edit()->kind, InlineEdit::Kind::rename);
        // The edit exists in the model before its field is in the row with the keyboard, so the
        // test waits for focus. Escape then goes straight to the field, because key() would first
        // move the focus back to the list.
        ASSERT_TRUE(
            waitUntil([&] { return view()->nameField() && view()->nameField()->field()->hasFocus(); }));
        // While the name is typed, the pane's keys go to the field.
        QTest::keyClick(view()->nameField()->field(), Qt::Key_Escape);
        settle();
        EXPECT_FALSE(model->edit());
    }
}

// Each case presses its key twice, first with no answer queued, which must leave the files alone,
// and then with the first button queued. The undo at the end puts the items back, so the next case
// starts from the same folder.
TEST_F(FileTreeKeys, TrashAsksInTheRightWordsAndUndoBringsItBack) {
    struct Case {
        QStringList items;
        int key;
        Qt::KeyboardModifiers mods;
        QString question;
    };
    const std::vector<Case> cases = {
        {{u"top.sql"_s}, Qt::Key_Backspace, Qt::ControlModifier, u"Move \u201Ctop.sql\u201D to the Trash?"_s},
        {{u"sales.sql"_s, u"setup.sql"_s, u"ssis.sql"_s},
         Qt::Key_Delete,
         Qt::NoModifier,
         u"Move 3 items to the Trash?"_s},
        {{u"notes.txt"_s},
         Qt::Key_Delete,
         Qt::ControlModifier,
         u"Move \u201Cnotes.txt\u201D to the Trash?"_s},
    };
    for (const Case& c : cases) {
        // The second press of a case adds an alert too, so the record is emptied here to make the
        // count of 1 below belong to this round's first press.
        Modal::clearShown();
        selectOnly(c.items);
        // Cancel first: nothing moves.
        key(c.key, c.mods);
        ASSERT_EQ(alerts().size(), 1u);
        EXPECT_EQ(alerts()[0].text, c.question);
        EXPECT_EQ(alerts()[0].informativeText,
                  u"Undo (Ctrl+Z in the Files pane) or the file manager's Restore can restore it."_s);
        EXPECT_EQ(alerts()[0].buttons, (QStringList{u"Move to Trash"_s, u"Cancel"_s}));
        EXPECT_EQ(alerts()[0].checkBoxText, u"Don't ask again"_s);
        for (const QString& item : c.items)
            EXPECT_TRUE(exists(item));
        Modal::queueAnswer(ModalAnswer::firstButton);
        key(c.key, c.mods);
        ASSERT_TRUE(waitUntil([&] { return !exists(c.items.first()); }));
        for (const QString& item : c.items)
            EXPECT_FALSE(exists(item)) << item.toStdString();
        // The file leaves the disk and the row leaves the tree at different moments. Both are
        // waited for, so that the row found after the undo is a new one and not the old one still
        // standing.
        ASSERT_TRUE(waitUntil([&] { return rowOf(c.items.first()) < 0; }));
        key(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return exists(c.items.first()) && rowOf(c.items.first()) >= 0; }));
    }
    // Nothing selected: no question, nothing done.
    Modal::clearShown();
    selectOnly({});
    key(Qt::Key_Delete);
    EXPECT_TRUE(alerts().empty());
    // Nothing left to undo: the toast says so, with a beep.
    const int beeps = Modal::beeps();
    // Every move in the loop above was undone, so this undo finds nothing. Beeps are a running
    // total, hence the comparison with the count taken just before.
    key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return Modal::beeps() == beeps + 1; }));
    EXPECT_EQ(model->toast(), std::optional(u"Nothing to undo."_s));
}

TEST_F(FileTreeKeys, DontAskAgainHoldsOnlyWhenTheItemsAreMoved) {
    selectOnly({u"top.sql"_s});
    // The buttons are Move to Trash, then Cancel, so firstButton + 1 is Cancel, here with the box
    // ticked. The tick must not be kept: confirmTrash() stays true and the file stays.
    Modal::queueAnswer(ModalAnswer{ModalAnswer::firstButton + 1, true, {}});
    key(Qt::Key_Delete);
    EXPECT_TRUE(model->confirmTrash());
    EXPECT_TRUE(exists(u"top.sql"_s));
    Modal::queueAnswer(ModalAnswer{ModalAnswer::firstButton, true, {}});
    key(Qt::Key_Delete);
    ASSERT_TRUE(waitUntil([&] { return !exists(u"top.sql"_s); }));
    EXPECT_FALSE(model->confirmTrash());
    // The choice has to reach the stored settings as well as the model.
    EXPECT_EQ(ws.defaults->boolean(u"filesConfirmTrash"_s), std::optional(false));
    // Without this the two alerts from above would still be in the record, and the empty list
    // expected at the end could not show that the third Delete asked nothing.
    Modal::clearShown();
    selectOnly({u"sales.sql"_s});
    key(Qt::Key_Delete);
    ASSERT_TRUE(waitUntil([&] { return !exists(u"sales.sql"_s); }));
    EXPECT_TRUE(alerts().empty());
}

TEST_F(FileTreeKeys, ArrowsOpenCloseAndMoveAndCtrlDownOpensOnlyFiles) {
    selectOnly({u"a"_s});
    key(Qt::Key_Right);
    // The folder's listing arrives later than the key. The second Right moves to the first child,
    // a/inner, so it needs the child rows to be there.
    ASSERT_TRUE(waitUntil([&] { return rowOf(u"a/one.sql"_s) >= 0; }));
    key(Qt::Key_Right);
    EXPECT_EQ(selection(), QStringList{u"a/inner"_s});
    key(Qt::Key_Left);
    EXPECT_EQ(selection(), QStringList{u"a"_s});
    key(Qt::Key_Left);
    EXPECT_FALSE(model->expanded().contains(p(u"a"_s)));
    // Up and Down are the list's own, and move the tree's selection.
    key(Qt::Key_Down);
    // With "a" closed again its children have no rows, so the next row down is "b".
    EXPECT_EQ(selection(), QStringList{u"b"_s});

    const auto before = window->tabs().size();
    // One folder and two files: two more tabs are expected, and the folder is passed over. The
    // settle after the wait gives an unwanted extra tab time to appear before the list is
    // compared.
    selectOnly({u"b"_s, u"top.sql"_s, u"notes.txt"_s});
    key(Qt::Key_Down, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return window->tabs().size() >= before + 2; }));
    settle();
    QStringList opened;
    for (const auto* tab : window->tabs())
        if (tab->fileURL()) opened << rel(*tab->fileURL());
    EXPECT_EQ(opened, (QStringList{u"top.sql"_s, u"notes.txt"_s}));
}

TEST_F(FileTreeKeys, CopyPathsAndShowInFolderWantASelection) {
    // Known text is put on the clipboard first, so a copy with nothing selected would show as a
    // change.
    QGuiApplication::clipboard()->setText(u"before"_s);
    selectOnly({});
    key(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"before"_s);
    run(model->expand(p(u"a"_s)));
    // The selection is given as one.sql, top.sql, b, but the copied lines come as one.sql, b,
    // top.sql: the order is the tree's, not the order of selecting.
    model->setSelection(paths({u"a/one.sql"_s, u"top.sql"_s, u"b"_s}));
    settle();
    key(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringList({p(u"a/one.sql"_s), p(u"b"_s), p(u"top.sql"_s)}).join(u'\n'));
    key(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"a/one.sql\nb\ntop.sql"_s);
    // Three items are selected, but the file manager is asked to show only the first in tree
    // order.
    key(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(desktop.shownInFolder, QStringList{p(u"a/one.sql"_s)});
}

TEST_F(FileTreeKeys, TypingSelectsByNameAndSpaceOrTabAreNotTaken) {
    selectOnly({});
    QTest::keyClicks(view(), u"s"_s);
    EXPECT_EQ(selection(), QStringList{u"sales.sql"_s});
    clock.advance(2); // after a pause, the same letter steps on
    QTest::keyClicks(view(), u"s"_s);
    EXPECT_EQ(selection(), QStringList{u"setup.sql"_s});
    clock.advance(2);
    QTest::keyClicks(view(), u"ss"_s); // quickly: the letters together
    EXPECT_EQ(selection(), QStringList{u"ssis.sql"_s});
    clock.advance(2);
    QTest::keyClicks(view(), u"T"_s);
    EXPECT_EQ(selection(), QStringList{u"top.sql"_s});
    for (const int k : {int(Qt::Key_Space), int(Qt::Key_Tab)}) {
        // The event is only shown to takes() and never sent, so the answer does not depend on
        // where the focus is.
        QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, k == Qt::Key_Space ? u" "_s : u"\t"_s);
        EXPECT_FALSE(FilesCommands::takes(*files, press));
    }
}

TEST_F(FileTreeKeys, TheListTakesItsChordsBeforeTheWindowsShortcuts) {
    int windowNew = 0, windowUndo = 0;
    // Both actions are children of the host window and are added to it, so their shortcuts compete
    // with the list's own handling of the same chords. The counters tell who got the key.
    auto* newTab = new QAction(host.get());
    newTab->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    QObject::connect(newTab, &QAction::triggered, [&] { ++windowNew; });
    auto* undo = new QAction(host.get());
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QObject::connect(undo, &QAction::triggered, [&] { ++windowUndo; });
    host->addActions({newTab, undo});
    // The selected item is a file inside "b", so the new file's parent must be "b" and not the
    // script folder.
    selectOnly({u"b/two.sql"_s});
    key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return view()->nameField() != nullptr; }));
    EXPECT_EQ(windowNew, 0);
    EXPECT_EQ(model->edit()->kind, InlineEdit::Kind::newFile);
    EXPECT_EQ(model->edit()->parent, p(u"b"_s));
    // With the name field holding the keyboard, the window's shortcut works as ever.
    ASSERT_TRUE(waitUntil([&] { return view()->nameField()->field()->hasFocus(); }));
    QTest::keyClick(view()->nameField()->field(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(windowNew, 1);
    QTest::keyClick(view()->nameField()->field(), Qt::Key_Escape);
    settle();
    // key() gives the focus back to the list first, so from here on the chords belong to the tree
    // again.
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(windowUndo, 0);
    key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return model->edit().has_value(); }));
    EXPECT_EQ(model->edit()->kind, InlineEdit::Kind::newFolder);
}

TEST_F(FileTreeKeys, ClicksFollowTheTreesRulesAndDoubleClickOpensAFile) {
    click(u"top.sql"_s);
    // The first click sets the anchor, and the Shift+click takes each row from there to setup.sql,
    // ssis.sql included. The Ctrl+click below takes that middle row out and leaves the ends.
    click(u"setup.sql"_s, Qt::ShiftModifier);
    EXPECT_EQ(selection(), (QStringList{u"setup.sql"_s, u"ssis.sql"_s, u"top.sql"_s}));
    click(u"ssis.sql"_s, Qt::ControlModifier);
    EXPECT_EQ(selection(), (QStringList{u"setup.sql"_s, u"top.sql"_s}));
    // A double click on a folder opens it once.
    doubleClick(u"b"_s);
    ASSERT_TRUE(waitUntil([&] { return rowOf(u"b/two.sql"_s) >= 0; }));
    EXPECT_TRUE(model->expanded().contains(p(u"b"_s)));
    doubleClick(u"notes.txt"_s);
    ASSERT_TRUE(waitUntil([&] { return window->selectedTab() && window->selectedTab()->fileURL(); }));
    EXPECT_EQ(*window->selectedTab()->fileURL(), p(u"notes.txt"_s));
    const auto tabs = window->tabs().size();
    // Ctrl+double-click toggles twice and opens nothing.
    doubleClick(u"sales.sql"_s, Qt::ControlModifier);
    settle();
    EXPECT_EQ(window->tabs().size(), tabs);
    // notes.txt is still selected from the double click before. The first Ctrl+click adds
    // sales.sql and the second removes it, which leaves notes.txt alone.
    EXPECT_EQ(selection(), QStringList{u"notes.txt"_s});
}

} // namespace
} // namespace orvek::testing
