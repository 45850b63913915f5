// The tab context menu, opening files by kind and saving them, the in-place rename of a tab's
// title, and the tab tools of the Query menu and the tab menu, through the real strip and menus.

#include "../Support/EditorWindowTestSupport.h"
#include "AppLogic/Trace/OpenDocuments.h"
#include "AppLogic/Workspace/CompareModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioUI/Hubs/TabRenameState.h"
#include "StudioUI/Shell/SettingsNavigation.h"
#include "StudioUI/Shell/WindowOpener.h"
#include "StudioUI/Tabs/EditorFileActions.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/NewSnippetSheet.h"
#include "StudioUI/Tabs/TabContextMenu.h"
#include "StudioUI/Tabs/TabStrip.h"
#include "StudioUI/Tabs/TabTools.h"
#include "StudioUI/Window/EditorMenuCommands.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QToolButton>

namespace orvek::testing {
namespace {

// Fixture for driving the tab strip the way a user does. Each test calls open() first and then
// works with model, hub and main; rightClick() gives a chip's menu, item() and titles() read that
// menu, and alerts() tells which messages were shown. Menus, chips and the rename field are looked
// up again after a state change rather than kept, since they describe the state at the time they
// were asked for.
class TabMenus : public EditorWindowTest {
protected:
    TabStrip* strip(int group = 0) { return main->groupsArea()->groupView(group)->strip(); }
    // Picks the alerts out of everything Modal has recorded, in the order shown. File choosers are
    // skipped, so alerts()[0] is the first message even where a chooser came before it, while
    // Modal::shown()[0] would be the chooser.
    std::vector<ModalAlert> alerts() const {
        std::vector<ModalAlert> out;
        for (const auto& shown : Modal::shown())
            if (auto* alert = std::get_if<ModalAlert>(&shown)) out.push_back(*alert);
        return out;
    }
    // The menu the chip opens on a right click.
    QMenu* rightClick(EditorTabModel* tab, int group = 0) {
        // The chip is looked up in the strip of the given group, so a tab that a split has put in
        // group 1 must be asked for with group 1.
        QToolButton* chip = strip(group)->chip(tab->id());
        EXPECT_NE(chip, nullptr);
        // An ASSERT can't be used in a function that returns a value, so the failed expectation
        // above is followed by a plain return to keep the null chip from being used.
        if (!chip) return nullptr;
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(4, 4), chip->mapToGlobal(QPoint(4, 4)));
        // sendEvent delivers the event before it returns, so the strip's menu can be read on the
        // next line without waiting.
        QCoreApplication::sendEvent(chip, &event);
        QMenu* menu = strip(group)->contextMenu();
        // The menu is hidden so that it doesn't stay open over the window. Its actions can still
        // be read and triggered afterwards.
        if (menu) menu->hide();
        return menu;
    }
    // Searches depth first: an action is compared before its submenu is entered, and the first
    // exact match wins. So "SQL" is found inside "Language" without naming the parent. The result
    // is null when no action has the title, which the tests use to show that an item is not
    // offered.
    static QAction* item(QMenu* menu, const QString& title) {
        for (QAction* a : menu->actions()) {
            if (a->text() == title) return a;
            if (a->menu())
                if (QAction* inner = item(a->menu(), title)) return inner;
        }
        return nullptr;
    }
    // Lists the top level only, without separators: a submenu such as "Language" counts as one
    // title and its languages don't appear.
    static QStringList titles(QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) out << a->text();
        return out;
    }
    // The rename field of the first group, or null while no title is being edited. It is fetched
    // on each use because the field comes and goes with the editing.
    QLineEdit* field() { return strip()->renameField(); }
};

// --- The tab context menu

TEST_F(TabMenus, TheMenuOfAQueryTabFollowsItsPlaceAndState) {
    open();
    EditorTabModel* a = model->tabs().front();
    EditorTabModel* b = newTab(u"SELECT 2"_s);
    EditorTabModel* c = newTab(u"SELECT 3"_s);
    settle();

    // The tabs stand in the order a, b, c and c is the selected one, so a has neighbours on its
    // right only and can be compared with the current tab.
    QMenu* menu = rightClick(a);
    ASSERT_NE(menu, nullptr);
    // The comparison is exact and ordered, so an item added to the menu or moved within it has to
    // be changed here too. Items that depend on a split, a file or a tab marked for comparing must
    // be absent in this state.
    EXPECT_EQ(
        titles(menu),
        (QStringList{u"Close"_s, u"Close Other Tabs"_s, u"Close All Tabs"_s, u"Close Tabs to the Left"_s,
                     u"Close Tabs to the Right"_s, u"Split Right"_s, u"Split Down"_s,
                     u"Move to Other Group"_s, u"Local History\u2026"_s, u"Pin Tab"_s, u"Reopen Closed Tab"_s,
                     u"Duplicate Tab"_s, u"Rename Tab\u2026"_s, u"Compare with Current Tab"_s,
                     u"Select for Compare"_s, u"Copy Title"_s, u"Language"_s}));
    EXPECT_FALSE(item(menu, u"Close Tabs to the Left"_s)->isEnabled());
    EXPECT_TRUE(item(menu, u"Close Tabs to the Right"_s)->isEnabled());
    // Not split: moving makes the split, as the window model allows while the group has others.
    EXPECT_TRUE(item(menu, u"Move to Other Group"_s)->isEnabled());
    EXPECT_EQ(item(menu, u"Unsplit"_s), nullptr);
    EXPECT_FALSE(item(menu, u"Reopen Closed Tab"_s)->isEnabled());
    EXPECT_TRUE(item(menu, u"SQL"_s)->isChecked());
    // c is the last tab, so there is nothing to its right to close.
    EXPECT_FALSE(item(rightClick(c), u"Close Tabs to the Right"_s)->isEnabled());
    // The selected tab is never compared with itself.
    EXPECT_EQ(item(rightClick(c), u"Compare with Current Tab"_s), nullptr);

    // Others all pinned: "Close Other Tabs" greyed, "Close All Tabs" still offered.
    model->setPinned(true, *a);
    model->setPinned(true, *c);
    settle();
    menu = rightClick(b);
    EXPECT_FALSE(item(menu, u"Close Other Tabs"_s)->isEnabled());
    EXPECT_TRUE(item(menu, u"Close All Tabs"_s)->isEnabled());
    EXPECT_EQ(item(rightClick(a), u"Unpin Tab"_s)->text(), u"Unpin Tab"_s);

    // "Copy Title" puts only the title on the clipboard.
    QGuiApplication::clipboard()->setText(u"old"_s);
    // The clipboard held "old" until now, so a command that copied nothing would fail the next
    // check.
    item(rightClick(b), u"Copy Title"_s)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), b->title());

    // JSON: the tab and its editor take it at once, the next menu checks it.
    SQLEditorController& controller = editor(*b);
    item(rightClick(b), u"JSON"_s)->trigger();
    EXPECT_EQ(b->language(), EditorLanguage::json);
    // The controller was taken before the language was chosen, so this shows that the editor
    // already there changes along with the tab's model.
    EXPECT_EQ(controller.language(), EditorLanguage::json);
    menu = rightClick(b);
    EXPECT_TRUE(item(menu, u"JSON"_s)->isChecked());
    EXPECT_FALSE(item(menu, u"SQL"_s)->isChecked());

    // Split, then the menu offers "Unsplit" and moving between groups.
    item(rightClick(b), u"Split Right"_s)->trigger();
    settle();
    // The next right click looks for b in group 1, which exists only if the split took place, so
    // the test stops here otherwise.
    ASSERT_TRUE(model->isSplit());
    menu = rightClick(b, 1);
    EXPECT_NE(item(menu, u"Unsplit"_s), nullptr);
    EXPECT_TRUE(item(menu, u"Move to Other Group"_s)->isEnabled());
}

TEST_F(TabMenus, FileItemsOnlyForFileTabsAndQueryItemsOnlyForQueryTabs) {
    open();
    EditorTabModel* a = model->tabs().front();
    const QString path = writeFile(u"report.sql"_s, "SELECT 1\n");
    EditorTabModel* file = openFile(path);
    ASSERT_NE(file, nullptr);
    settle();
    // The recorder is emptied so that the comparison below sees only the call made by this menu.
    desktop.shownInFolder.clear();
    QMenu* menu = rightClick(file);
    for (const QString& title :
         {u"Copy Path"_s, u"Show in Folder"_s, u"Open in Terminal"_s, u"Rename File\u2026"_s})
        EXPECT_NE(item(menu, title), nullptr) << title.toStdString();
    item(menu, u"Copy Path"_s)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), path);
    item(rightClick(file), u"Show in Folder"_s)->trigger();
    // The whole list is compared, so the folder must be shown once, for this file and no other.
    EXPECT_EQ(desktop.shownInFolder, QStringList{path});
    EXPECT_EQ(item(rightClick(a), u"Copy Path"_s), nullptr);

    // A compare tab is neither a query tab nor a file tab. The items below would act on a query or
    // its place in a split, so its menu must leave them out, while renaming stays.
    EditorTabModel* compare = model->openCompare(*a, *file);
    settle();
    menu = rightClick(compare);
    for (const QString& title : {u"Local History\u2026"_s, u"Duplicate Tab"_s, u"Language"_s,
                                 u"Split Right"_s, u"Select for Compare"_s})
        EXPECT_EQ(item(menu, title), nullptr) << title.toStdString();
    EXPECT_NE(item(menu, u"Rename Tab\u2026"_s), nullptr);

    // A closed tab remembered: "Reopen Closed Tab" comes alive.
    item(rightClick(a), u"Close"_s)->trigger();
    // The closed tab may be remembered only after the trigger has returned, and the item checked
    // below depends on that memory.
    ASSERT_TRUE(waitUntil([&] { return !model->closedTabs().empty(); }));
    settle();
    EXPECT_TRUE(item(rightClick(file), u"Reopen Closed Tab"_s)->isEnabled());
}

// --- Opening and saving files

TEST_F(TabMenus, OpenSortsFilesByKindAndBringsTheEditorUpForPlansAndText) {
    open();
    windows.opened.clear();
    // The upper-case ending checks that files are sorted by kind whatever the case of their
    // extension. The content is no trace, which doesn't matter when the path is merely handed on,
    // but makes the opener fail further down.
    const QString trace = writeFile(u"capture.ORVEKTRACE"_s, "x");
    // A plan with a single Constant Scan operator, enough to be opened as a plan tab. Its ending
    // is in upper case as well.
    const QString plan = writeFile(
        u"slow.SQLPLAN"_s, "<?xml version=\"1.0\" encoding=\"utf-8\"?><ShowPlanXML "
                           "xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\" "
                           "Version=\"1.564\"><BatchSequence><Batch><Statements><StmtSimple "
                           "StatementText=\"SELECT 1\" StatementId=\"1\"><QueryPlan><RelOp NodeId=\"0\" "
                           "PhysicalOp=\"Constant Scan\" LogicalOp=\"Constant Scan\" EstimateRows=\"1\" "
                           "EstimatedTotalSubtreeCost=\"1e-06\"><ConstantScan/></RelOp></QueryPlan>"
                           "</StmtSimple></Statements></Batch></BatchSequence></ShowPlanXML>");
    const QString one = writeFile(u"one.sql"_s, "SELECT 1\n");
    // Content that can't be opened as text: this file must end in an alert and must not get a tab.
    const QString bad = writeFile(u"two.sql"_s, QByteArray("\xEF\xBB\xBF\xff\xc3\x28"));
    const QString three = writeFile(u"three.txt"_s, "notes\n");
    const std::size_t before = model->tabs().size();

    // The paths and the answer have to be in place before the chooser is asked for, since the call
    // below consumes them. The kinds are mixed on purpose, to show that the files are sorted and
    // that one failure doesn't stop the rest.
    Modal::setChosenPaths({one, trace, bad, plan, three});
    Modal::queueAnswer(ModalAnswer::ok);
    EditorFileActions::chooseAndOpen(*hub);
    // Five files are chosen: the trace goes to its own window and two.sql fails, which leaves the
    // plan, one.sql and three.txt as 3 new tabs.
    ASSERT_TRUE(waitUntil([&] { return model->tabs().size() == before + 3; }));
    settle();
    const auto& chooser = std::get<ModalFileRequest>(Modal::shown().front());
    EXPECT_EQ(chooser.kind, ModalFileRequest::Kind::openFiles);
    // Without name filters the chooser lets files of every kind be picked together.
    EXPECT_TRUE(chooser.nameFilters.isEmpty());
    EXPECT_EQ(windows.traceFiles, QStringList{trace});
    // Two requests for three new tabs: the editor is not brought up once per file.
    EXPECT_EQ(windows.opened.count(u"editor"_s), 2);
    auto tabs = model->tabs();
    // The plan was chosen fourth but its tab comes first, followed by the text files in the order
    // chosen. With one tab open before, the plan is at index 1, one.sql at 2 and three.txt at 3.
    EXPECT_EQ(tabs[before]->title(), u"slow.SQLPLAN"_s);
    EXPECT_FALSE(tabs[before]->kind().isQuery());
    EXPECT_EQ(tabs[before + 1]->fileURL(), one);
    EXPECT_EQ(tabs[before + 2]->fileURL(), three);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].text, u"Couldn't open \u201Ctwo.sql\u201D"_s);

    // Already open: its tab is selected, no second one.
    model->setSelectedTabID(tabs.front()->id());
    // The first tab was selected just before, so the selection has to move to the tab of one.sql
    // for the wait to end.
    EditorFileActions::open(*hub, {one});
    ASSERT_TRUE(waitUntil([&] { return model->selectedTabID() == tabs[before + 1]->id(); }));
    EXPECT_EQ(model->tabs().size(), before + 3);

    // The studio's windows hand the document to the window opener, which reads it off the main
    // thread and names the file that isn't a trace.
    const std::size_t alertsBefore = alerts().size();
    // Targets that ignore every request, so the opener can be tried without real windows and only
    // its alert remains to be seen.
    struct NoWindows final : WindowOpenerTargets {
        void showTraceDocument(const TraceDocumentRequest&) override {}
        void showSingleWindow(SingleWindow) override {}
        void openInEditor(const QStringList&) override {}
        void openLinkQuery(const AppURL::NewQuery&) override {}
    } targets;
    OpenDocuments documents;
    // Declared after the targets and the documents it is given, so it is destroyed before them.
    WindowOpener opener(targets, documents);
    opener.openFile(trace);
    // Earlier alerts stay in the record, so the wait is for one more than before and the new one
    // is read from the back.
    ASSERT_TRUE(waitUntil([&] { return alerts().size() == alertsBefore + 1; }));
    EXPECT_EQ(alerts().back().text, u"Couldn't open \u201Ccapture.ORVEKTRACE\u201D"_s);
    EXPECT_FALSE(alerts().back().informativeText.isEmpty());
    EXPECT_EQ(model->tabs().size(), before + 3);
}

TEST_F(TabMenus, SaveProposesANameFromTheTitleOrTheFile) {
    open();
    // One row of the table: a tab gets the title and the language, and saving it must propose the
    // given name and first file type.
    struct Case {
        QString title;
        EditorLanguage language;
        QString proposed;
        QString kind; // the chooser's first type; "All Files (*)" follows
    };
    // Characters that don't belong in a file name become dashes, so "a/b:c" gives "a-b-c.sql". The
    // language supplies the extension unless the title already ends in it, whatever its case:
    // "feed.JSON" stays as it is and doesn't become "feed.JSON.json".
    const Case cases[] = {
        {u"Query 7"_s, EditorLanguage::sql, u"Query 7.sql"_s, u"SQL Scripts (*.sql)"_s},
        {u"a/b:c"_s, EditorLanguage::sql, u"a-b-c.sql"_s, u"SQL Scripts (*.sql)"_s},
        {u"feed.JSON"_s, EditorLanguage::json, u"feed.JSON"_s, u"JSON Files (*.json)"_s},
        {u"notes"_s, EditorLanguage::text, u"notes.txt"_s, u"Text Files (*.txt)"_s},
        {u"layout"_s, EditorLanguage::xml, u"layout.xml"_s, u"XML Files (*.xml)"_s},
    };
    for (const Case& c : cases) {
        EditorTabModel* tab = newTab(u"SELECT 1"_s);
        QCoro::waitFor(model->renameTab(*tab, c.title));
        tab->setLanguage(c.language);
        // The record is emptied in each round, so index 0 below is the chooser of this tab and the
        // count of 1 shows that no alert followed the cancelling.
        Modal::clearShown();
        EXPECT_FALSE(QCoro::waitFor(EditorFileActions::save(*hub, *tab, false))); // cancelled: false, silent
        ASSERT_EQ(Modal::shown().size(), 1u);
        const auto& asked = std::get<ModalFileRequest>(Modal::shown()[0]);
        EXPECT_EQ(asked.suggestedName, c.proposed) << c.title.toStdString();
        EXPECT_EQ(asked.nameFilters, (QStringList{c.kind, u"All Files (*)"_s})) << c.title.toStdString();
        // No file, no open folder, nothing saved yet: the home folder, not where the program started.
        EXPECT_EQ(asked.directory, QDir::homePath()) << c.title.toStdString();
    }
    // Save As on a file tab: its own name in its own folder; then written there.
    const QString path = writeFile(u"sub.sql"_s, "SELECT 1\n");
    EditorTabModel* file = openFile(path);
    ASSERT_NE(file, nullptr);
    Modal::clearShown();
    const QString copy = dir.filePath(u"copy.sql"_s);
    Modal::setChosenPaths({copy});
    Modal::queueAnswer(ModalAnswer::ok);
    // The last argument asks for a place even though the tab already has a file; the saves above
    // passed false and were asked because their tabs had none.
    EXPECT_TRUE(QCoro::waitFor(EditorFileActions::save(*hub, *file, true)));
    const auto& request = std::get<ModalFileRequest>(Modal::shown()[0]);
    EXPECT_EQ(request.suggestedName, u"sub.sql"_s);
    EXPECT_EQ(request.directory, dir.path());
    // After saving under a new name the tab belongs to the copy, no longer to sub.sql.
    EXPECT_EQ(file->fileURL(), copy);
    EXPECT_TRUE(alerts().empty());

    // An untitled tab saved next starts in the folder the last file was saved to; a folder that
    // has gone since is not offered.
    const QString elsewhere = dir.filePath(u"elsewhere"_s);
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    EditorTabModel* untitled = newTab(u"SELECT 2"_s);
    // The first pair names a folder that exists, so the next save starts there. The second names
    // "gone", which doesn't exist: the next save then starts in the home folder and doesn't fall
    // back to "elsewhere" from the round before.
    for (const auto& [chosen, next] : {std::pair{elsewhere + u"/one.sql"_s, elsewhere},
                                       std::pair{dir.filePath(u"gone/two.sql"_s), QDir::homePath()}}) {
        // Where the user chose to save it (not written here: "gone" is never made).
        Modal::setChosenPaths({chosen});
        Modal::queueAnswer(ModalAnswer::ok);
        // Asking for the place is enough for its folder to be remembered; no file has to be
        // written.
        EXPECT_EQ(EditorFileActions::askWhere(*hub, *untitled), chosen);
        Modal::clearShown();
        // The only queued answer was used by askWhere, so this chooser is cancelled and serves
        // just to show its starting folder.
        EXPECT_FALSE(QCoro::waitFor(EditorFileActions::save(*hub, *untitled, false)));
        ASSERT_EQ(Modal::shown().size(), 1u);
        EXPECT_EQ(std::get<ModalFileRequest>(Modal::shown()[0]).directory, next) << chosen.toStdString();
    }
}

// --- Renaming in place

TEST_F(TabMenus, ReturnRenamesEscapeAndFocusLossDoNot) {
    open();
    EditorTabModel* a = model->tabs().front();
    EditorTabModel* b = newTab(u"SELECT 2"_s);
    settle();

    // A single click only selects.
    QTest::mouseClick(strip()->chip(a->id()), Qt::LeftButton);
    EXPECT_EQ(model->selectedTabID(), a->id());
    // A field opened by a single click would get in the way of plain tab switching.
    EXPECT_EQ(field(), nullptr);

    // A double click selects b and opens the field, filled and focused.
    QTest::mouseDClick(strip()->chip(b->id()), Qt::LeftButton);
    settle();
    EXPECT_EQ(model->selectedTabID(), b->id());
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(field()->text(), u"Query 2"_s);
    EXPECT_EQ(field()->placeholderText(), u"Tab name"_s);
    EXPECT_TRUE(field()->hasFocus());
    // Everything is selected first so that the typed text replaces the old title and isn't added
    // to it.
    field()->selectAll();
    QTest::keyClicks(field(), u"Totals"_s);
    QTest::keyClick(field(), Qt::Key_Return);
    // The rename is finished after the key press has been handled, so the title is waited for.
    ASSERT_TRUE(waitUntil([&] { return b->title() == u"Totals"_s; }));
    settle();
    EXPECT_EQ(field(), nullptr);

    // Escape after typing keeps the title.
    hub->renaming().setEditingID(b->id());
    settle();
    ASSERT_NE(field(), nullptr);
    field()->selectAll();
    QTest::keyClicks(field(), u"Other"_s);
    QTest::keyClick(field(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(field(), nullptr);
    EXPECT_EQ(b->title(), u"Totals"_s);

    // Blanks change nothing; so does losing the focus.
    hub->renaming().setEditingID(b->id());
    settle();
    field()->setText(u"   "_s);
    QTest::keyClick(field(), Qt::Key_Return);
    settle();
    EXPECT_EQ(b->title(), u"Totals"_s);
    hub->renaming().setEditingID(b->id());
    settle();
    field()->setText(u"Lost"_s);
    // Only the focus moves to the button. It isn't clicked, so no tab is made and the loss of
    // focus is the one thing that ends the editing.
    strip()->newTab()->setFocus();
    settle();
    EXPECT_EQ(field(), nullptr);
    EXPECT_EQ(b->title(), u"Totals"_s);

    // Editing another tab ends the first without renaming it; titles need not be unique.
    hub->renaming().setEditingID(b->id());
    settle();
    field()->setText(u"Unused"_s);
    // Starts on a while b's field still holds "Unused". There is one field at a time, so b's
    // editing ends and its text is dropped.
    TabTools::startRename(*hub, *a);
    settle();
    ASSERT_NE(field(), nullptr);
    EXPECT_EQ(field()->text(), u"Query 1"_s);
    EXPECT_EQ(b->title(), u"Totals"_s);
    field()->setText(u"Totals"_s);
    QTest::keyClick(field(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return a->title() == u"Totals"_s; }));
}

TEST_F(TabMenus, RenamingAFileTabRenamesTheFileAndAClashSaysSo) {
    open();
    const QString path = writeFile(u"a.sql"_s, "SELECT 1\n");
    // This file must exist before the second rename, which is meant to collide with it.
    writeFile(u"taken.sql"_s, "SELECT 2\n");
    EditorTabModel* tab = openFile(path);
    ASSERT_NE(tab, nullptr);
    // The name is given without an extension and the file keeps its own: "report" turns a.sql into
    // report.sql, and the title follows the file name.
    TabTools::commitRename(*hub, *tab, u"report"_s);
    ASSERT_TRUE(waitUntil([&] { return tab->fileURL() == dir.filePath(u"report.sql"_s); }));
    EXPECT_EQ(tab->title(), u"report.sql"_s);
    // The old path must be gone: the file is renamed, not copied.
    EXPECT_FALSE(QFile::exists(path));

    // "taken" becomes taken.sql, which is already there. The rename must fail with an alert that
    // names the file as it is now called, and the tab must keep its path.
    TabTools::commitRename(*hub, *tab, u"taken"_s);
    ASSERT_TRUE(waitUntil([&] { return !alerts().empty(); }));
    EXPECT_EQ(alerts()[0].text, u"Couldn't rename \u201Creport.sql\u201D"_s);
    EXPECT_FALSE(alerts()[0].informativeText.isEmpty());
    EXPECT_EQ(tab->fileURL(), dir.filePath(u"report.sql"_s));
}

// --- Tab tools

TEST_F(TabMenus, TheQueryMenuItemsFollowTheFocusedWindowAndTheSelectedTab) {
    open();
    EditorTabModel* a = model->tabs().front();
    bool focused = false;
    QMenu menu;
    // The callback reads focused by reference, so a later change of the variable counts at the
    // next refresh. The menu is declared after the variable and is therefore destroyed before it.
    TabTools::addMenuItems(&menu, *hub, [&] { return focused; });
    // Sends the signal Qt emits before a menu opens, so the items are brought up to date without
    // showing the menu. It has to be called after each change of focus or selection, before the
    // items are read.
    auto refresh = [&] { Q_EMIT menu.aboutToShow(); };
    refresh();
    // Without the focus the items that act on the selected tab are off, although a tab is
    // selected. The snippet items need no tab and stay on.
    EXPECT_FALSE(item(&menu, u"Rename Tab\u2026"_s)->isEnabled());
    EXPECT_FALSE(item(&menu, u"Compare with Tab"_s)->isEnabled());
    EXPECT_FALSE(item(&menu, u"Compare with Clipboard"_s)->isEnabled());
    EXPECT_TRUE(item(&menu, u"New Snippet\u2026"_s)->isEnabled());
    EXPECT_TRUE(item(&menu, u"Manage Snippets\u2026"_s)->isEnabled());

    focused = true;
    refresh();
    EXPECT_TRUE(item(&menu, u"Rename Tab\u2026"_s)->isEnabled());
    EXPECT_FALSE(item(&menu, u"Compare with Tab"_s)->isEnabled()); // one query tab
    EXPECT_TRUE(item(&menu, u"Compare with Clipboard"_s)->isEnabled());

    EditorTabModel* b = newTab(u"SELECT 2"_s);
    EditorTabModel* c = newTab(u"SELECT 3"_s);
    model->setSelectedTabID(b->id());
    refresh();
    QMenu* with = item(&menu, u"Compare with Tab"_s)->menu();
    // b is selected and so left out of its own list; the two other query tabs appear in strip
    // order.
    EXPECT_EQ(titles(with), (QStringList{u"Query 1"_s, u"Query 3"_s}));
    item(with, u"Query 3"_s)->trigger();
    EditorTabModel* compare = model->selectedTab();
    ASSERT_NE(compare->compare(), nullptr);
    // The selected tab goes on the left and the one picked from the submenu on the right.
    EXPECT_EQ(compare->compare()->left().sourceID, b->id());
    EXPECT_EQ(compare->compare()->right().sourceID, c->id());

    // A compare tab selected: renaming yes, comparing no.
    refresh();
    EXPECT_TRUE(item(&menu, u"Rename Tab\u2026"_s)->isEnabled());
    EXPECT_FALSE(item(&menu, u"Compare with Tab"_s)->isEnabled());
    EXPECT_FALSE(item(&menu, u"Compare with Clipboard"_s)->isEnabled());

    // Rename Tab… selects the tab and opens its field.
    model->setSelectedTabID(a->id());
    // A compare tab was selected until just before, so the ID checked below shows that the command
    // follows the current selection.
    item(&menu, u"Rename Tab\u2026"_s)->trigger();
    settle();
    EXPECT_EQ(hub->renaming().editingID(), a->id());
    EXPECT_NE(field(), nullptr);

    // Manage Snippets… opens the settings on the Snippets pane.
    windows.settings.clear();
    item(&menu, u"Manage Snippets\u2026"_s)->trigger();
    EXPECT_EQ(windows.settings, std::vector<SettingsPane>{SettingsPane::snippets});

    // New Snippet… asks the window for a sheet with an empty body.
    item(&menu, u"New Snippet\u2026"_s)->trigger();
    settle(1);
    // The cast gives null both when there is no sheet and when the window shows one of another
    // kind, so the next check covers both.
    auto* sheet = qobject_cast<NewSnippetSheet*>(main->snippetSheet());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->expansion()->toPlainText(), QString());
    // Cancels the sheet so that it isn't left open when the window goes away.
    sheet->reject();
}

TEST_F(TabMenus, ClipboardAndSelectedComparesFromTheTabMenu) {
    open();
    EditorTabModel* a = model->tabs().front();
    EditorTabModel* b = newTab(u"SELECT 2"_s);
    EditorTabModel* c = newTab(u"SELECT 3"_s);
    settle();

    // An empty clipboard gives an alert and no tab, whereas the blanks set below count as text and
    // are compared untrimmed.
    QGuiApplication::clipboard()->clear();
    TabTools::compareWithClipboard(*hub, *a);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].text, u"Nothing to compare"_s);
    EXPECT_EQ(alerts()[0].informativeText, u"The clipboard has no text."_s);
    QGuiApplication::clipboard()->setText(u"   "_s);
    TabTools::compareWithClipboard(*hub, *a);
    EditorTabModel* compare = model->selectedTab();
    ASSERT_NE(compare->compare(), nullptr);
    EXPECT_EQ(compare->compare()->right().title, u"Clipboard"_s);
    EXPECT_EQ(compare->compare()->right().text, u"   "_s);

    // "Select for Compare" on b; then c's menu offers to compare with it, by its current title.
    model->setSelectedTabID(c->id());
    settle();
    // No tab has been marked yet, so the item is missing from the menu.
    EXPECT_EQ(item(rightClick(c), u"Compare with Selected (\u201CQuery 2\u201D)"_s), nullptr);
    item(rightClick(b), u"Select for Compare"_s)->trigger();
    // b is renamed after it was marked; the menus below must show "Base" and not the title it had
    // when it was marked.
    QCoro::waitFor(model->renameTab(*b, u"Base"_s));
    settle();
    EXPECT_EQ(item(rightClick(b), u"Compare with Selected (\u201CBase\u201D)"_s), nullptr); // itself
    QAction* withSelected = item(rightClick(a), u"Compare with Selected (\u201CBase\u201D)"_s);
    ASSERT_NE(withSelected, nullptr);
    withSelected->trigger();
    // The comparison with the clipboard is still open in another tab, so the wait checks that the
    // left side comes from b. The null checks cover the time before the new tab is selected.
    ASSERT_TRUE(waitUntil([&] {
        EditorTabModel* s = model->selectedTab();
        return s && s->compare() && s->compare()->left().sourceID == b->id();
    }));
    // The marked tab is on the left, and the tab whose menu was used is on the right.
    EXPECT_EQ(model->selectedTab()->compare()->right().sourceID, a->id());

    // Once b is closed, nothing offers it any more.
    item(rightClick(b), u"Select for Compare"_s)->trigger();
    model->close(b->id());
    settle();
    EXPECT_EQ(item(rightClick(a), u"Compare with Selected (\u201CBase\u201D)"_s), nullptr);
}

TEST_F(TabMenus, SettingsCommandsOpenTheWindowOnTheirPane) {
    EditorWindow& w = open();
    windows.settings.clear();
    // Starts from a pane that neither command leads to, so each command has to choose its own.
    SettingsNavigation::shared().setPane(SettingsPane::keyboard);
    w.menuCommands()->item(u"Code Analysis Settings\u2026"_s)->trigger();
    w.menuCommands()->item(u"Manage Snippets\u2026"_s)->trigger();
    EXPECT_EQ(windows.settings,
              (std::vector<SettingsPane>{SettingsPane::codeAnalysis, SettingsPane::snippets}));
    // The navigation object is shared beyond this test, so the pane is set again and doesn't stay
    // where the commands left it.
    SettingsNavigation::shared().setPane(SettingsPane::general);
}

} // namespace
} // namespace orvek::testing
