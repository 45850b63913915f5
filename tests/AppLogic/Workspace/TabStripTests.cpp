/*
 * Drives the tabs of an EditorWindowModel through closing, reopening, pinning, duplicating and
 * renaming, and checks the name rules of TabNaming that go with them. Most tests build a strip,
 * make one change and compare the titles from left to right. Closing puts an entry on the window's
 * list of closed tabs, and reopening takes the newest entry off again. File tabs use real files in
 * the workspace, since reopening and renaming depend on what is on disk at that moment.
 */
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/TabNaming.h"
#include "WorkspaceTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <qcoro/qcorotask.h>

namespace orvek {
namespace {

using testing::Workspace;
using testing::writeFileAt;

// Carries out pending deleteLater calls for all objects at once, so tabs whose deletion was put
// off by a close are gone before the test goes on.
void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Takes a plain list of tabs, so it serves both for the whole strip and for the result of
// tabsToClose.
std::vector<QString> titles(const std::vector<EditorTabModel*>& tabs) {
    std::vector<QString> out;
    for (const EditorTabModel* tab : tabs)
        out.push_back(tab->title());
    return out;
}

std::vector<QString> strip(const EditorWindowModel& window) {
    return titles(window.tabs());
}

// The window comes from the workspace, so ws must be declared before it and outlive it.
struct TabStrip : ::testing::Test {
    Workspace ws;
    std::unique_ptr<EditorWindowModel> window = ws.window();
    // Tabs titled A, B, C, D; the first pinned when asked.
    std::vector<EditorTabModel*> four(bool pinFirst) {
        std::vector<EditorTabModel*> out;
        for (const char* title : {"A", "B", "C", "D"}) {
            // New tabs go to the end of the strip, so index i in the result is also the position
            // in the strip.
            out.push_back(window->newTab(std::nullopt, std::nullopt, {}));
            out.back()->setTitle(QString::fromLatin1(title));
        }
        // Pinning the first tab doesn't move it, so the indexes still match the strip. Pinning
        // another one would shift it.
        if (pinFirst) window->setPinned(true, *out[0]);
        return out;
    }
    // Gives null when there is no closed tab left to bring back.
    EditorTabModel* reopen() { return QCoro::waitFor(window->reopenClosedTab()); }
};

TEST_F(TabStrip, KeepsTheLastTwentyClosedAndReopensNewestFirst) {
    QSignalSpy changes(window.get(), &EditorWindowModel::closedTabsChanged);
    // One more than the limit: closing tab 20 pushes out tab 0, which leaves 1 to 20.
    for (int i = 0; i < 21; ++i) {
        EditorTabModel* tab = window->newTab(std::nullopt, std::nullopt, QString::number(i));
        tab->setTitle(QString::number(i));
        window->close(tab->id());
    }
    settle();
    ASSERT_EQ(window->closedTabs().size(), 20u);
    EXPECT_EQ(window->closedTabs().front().title, QStringLiteral("1")); // the first one closed is gone
    EXPECT_EQ(window->closedTabs().back().title, QStringLiteral("20"));
    EXPECT_EQ(reopen()->title(), QStringLiteral("20"));
    EXPECT_EQ(reopen()->text(), QStringLiteral("19"));
    // 21 closes and 2 reopens make 23 signals, so dropping the oldest entry doesn't send one of
    // its own.
    EXPECT_EQ(changes.count(), 23);
    // Compare and plan tabs aren't remembered when closed. The two reopens left 20 - 2 = 18
    // entries, and these closes add none.
    window->close(window->adopt(std::make_unique<EditorTabModel>(EditorTabKind::compare))->id());
    window->close(window->adopt(std::make_unique<EditorTabModel>(EditorTabKind::plan))->id());
    EXPECT_EQ(window->closedTabs().size(), 18u);
}

TEST_F(TabStrip, AnEditedUntitledTabComesBackWithItsBaselineAndLanguage) {
    const SavedConnection saved = ws.add(QStringLiteral("Main"));
    // The text given at creation becomes the baseline; setText then changes only the text, so the
    // tab counts as edited.
    EditorTabModel* tab = window->newTab(saved.id, QStringLiteral("Sales"), QStringLiteral("select 1"));
    tab->setText(QStringLiteral("select 2"));
    tab->setLanguage(EditorLanguage::json);
    tab->setTitle(QStringLiteral("Mine"));
    ASSERT_TRUE(tab->needsCloseConfirmation());
    // close doesn't ask even though a confirmation is due; asking is up to the caller.
    window->close(tab->id());
    // The entry is checked before reopening, which removes it from the list.
    const ClosedTab& entry = window->closedTabs().back();
    EXPECT_EQ(entry.baselineText, QStringLiteral("select 1"));
    EXPECT_FALSE(entry.fileURL);
    EditorTabModel* back = reopen();
    EXPECT_EQ(back->title(), QStringLiteral("Mine"));
    EXPECT_EQ(back->text(), QStringLiteral("select 2"));
    EXPECT_EQ(back->queryBaseline(), QStringLiteral("select 1"));
    EXPECT_EQ(back->language(), EditorLanguage::json);
    EXPECT_EQ(back->connectionID(), saved.id);
    EXPECT_EQ(back->database(), QStringLiteral("Sales"));
    // Still needs a confirmation because the old baseline came back too. Had the restored text
    // become the baseline, the edit would pass as saved.
    EXPECT_TRUE(back->needsCloseConfirmation());
    EXPECT_EQ(window->selectedTab(), back);
    EXPECT_EQ(reopen(), nullptr);
}

TEST_F(TabStrip, AClosedFileTabReopensTheFileAsItIsNowOrItsTextWhenTheFileIsGone) {
    writeFileAt(ws.file("a.sql"), "on disk");
    EditorTabModel* tab = QCoro::waitFor(window->openFile(ws.file("a.sql")))->tab;
    tab->setText(QStringLiteral("unsaved"));
    window->close(tab->id());
    EXPECT_EQ(window->closedTabs().back().fileURL, ws.file("a.sql"));
    // A file tab's entry holds its URL and no baseline.
    EXPECT_FALSE(window->closedTabs().back().baselineText);
    // With the file still there, reopening reads it afresh: the tab shows the new content, not the
    // unsaved text it was closed with.
    writeFileAt(ws.file("a.sql"), "changed on disk");
    settle();
    EditorTabModel* back = reopen();
    EXPECT_EQ(back->text(), QStringLiteral("changed on disk"));
    EXPECT_EQ(back->fileURL(), ws.file("a.sql"));

    back->setText(QStringLiteral("remembered"));
    window->close(back->id());
    // With the file gone, the text kept at closing is used. The tab keeps the file's name as its
    // title but has no URL.
    QFile::remove(ws.file("a.sql"));
    settle();
    EditorTabModel* untitled = reopen();
    EXPECT_FALSE(untitled->fileURL());
    EXPECT_EQ(untitled->title(), QStringLiteral("a.sql"));
    EXPECT_EQ(untitled->text(), QStringLiteral("remembered"));
}

TEST_F(TabStrip, PinningPlacesTheTabAfterThePinnedOnes) {
    auto tabs = four(true);
    QSignalSpy changes(window.get(), &EditorWindowModel::tabsChanged);
    // D moves from the end to just behind the pinned A: A, D, B, C.
    window->setPinned(true, *tabs[3]);
    EXPECT_EQ(strip(*window), (std::vector<QString>{"A", "D", "B", "C"}));
    // An unpinned tab goes to the first place after the tabs still pinned, so A lands behind D.
    window->setPinned(false, *tabs[0]);
    EXPECT_EQ(strip(*window), (std::vector<QString>{"D", "A", "B", "C"}));
    EXPECT_EQ(changes.count(), 2);
    // D is already pinned, so nothing moves and no signal is sent.
    window->setPinned(true, *tabs[3]);
    EXPECT_EQ(changes.count(), 2);
    // A tab that isn't in this window is left as it is.
    EditorTabModel outside;
    window->setPinned(true, outside);
    EXPECT_FALSE(outside.isPinned());
}

TEST_F(TabStrip, BulkClosesNeverTakeAPinnedTab) {
    auto tabs = four(true);
    struct Case {
        TabCloseScope scope;
        int around;
        std::vector<QString> expected;
    };
    // A is pinned, so no row contains it. Around index 2, which is C, "left" covers A and B but
    // yields only B, and "all" includes C itself. To the left of A there is nothing.
    const Case cases[] = {
        {TabCloseScope::others, 2, {"B", "D"}}, {TabCloseScope::left, 2, {"B"}},
        {TabCloseScope::right, 2, {"D"}},       {TabCloseScope::all, 2, {"B", "C", "D"}},
        {TabCloseScope::left, 0, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(titles(window->tabsToClose(c.scope, tabs[std::size_t(c.around)]->id())), c.expected);
    // An id that isn't in the strip closes nothing, even with the scope that needs no position.
    EXPECT_TRUE(window->tabsToClose(TabCloseScope::all, QUuid::createUuid()).empty());
}

TEST_F(TabStrip, ADuplicateIsAnUnpinnedUntitledCopyRightAfterItsSource) {
    auto tabs = four(false);
    tabs[1]->setLanguage(EditorLanguage::xml);
    EditorTabModel* copy = window->duplicate(*tabs[1]);
    // The copy gets a fresh number, not its source's title. The four tabs made before used up 1 to
    // 4, and retitling them to A to D didn't free those numbers.
    EXPECT_EQ(strip(*window), (std::vector<QString>{"A", "B", "Query 5", "C", "D"}));
    EXPECT_EQ(window->selectedTab(), copy);
    EXPECT_EQ(copy->language(), EditorLanguage::xml);

    window->setPinned(true, *tabs[0]);
    window->setPinned(true, *tabs[1]);
    writeFileAt(ws.file("f.sql"), "x");
    EditorTabModel* file = QCoro::waitFor(window->openFile(ws.file("f.sql")))->tab;
    window->setPinned(true, *file);
    EditorTabModel* pinnedCopy = window->duplicate(*tabs[0]);
    // The place right after the source wins over the grouping of pinned tabs: the unpinned copy
    // stands between the pinned A and B.
    EXPECT_EQ(window->tabs()[1], pinnedCopy);
    EXPECT_FALSE(pinnedCopy->isPinned());
    EditorTabModel* fileCopy = window->duplicate(*file);
    // The copy takes over the text but not the file, so two tabs never share one file through
    // duplication.
    EXPECT_FALSE(fileCopy->fileURL());
    EXPECT_EQ(fileCopy->text(), QStringLiteral("x"));
}

TEST_F(TabStrip, ClosingTheSelectedTabSelectsItsRightHandNeighbour) {
    auto tabs = four(false);
    window->setSelectedTabID(tabs[1]->id());
    // Closing the selected B selects C on its right. Closing D, which isn't selected, leaves the
    // selection alone. C is then the last tab with no right neighbour, so A on its left is
    // selected.
    window->close(tabs[1]->id());
    EXPECT_EQ(window->selectedTab(), tabs[2]);
    window->close(tabs[3]->id());
    EXPECT_EQ(window->selectedTab(), tabs[2]);
    window->close(tabs[2]->id());
    EXPECT_EQ(window->selectedTab(), tabs[0]);
}

TEST(TabNaming, CleansKeepsExtensionsAndSuggestsNames) {
    // A name of nothing but white space counts as no name. Otherwise only the ends are trimmed and
    // inner spaces stay.
    EXPECT_EQ(TabNaming::cleaned(QStringLiteral(" \n\t ")), std::nullopt);
    EXPECT_EQ(TabNaming::cleaned(QStringLiteral("  a  b \n")), QStringLiteral("a  b"));
    struct Rename {
        const char* name;
        const char* file;
        const char* expected;
    };
    // A new name without an extension takes the file's, and one with its own keeps it. Makefile
    // has no extension to pass on, so "build" stays bare.
    for (const Rename& c :
         {Rename{"summary", "/w/report.sql", "summary.sql"},
          Rename{"summary.txt", "/w/report.sql", "summary.txt"}, Rename{"build", "/w/Makefile", "build"}})
        EXPECT_EQ(TabNaming::fileName(QString::fromLatin1(c.name), QString::fromLatin1(c.file)),
                  QString::fromLatin1(c.expected));
    struct Suggest {
        const char* title;
        EditorLanguage language;
        const char* expected;
    };
    // The language decides the extension, which is added unless the title already ends in it in
    // any case: Report.SQL stays, while notes.text still gets .txt. Slashes and colons become
    // hyphens, and a blank title becomes Untitled.
    for (const Suggest& c : {Suggest{"Query 1", EditorLanguage::sql, "Query 1.sql"},
                             Suggest{"a/b:c", EditorLanguage::xml, "a-b-c.xml"},
                             Suggest{"Report.SQL", EditorLanguage::sql, "Report.SQL"},
                             Suggest{"  ", EditorLanguage::json, "Untitled.json"},
                             Suggest{"notes", EditorLanguage::text, "notes.txt"},
                             Suggest{"notes.text", EditorLanguage::text, "notes.text.txt"}})
        EXPECT_EQ(TabNaming::suggestedFileName(QString::fromLatin1(c.title), c.language),
                  QString::fromLatin1(c.expected));
}

TEST_F(TabStrip, RenamingAFileTabRenamesItsFileAnyOtherTabOnlyItsTitle) {
    EditorTabModel* query = window->newTab(std::nullopt, std::nullopt, {});
    // The result has three outcomes: true for a rename, false for a blank name that changes
    // nothing, and a failure when the file can't be renamed. Comparing with false doesn't accept a
    // failure.
    EXPECT_EQ(QCoro::waitFor(window->renameTab(*query, QStringLiteral(" \n "))), false);
    EXPECT_EQ(query->title(), QStringLiteral("Query 1"));
    EXPECT_EQ(QCoro::waitFor(window->renameTab(*query, QStringLiteral("  Totals  "))), true);
    EXPECT_EQ(query->title(), QStringLiteral("Totals"));

    writeFileAt(ws.file("report.sql"), "x");
    writeFileAt(ws.file("taken.sql"), "y");
    EditorTabModel* file = QCoro::waitFor(window->openFile(ws.file("report.sql")))->tab;
    // The name is trimmed and given the file's extension before the rename, so file, URL and title
    // all end up as summary.sql.
    EXPECT_EQ(QCoro::waitFor(window->renameTab(*file, QStringLiteral(" summary "))), true);
    EXPECT_EQ(file->fileURL(), ws.file("summary.sql"));
    EXPECT_EQ(file->title(), QStringLiteral("summary.sql"));
    EXPECT_TRUE(QFile::exists(ws.file("summary.sql")));
    // "taken" becomes taken.sql, which exists. The rename fails and the tab stays with its current
    // file.
    const auto taken = QCoro::waitFor(window->renameTab(*file, QStringLiteral("taken")));
    ASSERT_FALSE(taken);
    EXPECT_EQ(file->fileURL(), ws.file("summary.sql"));
}

} // namespace
} // namespace orvek
