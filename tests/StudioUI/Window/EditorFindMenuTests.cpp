// The editor window's Edit menu: its find items, their keys beside the user's keymap, and what they
// act on (the focused pane's find bar, else the selected tab's editor's).

#include "../Support/EditorWindowTestSupport.h"

#include "OrvekUI/Editor/FindBar.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioUI/Window/EditorMenuCommands.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

namespace orvek::testing {
namespace {

class EditorFindMenu : public EditorWindowTest {};

TEST_F(EditorFindMenu, TheEditMenuCarriesTheFindItemsAfterTheStandardOnes) {
    EditorWindow& w = open();
    EditorMenuCommands& menus = *w.menuCommands();
    ASSERT_NE(menus.editMenu(), nullptr);
    QStringList titles;
    for (QAction* a : menus.editMenu()->actions())
        titles << (a->isSeparator() ? u"-"_s : a->text());
    EXPECT_EQ(titles,
              (QStringList{u"Undo"_s, u"Redo"_s, u"Cut"_s, u"Copy"_s, u"Paste"_s, u"Select All"_s, u"-"_s,
                           u"Find\u2026"_s, u"Find Next"_s, u"Find Previous"_s, u"Replace\u2026"_s}));
    // The Edit menu stands beside File, once.
    QStringList bar;
    for (QAction* a : w.menuBar()->actions())
        bar << a->text().remove(u'&');
    EXPECT_EQ(bar.count(u"Edit"_s), 1);
    EXPECT_EQ(bar.indexOf(u"Edit"_s), bar.indexOf(u"File"_s) + 1);

    struct Case {
        const char* title;
        const char* keys;
    };
    const Case cases[] = {{"Find\u2026", "Ctrl+F"},
                          {"Find Next", "Ctrl+G"},
                          {"Find Previous", "Ctrl+Shift+G"},
                          {"Replace\u2026", "Ctrl+H"}};
    for (const Case& c : cases)
        EXPECT_EQ(menus.item(QString::fromUtf8(c.title))->shortcut(), QKeySequence(QString::fromUtf8(c.keys)))
            << c.title;
    // The SSMS keymap's Go to Line is Ctrl+G: Find Next goes without a key rather than take it.
    keys.use(KeymapPreset::ssms);
    EXPECT_TRUE(menus.item(u"Find Next"_s)->shortcut().isEmpty());
    EXPECT_EQ(menus.item(u"Find\u2026"_s)->shortcut(), QKeySequence(u"Ctrl+F"_s));
    keys.use(KeymapPreset::orvek);
    EXPECT_EQ(menus.item(u"Find Next"_s)->shortcut(), QKeySequence(u"Ctrl+G"_s));
}

TEST_F(EditorFindMenu, CtrlFInTheEditorOpensItsBarAndTheItemsStepThroughHits) {
    EditorWindow& w = open();
    EditorTabModel* tab = model->tabs().front();
    SQLEditorController& e = editor(*tab);
    e.setText(u"SELECT id FROM t WHERE id > 1 ORDER BY id"_s);
    e.setSelection({0, 0});
    settle();
    e.view()->setFocus();
    QTest::keyClick(e.view(), Qt::Key_F, Qt::ControlModifier);
    FindBar* bar = &e.findBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_TRUE(bar->field()->hasFocus());
    QTest::keyClicks(bar->field(), u"id"_s);
    EXPECT_EQ(e.selection(), (TextRange{7, 9}));
    // Ctrl+G in the field reaches the window's Find Next.
    QTest::keyClick(bar->field(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(e.selection(), (TextRange{23, 25}));
    w.menuCommands()->item(u"Find Previous"_s)->trigger();
    EXPECT_EQ(e.selection(), (TextRange{7, 9}));
    QTest::keyClick(bar->field(), Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_TRUE(e.view()->hasFocus());

    // With the focus outside every editor the items act on the selected tab's.
    e.view()->clearFocus();
    w.menuCommands()->item(u"Replace\u2026"_s)->trigger();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->showsReplace());
    QTest::keyClicks(bar->replaceField(), u"key"_s);
    QTest::mouseClick(bar->replaceAllButton(), Qt::LeftButton);
    EXPECT_EQ(e.text(), u"SELECT key FROM t WHERE key > 1 ORDER BY key"_s);
}

} // namespace
} // namespace orvek::testing
