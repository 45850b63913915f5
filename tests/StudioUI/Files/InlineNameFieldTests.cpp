// The name field of the Files tree, typed into: it takes the keyboard once with the stem selected,
// shows the problem as the user types, and commits or cancels exactly once whichever way the
// editing ends (Return, Escape, focus elsewhere).
#include "AppLogic/Workspace/EditorTabModel.h"
#include "FilesPaneTestSupport.h"

#include <QLabel>
#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

using InlineNaming = FilesPaneTest;

QLineEdit* namingFieldWithFocus(FilesPaneTest& t) {
    EXPECT_TRUE(
        waitUntil([&] { return t.view()->nameField() && t.view()->nameField()->field()->hasFocus(); }));
    return t.view()->nameField() ? t.view()->nameField()->field() : nullptr;
}

TEST_F(InlineNaming, RenameSelectsTheStem) {
    struct Case {
        const char* name;
        bool folder;
        const char* selected;
    };
    for (const Case& c :
         {Case{"report.final.sql", false, "report.final"}, Case{"scripts.old", true, "scripts.old"},
          Case{".gitignore", false, ".gitignore"}, Case{".env.sql", false, ".env"}}) {
        const QString name = QString::fromUtf8(c.name);
        if (c.folder)
            QDir(scripts.path()).mkpath(name);
        else
            write(name);
        model->setShowHidden(true);
        run(model->refresh());
        ASSERT_TRUE(waitUntil([&] { return rowOf(name) >= 0; })) << c.name;
        selectOnly({name});
        key(Qt::Key_F2);
        QLineEdit* field = namingFieldWithFocus(*this);
        ASSERT_NE(field, nullptr) << c.name;
        EXPECT_EQ(field->text(), name);
        EXPECT_EQ(field->selectedText(), QString::fromUtf8(c.selected)) << c.name;
        QTest::keyClick(field, Qt::Key_Escape);
        settle();
    }
}

TEST_F(InlineNaming, ANewFileIsNamedCommittedOnceAndOpened) {
    selectOnly({u"b/two.sql"_s});
    key(Qt::Key_N, Qt::ControlModifier);
    QLineEdit* field = namingFieldWithFocus(*this);
    ASSERT_NE(field, nullptr);
    // The editor row stands first in the folder, with the field past the file's symbol.
    const int editorRow = view()->rows()->indexOf(u"+edit:"_s + p(u"b"_s));
    ASSERT_GE(editorRow, 0);
    EXPECT_EQ(editorRow, rowOf(u"b"_s) + 1);
    // Typing reaches the model at each key; a name that exists says so under the field.
    QTest::keyClicks(field, u"two.sql"_s);
    EXPECT_EQ(model->edit()->text, u"two.sql"_s);
    ASSERT_TRUE(model->edit()->problem);
    QLabel* problem = view()->nameField()->problemLabel();
    EXPECT_TRUE(problem->isVisible());
    EXPECT_TRUE(problem->text().contains(*model->edit()->problem));
    // Return with it refused: a beep, and the field stays with its text.
    const int beeps = Modal::beeps();
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return Modal::beeps() == beeps + 1; }));
    EXPECT_TRUE(model->edit());
    EXPECT_EQ(field->text(), u"two.sql"_s);
    EXPECT_TRUE(field->hasFocus());
    // A name that is free: the problem goes as the user types.
    field->selectAll();
    QTest::keyClicks(field, u"three.sql"_s);
    EXPECT_FALSE(model->edit()->problem);
    EXPECT_FALSE(problem->isVisible());
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !model->edit() && exists(u"b/three.sql"_s); }));
    settle();
    EXPECT_EQ(view()->nameField(), nullptr);
    // Selected once the folder's listing shows it, which comes off the window's thread.
    EXPECT_TRUE(waitUntil([&] { return selection() == QStringList{u"b/three.sql"_s}; }));
    EXPECT_EQ(selection(), QStringList{u"b/three.sql"_s});
    // The new file opens as a file is opened, off the window's thread.
    ASSERT_TRUE(waitUntil([&] { return window->selectedTab() && window->selectedTab()->fileURL(); }));
    EXPECT_EQ(*window->selectedTab()->fileURL(), p(u"b/three.sql"_s));
    // Created once: one change to undo.
    EXPECT_EQ(operations->undoStack().size(), 1u);
}

TEST_F(InlineNaming, EscapeCancelsAndTheFocusLossAfterItCommitsNothing) {
    selectOnly({u"top.sql"_s});
    key(Qt::Key_F2);
    QLineEdit* field = namingFieldWithFocus(*this);
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, u"renamed"_s);
    QTest::keyClick(field, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(model->edit());
    view()->setFocus();
    settle(3);
    EXPECT_TRUE(exists(u"top.sql"_s));
    EXPECT_FALSE(exists(u"renamed.sql"_s));
    EXPECT_TRUE(operations->undoStack().empty());
}

TEST_F(InlineNaming, FocusElsewhereCommitsATypedNameAndDropsABlankOne) {
    auto* elsewhere = new QLineEdit(host.get());
    host->layout()->addWidget(elsewhere);
    elsewhere->show();
    // A rename, committed by clicking away.
    selectOnly({u"top.sql"_s});
    key(Qt::Key_F2);
    QLineEdit* field = namingFieldWithFocus(*this);
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, u"moved"_s); // replaces the selected stem
    elsewhere->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitUntil([&] { return exists(u"moved.sql"_s); }));
    EXPECT_FALSE(exists(u"top.sql"_s));
    EXPECT_EQ(operations->undoStack().size(), 1u);
    // A new folder whose name was erased: nothing is made.
    selectOnly({});
    key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    field = namingFieldWithFocus(*this);
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, u"x"_s);
    QTest::keyClick(field, Qt::Key_Backspace);
    elsewhere->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitUntil([&] { return !model->edit(); }));
    EXPECT_EQ(operations->undoStack().size(), 1u);
    // A click on a row while a name is typed changes nothing.
    selectOnly({u"b/two.sql"_s});
    key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_NE(namingFieldWithFocus(*this), nullptr);
    EXPECT_FALSE(model->expanded().contains(p(u"a"_s)));
    ASSERT_TRUE(model->edit());
    QTest::mouseClick(viewport(), Qt::LeftButton, Qt::NoModifier, centre(u"a"_s));
    settle();
    EXPECT_TRUE(model->edit());
    EXPECT_FALSE(model->expanded().contains(p(u"a"_s)));
}

TEST_F(InlineNaming, TheFieldSurvivesListingsAndKeepsWhatIsTyped) {
    selectOnly({u"top.sql"_s});
    key(Qt::Key_F2);
    QLineEdit* field = namingFieldWithFocus(*this);
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field, u"kept"_s);
    field->setCursorPosition(2);
    write(u"aaa-new.sql"_s); // another row lands above while the user types
    run(model->refresh());
    settle();
    ASSERT_EQ(view()->nameField() ? view()->nameField()->field() : nullptr, field);
    EXPECT_EQ(field->text(), u"kept.sql"_s);
    EXPECT_EQ(field->cursorPosition(), 2);
    EXPECT_TRUE(field->hasFocus());
}

} // namespace
} // namespace orvek::testing
