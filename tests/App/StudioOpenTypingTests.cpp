// Keys typed right after File > Open, while the file is still being read: they wait for the opened
// file's tab and land there, in the order typed (a shortcut among them in its turn), and the tab that
// was in front stays as it was. A file that can't be read gives them back to the tab in front.
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioTestHarness.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "support/BusyPool.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

EditorTabView* frontTabView(EditorWindow& window) {
    return qobject_cast<EditorTabView*>(window.groupsArea()->groupView(0)->content());
}

bool writeOpenedScript(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// File > Open with the path the chooser answers, returning as soon as the menu item ran.
void chooseInOpen(StudioHarness& app, const QString& path) {
    Modal::setChosenPaths({path});
    Modal::queueAnswer(ModalAnswer::ok);
    app.menuItem(u"File"_s, u"Open\u2026"_s)->trigger();
    Modal::setChosenPaths({});
}

// The front tab once it is the file's and its view shows it.
EditorTabModel* shownFile(StudioHarness& app, EditorWindow& window, const QString& path) {
    EditorTabModel* tab = nullptr;
    const bool shown = test::waitUntil([&] {
        tab = app.model().selectedTab();
        EditorTabView* view = frontTabView(window);
        return tab && tab->title() == QFileInfo(path).fileName() && view && view->tab() == tab;
    });
    return shown ? tab : nullptr;
}

TEST(StudioOpenTyping, KeysTypedWhileAFileIsReadWaitForItsTab) {
    StudioHarness app;
    EditorWindow& window = app.start();
    QTemporaryDir dir;
    const QString first = dir.filePath(u"first.sql"_s), second = dir.filePath(u"second.sql"_s);
    ASSERT_TRUE(writeOpenedScript(first, u"SELECT 1;\n"_s));
    ASSERT_TRUE(writeOpenedScript(second, u"SELECT 2;\n"_s));
    chooseInOpen(app, first);
    EditorTabModel* one = shownFile(app, window, first);
    ASSERT_NE(one, nullptr);
    frontTabView(window)->controller().view()->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return window.focusWidget() != nullptr; }));

    {
        // The read waits on the held pool: the user types while the file is still on its way.
        test::BusyPool busy;
        ASSERT_TRUE(busy.hold());
        chooseInOpen(app, second);
        QWidget* typedInto = window.focusWidget();
        ASSERT_NE(typedInto, nullptr);
        QTest::keyClicks(typedInto, u"-- mine "_s);
        // Save, right after: it waits its turn with the keys, and saves them.
        app.press(typedInto, QKeyCombination(Qt::ControlModifier, Qt::Key_S));
        EXPECT_EQ(one->text(), u"SELECT 1;\n"_s);
        EXPECT_FALSE(one->isDirty());
        busy.release();
    }
    EditorTabModel* two = shownFile(app, window, second);
    ASSERT_NE(two, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return two->text() != u"SELECT 2;\n"_s; }));
    EXPECT_EQ(two->text(), u"-- mine SELECT 2;\n"_s);
    ASSERT_TRUE(test::waitUntil([&] { return !two->isDirty(); }));
    {
        QFile written(second);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), "-- mine SELECT 2;\n");
    }
    EXPECT_EQ(one->text(), u"SELECT 1;\n"_s);
    EXPECT_FALSE(one->isDirty());
    EXPECT_TRUE(frontTabView(window)->isAncestorOf(window.focusWidget()));

    // A file that can't be read: said, and the keys typed meanwhile go to the tab still in front.
    Modal::clearShown();
    {
        test::BusyPool busy;
        ASSERT_TRUE(busy.hold());
        chooseInOpen(app, dir.filePath(u"missing.sql"_s));
        QTest::keyClicks(window.focusWidget(), u"x"_s);
        EXPECT_EQ(two->text(), u"-- mine SELECT 2;\n"_s);
        busy.release();
    }
    ASSERT_TRUE(test::waitUntil([&] { return two->text() == u"-- mine xSELECT 2;\n"_s; }));
    EXPECT_EQ(app.model().selectedTab(), two);
    EXPECT_EQ(Modal::shown().size(), 2u); // the chooser, then the failure
}

// A text long enough to go into the editor a slice at a time: the editor takes no keys until all of
// it is in, so the keys wait for that too, and none is lost.
TEST(StudioOpenTyping, KeysTypedBeforeALongFileIsInWaitForAllOfItsText) {
    StudioHarness app;
    EditorWindow& window = app.start();
    QTemporaryDir dir;
    const QString first = dir.filePath(u"first.sql"_s), longer = dir.filePath(u"long.sql"_s);
    QString text;
    while (text.size() < 3 * 1024 * 1024)
        text += u"SELECT name FROM sys.objects;\n"_s;
    ASSERT_TRUE(writeOpenedScript(first, u"SELECT 1;\n"_s));
    ASSERT_TRUE(writeOpenedScript(longer, text));
    chooseInOpen(app, first);
    EditorTabModel* one = shownFile(app, window, first);
    ASSERT_NE(one, nullptr);
    frontTabView(window)->controller().view()->setFocus();
    ASSERT_TRUE(test::waitUntil([&] { return window.focusWidget() != nullptr; }));
    {
        test::BusyPool busy;
        ASSERT_TRUE(busy.hold());
        chooseInOpen(app, longer);
        QTest::keyClicks(window.focusWidget(), u"-- first "_s);
        busy.release();
    }
    EditorTabModel* two = shownFile(app, window, longer);
    ASSERT_NE(two, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return two->text().size() > text.size(); }));
    EXPECT_EQ(two->text(), u"-- first "_s + text);
    EXPECT_EQ(one->text(), u"SELECT 1;\n"_s);
}

} // namespace
} // namespace orvek::apptest
