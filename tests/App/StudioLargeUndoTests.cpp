// Undo and redo of a large edit through the composed window: a toggle of comments over the whole
// script, a Replace All of many hits and a large paste into a file tab. The Undo chord takes such an
// edit away a slice a turn and the Redo chord puts it back the same way, the view taking no edits
// meanwhile; once whole, the text is byte for byte what it was, the selection where an undo or redo
// of the edit in one go leaves it, the edit is one step (the next Undo takes the key typed before
// it), and the tab's unsaved mark says whether the text is as saved. The slices are made small here,
// so that a small script takes many.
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
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <functional>

namespace orvek::apptest {
namespace {

EditorTabView* undoneTabView(EditorWindow& window) {
    return qobject_cast<EditorTabView*>(window.groupsArea()->groupView(0)->content());
}

struct UndoWindow {
    StudioHarness app;
    QTemporaryDir dir;
    EditorTabModel* tab = nullptr;
    SQLEditorControllerPrivate* editor = nullptr;

    // The script opened through File > Open, its slices small.
    void open(const QString& script) {
        EditorWindow& window = app.start();
        const QString path = dir.filePath(u"nightly.sql"_s);
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(script.toUtf8()) > 0);
        }
        Modal::setChosenPaths({path});
        Modal::queueAnswer(ModalAnswer::ok);
        app.menuItem(u"File"_s, u"Open\u2026"_s)->trigger();
        ASSERT_TRUE(test::waitUntil([&] {
            tab = app.model().selectedTab();
            EditorTabView* view = undoneTabView(window);
            return tab && tab->title() == QFileInfo(path).fileName() && view && view->tab() == tab &&
                   view->controller().text() == script && !view->controller().isLoading();
        }));
        Modal::setChosenPaths({});
        editor = &SQLEditorControllerPrivate::of(undoneTabView(window)->controller());
        editor->pasteSlice = 1000;
        editor->editAsideFrom = 100;
        editor->textView()->setFocus();
    }
    void press(QKeyCombination keys) { app.press(editor->textView(), keys); }
    bool going() const { return editor->isEditingAside() || editor->isPasting() || editor->isRestoring(); }
    bool save() { return QCoro::waitFor(app.model().save(*tab)).has_value(); }
};

// What an undo or redo chord did: whether it went in slices, and the text and selection it left.
struct Taken {
    bool sliced = false;
    bool readOnlyMeanwhile = false;
    QString text;
    TextRange selection;
};

Taken take(UndoWindow& w, bool redo) {
    w.press(QKeyCombination(Qt::ControlModifier, redo ? Qt::Key_Y : Qt::Key_Z));
    Taken taken;
    taken.sliced = w.editor->isRestoring();
    taken.readOnlyMeanwhile = taken.sliced && w.editor->textView()->isReadOnly();
    EXPECT_TRUE(test::waitUntil([&] { return !w.going(); }));
    EXPECT_FALSE(w.editor->textView()->isReadOnly());
    taken.text = w.editor->text();
    taken.selection = w.editor->selection();
    return taken;
}

struct EditCase {
    const char* name;
    std::function<void(UndoWindow&)> make;
    std::function<QString(const QString&)> made;
};

// The edit's road through the window: with `slicedSteps` off, the edit is kept as one step that an
// undo takes in one go, the selections to compare with. Each chord's result, in order: undo, redo,
// undo after a save, redo.
std::vector<Taken> road(const EditCase& c, const QString& script, bool slicedSteps) {
    UndoWindow w;
    w.open(script);
    if (!w.editor) return {};
    w.editor->undoInSlicesFrom = slicedSteps ? 2000 : qsizetype(1) << 40;
    // A key typed and saved before the edit: the step before it, and the text as saved.
    w.press(QKeyCombination(Qt::NoModifier, Qt::Key_X));
    const QString before = w.editor->text();
    EXPECT_EQ(before, u"x"_s + script);
    EXPECT_TRUE(w.save());
    EXPECT_FALSE(w.tab->isDirty());

    c.make(w);
    EXPECT_TRUE(test::waitUntil([&] { return !w.going(); }));
    const QString made = c.made(before);
    EXPECT_NE(made, before);
    EXPECT_EQ(w.editor->text(), made);
    EXPECT_TRUE(test::waitUntil([&] { return w.tab->text() == made; }));
    EXPECT_TRUE(w.tab->isDirty());

    std::vector<Taken> seen;
    seen.push_back(take(w, false));
    EXPECT_EQ(seen.back().text.toUtf8(), before.toUtf8());
    EXPECT_TRUE(test::waitUntil([&] { return w.tab->text() == before; }));
    EXPECT_FALSE(w.tab->isDirty()) << "as saved again";

    seen.push_back(take(w, true));
    EXPECT_EQ(seen.back().text.toUtf8(), made.toUtf8());
    EXPECT_TRUE(test::waitUntil([&] { return w.tab->text() == made; }));
    EXPECT_TRUE(w.tab->isDirty());
    // Saved with the edit in, then undone and redone: unsaved, then as saved.
    EXPECT_TRUE(w.save());
    EXPECT_FALSE(w.tab->isDirty());
    seen.push_back(take(w, false));
    EXPECT_EQ(seen.back().text.toUtf8(), before.toUtf8());
    EXPECT_TRUE(test::waitUntil([&] { return w.tab->text() == before; }));
    EXPECT_TRUE(w.tab->isDirty());
    seen.push_back(take(w, true));
    EXPECT_EQ(seen.back().text.toUtf8(), made.toUtf8());
    EXPECT_TRUE(test::waitUntil([&] { return w.tab->text() == made; }));
    EXPECT_FALSE(w.tab->isDirty()) << "as saved with the edit";

    // The edit was one step: undone, the next Undo takes the key typed before it.
    (void)take(w, false);
    const Taken key = take(w, false);
    EXPECT_EQ(key.text, script);
    return seen;
}

TEST(StudioLargeUndo, UndoAndRedoOfALargeEditGoSliceByTurnAsOneStepToTheSameTextAndSelection) {
    const QString script = twoSystemsScript();
    const QString term = u"Sales"_s;
    QString pasted;
    for (int i = 0; i < 400; ++i)
        pasted += u"insert into t values (%1, N'row %1');\n"_s.arg(i);
    const EditCase cases[] = {
        {"the whole script commented with Ctrl+A and Ctrl+/",
         [](UndoWindow& w) {
             w.press(QKeyCombination(Qt::ControlModifier, Qt::Key_A));
             w.press(QKeyCombination(Qt::ControlModifier, Qt::Key_Slash));
         },
         [](const QString& text) {
             const TextEdit edit = CommentToggler::toggle(text, {0, text.size()});
             return text.first(edit.range.start) + edit.text + text.sliced(edit.range.end);
         }},
        {"every hit replaced with the find bar's Replace All",
         [term](UndoWindow& w) {
             w.press(QKeyCombination(Qt::ControlModifier, Qt::Key_H));
             FindBar* bar = FindBar::around(QApplication::focusWidget());
             ASSERT_NE(bar, nullptr);
             QTest::keyClicks(bar->field(), term);
             bar->replaceField()->setText(u"Purchasing"_s);
             ASSERT_TRUE(test::waitUntil([&] { return !bar->isSearching() && !bar->hits().empty(); }));
             QPushButton* replaceAll = nullptr;
             for (QPushButton* b : bar->findChildren<QPushButton*>())
                 if (b->text() == u"Replace All"_s) replaceAll = b;
             ASSERT_NE(replaceAll, nullptr);
             QTest::mouseClick(replaceAll, Qt::LeftButton);
             w.editor->textView()->setFocus();
         },
         [term](const QString& text) { return QString(text).replace(term, u"Purchasing"_s); }},
        {"a clipboard pasted with Ctrl+V at the end",
         [pasted](UndoWindow& w) {
             w.press(QKeyCombination(Qt::ControlModifier, Qt::Key_End));
             QApplication::clipboard()->setText(pasted);
             w.press(QKeyCombination(Qt::ControlModifier, Qt::Key_V));
         },
         // The pasted lines take the script's most common line break, CR LF.
         [pasted](const QString& text) { return text + QString(pasted).replace(u"\n"_s, u"\r\n"_s); }},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Taken> oneGo = road(c, script, false);
        const std::vector<Taken> sliced = road(c, script, true);
        ASSERT_EQ(sliced.size(), oneGo.size());
        for (size_t i = 0; i < sliced.size(); ++i) {
            SCOPED_TRACE(i % 2 ? "redo" : "undo");
            EXPECT_FALSE(oneGo[i].sliced);
            EXPECT_TRUE(sliced[i].sliced) << "taken in one go";
            EXPECT_TRUE(sliced[i].readOnlyMeanwhile);
            EXPECT_EQ(sliced[i].text, oneGo[i].text);
            EXPECT_EQ(sliced[i].selection, oneGo[i].selection);
        }
    }
}

} // namespace
} // namespace orvek::apptest
