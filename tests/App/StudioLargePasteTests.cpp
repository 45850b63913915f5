// A large paste through the composed window: a CR LF script opened through File > Open takes a
// clipboard of LF lines through the Edit menu's Paste chord, a slice per turn of the event loop.
// Once whole, the script holds the pasted lines with CR LF breaks, the caret stands after them, the
// tab has the text, a save writes it, and the Undo chord takes the whole paste away.
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "StudioTestHarness.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace orvek::apptest {
namespace {

EditorTabView* pastedTabView(EditorWindow& window) {
    return qobject_cast<EditorTabView*>(window.groupsArea()->groupView(0)->content());
}

QByteArray pastedFileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(StudioLargePaste, APasteThroughTheMenuChordGoesInBySlicesAsOneUndoStepWithTheScriptsEnding) {
    StudioHarness app;
    EditorWindow& window = app.start();
    QTemporaryDir dir;
    const QString path = dir.filePath(u"crlf.sql"_s);
    const QString script = u"-- nightly\r\nselect 1;\r\nselect 2;\r\n"_s;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(script.toUtf8()) > 0);
    }
    Modal::setChosenPaths({path});
    Modal::queueAnswer(ModalAnswer::ok);
    app.menuItem(u"File"_s, u"Open\u2026"_s)->trigger();
    EditorTabModel* tab = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        tab = app.model().selectedTab();
        EditorTabView* view = pastedTabView(window);
        return tab && tab->title() == QFileInfo(path).fileName() && view && view->tab() == tab &&
               view->controller().text() == script;
    }));
    Modal::setChosenPaths({});
    SQLEditorControllerPrivate& editor = SQLEditorControllerPrivate::of(pastedTabView(window)->controller());
    editor.pasteSlice = 1000; // many slices of a small clipboard
    editor.textView()->setFocus();
    const qsizetype at = script.indexOf(u"select 2"_s);
    editor.setSelection({at, at});

    QString lines;
    for (int i = 0; i < 400; ++i)
        lines += u"insert into t values (%1, N'row %1');\n"_s.arg(i);
    QApplication::clipboard()->setText(lines);
    app.press(editor.textView(), QKeyCombination(Qt::ControlModifier, Qt::Key_V));
    ASSERT_TRUE(editor.isPasting());
    ASSERT_TRUE(test::waitUntil([&] { return !editor.isPasting(); }));

    const QString put = QString(lines).replace(u"\n"_s, u"\r\n"_s);
    const QString expected = script.first(at) + put + script.sliced(at);
    EXPECT_EQ(editor.text(), expected);
    EXPECT_EQ(editor.selection(), (TextRange{at + put.size(), at + put.size()}));
    ASSERT_TRUE(test::waitUntil([&] { return tab->text() == expected; }));
    EXPECT_TRUE(QCoro::waitFor(app.model().save(*tab)).has_value());
    EXPECT_EQ(pastedFileBytes(path), expected.toUtf8());

    app.press(editor.textView(), QKeyCombination(Qt::ControlModifier, Qt::Key_Z));
    EXPECT_EQ(editor.text(), script);
    EXPECT_TRUE(test::waitUntil([&] { return tab->text() == script; }));
}

} // namespace
} // namespace orvek::apptest
