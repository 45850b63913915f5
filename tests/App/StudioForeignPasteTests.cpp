// A paste in the application's window from a clipboard another program owns (xclip, on a virtual
// display of the test's own), by Edit > Paste and by Ctrl+V: the text is read off the window's
// thread and goes into the tab in front, and what is typed meanwhile goes in after it, in order.
// The tab's view is pointed at the test's display in place of the application's, as the tests run
// on the offscreen platform; from there on the road is the one a paste takes on an X11 display.
#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "StudioTestHarness.h"
#include "StudioUI/Support/TextViewOf.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "support/EventLoopWait.h"
#include "support/X11TestDisplay.h"

#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

using namespace std::chrono_literals;

TEST(StudioForeignPaste, EditPasteAndCtrlVTakeAnotherProgramsClipboardAside) {
    if (!test::X11TestDisplay::available()) GTEST_SKIP() << "needs Xvfb and xclip";
    test::X11TestDisplay display;
    ASSERT_FALSE(display.name().isEmpty());
    StudioHarness app;
    app.start();
    EditorTabView* tab = app.frontTabView();
    ASSERT_NE(tab, nullptr);
    SQLEditorController& editor = tab->controller();
    SQLTextView* view = textViewOf(editor);
    ASSERT_NE(view, nullptr);
    view->setForeignClipboard(
        ForeignClipboard{[name = display.name()] { return std::optional<QByteArray>(name); }, 5000ms});
    view->foreignPasteInput().pollInterval = 0;
    // What Qt's clipboard holds here is not what the other program owns.
    QApplication::clipboard()->setText(u"-- not the other program's"_s);
    view->setFocus();

    QByteArray large;
    for (int i = 0; large.size() < 2'000'000; ++i)
        large += "INSERT INTO dbo.Audit (ID, Note) VALUES (" + QByteArray::number(i) +
                 ", N'\xC3\xA9t\xC3\xA9');\n";
    struct Case {
        const char* name;
        bool menu; // Edit > Paste, else Ctrl+V
        QByteArray copied;
    };
    const Case cases[] = {
        {"a statement by Edit > Paste", true, "SELECT N'\xC3\xA9t\xC3\xA9' AS summer;\n"},
        {"megabytes by Ctrl+V", false, large},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(display.ownWithXclip(c.copied));
        const QString before = editor.text();
        editor.setSelection({before.size(), before.size()});
        if (c.menu) {
            QAction* paste = app.menuItem(u"Edit"_s, u"Paste"_s);
            ASSERT_NE(paste, nullptr);
            ASSERT_TRUE(paste->isEnabled());
            paste->trigger();
        } else {
            QTest::keyClick(view, Qt::Key_V, Qt::ControlModifier);
        }
        ASSERT_TRUE(view->isReadingClipboard());
        QTest::keyClicks(view, u"--"_s);
        EXPECT_EQ(editor.text(), before);
        ASSERT_TRUE(test::waitUntil([&] {
            return !view->isReadingClipboard() && !editor.isTakingTextIn() &&
                   !view->foreignPasteInput().holding();
        }));
        const QString expected = before + QString::fromUtf8(c.copied) + u"--"_s;
        EXPECT_EQ(editor.text().size(), expected.size());
        EXPECT_TRUE(editor.text() == expected);
        EXPECT_EQ(tab->tab()->text().size(), expected.size());
    }
}

} // namespace
} // namespace orvek::apptest
