// A file tab's unsaved mark and what throwing its edits away does, in the composed window: the mark
// goes when the edits are undone back to the text last saved (as read, or as a save wrote it), for a
// short script and for one too long to be looked at whole on every key, and comes back with a redo;
// Don't Save at quit puts back the file's text read from the file again, and where the file is gone
// or another program changed it, says so and keeps the edits rather than putting back a text the
// file no longer holds. A long script's versions, which the local history reads from the files a
// save replaced and wrote rather than from copies the tab kept, are the script as opened and as
// saved, and Revert to This brings the first back.

#include "AppLogic/LocalHistory/LocalHistoryStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Modal/Modal.h"
#include "StudioTestHarness.h"
#include "StudioUI/Studio/AppDelegate.h"
#include "StudioUI/Support/TextViewOf.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "StudioUI/Tabs/LocalHistoryPanel.h"
#include "StudioUI/Tabs/TabStrip.h"

#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <qcoro/qcorotask.h>

namespace orvek::apptest {
namespace {

void writeScriptFile(const QString& path, const QString& text) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// Lines of a script as Windows tools write them, to about `units` characters.
QString windowsInsertLines(qsizetype units) {
    QString text;
    for (int line = 1; text.size() < units; ++line)
        text += u"INSERT INTO Sales.OrderLines (OrderID, Quantity) VALUES ("_s + QString::number(line) +
                u", 3);\r\n"_s;
    return text;
}

EditorTabView* shownFileView(StudioHarness& app) {
    EditorWindow* w = app.window();
    return w ? qobject_cast<EditorTabView*>(w->groupsArea()->groupView(0)->content()) : nullptr;
}

// The file opened as File > Open does, its tab shown with the whole text taken in, its editor focused.
SQLTextView* openFileShown(StudioHarness& app, const QString& path, EditorTabModel*& tab) {
    auto opened = QCoro::waitFor(app.model().openFile(path));
    if (!opened) return nullptr;
    tab = opened->tab;
    if (!test::waitUntil([&] {
            EditorTabView* view = shownFileView(app);
            return view && view->tab() == tab && !view->controller().isLoading();
        }))
        return nullptr;
    SQLTextView* editor = textViewOf(shownFileView(app)->controller());
    editor->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    return editor;
}

// Whether the tab's chip shows the unsaved mark, once the strip has caught up.
bool unsavedMarkShown(StudioHarness& app, const EditorTabModel& tab) {
    QTest::qWait(0);
    QCoreApplication::processEvents();
    return app.window()->groupsArea()->groupView(0)->strip()->mark(tab.id(), u"dirty"_s) != nullptr;
}

// Edits at both ends of the text: what the edits since the save tell of them no longer says the two
// texts are the same once they are undone, so only the editor's save point (or a look at the whole
// text) can.
void editAtBothEnds(StudioHarness& app, SQLTextView* editor) {
    app.press(editor, QKeyCombination(Qt::ControlModifier, Qt::Key_Home));
    QTest::keyClicks(editor, u"--"_s);
    app.press(editor, QKeyCombination(Qt::ControlModifier, Qt::Key_End));
    QTest::keyClicks(editor, u"GO"_s);
    QCoreApplication::processEvents();
}

// Ctrl+Z until the text is `text` again (typing at each end is a step or two of the undo history).
bool undoUntilTextIs(StudioHarness& app, SQLTextView* editor, const EditorTabModel& tab,
                     const QString& text) {
    for (int press = 0; press < 8 && tab.text() != text; ++press)
        app.press(editor, QKeyCombination(Qt::ControlModifier, Qt::Key_Z));
    return tab.text() == text;
}

TEST(StudioUnsavedMark, UndoingBackToTheSavedTextTakesTheMarkAwayAndRedoBringsItBack) {
    struct Case {
        const char* name;
        qsizetype units;
    } cases[] = {
        {"a short script", 2'000},
        {"a script too long to look at whole on each key", EditorTabModel::longTextFrom + 50'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StudioHarness app;
        app.start();
        const QString path = app.folder() + u"/lines.sql"_s;
        const QString original = windowsInsertLines(c.units);
        writeScriptFile(path, original);
        EditorTabModel* tab = nullptr;
        SQLTextView* editor = openFileShown(app, path, tab);
        ASSERT_NE(editor, nullptr);
        ASSERT_FALSE(unsavedMarkShown(app, *tab));

        // Edited, then undone back to the text as read: the mark goes; a redo brings it back.
        editAtBothEnds(app, editor);
        ASSERT_TRUE(test::waitUntil([&] { return unsavedMarkShown(app, *tab); }));
        ASSERT_TRUE(undoUntilTextIs(app, editor, *tab, original));
        EXPECT_FALSE(unsavedMarkShown(app, *tab));
        EXPECT_FALSE(tab->isDirty());
        app.press(editor, QKeyCombination(Qt::ControlModifier, Qt::Key_Y));
        EXPECT_TRUE(unsavedMarkShown(app, *tab));

        // Saved with Ctrl+S: the saved text is the one written. Edited again and undone back to it,
        // the mark goes; one undo further, to the text as read, it is back: the file holds the other.
        app.press(editor, QKeyCombination(Qt::ControlModifier, Qt::Key_S));
        ASSERT_TRUE(test::waitUntil([&] { return !tab->isDirty() && !tab->saveTask; }));
        const QString written = tab->text();
        EXPECT_NE(written, original);
        EXPECT_FALSE(unsavedMarkShown(app, *tab));
        editAtBothEnds(app, editor);
        ASSERT_TRUE(test::waitUntil([&] { return unsavedMarkShown(app, *tab); }));
        ASSERT_TRUE(undoUntilTextIs(app, editor, *tab, written));
        EXPECT_FALSE(unsavedMarkShown(app, *tab));
        ASSERT_TRUE(undoUntilTextIs(app, editor, *tab, original));
        EXPECT_TRUE(unsavedMarkShown(app, *tab));
        EXPECT_TRUE(tab->isDirty());
        app.stop();
    }
}

TEST(StudioUnsavedMark, DontSaveAtQuitReadsTheFileAgainAndKeepsTheEditsWhereTheFileMoved) {
    struct Case {
        const char* name;
        std::function<void(const QString& path)> meanwhile;
        bool putBack;
    } cases[] = {
        {"the file as saved", [](const QString&) {}, true},
        {"the file changed by another program",
         [](const QString& path) { writeScriptFile(path, u"SELECT 2;\r\n"_s); }, false},
        {"the file gone", [](const QString& path) { QFile::remove(path); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StudioHarness app;
        app.start();
        const QString path = app.folder() + u"/orders.sql"_s;
        const QString original = u"SELECT 1;\r\n"_s;
        writeScriptFile(path, original);
        EditorTabModel* tab = nullptr;
        SQLTextView* editor = openFileShown(app, path, tab);
        ASSERT_NE(editor, nullptr);
        app.press(editor, QKeyCombination(Qt::ControlModifier, Qt::Key_End));
        QTest::keyClicks(editor, u"-- mine"_s);
        const QString edited = original + u"-- mine"_s;
        ASSERT_EQ(tab->text(), edited);
        c.meanwhile(path);

        Modal::clearShown();
        Modal::queueAnswer(ModalAnswer::firstButton + 1); // Don't Save
        EXPECT_NE(app.studio->delegate().requestQuit(), TerminateReply::cancel);
        EXPECT_EQ(tab->text(), c.putBack ? original : edited);
        EXPECT_EQ(tab->isDirty(), !c.putBack);
        // Said as any change on disk is: the tab's strip over the editor.
        EXPECT_EQ(tab->diskChanged(), !c.putBack);

        // The next start shows what the session kept: the file's text, or the edits not lost.
        app.stop();
        app.start();
        EditorTabModel* restored = nullptr;
        for (EditorTabModel* t : app.model().tabs())
            if (t->fileURL() == path) restored = t;
        ASSERT_NE(restored, nullptr);
        EXPECT_EQ(restored->text(), c.putBack ? original : edited);
        app.stop();
    }
}

TEST(StudioUnsavedMark, ALongScriptsVersionsAreTheFileAsOpenedAndAsSavedAndTheFirstComesBack) {
    StudioHarness app;
    EditorWindow& window = app.start();
    const QString path = app.folder() + u"/long.sql"_s;
    // Past what is looked at whole, with characters of more than one UTF-8 byte on the way.
    const QString original = u"-- r\u00e9sum\u00e9 des commandes \u20ac\r\n"_s +
                             windowsInsertLines(EditorTabModel::longTextFrom + 50'000);
    writeScriptFile(path, original);
    EditorTabModel* tab = nullptr;
    SQLTextView* editor = openFileShown(app, path, tab);
    ASSERT_NE(editor, nullptr);
    app.press(editor, QKeyCombination(Qt::ControlModifier, Qt::Key_Home));
    QTest::keyClicks(editor, u"--"_s);
    const QString edited = u"--"_s + original;
    ASSERT_EQ(tab->text(), edited);
    app.press(editor, QKeyCombination(Qt::ControlModifier, Qt::Key_S));
    ASSERT_TRUE(test::waitUntil([&] { return !tab->isDirty() && !tab->saveTask; }));
    ASSERT_TRUE(test::waitUntil([&] { return !app.model().marksPending(); }));
    // The tab's history mark names the version saved.
    EXPECT_EQ(app.model().historyMarks.value(tab->id()).hash, LocalHistoryStore::textSha256(edited));

    window.localHistory();
    LocalHistoryPanel* sheet = window.findChild<LocalHistoryPanel*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !sheet->isLoading() && !sheet->isComparing(); }));
    EXPECT_EQ(sheet->list()->count(), 2);
    const auto versions = QCoro::waitFor(app.model().localVersions(*tab));
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_EQ(QCoro::waitFor(app.model().localHistory()->readText(versions[0])), edited);
    EXPECT_EQ(QCoro::waitFor(app.model().localHistory()->readText(versions[1])), original);
    EXPECT_EQ(versions[0].linesChanged, 1);

    // Offered once the version's text is read.
    sheet->select(versions[1].id);
    ASSERT_TRUE(test::waitUntil([&] { return sheet->revertButton()->isEnabled(); }));
    QTest::mouseClick(sheet->revertButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return tab->text() == original; }));
    EXPECT_TRUE(tab->isDirty()); // the file holds the version saved
    app.stop();
}

} // namespace
} // namespace orvek::apptest
