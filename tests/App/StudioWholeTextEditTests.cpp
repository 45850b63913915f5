// Whole-text edits of a large script through the composed window: the whole script selected with
// the Select All chord and commented with the Toggle Comment chord, part of it up to a line's start,
// and a term replaced everywhere with the find bar's Replace All. Each edit is worked out and goes in
// a slice per turn (the slices made small here, so that a small script takes many): meanwhile the
// view is read-only; once whole, the text is what the edit makes of the script in one go, its mixed
// line breaks as they were, and one Undo chord takes all of it away, one Redo chord puts it back.
// Keys typed while such an edit (or the undo of one, or a large paste) goes in wait for it, and then
// go in as typed, a step of their own.
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/FindBar.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "SQLKit/Lexing/CommentToggler.h"
#include "StudioTestHarness.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "TwoSystemsScript.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>

namespace orvek::apptest {
namespace {

struct WholeTextWindow {
    StudioHarness app;
    EditorTabModel* tab = nullptr;
    SQLEditorControllerPrivate* editor = nullptr;

    void open(const QString& script) {
        EditorWindow& window = app.start();
        tab = app.model().newTab(std::nullopt, std::nullopt, script);
        ASSERT_TRUE(test::waitUntil([&] {
            auto* view = qobject_cast<EditorTabView*>(window.groupsArea()->groupView(0)->content());
            if (!view || view->tab() != tab || view->controller().text() != script) return false;
            editor = &SQLEditorControllerPrivate::of(view->controller());
            return !editor->isLoading();
        }));
        editor->pasteSlice = 1000;   // many slices of a small script
        editor->editAsideFrom = 100; // worked out on a worker
        editor->textView()->setFocus();
    }
    void press(QKeyCombination keys) { app.press(editor->textView(), keys); }
    bool going() const { return editor->isEditingAside() || editor->isPasting() || editor->isRestoring(); }

    // Right after the edit's key or click: under way and read-only; then, once whole, the text
    // `made` with `selected`, undone and redone by one chord each.
    void checkSliced(const QString& script, const QString& made, TextRange selected) {
        EXPECT_TRUE(going());
        EXPECT_TRUE(editor->textView()->isReadOnly());
        ASSERT_TRUE(test::waitUntil([&] { return !editor->isEditingAside(); }));
        EXPECT_TRUE(editor->isPasting()) << "went in at once";
        EXPECT_TRUE(editor->textView()->isReadOnly());
        QCoreApplication::processEvents();
        EXPECT_TRUE(editor->isPasting()) << "went in in one slice";
        ASSERT_TRUE(test::waitUntil([&] { return !going(); }));
        EXPECT_FALSE(editor->textView()->isReadOnly());
        EXPECT_EQ(editor->text(), made);
        EXPECT_EQ(editor->selection(), selected);
        EXPECT_TRUE(test::waitUntil([&] { return tab->text() == made; }));
        press(QKeyCombination(Qt::ControlModifier, Qt::Key_Z));
        ASSERT_TRUE(test::waitUntil([&] { return !editor->isRestoring(); }));
        EXPECT_EQ(editor->text(), script);
        press(QKeyCombination(Qt::ControlModifier, Qt::Key_Y));
        ASSERT_TRUE(test::waitUntil([&] { return !editor->isRestoring(); }));
        EXPECT_EQ(editor->text(), made);
    }
};

TEST(StudioWholeTextEdit, ToggleCommentOverALargeSelectionGoesInBySlicesAsOneUndoStep) {
    const QString script = twoSystemsScript();
    // The start of the line of row 250.
    const qsizetype rowLine = script.indexOf(u"insert into dbo.Sales values (250,"_s);
    struct Case {
        const char* name;
        // Keys that select; none: the selection set.
        std::optional<QKeyCombination> select;
        TextRange range;
    };
    const Case cases[] = {
        {"the whole script selected with Ctrl+A",
         QKeyCombination(Qt::ControlModifier, Qt::Key_A),
         {0, script.size()}},
        // A selection that ends where a line starts leaves that line alone.
        {"from row 2 to the start of row 250's line",
         std::nullopt,
         {script.indexOf(u"insert into dbo.Sales values (2,"_s), rowLine}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WholeTextWindow w;
        w.open(script);
        if (c.select)
            w.press(*c.select);
        else
            w.editor->setSelection(c.range);
        ASSERT_EQ(w.editor->selection(), c.range);
        const TextEdit edit = CommentToggler::toggle(script, c.range);
        const QString made = script.first(edit.range.start) + edit.text + script.sliced(edit.range.end);
        ASSERT_NE(made, script);
        w.press(QKeyCombination(Qt::ControlModifier, Qt::Key_Slash));
        w.checkSliced(script, made, edit.selection);
        if (!c.select) {
            EXPECT_TRUE(made.contains(u"-- insert into dbo.Sales values (249,"_s));
            EXPECT_TRUE(made.contains(u"\ninsert into dbo.Sales values (250,"_s));
        }
        // Toggled again over the lines it left selected, the comments go.
        w.editor->setSelection(edit.selection);
        w.press(QKeyCombination(Qt::ControlModifier, Qt::Key_Slash));
        ASSERT_TRUE(test::waitUntil([&] { return !w.going(); }));
        EXPECT_EQ(w.editor->text(), script);
    }
}

// Every "Sales" replaced with "Purchasing" through the find bar: Ctrl+H, the term typed, the search
// let finish and Replace All clicked; the editor focused again.
void replaceEverySales(WholeTextWindow& w) {
    w.press(QKeyCombination(Qt::ControlModifier, Qt::Key_H));
    FindBar* bar = FindBar::around(QApplication::focusWidget());
    ASSERT_NE(bar, nullptr);
    QTest::keyClicks(bar->field(), u"Sales"_s);
    bar->replaceField()->setText(u"Purchasing"_s);
    ASSERT_TRUE(test::waitUntil([&] { return !bar->isSearching() && !bar->hits().empty(); }));
    QPushButton* replaceAll = nullptr;
    for (QPushButton* b : bar->findChildren<QPushButton*>())
        if (b->text() == u"Replace All"_s) replaceAll = b;
    ASSERT_NE(replaceAll, nullptr);
    QTest::mouseClick(replaceAll, Qt::LeftButton);
    w.editor->textView()->setFocus();
}

TEST(StudioWholeTextEdit, ReplaceAllOfManyHitsGoesInBySlicesAsOneUndoStep) {
    const QString script = twoSystemsScript();
    WholeTextWindow w;
    w.open(script);
    replaceEverySales(w);
    const QString made = QString(script).replace(u"Sales"_s, u"Purchasing"_s);
    const qsizetype caret = made.lastIndexOf(u"Purchasing"_s) + 10; // after the last one
    w.checkSliced(script, made, {caret, caret});
}

TEST(StudioWholeTextEdit, KeysTypedWhileAWholeTextEditGoesInWaitAndGoInAfterItAsTheirOwnStep) {
    // Ctrl+End and two letters, typed one a turn while the edit is worked out and its slices go in:
    // once it is whole they go in as typed, at the end (not over the selection the edit left), and
    // the first Undo takes them alone.
    const QString script = twoSystemsScript();
    QString pasted;
    for (int i = 0; i < 300; ++i)
        pasted += u"insert into t values (%1, N'row %1');\r\n"_s.arg(i);
    const auto commented = [](const QString& text) {
        const TextEdit edit = CommentToggler::toggle(text, {0, text.size()});
        return text.first(edit.range.start) + edit.text + text.sliced(edit.range.end);
    };
    struct Case {
        const char* name;
        std::function<void(WholeTextWindow&)> start;
        QString done; // the text once the edit is whole
    };
    const Case cases[] = {
        {"the whole script commented with Ctrl+A and Ctrl+/",
         [](WholeTextWindow& w) {
             w.press(QKeyCombination(Qt::ControlModifier, Qt::Key_A));
             w.press(QKeyCombination(Qt::ControlModifier, Qt::Key_Slash));
         },
         commented(script)},
        {"every hit replaced with Replace All", replaceEverySales,
         QString(script).replace(u"Sales"_s, u"Purchasing"_s)},
        {"the whole script commented and undone with Ctrl+Z",
         [](WholeTextWindow& w) {
             w.editor->undoInSlicesFrom = 2000;
             w.press(QKeyCombination(Qt::ControlModifier, Qt::Key_A));
             w.press(QKeyCombination(Qt::ControlModifier, Qt::Key_Slash));
             ASSERT_TRUE(test::waitUntil([&] { return !w.going(); }));
             w.press(QKeyCombination(Qt::ControlModifier, Qt::Key_Z));
             EXPECT_TRUE(w.editor->isRestoring()) << "undone in one go";
         },
         script},
        {"a large clipboard pasted with Ctrl+V at the end",
         [pasted](WholeTextWindow& w) {
             w.press(QKeyCombination(Qt::ControlModifier, Qt::Key_End));
             QApplication::clipboard()->setText(pasted);
             w.press(QKeyCombination(Qt::ControlModifier, Qt::Key_V));
         },
         script + pasted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WholeTextWindow w;
        w.open(script);
        // Asked on every turn, and given up on after one ask were it not a job: a job ends on its own.
        w.editor->textView()->heldInput().pollInterval = 0;
        w.editor->textView()->heldInput().maxPolls = 1;
        c.start(w);
        for (const QKeyCombination keys :
             {QKeyCombination(Qt::ControlModifier, Qt::Key_End), QKeyCombination(Qt::NoModifier, Qt::Key_X),
              QKeyCombination(Qt::NoModifier, Qt::Key_Y)}) {
            ASSERT_TRUE(w.going()) << "over before the keys";
            EXPECT_TRUE(w.editor->textView()->isReadOnly());
            w.press(keys);
        }
        ASSERT_TRUE(
            test::waitUntil([&] { return !w.going() && !w.editor->textView()->heldInput().holding(); }));
        EXPECT_EQ(w.editor->text(), c.done + u"xy"_s);
        const qsizetype end = c.done.size() + 2;
        EXPECT_EQ(w.editor->selection(), (TextRange{end, end}));
        EXPECT_TRUE(test::waitUntil([&] { return w.tab->text() == c.done + u"xy"_s; }));
        w.press(QKeyCombination(Qt::ControlModifier, Qt::Key_Z));
        ASSERT_TRUE(test::waitUntil([&] { return !w.going(); }));
        EXPECT_EQ(w.editor->text(), c.done) << "the keys undone with the edit";
    }
}

TEST(StudioWholeTextEdit, ToggleCommentOfAFewLinesOfALargeScriptGoesInAtOnce) {
    // However large the script, the toggle reads only the chosen lines: the caret's line, or a short
    // selection, is toggled with the key, and the view takes the next key at once.
    const QString script = twoSystemsScript();
    const qsizetype row = script.indexOf(u"insert into dbo.Sales values (250,"_s);
    const TextRange selections[] = {{row + 5, row + 5}, {row, row + 60}};
    for (const TextRange& selected : selections) {
        SCOPED_TRACE(selected.length());
        WholeTextWindow w;
        w.open(script);
        w.editor->setSelection(selected);
        w.press(QKeyCombination(Qt::ControlModifier, Qt::Key_Slash));
        EXPECT_FALSE(w.going());
        EXPECT_FALSE(w.editor->textView()->isReadOnly());
        const TextEdit edit = CommentToggler::toggle(script, selected);
        EXPECT_EQ(w.editor->text(),
                  script.first(edit.range.start) + edit.text + script.sliced(edit.range.end));
        EXPECT_TRUE(w.editor->text().contains(u"-- insert into dbo.Sales values (250,"_s));
    }
}

} // namespace
} // namespace orvek::apptest
