// Keys typed right after File > Open, while the file is still being read: they wait for the opened
// file's tab and land there, in the order typed (a shortcut among them in its turn), and the tab that
// was in front stays as it was. A file that can't be read gives them back to the tab in front.
#include "AppLogic/Workspace/EditorTabModel.h"
#include "StudioUI/Support/TextViewOf.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioTestHarness.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "support/BusyPool.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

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

// File > Open through the chooser itself: Return in it, and keys typed at once. The window system
// sent those keys to the chooser, which had the focus when they were typed, and they come in only
// once the chooser has closed: they go on to the opened file's tab, in order, none lost.
TEST(StudioOpenTyping, KeysTypedAsTheChooserClosesLandInTheOpenedTab) {
    StudioHarness app;
    EditorWindow& window = app.start();
    QTemporaryDir dir;
    const QString first = dir.filePath(u"first.sql"_s), second = dir.filePath(u"second.sql"_s);
    ASSERT_TRUE(writeOpenedScript(first, u"SELECT 1;\n"_s));
    ASSERT_TRUE(writeOpenedScript(second, u"SELECT 2;\n"_s));
    chooseInOpen(app, first);
    EditorTabModel* one = shownFile(app, window, first);
    ASSERT_NE(one, nullptr);
    textViewOf(frontTabView(window)->controller())->setFocus();

    const QString typed = u"-- at once "_s;
    for (int time = 0; time < 2; ++time) {
        // The second time the same chooser comes up again, and its keys go as the first time's.
        const QString opened = time == 0 ? second : first;
        if (time == 1) {
            // Back to the first file's tab by its own opening; its keys land there.
            Modal::clearShown();
        }
        Modal::setShowChoosers(true);
        Modal::setChosenPaths({opened});
        QPointer<QWidget> chooser;
        Modal::queueAnswer([&](const Modal::Shown& asked) {
            EXPECT_TRUE(std::holds_alternative<ModalFileRequest>(asked));
            chooser = QApplication::activeModalWidget();
            EXPECT_NE(chooser, nullptr);
            if (chooser && chooser->windowHandle())
                for (const QChar c : typed) {
                    const auto key = Qt::Key(QTest::asciiToKey(char(c.unicode())));
                    QCoreApplication::postEvent(
                        chooser->windowHandle(),
                        new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c)));
                    QCoreApplication::postEvent(
                        chooser->windowHandle(),
                        new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(c)));
                }
            return ModalAnswer{ModalAnswer::ok};
        });
        app.menuItem(u"File"_s, u"Open\u2026"_s)->trigger();
        Modal::setShowChoosers(false);
        Modal::setChosenPaths({});
        ASSERT_NE(chooser, nullptr);
        EXPECT_FALSE(chooser->isVisible());
        EditorTabModel* tab = shownFile(app, window, opened);
        ASSERT_NE(tab, nullptr);
        const QString before = time == 0 ? u"SELECT 2;\n"_s : u"SELECT 1;\n"_s;
        ASSERT_TRUE(test::waitUntil([&] { return tab->text() == typed + before; }))
            << qPrintable(tab->text());
    }
    // One chooser, shown twice.
    EXPECT_EQ(window.findChildren<QFileDialog*>().size(), 1);
}

// The whole road as an ordinary run takes it, the chooser run modally: the path typed into its name
// field, Return, and keys typed at once on their way to the chooser.
TEST(StudioOpenTyping, KeysTypedAfterReturnInTheRunningChooserLandInTheOpenedTab) {
    StudioHarness app;
    EditorWindow& window = app.start();
    QTemporaryDir dir;
    const QString first = dir.filePath(u"first.sql"_s), second = dir.filePath(u"second.sql"_s);
    ASSERT_TRUE(writeOpenedScript(first, u"SELECT 1;\n"_s));
    ASSERT_TRUE(writeOpenedScript(second, u"SELECT 2;\n"_s));
    chooseInOpen(app, first);
    ASSERT_NE(shownFile(app, window, first), nullptr);
    textViewOf(frontTabView(window)->controller())->setFocus();

    const QString typed = u"-- at once "_s;
    bool answered = false;
    int tries = 0;
    std::function<void()> answer = [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* name = chooser ? chooser->findChild<QLineEdit*>(u"fileNameEdit"_s) : nullptr;
        if (!name) {
            QTimer::singleShot(10, answer); // not up yet
            return;
        }
        // The whole path in the name field, as typed or pasted (typed a key at a time, the chooser
        // follows the folders in it as they come).
        if (name->text() != second) {
            name->setFocus();
            name->setText(second);
        }
        // Open is offered once the chooser's listing of the folder has the file.
        auto* buttons = chooser->findChild<QDialogButtonBox*>();
        QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (!open || !open->isEnabled()) {
            // A chooser that never offers it is closed, for the test to fail rather than wait.
            if (++tries > 1000) return chooser->reject();
            QTimer::singleShot(10, answer);
            return;
        }
        QWindow* to = chooser->windowHandle();
        QTest::keyClick(name, Qt::Key_Return);
        answered = true;
        for (const QChar c : typed) {
            const auto key = Qt::Key(QTest::asciiToKey(char(c.unicode())));
            QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(c)));
            QCoreApplication::postEvent(to,
                                        new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, QString(c)));
        }
    };
    QTimer::singleShot(10, answer);
    Modal::setTestHost(false);
    app.menuItem(u"File"_s, u"Open\u2026"_s)->trigger(); // back once the chooser has closed
    Modal::setTestHost(true);
    ASSERT_TRUE(answered);
    EditorTabModel* tab = shownFile(app, window, second);
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return tab->text() == typed + u"SELECT 2;\n"_s; }))
        << qPrintable(tab->text());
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
