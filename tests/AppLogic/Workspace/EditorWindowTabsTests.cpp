// New query tabs, their numbers and the three ways SQL arrives from elsewhere; the selection across
// panes.

#include "AppLogic/DataTools/DataBrowserModel.h"
#include "AppLogic/LocalHistory/LocalHistoryStore.h"
#include "AppLogic/Results/GridEditModel.h"
#include "AppLogic/Validation/ValidationSessionKey.h"
#include "AppLogic/Workspace/EditorPanes.h"
#include "AppLogic/Workspace/EditorTabList.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/FileTabs.h"
#include "AppLogic/Workspace/TabConnections.h"
#include "AppLogic/Workspace/TabOpener.h"
#include "AppLogic/Workspace/ToolTabs.h"
#include "AppLogic/Workspace/WindowStores.h"
#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/DataEdit/BrowseQuery.h"
#include "TextKit/TimeSource.h"
#include "WorkspaceTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSignalSpy>

#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

// Gathers the titles in the order tabs() gives them, so that a test can compare the whole order in
// one expectation.
QStringList titles(const EditorWindowModel& window) {
    QStringList out;
    for (auto* t : window.tabs())
        out.append(t->title());
    return out;
}

// The window gets a live time source and nothing else. Every other service keeps its default, so
// these are the values a window has before a store or a saved connection plays a part.
TEST(EditorWindowTabs, AFreshWindowHasOneEmptyFocusedPane) {
    EditorWindowModel window(EditorWindowServices{.env = {.time = TimeSource::live()}});
    // This must stop the test on failure, because the next line reads groups()[0].
    ASSERT_EQ(window.groups().size(), 1u);
    // Compared with a default EditorGroup as a whole: no members and no selection of its own
    // beyond the defaults.
    EXPECT_EQ(window.groups()[0], EditorGroup{});
    EXPECT_EQ(window.focusedGroup(), 0);
    EXPECT_EQ(window.splitOrientation(), SplitOrientation::right);
    EXPECT_FALSE(window.isSplit());
    EXPECT_EQ(window.selectedTabID(), std::nullopt);
    // confirm() returns the function that asks, and the second pair of parentheses puts the
    // question. The built-in answer is no, so whatever asks before a real prompt is installed is
    // refused.
    EXPECT_FALSE(QCoro::waitFor(window.confirm()(QStringLiteral("Go on?")))); // until the window installs one
}

// One counter serves both kinds of tab: two new tabs take 1 and 2, the link takes 3, and the next
// new tab is "Query 4", not "Query 3".
TEST(EditorWindowTabs, NewTabsAreNumberedAndLinksTakeANumberToo) {
    Workspace ws;
    auto window = ws.window();
    EXPECT_EQ(window->newTab({}, {}, {})->title(), QStringLiteral("Query 1"));
    EXPECT_EQ(window->newTab({}, {}, {})->title(), QStringLiteral("Query 2"));
    // The link asks for the database "Sales" but names no connection. A database means nothing
    // without its server, so the tab drops it.
    auto* link = window->openFromLink(QStringLiteral("SELECT 1"), std::nullopt, QStringLiteral("Sales"));
    EXPECT_EQ(link->title(), QStringLiteral("From link 3"));
    EXPECT_EQ(link->connectionID(), std::nullopt);
    EXPECT_EQ(link->database(), std::nullopt); // no connection matched: no database either
    EXPECT_EQ(window->newTab({}, {}, {})->title(), QStringLiteral("Query 4"));
    // The newest tab is both the last in the list and the selected one.
    EXPECT_EQ(window->selectedTab(), window->tabs().back());
    EXPECT_TRUE(window->sessionRestored());
}

// Names are matched exactly here, unlike history entries, which find their connection in any
// letter case. A miss leaves both the connection and the database empty.
TEST(EditorWindowTabs, LinksOpenOnTheNamedConnectionOnly) {
    Workspace ws;
    const SavedConnection prod = ws.add(QStringLiteral("Prod"), QStringLiteral("Main"));
    auto window = ws.window();
    // A tab the user opens is not held, in contrast to the link's tab below. It also puts a tab on
    // a live connection name in the window before the unknown names are tried.
    auto* first = window->newTab(prod.id, QStringLiteral("Sales"), {});
    EXPECT_EQ(first->connectionID(), prod.id);
    EXPECT_FALSE(first->isHeld());
    // The saved connection has "Main" as its own database; the one the link names wins over it.
    auto* link =
        window->openFromLink(QStringLiteral("SELECT 1"), QStringLiteral("Prod"), QStringLiteral("Archive"));
    EXPECT_EQ(link->connectionID(), prod.id);
    EXPECT_EQ(link->database(), QStringLiteral("Archive"));
    EXPECT_EQ(link->text(), QStringLiteral("SELECT 1"));
    EXPECT_TRUE(link->isHeld());
    struct Case {
        const char* name;
    };
    // Another letter case is another name: a link never guesses its way onto a server.
    for (const Case c : {Case{"Nowhere"}, Case{"PROD"}, Case{"prod"}, Case{"Prod "}}) {
        auto* unknown =
            window->openFromLink(QStringLiteral("SELECT 2"), QString::fromUtf8(c.name), QStringLiteral("X"));
        EXPECT_EQ(unknown->connectionID(), std::nullopt) << c.name; // never the current tab's connection
        EXPECT_EQ(unknown->database(), std::nullopt) << c.name;
    }
}

// A link's tab names its connection but reaches no server (no catalog session, no live check, no
// password read) until the user acts on it; each of the user's acts lifts the hold.
TEST(EditorWindowTabs, ALinksTabReachesItsServerOnlyAfterTheUserActs) {
    Workspace ws;
    const SavedConnection prod =
        ws.add(QStringLiteral("Prod"), QStringLiteral("Main"), ConnectionColorTag::production);
    // Reading the password and connecting are separate steps, so each has its own counter. A count
    // of no connects alone would not show that the password was left unread.
    ws.passwords->stored = QStringLiteral("secret");
    int connects = 0;
    // Counts the call and then fails with a driver error, so the test needs no server and no act
    // can end in a live session. The counter is captured by reference and declared outside the
    // loop, so it outlives every window that uses it.
    const ConnectFunction counting = [&connects](ConnectionConfig) -> QCoro::Task<ConnectResult> {
        ++connects;
        co_return std::unexpected(SQLError::driver(QStringLiteral("refused")));
    };
    // act is only the label in failure messages; perform does to the window and the tab what the
    // user would do.
    struct Case {
        const char* act;
        std::function<void(EditorWindowModel&, EditorTabModel&)> perform;
    };
    // The acts take different routes: a forced schema load, two setters on the window, and the run
    // model's willRun signal. That signal is emitted directly, so the hold is lifted without any
    // SQL being run.
    const Case cases[] = {
        {"refresh the schema",
         [](EditorWindowModel& w, EditorTabModel& t) { QCoro::waitFor(w.loadSchema(t, true)); }},
        {"choose a database",
         [](EditorWindowModel& w, EditorTabModel& t) { w.setDatabase(QStringLiteral("Sales"), t); }},
        {"choose the connection",
         [&prod](EditorWindowModel& w, EditorTabModel& t) {
             // The link's tab is on this connection already. Choosing the same one again still
             // counts as an act of the user and lifts the hold.
             QCoro::waitFor(w.setConnection(prod.id, std::nullopt, t));
         }},
        {"run it", [](EditorWindowModel&, EditorTabModel& t) { Q_EMIT t.runModel()->willRun(); }},
    };
    // Each act gets a window and a link of its own. On a shared tab the first act would lift the
    // hold and the others would prove nothing.
    for (const Case& c : cases) {
        auto window = ws.window(counting);
        auto* link = window->openFromLink(QStringLiteral("DROP TABLE dbo.Orders"), QStringLiteral("Prod"),
                                          std::nullopt);
        // A held tab has a run model all the same, since its connection is known; the last case
        // depends on it to emit the signal.
        ASSERT_NE(link->runModel(), nullptr) << c.act;
        // The second argument separates the two kinds of load: with false, as here, the hold stays
        // and nothing is loaded; with true, as in the refresh case, the load counts as the user's
        // act.
        QCoro::waitFor(window->loadSchema(*link, false)); // what a view does when it shows the tab
        // Without a key and an opener there is nothing to start a live check with, so both must be
        // empty for as long as the tab is held.
        EXPECT_FALSE(window->validationKey(*link)) << c.act;
        EXPECT_FALSE(window->validationOpener(*link)) << c.act;
        EXPECT_EQ(connects, 0) << c.act;
        EXPECT_EQ(ws.passwords->reads, 0) << c.act;
        // The load above ran to its end and still left no status, neither loading nor failed.
        EXPECT_EQ(link->schemaStatus(), std::nullopt) << c.act;

        c.perform(*window, *link);
        EXPECT_FALSE(link->isHeld()) << c.act;
        // No connect can succeed in this test, so the key and the opener depend on the hold being
        // lifted and not on a server that answers.
        EXPECT_TRUE(window->validationKey(*link)) << c.act;
        EXPECT_TRUE(window->validationOpener(*link)) << c.act;
        // Both counters are shared by all the cases. If an act did connect or read the password,
        // its count would otherwise fail the zero checks of the next case.
        connects = 0;
        ws.passwords->reads = 0;
    }
}

// The choices are tried in order: the saved connection with the entry's name, then the current
// tab's connection, then the first saved one, then none. The entry's own database, "Sales", is
// used only with the first; the others bring a database of their own.
TEST(EditorWindowTabs, HistoryEntriesOpenOnTheirConnectionOrTheCurrentTabs) {
    QueryHistoryEntry entry{QUuid::createUuid(),
                            QDateTime::currentDateTimeUtc(),
                            QStringLiteral("prod"),
                            QStringLiteral("Sales"),
                            QStringLiteral("SELECT 1"),
                            1,
                            1,
                            std::nullopt};
    {
        SCOPED_TRACE("matching name in another case");
        // Each block has its own workspace, so connections saved in one cannot satisfy the lookup
        // in another.
        Workspace ws;
        const SavedConnection prod = ws.add(QStringLiteral("Prod"));
        auto window = ws.window();
        auto* tab = window->openFromHistory(entry);
        EXPECT_EQ(tab->connectionID(), prod.id);
        EXPECT_EQ(tab->database(), QStringLiteral("Sales"));
        EXPECT_EQ(tab->text(), QStringLiteral("SELECT 1"));
    }
    {
        SCOPED_TRACE("gone: the current tab's connection and database");
        Workspace ws;
        const SavedConnection a = ws.add(QStringLiteral("A"));
        const SavedConnection b = ws.add(QStringLiteral("B"));
        auto window = ws.window();
        // The tab is on B, the second connection saved. The result can therefore not be mistaken
        // for the last resort, which would pick A.
        window->newTab(b.id, QStringLiteral("Archive"), {});
        auto* tab = window->openFromHistory(entry);
        EXPECT_EQ(tab->connectionID(), b.id);
        EXPECT_EQ(tab->database(), QStringLiteral("Archive"));
        (void)a;
    }
    {
        SCOPED_TRACE("gone, no current tab: the first saved connection, no database");
        Workspace ws;
        const SavedConnection a = ws.add(QStringLiteral("A"), QStringLiteral("Default"));
        ws.add(QStringLiteral("B"));
        auto window = ws.window();
        auto* tab = window->openFromHistory(entry);
        EXPECT_EQ(tab->connectionID(), a.id);
        EXPECT_EQ(tab->database(), QStringLiteral("Default")); // the saved connection's own
    }
    {
        SCOPED_TRACE("no saved connection at all");
        Workspace ws;
        auto window = ws.window();
        auto* tab = window->openFromHistory(entry);
        EXPECT_EQ(tab->connectionID(), std::nullopt);
        // A tab without a connection has no run model, so code that runs a tab must expect null
        // here.
        EXPECT_EQ(tab->runModel(), nullptr);
    }
}

// The traced call wraps the statement in sp_executesql. Its parameter list "@id int" and the value
// "@id = 42" are joined into one line, "DECLARE @id int = 42", ahead of being used by the
// statement as ordinary SQL.
TEST(EditorWindowTabs, TraceSQLIsMadeReadable) {
    EditorWindowModel window(EditorWindowServices{.env = {.time = TimeSource::live()}});
    auto* tab = window.openFromTrace(
        QStringLiteral("EXEC sp_executesql N'SELECT * FROM t WHERE id = @id', N'@id int', @id = 42"), {}, {});
    EXPECT_TRUE(tab->text().contains(QStringLiteral("DECLARE @id int = 42"))) << tab->text().toStdString();
    // The baseline is the rewritten text and not the traced call, so comparing the two finds no
    // change in a tab that has just opened.
    EXPECT_EQ(tab->queryBaseline(), tab->text());
}

TEST(EditorWindowTabs, EveryChangeOfTheTabListNotifies) {
    EditorWindowModel window(EditorWindowServices{.env = {.time = TimeSource::live()}});
    auto* a = window.newTab({}, {}, {});
    auto* b = window.newTab({}, {}, {});
    // The spy is made after both tabs are open, so it counts the reordering alone.
    QSignalSpy tabs(&window, &EditorWindowModel::tabsChanged);
    // This is the order the tabs already have, and it notifies all the same: a listener cannot
    // take the signal as proof that something moved.
    window.setTabOrder({a->id(), b->id()});
    EXPECT_EQ(tabs.count(), 1);
    window.setTabOrder({b->id(), a->id()});
    EXPECT_EQ(tabs.count(), 2);
    EXPECT_EQ(titles(window), (QStringList{QStringLiteral("Query 2"), QStringLiteral("Query 1")}));
    // The list names one of two open tabs. It is refused as a whole, with no partial move and no
    // signal.
    window.setTabOrder({b->id()}); // not the open tabs: ignored
    EXPECT_EQ(tabs.count(), 2);
    // The pane's own order follows the order of the window's list.
    EXPECT_EQ(window.tabsInGroup(0), (std::vector<EditorTabModel*>{b, a}));
}

// Views that only open tabs or read the tab list hold the window by its two narrow faces: each
// road through them opens, selects and notifies as the window's own calls do.
TEST(EditorWindowTabs, TheNarrowFacesOpenSelectAndNotify) {
    Workspace ws;
    const SavedConnection prod = ws.add(u"Prod"_s, u"Main"_s);
    auto window = ws.window();
    // Both references are the same window: tabs are opened through one face and the result is read
    // through the other.
    TabOpener& opener = *window;
    EditorTabList& list = *window;
    // This tab takes the number 1, so the first case is "Query 2". Its database, "Sales", differs
    // from the connection's own "Main", which tells the two script roads apart below.
    EditorTabModel* source = opener.newTab(prod.id, u"Sales"_s, u"SELECT 1"_s);

    // One road with the state its tab must have afterwards; open is not called until the loop
    // reaches the case.
    struct Case {
        const char* road;
        std::function<EditorTabModel*()> open;
        QString title;
        std::optional<QUuid> connection;
        std::optional<QString> database;
        EditorLanguage language;
    };
    // Without a database of its own, a tab opened by connection identifier gets the saved "Main",
    // while one opened from another tab gets that tab's "Sales". Plain text gets no connection at
    // all, and the tool script's "Audit" wins over "Main".
    const Case cases[] = {
        {"new tab", [&] { return opener.newTab(prod.id, std::nullopt, u"SELECT 2"_s); }, u"Query 2"_s,
         prod.id, u"Main"_s, EditorLanguage::sql},
        {"script on a connection",
         [&] { return opener.openScript(u"SELECT 3"_s, u"Three"_s, prod.id, std::nullopt); }, u"Three"_s,
         prod.id, u"Main"_s, EditorLanguage::sql},
        {"script on another tab's connection",
         [&] { return opener.openScript(u"SELECT 4"_s, u"Four"_s, *source, std::nullopt); }, u"Four"_s,
         prod.id, u"Sales"_s, EditorLanguage::sql},
        {"text", [&] { return opener.openText(u"{}"_s, EditorLanguage::json, u"Value"_s); }, u"Value"_s,
         std::nullopt, std::nullopt, EditorLanguage::json},
        {"tool script", [&] { return opener.openToolScript(u"SELECT 5"_s, u"Five"_s, prod.id, u"Audit"_s); },
         u"Five"_s, prod.id, u"Audit"_s, EditorLanguage::sql},
    };
    for (const Case& c : cases) {
        // New spies for each case, so a signal from an earlier road cannot pass for this one's.
        QSignalSpy tabs(&list, &EditorTabList::tabsChanged);
        QSignalSpy selection(&list, &EditorTabList::selectedTabIDChanged);
        EditorTabModel* tab = c.open();
        ASSERT_NE(tab, nullptr) << c.road;
        EXPECT_EQ(tab->title(), c.title) << c.road;
        EXPECT_EQ(tab->connectionID(), c.connection) << c.road;
        // An absent database and an empty one count as equal in this comparison.
        EXPECT_EQ(tab->database().value_or(QString()), c.database.value_or(QString())) << c.road;
        EXPECT_EQ(tab->language(), c.language) << c.road;
        EXPECT_EQ(list.tabs().back(), tab) << c.road;
        EXPECT_EQ(list.tab(tab->id()), tab) << c.road;
        EXPECT_EQ(list.selectedTab(), tab) << c.road;
        EXPECT_EQ(list.selectedTabID(), tab->id()) << c.road;
        // At least one, because a road may notify more than once while it opens and selects the
        // tab.
        EXPECT_GE(tabs.count(), 1) << c.road;
        EXPECT_GE(selection.count(), 1) << c.road;
    }

    // The selection is set through the narrow face and read from the window, the reverse of the
    // usual direction, to show that they share one state.
    list.setSelectedTabID(source->id());
    EXPECT_EQ(window->selectedTab(), source);
    EXPECT_EQ(opener.connections(), window->connections());
    ASSERT_TRUE(opener.connection(*source).has_value());
    EXPECT_EQ(opener.connection(*source)->id, prod.id);
}

// Views that use one part of the window hold it by that part's face: a call through each face acts
// on the window, and the face's signal, followed as those views follow it, tells of the change; a
// guard on a face ends with the window.
TEST(EditorWindowTabs, EachFaceActsOnTheWindowAndNotifies) {
    Workspace ws;
    const SavedConnection prod = ws.add(u"Prod"_s, u"Main"_s);
    auto window = ws.window();
    // Five references to one object. Each case acts through a face and checks the outcome on the
    // window.
    EditorPanes& panes = *window;
    FileTabs& files = *window;
    WindowStores& stores = *window;
    TabConnections& servers = *window;
    ToolTabs& tools = *window;
    EditorTabModel* first = panes.newTab(prod.id, std::nullopt, u"SELECT 1"_s);
    EditorTabModel* second = panes.newTab(prod.id, std::nullopt, u"SELECT 2"_s);
    // Copied now because a later case closes this tab; afterwards the tab is looked up by
    // identifier and its pointer is left alone.
    const QUuid firstID = first->id();
    const QString folder = ws.file(u"scripts"_s);
    // The folder has to exist on disk before the folder case opens it and lists its entries.
    QDir().mkpath(folder);
    // Set by the focus case when it acts and read when it checks, so it lives outside both
    // functions.
    int focusTo = 0;

    // follow makes the spy, act makes the change and done checks it. The spy comes in a unique_ptr
    // because a QSignalSpy is a QObject and can be neither copied nor moved.
    struct Case {
        const char* road;
        std::function<std::unique_ptr<QSignalSpy>()> follow;
        std::function<void()> act;
        std::function<bool()> done;
    };
    // The order matters, as the cases share one window: the first split is what the orientation
    // case undoes, and the split it makes in turn gives the focus case its second pane.
    const Case cases[] = {
        {"split", [&] { return std::make_unique<QSignalSpy>(&panes, &EditorPanes::groupsChanged); },
         [&] { panes.split(*second, SplitOrientation::down); },
         [&] { return window->groupCount() == 2 && panes.isInBothGroups(*second); }},
        {"orientation",
         [&] { return std::make_unique<QSignalSpy>(&panes, &EditorPanes::splitOrientationChanged); },
         [&] {
             // The panes are split downwards from the case before. Joining them and splitting
             // again to the right makes the orientation really change, so the signal is due.
             panes.unsplit();
             panes.split(*second, SplitOrientation::right);
         },
         [&] { return window->splitOrientation() == SplitOrientation::right; }},
        {"focus", [&] { return std::make_unique<QSignalSpy>(&panes, &EditorPanes::focusedGroupChanged); },
         [&] {
             // With two panes, numbered 0 and 1, this gives the other one: 0 becomes 1 and 1
             // becomes 0. The focus moves wherever it was before.
             focusTo = 1 - window->focusedGroup();
             panes.focus(focusTo);
         },
         [&] { return window->focusedGroup() == focusTo; }},
        {"close", [&] { return std::make_unique<QSignalSpy>(&panes, &EditorPanes::closedTabsChanged); },
         [&] { panes.close(firstID); },
         [&] { return !window->tab(firstID) && window->closedTabs().size() == 1; }},
        {"folder", [&] { return std::make_unique<QSignalSpy>(&files, &FileTabs::folderRootChanged); },
         [&] { QCoro::waitFor(files.openFolder(folder)); },
         [&] { return window->folderRoot() == folder && files.folderEntries(folder).has_value(); }},
        {"session notice",
         [&] { return std::make_unique<QSignalSpy>(&stores, &WindowStores::sessionNoticeChanged); },
         [&] { stores.setSessionNotice(u"Noted."_s); },
         [&] { return window->sessionNotice() == u"Noted."_s; }},
        {"saved connections",
         [&] { return std::make_unique<QSignalSpy>(&servers, &TabConnections::savedConnectionsChanged); },
         [&] { servers.noteSavedConnectionsChanged(); }, [] { return true; }},
        {"tool tab", [&] { return std::make_unique<QSignalSpy>(&tools, &EditorTabList::tabsChanged); },
         [&] {
             tools.openTool(ToolTabContent{u"Audit"_s, u"tool"_s, u"audit"_s});
         },
         [&] {
             // The selected tab and its tool are each checked for null before the key is read, so
             // a failed case is reported instead of crashing the test.
             EditorTabModel* shown = window->selectedTab();
             return shown && tools.tool(*shown) && tools.tool(*shown)->reuseKey == u"audit"_s;
         }},
    };
    for (const Case& c : cases) {
        // The spy must exist before the act, or the signal would be gone before anyone listened.
        const std::unique_ptr<QSignalSpy> spy = c.follow();
        c.act();
        EXPECT_TRUE(c.done()) << c.road;
        EXPECT_GE(spy->count(), 1) << c.road;
    }

    // The second tab is still open, since only the first was closed above.
    servers.setDatabase(u"Audit"_s, *second);
    EXPECT_EQ(second->database(), u"Audit"_s);
    EXPECT_EQ(stores.history(), window->history());
    // A file that no tab shows gives null, not a new tab.
    EXPECT_EQ(files.tabForFile(ws.file(u"none.sql"_s)), nullptr);

    // A QPointer becomes null when its QObject is destroyed. The references above do not, so none
    // of them may be used once the window is reset.
    QPointer<ToolTabs> guard(&tools);
    QPointer<EditorPanes> panesGuard(&panes);
    window.reset();
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(panesGuard.isNull());
}

TEST(EditorWindowTabs, SelectionAcrossPanes) {
    EditorWindowModel window(EditorWindowServices{.env = {.time = TimeSource::live()}});
    auto* a = window.newTab({}, {}, {});
    auto* q = window.newTab({}, {}, {});
    auto* b = window.newTab({}, {}, {});
    window.moveToOtherGroup(*b, 0);   // group 1 {B}, focused
    // Selecting by identifier may move the focus as well: the pane that holds the tab becomes the
    // focused one.
    window.setSelectedTabID(q->id()); // held by group 0 only: focus moves there
    EXPECT_EQ(window.focusedGroup(), 0);
    EXPECT_EQ(window.selectedTabIDInGroup(0), q->id());
    // Each pane keeps a selection of its own, so B stays selected in the pane that lost the focus.
    EXPECT_EQ(window.selectedTabIDInGroup(1), b->id());

    // The selection is an identifier and need not belong to an open tab. Code that finds a
    // selected identifier must still expect selectedTab() to be null.
    const QUuid stranger = QUuid::createUuid();
    window.setSelectedTabID(stranger); // no pane holds it: the focused one takes it
    EXPECT_TRUE(window.groups()[0].members.contains(stranger));
    EXPECT_EQ(window.selectedTab(), nullptr); // names no open tab

    window.focus(1);
    // Clears the selection of the focused pane only; the other keeps the identifier it was given
    // above.
    window.setSelectedTabID(std::nullopt);
    EXPECT_EQ(window.selectedTabIDInGroup(1), std::nullopt);
    EXPECT_EQ(window.selectedTabIDInGroup(0), stranger);
    (void)a;
}

TEST(EditorWindowTabs, LocalHistoryLivesBesideTheSession) {
    Workspace ws;
    auto window = ws.window();
    ASSERT_NE(window->localHistory(), nullptr);
    EXPECT_EQ(window->localHistory()->directory(),
              QDir::cleanPath(ws.dir.path()) + QStringLiteral("/history-local"));
    // 2592000 seconds are 30 days of 86400 seconds each, and 52428800 bytes are 50 times 1024
    // times 1024, or 50 MiB.
    EXPECT_EQ(window->localHistory()->maxAgeSeconds(), 2592000);
    EXPECT_EQ(window->localHistory()->maxBytes(), 52428800);
    EXPECT_FALSE(QFileInfo::exists(window->localHistory()->directory())); // nothing made on disk

    auto* tab = window->newTab({}, {}, {});
    // A tab without a file is keyed by its identifier. QUuid writes lower-case digits, so the
    // upper case is part of the key's form, and a key built without it would not match.
    EXPECT_EQ(EditorWindowModel::historyKey(*tab),
              QStringLiteral("tab:") + tab->id().toString(QUuid::WithoutBraces).toUpper());
    QFile target(ws.file(QStringLiteral("real.sql")));
    // The file has to be there before its key is taken: canonicalFilePath() gives an empty string
    // for a path that does not exist.
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(target.fileName(), ws.file(QStringLiteral("link.sql"))));
    tab->setFileURL(ws.file(QStringLiteral("link.sql")));
    // The tab was given the link's path, but the key holds the path of the file behind it. A file
    // opened under either name therefore has one history.
    EXPECT_EQ(EditorWindowModel::historyKey(*tab),
              QStringLiteral("file:") + QFileInfo(target.fileName()).canonicalFilePath());
}

TEST(EditorWindowTabs, ClosingABrowserTabClosesItsBrowser) {
    EditorWindowModel window(EditorWindowServices{.env = {.time = TimeSource::live()}});
    // adopt takes ownership of a tab built elsewhere and hands back a plain pointer, good only
    // while the window keeps the tab.
    auto* tab = window.adopt(
        std::make_unique<EditorTabModel>(EditorTabKind::browser(QStringLiteral("dbo"), QStringLiteral("T"))));
    TableDetail detail;
    detail.schema = QStringLiteral("dbo");
    detail.name = QStringLiteral("T");
    // Connecting fails at once, so no server is needed. The test keeps its own share of the
    // browser, which lets it ask for the state after the tab has closed.
    auto browser = std::make_shared<DataBrowserModel>(
        detail, std::nullopt, std::vector<BrowseFilter>{}, []() -> QCoro::Task<ConnectResult> {
            co_return std::unexpected(SQLError::driver(QStringLiteral("no")));
        });
    tab->setBrowser(browser);
    window.close(tab->id());
    EXPECT_TRUE(browser->isClosed());
    EXPECT_TRUE(window.closedTabs().empty()); // only query tabs are remembered
    // Carries out any deletion put off with deleteLater() now, since no event loop is running here
    // to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(EditorWindowTabs, BrowsersOpenInTabsOfTheirOwnOnTheTabsConnection) {
    Workspace ws;
    const SavedConnection live =
        ws.add(QStringLiteral("Live"), QStringLiteral("Shop"), ConnectionColorTag::production);
    const SavedConnection stage = ws.add(QStringLiteral("Stage"), std::nullopt, ConnectionColorTag::staging);
    auto window = ws.window();
    std::optional<QString> asked;
    // Answers yes to any question and keeps its text, so a question would not hold up the test but
    // would show in the last check.
    window->setConfirm([&asked](QString message) -> QCoro::Task<bool> {
        asked = message;
        co_return true;
    });
    TableDetail detail;
    detail.schema = QStringLiteral("dbo");
    detail.name = QStringLiteral("Orders");
    detail.columns.resize(1);
    detail.columns[0].name = QStringLiteral("Id");
    detail.columns[0].type = QStringLiteral("int");
    detail.columns[0].isNullable = false;
    // The table has a single key column, Id, which matches the one column described above and
    // cannot be null.
    detail.primaryKey =
        KeyDetail{QStringLiteral("PK"), KeyDetail::Kind::primaryKey, true, {{QStringLiteral("Id")}}};
    const std::vector<BrowseFilter> filters{
        BrowseFilter::make(true, QStringLiteral("Id"), BrowseOp::equals, QStringLiteral("7"))};

    auto* first = window->openBrowser(detail, filters, live.id, std::nullopt);
    // The same table on the same connection gets a second tab with a browser of its own; an open
    // one is not reused.
    auto* second = window->openBrowser(detail, {}, live.id, QStringLiteral("Archive"));
    ASSERT_NE(first, second);
    EXPECT_EQ(window->selectedTabID(), second->id());
    EXPECT_EQ(first->kind(), EditorTabKind::browser(QStringLiteral("dbo"), QStringLiteral("Orders")));
    EXPECT_EQ(first->title(), QStringLiteral("dbo.Orders"));
    EXPECT_EQ(first->database(), QStringLiteral("Shop")) << "the saved connection's";
    ASSERT_TRUE(first->browser());
    ASSERT_TRUE(second->browser());
    EXPECT_NE(first->browser(), second->browser());
    EXPECT_EQ(first->browser()->filters(), filters);
    EXPECT_EQ(first->browser()->database(), QStringLiteral("Shop"));
    EXPECT_EQ(second->browser()->database(), QStringLiteral("Archive"));
    // The edit model is read on the next lines, so a missing one has to stop the test here.
    ASSERT_NE(first->browser()->edits(), nullptr);
    // The production mark comes from the colour tag of the saved connection; the staging
    // connection further down gives false.
    EXPECT_TRUE(first->browser()->edits()->isProduction());
    // In a browser tab the only grid editor is the browser's own, the same object and not a copy.
    EXPECT_EQ(first->gridEditors(), (std::vector<GridEditModel*>{first->browser()->edits()}));

    // From a tab: its connection, and its database unless one is given.
    auto* query = window->newTab(stage.id, QStringLiteral("Sales"), {});
    auto* staged = window->openBrowser(detail, {}, *query, std::nullopt);
    EXPECT_EQ(staged->connectionID(), stage.id);
    EXPECT_EQ(staged->browser()->database(), QStringLiteral("Sales"));
    EXPECT_FALSE(staged->browser()->edits()->isProduction());

    // A saved connection that is gone: the tab opens, keeps the identifier, and has no browser.
    const QUuid gone = QUuid::createUuid();
    // The tab without a browser is left out of the loop at the end, which calls through the
    // browser pointer.
    auto* orphan = window->openBrowser(detail, {}, gone, std::nullopt);
    EXPECT_EQ(orphan->connectionID(), gone);
    EXPECT_FALSE(orphan->browser());
    // Nothing was asked on the way, not even for the production connection: opening a table to
    // browse it needs no confirmation.
    EXPECT_FALSE(asked);
    // Each close is waited for, so it finishes while the window and its tabs are still alive.
    for (EditorTabModel* tab : {first, second, staged})
        QCoro::waitFor(tab->browser()->close());
}

} // namespace
} // namespace orvek::testing
