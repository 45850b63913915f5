// The Files list's context menu: which items it offers for a folder, files, a mix and empty
// space, what they do, and the set a right-click acts on.
#include "AppLogic/Workspace/EditorTabModel.h"
#include "FilesPaneTestSupport.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

struct FilesMenu : FilesPaneTest {
    QStringList menuFor(const QStringList& relatives) {
        QMenu menu;
        pane->fillContextMenu(&menu, paths(relatives));
        return titles(&menu);
    }
    // Fills a menu for the items and triggers one item.
    void choose(const QStringList& relatives, const QString& title) {
        QMenu menu;
        pane->fillContextMenu(&menu, paths(relatives));
        QAction* a = action(&menu, title);
        ASSERT_NE(a, nullptr) << title.toStdString() << " in " << titles(&menu).join(u", "_s).toStdString();
        a->trigger();
        settle(2);
    }
};

TEST_F(FilesMenu, OffersItsItemsBySelection) {
    const QStringList tail = {u"-"_s, u"New File\u2026"_s, u"New Folder\u2026"_s,
                              u"-"_s, u"Show in Folder"_s, u"Open in Terminal"_s,
                              u"-"_s, u"Copy Path"_s,      u"Copy Relative Path"_s,
                              u"-"_s};
    // One folder: its folder items and Rename, no opening or comparing.
    EXPECT_EQ(menuFor({u"a"_s}), (QStringList({u"Open All .sql in Folder"_s}) + tail +
                                  QStringList({u"Rename\u2026"_s, u"Duplicate"_s, u"Move to Trash"_s})));
    // One file.
    EXPECT_EQ(menuFor({u"top.sql"_s}),
              (QStringList({u"Open"_s, u"Open in Default App"_s, u"Select for Compare"_s}) + tail +
               QStringList({u"Rename\u2026"_s, u"Duplicate"_s, u"Move to Trash"_s})));
    // Two files and a folder: Compare Selected, no Rename.
    EXPECT_EQ(menuFor({u"b"_s, u"top.sql"_s, u"sales.sql"_s}),
              (QStringList({u"Open"_s, u"Open in Default App"_s, u"Compare Selected"_s}) + tail +
               QStringList({u"Duplicate"_s, u"Move to Trash"_s})));
    // Empty space.
    EXPECT_EQ(menuFor({}),
              (QStringList{u"New File\u2026"_s, u"New Folder\u2026"_s, u"-"_s, u"Open All .sql in Folder"_s,
                           u"-"_s, u"Show in Folder"_s, u"Open in Terminal"_s}));
    // "Analyze Folder" once the code analysis is there.
    showPane(&analyses);
    EXPECT_TRUE(menuFor({u"a"_s}).contains(u"Analyze Folder"_s));
    choose({}, u"Analyze Folder"_s);
    choose({u"a"_s}, u"Analyze Folder"_s);
    EXPECT_EQ(analyses.folders, (QStringList{scripts.path(), p(u"a"_s)}));
}

TEST_F(FilesMenu, ComparesAFileWithTheOneChosenBefore) {
    choose({u"top.sql"_s}, u"Select for Compare"_s);
    // The chosen file itself offers no comparison with itself.
    EXPECT_FALSE(menuFor({u"top.sql"_s}).join(u'|').contains(u"Compare with"_s));
    const auto before = window->tabs().size();
    choose({u"sales.sql"_s}, u"Compare with Selected (\u201Ctop.sql\u201D)"_s);
    ASSERT_TRUE(waitUntil([&] { return window->tabs().size() == before + 1; }));
    EXPECT_EQ(window->selectedTab()->kind().kind, EditorTabKind::Case::compare);
    // Compare Selected: the first file in tree order on the left.
    choose({u"setup.sql"_s, u"b"_s, u"ssis.sql"_s}, u"Compare Selected"_s);
    ASSERT_TRUE(waitUntil([&] { return window->tabs().size() == before + 2; }));
}

TEST_F(FilesMenu, ItemsActOnTheirItems) {
    click(u"a"_s);
    ASSERT_TRUE(waitUntil([&] { return rowOf(u"a/one.sql"_s) >= 0; }));
    choose({u"top.sql"_s, u"a/one.sql"_s}, u"Copy Path"_s);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), p(u"a/one.sql"_s) + u'\n' + p(u"top.sql"_s));
    choose({u"top.sql"_s, u"a/one.sql"_s}, u"Copy Relative Path"_s);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"a/one.sql\ntop.sql"_s);
    // Open in Terminal: the folder of the first item in tree order.
    choose({u"top.sql"_s, u"a/one.sql"_s}, u"Open in Terminal"_s);
    ASSERT_EQ(desktop.started.size(), 1u);
    EXPECT_EQ(desktop.started[0].folder, p(u"a"_s));
    choose({u"b"_s}, u"Open in Terminal"_s);
    EXPECT_EQ(desktop.started.back().folder, p(u"b"_s));
    choose({u"notes.txt"_s}, u"Open in Default App"_s);
    ASSERT_EQ(desktop.openedURLs.size(), 1u);
    EXPECT_EQ(desktop.openedURLs[0], QUrl::fromLocalFile(p(u"notes.txt"_s)));
    choose({u"notes.txt"_s}, u"Show in Folder"_s);
    EXPECT_EQ(desktop.shownInFolder, QStringList{p(u"notes.txt"_s)});
    // Duplicate: copies named " copy", selected.
    choose({u"top.sql"_s, u"notes.txt"_s}, u"Duplicate"_s);
    ASSERT_TRUE(waitUntil([&] { return exists(u"top copy.sql"_s) && exists(u"notes copy.txt"_s); }));
    // New Folder on a file: next to it, not inside.
    choose({u"a/one.sql"_s}, u"New Folder\u2026"_s);
    ASSERT_TRUE(waitUntil([&] { return model->edit().has_value(); }));
    EXPECT_EQ(model->edit()->parent, p(u"a"_s));
    model->cancelEdit();
    // From empty space: into the open folder, whatever was selected.
    selectOnly({u"b/two.sql"_s});
    choose({}, u"New File\u2026"_s);
    ASSERT_TRUE(waitUntil([&] { return model->edit().has_value(); }));
    EXPECT_EQ(model->edit()->parent, scripts.path());
    model->cancelEdit();
    // Open All .sql in Folder: the folder's own scripts, not its subfolders'.
    const auto tabs = window->tabs().size();
    choose({u"a"_s}, u"Open All .sql in Folder"_s);
    ASSERT_TRUE(waitUntil([&] { return window->tabs().size() == tabs + 1; }));
    // Rename starts the field in the row.
    choose({u"b"_s}, u"Rename\u2026"_s);
    ASSERT_TRUE(model->edit());
    EXPECT_EQ(model->edit()->item, p(u"b"_s));
}

TEST_F(FilesMenu, ARightClickActsOnTheSelectionOrTheRowAlone) {
    selectOnly({u"top.sql"_s, u"sales.sql"_s});
    EXPECT_EQ(view()->menuIDs(rowOf(u"top.sql"_s)), paths({u"top.sql"_s, u"sales.sql"_s}));
    EXPECT_EQ(view()->menuIDs(rowOf(u"notes.txt"_s)), paths({u"notes.txt"_s}));
    EXPECT_TRUE(view()->menuIDs(-1).isEmpty());
    // Through the list: the menu shows, and the right-click left the selection as it was.
    QStringList shown;
    QTimer::singleShot(50, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            shown = titles(menu);
            menu->close();
        }
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, centre(u"notes.txt"_s),
                            viewport()->mapToGlobal(centre(u"notes.txt"_s)));
    QApplication::sendEvent(viewport(), &event);
    settle();
    EXPECT_TRUE(shown.contains(u"Rename\u2026"_s)) << shown.join(u", "_s).toStdString();
    EXPECT_EQ(selection(), (QStringList{u"sales.sql"_s, u"top.sql"_s}));
}

} // namespace
} // namespace orvek::testing
