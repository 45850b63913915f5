// The Files pane as the user sees it: the header and its buttons, the empty state, the tree rows,
// Select Opened File, the toast, the options, a folder changed by another process, the open
// folder as drop target, and the pane drawn in light and dark.
#include "../GrabPalette.h"
#include "FilesPaneTestSupport.h"

#include "StudioUI/Files/FileTreeRowDelegate.h"
#include "StudioUI/Files/FilesCommands.h"
#include "StudioUI/Panes/PaneIconButton.h"
#include "StudioUI/Panes/PaneOptionsMenu.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

using FilesPaneView = FilesPaneTest;

// Where the last folder chooser asked started; empty when none was asked.
QString folderChooserStart() {
    for (auto it = Modal::shown().rbegin(); it != Modal::shown().rend(); ++it)
        if (const auto* asked = std::get_if<ModalFileRequest>(&*it);
            asked && asked->kind == ModalFileRequest::Kind::openFolder)
            return asked->directory;
    return {};
}

TEST_F(FilesPaneView, HeaderNamesTheFolderAndOffersItsButtonsAndOptions) {
    const QString name = QFileInfo(scripts.path()).fileName();
    EXPECT_EQ(pane->folderButton()->accessibleName(), name);
    EXPECT_EQ(pane->folderButton()->toolTip(),
              scripts.path() + u". Click to open another folder (Ctrl+Shift+O)"_s);
    QStringList help;
    for (QToolButton* b : pane->headerButtons()) {
        EXPECT_TRUE(b->isVisible());
        help << b->toolTip();
    }
    EXPECT_EQ(help, (QStringList{u"Select Opened File: show the current tab's file in the tree"_s,
                                 u"New File (Ctrl+N)"_s, u"New Folder (Ctrl+Shift+N)"_s, u"Refresh"_s,
                                 u"Collapse All"_s}));
    EXPECT_EQ(pane->optionsMenu()->toolTip(), u"More"_s);
    EXPECT_EQ(
        titles(pane->optionsMenu()->rebuilt()),
        (QStringList{u"Open Folder\u2026"_s, u"-"_s, u"Show Hidden Files"_s, u"Ask Before Moving to Trash"_s,
                     u"-"_s, u"Show in Folder"_s, u"Open in Terminal"_s}));
    QMenu* options = pane->optionsMenu()->rebuilt();
    action(options, u"Open in Terminal"_s)->trigger();
    ASSERT_EQ(desktop.started.size(), 1u);
    EXPECT_EQ(desktop.started[0].program, u"x-terminal-emulator"_s);
    EXPECT_EQ(desktop.started[0].folder, scripts.path());
    action(options, u"Show in Folder"_s)->trigger();
    EXPECT_EQ(desktop.shownInFolder, QStringList{scripts.path()});
    // No terminal to start: one beep, nothing else.
    desktop.programsStart = false;
    const int beeps = Modal::beeps();
    action(pane->optionsMenu()->rebuilt(), u"Open in Terminal"_s)->trigger();
    EXPECT_EQ(Modal::beeps(), beeps + 1);

    // Another folder is chosen from the one the pane shows, in the header and the options alike.
    Modal::clearShown();
    QTest::mouseClick(pane->folderButton(), Qt::LeftButton);
    EXPECT_EQ(folderChooserStart(), scripts.path());
    Modal::clearShown();
    action(pane->optionsMenu()->rebuilt(), u"Open Folder\u2026"_s)->trigger();
    EXPECT_EQ(folderChooserStart(), scripts.path());

    // The folder's name is cut in the middle when the pane is narrow.
    host->resize(90, 400);
    settle();
    EXPECT_TRUE(pane->folderButton()->text().contains(u"\u2026"_s))
        << pane->folderButton()->text().toStdString();
}

TEST_F(FilesPaneView, WithoutAFolderItSaysSoAndOffersToOpenOne) {
    Workspace other;
    auto bare = other.window();
    // The Files pane's actions as the studio gives the hub them.
    EditorHub bareHub(*bare, desktop, windows, analyses, objectNavigation, sidebars, other.defaults, nullptr,
                      {.filesActions = &FilesCommands::windowActions});
    FilesPane empty(bareHub.files());
    empty.resize(300, 400);
    empty.show();
    settle();
    EXPECT_EQ(empty.folderButton()->text(), u"No folder"_s);
    EXPECT_EQ(empty.folderButton()->toolTip(),
              u"No folder open. Click to open another folder (Ctrl+Shift+O)"_s);
    for (QToolButton* b : empty.headerButtons())
        EXPECT_FALSE(b->isVisible());
    EXPECT_TRUE(empty.emptyState()->isVisible());
    EXPECT_FALSE(empty.tree()->isVisible());
    EXPECT_EQ(titles(empty.optionsMenu()->rebuilt()),
              (QStringList{u"Open Folder\u2026"_s, u"-"_s, u"Show Hidden Files"_s,
                           u"Ask Before Moving to Trash"_s}));
    const auto labels = empty.emptyState()->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text(), u"Open a folder of scripts to browse it here."_s);

    // "Open Folder…" asks for a folder, starting in the user's home rather than wherever the
    // program was started from; the chosen one shows as the tree.
    Modal::clearShown();
    Modal::setChosenPaths({scripts.path()});
    Modal::queueAnswer(ModalAnswer::ok);
    QTest::mouseClick(empty.openFolderButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return empty.tree()->isVisible() && empty.tree()->rows()->rowCount() > 0; }));
    EXPECT_EQ(folderChooserStart(), QDir::homePath());
    EXPECT_EQ(empty.folderButton()->accessibleName(), QFileInfo(scripts.path()).fileName());
    Modal::setChosenPaths({});
}

TEST_F(FilesPaneView, RowsAreIndentedByDepthWithTheirSymbolsAndKinds) {
    // A listing that fails shows as an error row in its place; the rest stays usable.
    write(u"a/inner/deeper/x.sql"_s);
    click(u"a"_s);
    click(u"a/inner"_s);
    click(u"a/inner/deeper"_s);
    click(u"empty"_s);
    const FileRowsModel& rows = *view()->rows();
    // Each folder is listed on its own: the deepest file and the empty folder's note come in either
    // order.
    ASSERT_TRUE(waitUntil([&] {
        return rowOf(u"a/inner/deeper/x.sql"_s) >= 0 && rows.indexOf(u"empty:"_s + p(u"empty"_s)) >= 0;
    }));
    EXPECT_EQ(rows.row(rowOf(u"a/inner/deeper/x.sql"_s)).depth, 3);
    EXPECT_EQ(FileTreeRowDelegate::nameOffset(3) - FileTreeRowDelegate::nameOffset(0), 42);
    const int empty = rows.indexOf(u"empty:"_s + p(u"empty"_s));
    ASSERT_GE(empty, 0);
    EXPECT_EQ(rows.row(empty).depth, 1);
    EXPECT_EQ(rows.index(empty).data().toString(), u"No text files"_s);
    EXPECT_FALSE(rows.flags(rows.index(empty)) & Qt::ItemIsSelectable);
    EXPECT_EQ(rows.index(rowOf(u"top.sql"_s)).data(Qt::ToolTipRole).toString(), p(u"top.sql"_s));

    struct Case {
        const char* name;
        const char* symbol;
    };
    for (const Case& c :
         {Case{"a.SQL", "doc.text"}, Case{"p.sqlplan", "chevron.left.forwardslash.chevron.right"},
          Case{"s.xsd", "chevron.left.forwardslash.chevron.right"}, Case{"c.json", "curlybraces"},
          Case{"r.md", "doc.plaintext"}, Case{"Makefile", "doc.plaintext"}})
        EXPECT_EQ(FileTreeRowDelegate::icon(p(QString::fromUtf8(c.name))), QString::fromUtf8(c.symbol))
            << c.name;

    // An expanded folder draws "chevron.down", a collapsed one "chevron.right": clicking toggles it.
    EXPECT_TRUE(model->expanded().contains(p(u"a"_s)));
    click(u"a"_s);
    EXPECT_FALSE(model->expanded().contains(p(u"a"_s)));
    EXPECT_LT(rowOf(u"a/one.sql"_s), 0);
}

TEST_F(FilesPaneView, SelectOpenedFileRevealsTheTabsFileOrSaysWhyNot) {
    QToolButton* locate = pane->headerButtons()[0];
    // An unsaved tab.
    window->newTab(std::nullopt, std::nullopt, u"select 1"_s);
    QTest::mouseClick(locate, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pane->toast()->isVisible(); }));
    EXPECT_EQ(pane->toast()->text(), u"This tab is not saved to a file."_s);
    // A file outside the folder.
    QTemporaryDir elsewhere;
    QFile outside(elsewhere.filePath(u"away.sql"_s));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("select 2\n");
    outside.close();
    QCoro::waitFor(window->openFile(outside.fileName()));
    QTest::mouseClick(locate, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return pane->toast()->text().startsWith(u"away.sql"_s); }));
    EXPECT_EQ(pane->toast()->text(), u"away.sql isn't in "_s + QFileInfo(scripts.path()).fileName() + u"."_s);
    // The toast goes 3 s after it showed.
    clock.advance(3.1);
    settle();
    EXPECT_FALSE(pane->toast()->isVisible());

    // A file three folders deep: the folders open, the file alone is selected and in view.
    write(u"a/inner/third/deepest.sql"_s);
    for (int i = 0; i < 40; ++i)
        write(u"a/inner/third/pad%1.sql"_s.arg(i, 2, 10, QChar(u'0')));
    open(u"a/inner/third/deepest.sql"_s);
    host->resize(320, 200);
    QTest::mouseClick(locate, Qt::LeftButton);
    ASSERT_TRUE(
        waitUntil([&] { return rowOf(u"a/inner/third/deepest.sql"_s) >= 0 && !model->revealRequest(); }));
    settle();
    EXPECT_EQ(selection(), QStringList{u"a/inner/third/deepest.sql"_s});
    EXPECT_TRUE(view()->selectionModel()->isRowSelected(rowOf(u"a/inner/third/deepest.sql"_s)));
    const QRect shown = view()->rowRect(p(u"a/inner/third/deepest.sql"_s));
    EXPECT_TRUE(viewport()->rect().contains(shown)) << shown.y();
}

TEST_F(FilesPaneView, AFolderChangedByAnotherProcessShowsTheChangeWithSelectionAndScrollKept) {
    // The hub's own tree watches the folders on disk.
    EditorHub live(*window, desktop, windows, analyses, objectNavigation, sidebars, ws.defaults);
    FilesPane watching(live.files());
    watching.resize(300, 160);
    watching.show();
    ASSERT_TRUE(waitUntil([&] { return watching.tree()->rows()->rowCount() > 0; }));
    FileTreeModel& tree = live.files().tree();
    tree.setSelection({p(u"top.sql"_s)});
    settle();
    QItemSelectionModel* selected = watching.tree()->selectionModel();
    const int before = watching.tree()->rows()->indexOf(p(u"top.sql"_s));
    ASSERT_TRUE(selected->isRowSelected(before));
    QSignalSpy resets(watching.tree()->rows(), &QAbstractItemModel::modelReset);

    QProcess touch;
    touch.start(u"touch"_s, {p(u"0-first.sql"_s), p(u"zz-last.sql"_s)});
    ASSERT_TRUE(touch.waitForFinished());
    // The window's clock is the test's: each look moves it past the refresh a change puts off.
    ASSERT_TRUE(waitUntil([&] {
        clock.advance(FileTreeModel::watchDebounce);
        return watching.tree()->rows()->indexOf(p(u"zz-last.sql"_s)) >= 0;
    }));
    EXPECT_EQ(resets.count(), 0);
    // Still the same item selected, one row further down.
    const int after = watching.tree()->rows()->indexOf(p(u"top.sql"_s));
    EXPECT_EQ(after, before + 1);
    EXPECT_TRUE(selected->isRowSelected(after));
    EXPECT_EQ(selected->selectedRows().size(), 1);
}

TEST_F(FilesPaneView, OptionsToggleHiddenFilesAndTheTrashQuestionAndKeepThem) {
    write(u".hidden.sql"_s);
    ASSERT_TRUE(waitUntil([&] { return rowOf(u"top.sql"_s) >= 0; }));
    EXPECT_LT(rowOf(u".hidden.sql"_s), 0);
    action(pane->optionsMenu()->rebuilt(), u"Show Hidden Files"_s)->trigger();
    ASSERT_TRUE(waitUntil([&] { return rowOf(u".hidden.sql"_s) >= 0; }));
    EXPECT_EQ(ws.defaults->boolean(u"filesShowHidden"_s), std::optional(true));
    QAction* ask = action(pane->optionsMenu()->rebuilt(), u"Ask Before Moving to Trash"_s);
    EXPECT_TRUE(ask->isChecked());
    ask->trigger();
    EXPECT_EQ(ws.defaults->boolean(u"filesConfirmTrash"_s), std::optional(false));
    EXPECT_FALSE(action(pane->optionsMenu()->rebuilt(), u"Ask Before Moving to Trash"_s)->isChecked());
    action(pane->optionsMenu()->rebuilt(), u"Show Hidden Files"_s)->trigger();
    ASSERT_TRUE(waitUntil([&] { return rowOf(u".hidden.sql"_s) < 0; }));
}

TEST_F(FilesPaneView, HeaderButtonsCreateRefreshAndCollapse) {
    click(u"a"_s);
    ASSERT_TRUE(waitUntil([&] { return rowOf(u"a/one.sql"_s) >= 0; }));
    // Collapse All closes every folder; the open folder's own items stay.
    QTest::mouseClick(pane->headerButtons()[4], Qt::LeftButton);
    settle();
    EXPECT_TRUE(model->expanded().isEmpty());
    EXPECT_LT(rowOf(u"a/one.sql"_s), 0);
    EXPECT_GE(rowOf(u"top.sql"_s), 0);
    // Refresh picks up what changed on disk.
    write(u"fresh.sql"_s);
    QTest::mouseClick(pane->headerButtons()[3], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return rowOf(u"fresh.sql"_s) >= 0; }));
    // New Folder opens the name field in the open folder.
    selectOnly({});
    QTest::mouseClick(pane->headerButtons()[2], Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return view()->nameField() != nullptr; }));
    EXPECT_EQ(model->edit()->kind, InlineEdit::Kind::newFolder);
    EXPECT_EQ(model->edit()->parent, scripts.path());
}

TEST_F(FilesPaneView, DrawsInLightAndDarkWithTheDropTargetOutlined) {
    click(u"a"_s);
    ASSERT_TRUE(waitUntil([&] { return rowOf(u"a/one.sql"_s) >= 0; }));
    model->setSelection({p(u"a/one.sql"_s)});
    model->setDropTarget(p(u"b"_s));
    model->showToast(u"Nothing to undo."_s);
    settle();
    const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR");
    for (const bool dark : {false, true}) {
        host->setPalette(dark ? grabDarkPalette() : QPalette());
        settle(2);
        const QImage image = pane->grab().toImage();
        if (!out.isEmpty()) image.save(out + u"/files-pane-"_s + (dark ? u"dark"_s : u"light"_s) + u".png"_s);
        const double ratio = image.devicePixelRatio();
        const QPoint treeAt = view()->mapTo(pane, QPoint(0, 0));
        // The drop target's row is tinted with the highlight and outlined.
        const QRect target = view()->rowRect(p(u"b"_s)).translated(treeAt);
        const QColor tint = image.pixelColor(QPoint(target.right() - 20, target.center().y()) * ratio);
        const QColor highlight = host->palette().color(QPalette::Highlight);
        EXPECT_GT(tint.blue(), tint.red()) << (dark ? "dark" : "light");
        const QColor outline = image.pixelColor(QPoint(target.right() - 20, target.top()) * ratio);
        EXPECT_LT(std::abs(outline.blue() - highlight.blue()) + std::abs(outline.red() - highlight.red()),
                  90);
        // The background follows the palette.
        const QColor empty = image.pixelColor(QPoint(treeAt.x() + 200, pane->height() - 60) * ratio);
        EXPECT_EQ(empty.lightness() < 100, dark);
    }
    // The whole list as drop target: an outline around it.
    model->setDropTarget(scripts.path());
    host->setPalette(QPalette());
    settle(2);
    const QImage whole = view()->viewport()->grab().toImage();
    const QColor edge = whole.pixelColor(QPoint(1, whole.height() / 2 / int(whole.devicePixelRatio())) *
                                         whole.devicePixelRatio());
    EXPECT_GT(edge.blue(), edge.red());
}

} // namespace
} // namespace orvek::testing
