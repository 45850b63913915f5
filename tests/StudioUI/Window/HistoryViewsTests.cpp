// The History pane of the sidebar, the toolbar's history of one tab and the connection pickers.

#include "../Support/EditorWindowTestSupport.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioUI/Sidebar/HistorySidebar.h"
#include "StudioUI/Window/ConnectionPickers.h"
#include "StudioUI/Window/EditorToolbar.h"
#include "StudioUI/Window/TabHistoryPopover.h"
#include "TextKit/ManualTimeSource.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

namespace orvek::testing {
namespace {

QAction* menuItem(QMenu* menu, const QString& title) {
    for (QAction* a : menu->actions())
        if (a->text() == title) return a;
    return nullptr;
}

class HistorySidebarTest : public EditorWindowTest {
protected:
    // The insert action is a callback that appends to the caller's vector through a bare pointer,
    // so the vector has to outlive the view: a test declares it first. Without a vector the
    // inserted text is dropped.
    std::unique_ptr<HistorySidebar> sidebar(std::vector<QString>* inserted = nullptr) {
        return std::make_unique<HistorySidebar>(*model, [inserted](const QString& text) {
            if (inserted) inserted->push_back(text);
        });
    }
    QString favoritesPath() const { return dir.path() + u"/favorites.json"_s; }
};

TEST_F(HistorySidebarTest, SectionsMetaAndSearch) {
    auto view = sidebar();
    EXPECT_EQ(view->favoritesSection()->text(0), u"Favourites"_s);
    ASSERT_EQ(view->favoritesSection()->childCount(), 1); // the hint
    EXPECT_EQ(view->favoritesSection()->child(0)->text(0),
              u"Save a query with \u201CSave as Favourite\u201D."_s);
    EXPECT_EQ(view->historySection()->childCount(), 0);

    record(u"SELECT * FROM Sales.Orders"_s, u"Prod"_s, u"Sales"_s);
    record(u"SELECT 1"_s, u"Dev"_s);
    view->poll(); // the history's counter moved
    ASSERT_EQ(view->entries().size(), 2u);
    EXPECT_EQ(view->entries().front().sql, u"SELECT 1"_s); // newest first
    // The parts are joined by a middle dot, and a missing one is left out together with its dot.
    // The Dev run has no database, so its name is followed by the rows at once, while the Prod run
    // has "Sales" between the two.
    EXPECT_EQ(HistorySidebar::metaText(view->entries()[0]), u"Dev \u00B7 12 rows \u00B7 34 ms"_s);
    EXPECT_EQ(HistorySidebar::metaText(view->entries()[1]),
              u"Prod \u00B7 Sales \u00B7 12 rows \u00B7 34 ms"_s);
    QueryHistoryEntry one = view->entries()[0];
    one.rows = 1;
    EXPECT_EQ(HistorySidebar::metaText(one), u"Dev \u00B7 1 row \u00B7 34 ms"_s);
    // The search ignores case: "SALES" finds the Prod run, which has "Sales" in its SQL and as its
    // database, and drops "SELECT 1" on Dev, which has it in neither.
    view->searchField()->setText(u"SALES"_s);
    ASSERT_EQ(view->entries().size(), 1u);
    EXPECT_EQ(view->entries().front().connectionName, u"Prod"_s);
}

// A row tells how long ago it ran by the window's clock, as it reads at each reload.
TEST_F(HistorySidebarTest, ARowsAgeCountsFromTheWindowsClock) {
    auto clock = std::make_shared<ManualTimeSource>(QDateTime(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC));
    // The clock has to be in place before the model is remade, and the sidebar is made after both,
    // since sidebar() hands over the model as it stands at that moment.
    time = clock;
    remakeWindowModel();
    record(u"SELECT 1"_s, u"Dev"_s, {}, 2 * 3600);
    auto view = sidebar();
    // Reads the labels of the first history row afresh at each call, because a reload may replace
    // the row's widget. With no widget the list stays empty, and the check fails with its message
    // instead of following a null pointer.
    const auto shown = [&] {
        QStringList texts;
        if (QWidget* row = view->list()->itemWidget(view->historySection()->child(0), 0))
            for (const QLabel* label : row->findChildren<QLabel*>())
                texts << label->text();
        return texts;
    };
    ASSERT_EQ(view->historySection()->childCount(), 1);
    EXPECT_TRUE(shown().contains(u"2 hr. ago"_s)) << shown().join(u" | "_s).toStdString();
    // The clock now reads 10:00 on 5 May, so the run of 08:00 on 4 May is 26 hours old and falls
    // on the day before; its label turns from hours into "yesterday".
    clock->advance(86400);
    view->reload();
    EXPECT_TRUE(shown().contains(u"yesterday"_s)) << shown().join(u" | "_s).toStdString();
}

TEST_F(HistorySidebarTest, SavingAFavouriteAsksForANameAndStoresIt) {
    // The proposed name is the first line with text in it: the two blank lines are passed over,
    // and a SQL comment counts as text, dashes included. A line of 50 characters is cut to 40 with
    // no ellipsis, and empty SQL proposes nothing.
    EXPECT_EQ(HistorySidebar::proposedName(u"\n\n-- monthly totals\nSELECT 1"_s), u"-- monthly totals"_s);
    EXPECT_EQ(HistorySidebar::proposedName(QString(50, u'x')), QString(40, u'x'));
    EXPECT_EQ(HistorySidebar::proposedName(QString()), QString());

    auto view = sidebar();
    Modal::queueAnswer(ModalAnswer{ModalAnswer::firstButton, false, u"Totals"_s});
    view->saveFavorite(u"SELECT SUM(x) FROM t"_s);
    const auto& asked = std::get<ModalAlert>(Modal::shown().back());
    EXPECT_EQ(asked.text, u"Save as Favourite"_s);
    EXPECT_EQ(asked.informativeText, u"Name this query."_s);
    EXPECT_EQ(asked.textField, u"SELECT SUM(x) FROM t"_s);
    // The first button with an empty name isn't a refusal: the query is stored, as "Untitled".
    // Leaving the question unanswered is what stores nothing, so three calls end in two
    // favourites.
    Modal::queueAnswer(ModalAnswer{ModalAnswer::firstButton, false, QString()});
    view->saveFavorite(u"SELECT 2"_s);
    view->saveFavorite(u"SELECT 3"_s); // unanswered: Cancel, nothing stored
    auto stored = model->favorites()->load();
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->size(), 2u);
    EXPECT_EQ((*stored)[0].name, u"Totals"_s);
    EXPECT_EQ((*stored)[1].name, u"Untitled"_s);
    EXPECT_FALSE((*stored)[0].connectionName.has_value());
    EXPECT_EQ(view->favorites().size(), 2u);

    // Deleting while a search hides the other favourite keeps that one stored.
    view->searchField()->setText(u"Totals"_s);
    // favorites() gives the rows that pass the search, here 1 of the 2 stored. Writing that
    // filtered list back after the deletion would leave the store empty, so the count of 1 below
    // shows that the deletion works on the full list.
    ASSERT_EQ(view->favorites().size(), 1u);
    view->deleteFavorite(view->favorites().front().id);
    stored = model->favorites()->load();
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ((*stored)[0].name, u"Untitled"_s);
}

TEST_F(HistorySidebarTest, AnUnreadableFavouritesFileIsSetAsideBeforeTheFirstWrite) {
    QFile file(favoritesPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The JSON breaks off inside its first object, so no entry can be read from it and the sidebar
    // comes up with no favourites.
    file.write("[{\"id\": \"broken\"");
    file.close();
    auto view = sidebar();
    EXPECT_TRUE(view->favorites().empty());
    Modal::queueAnswer(ModalAnswer{ModalAnswer::firstButton, false, u"Mine"_s});
    view->saveFavorite(u"SELECT 1"_s);
    // The damaged list is kept under a name carrying the time, and the user is told.
    const QStringList aside = QDir(dir.path()).entryList({u"favorites.corrupt-*.json"_s});
    ASSERT_EQ(aside.size(), 1);
    QFile kept(dir.path() + u'/' + aside.front());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("[{\"id\": \"broken\""));
    ASSERT_EQ(Modal::shown().size(), 2u);
    EXPECT_EQ(std::get<ModalAlert>(Modal::shown()[1]).text, u"Some favourites couldn\u2019t be read"_s);
    EXPECT_TRUE(std::get<ModalAlert>(Modal::shown()[1]).informativeText.contains(aside.front()));
    auto stored = model->favorites()->load();
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ((*stored)[0].name, u"Mine"_s);
}

TEST_F(HistorySidebarTest, AFavouriteThatCannotBeReadLeavesTheOthersListed) {
    // The middle entry is the one that can't be read, its id not being a UUID. It splits the two
    // good ones: Stock is at index 1 in the view but at index 2 in the file, so a deletion by
    // position could take the wrong entry.
    const QByteArray original =
        R"([{"id":"6F9619FF-8B86-D011-B42D-00CF4FC964FF","name":"Totals","sql":"SELECT 1"},)"
        R"({"id":"later","name":"Later","sql":"SELECT 3"},)"
        R"({"id":"7A9619FF-8B86-D011-B42D-00CF4FC964FF","name":"Stock","sql":"SELECT 2"}])";
    QFile file(favoritesPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(original);
    file.close();
    auto view = sidebar();
    ASSERT_EQ(view->favorites().size(), 2u);
    EXPECT_EQ(view->favorites()[0].name, u"Totals"_s);
    EXPECT_EQ(view->favorites()[1].name, u"Stock"_s);
    EXPECT_EQ(view->favoritesSection()->childCount(), 2);
    const QStringList aside = QDir(dir.path()).entryList({u"favorites.corrupt-*.json"_s});
    ASSERT_EQ(aside.size(), 1);

    // The first change says what was set aside (no window said it yet), once; the entry that
    // couldn't be read stays in the file set aside.
    const auto told = [] {
        // Counts over everything shown so far, so the number grows only if another such notice
        // appears. Whatever was shown that isn't a ModalAlert is passed over by get_if.
        return std::count_if(Modal::shown().begin(), Modal::shown().end(), [](const auto& shown) {
            const auto* alert = std::get_if<ModalAlert>(&shown);
            return alert && alert->text == u"Some favourites couldn\u2019t be read"_s;
        });
    };
    // Deleting by the listed favourite's own id: the right one goes from the store too.
    view->deleteFavorite(view->favorites().front().id);
    EXPECT_EQ(told(), 1);
    auto stored = model->favorites()->load();
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ(stored->front().name, u"Stock"_s);
    view->deleteFavorite(view->favorites().front().id);
    EXPECT_EQ(told(), 1);
    EXPECT_EQ(model->favorites()->load(), std::vector<Favorite>{});
    QFile kept(dir.path() + u'/' + aside.front());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // Byte for byte as written at the start: neither deletion touches this copy, so Totals, Stock
    // and the unread entry are all still in it.
    EXPECT_EQ(kept.readAll(), original);
}

TEST_F(HistorySidebarTest, RowsOpenInsertAndCopy) {
    record(u"SELECT 7"_s, u"local"_s, u"Sales"_s); // the saved connection's name in another case
    std::vector<QString> inserted;
    auto view = sidebar(&inserted);
    QTreeWidgetItem* row = view->historySection()->child(0);
    ASSERT_NE(row, nullptr);
    std::unique_ptr<QMenu> menu(view->contextMenu(row));
    ASSERT_NE(menu, nullptr);
    menuItem(menu.get(), u"Insert at Cursor"_s)->trigger();
    EXPECT_EQ(inserted, std::vector<QString>{u"SELECT 7"_s});
    menuItem(menu.get(), u"Copy"_s)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), u"SELECT 7"_s);
    // A history entry holds its connection by name, so opening has to look up the saved one:
    // "local" finds "Local" ignoring case, and the tab gets that connection's id along with the
    // entry's database and text.
    menuItem(menu.get(), u"Open in New Tab"_s)->trigger();
    ASSERT_EQ(model->tabs().size(), 1u);
    EXPECT_EQ(model->tabs().front()->connectionID(), local().id);
    EXPECT_EQ(model->tabs().front()->database(), u"Sales"_s);
    EXPECT_EQ(model->tabs().front()->text(), u"SELECT 7"_s);
}

class TabHistoryPopoverTest : public EditorWindowTest {};

TEST_F(TabHistoryPopoverTest, TheTabsOwnConnectionComesFirstByExactName) {
    std::vector<QueryHistoryEntry> entries;
    for (const char* name : {"Dev", "Prod", "prod", "Prod", "Dev"}) {
        QueryHistoryEntry e;
        e.connectionName = QString::fromUtf8(name);
        e.sql = QString::number(entries.size());
        entries.push_back(e);
    }
    // Exact matches move to the front and both groups keep their order: of Dev 0, Prod 1, prod 2,
    // Prod 3 and Dev 4, asking for "Prod" gives 1, 3, 0, 2, 4. Lower-case "prod" isn't a match,
    // and with no name to look for entry 0 stays first.
    const auto ordered = TabHistoryPopover::ordered(entries, u"Prod"_s);
    QStringList order;
    for (const auto& e : ordered)
        order << e.sql;
    EXPECT_EQ(order, (QStringList{u"1"_s, u"3"_s, u"0"_s, u"2"_s, u"4"_s}));
    EXPECT_EQ(TabHistoryPopover::ordered(entries, std::nullopt).front().sql, u"0"_s);
}

TEST_F(TabHistoryPopoverTest, ATabWithoutConnectionCannotRunAndAnEmptyHistorySaysSo) {
    EditorTabModel* tab = newTab(QString(), false);
    TabHistoryPopover empty(*model, *tab, [](const QString&, bool) {});
    EXPECT_TRUE(empty.entries().empty());
    EXPECT_FALSE(empty.emptyNote()->isHidden());
    record(u"SELECT 1"_s, u"Local"_s);
    TabHistoryPopover popover(*model, *tab, [](const QString&, bool) {});
    ASSERT_EQ(popover.entries().size(), 1u);
    EXPECT_FALSE(popover.runButton(0)->isEnabled());
    EXPECT_EQ(popover.metaText(0), u"Local \u00B7 34 ms"_s);
}

TEST_F(TabHistoryPopoverTest, RunOpensANewTabOnThePopoverTabsOwnConnection) {
    // Two saved connections whose names match ignoring case: the name can't tell them apart.
    SavedConnection twin = local();
    twin.id = QUuid::createUuid();
    twin.name = u"local"_s;
    // The twin stands first, so a search by name ignoring case would stop at it. The id checked at
    // the end tells whether the popover's own tab decided the connection instead.
    std::vector<SavedConnection> both{twin, local()};
    ASSERT_TRUE(store->save(both).has_value());
    addRule(u"SELECT 5"_s, {intRows(1)});
    EditorWindow& w = open();
    // The window opens with a tab of its own. Closing it leaves the tab made below as the only
    // one, so the count of 2 after Run means one new tab.
    model->close(model->tabs().front()->id());
    EditorTabModel* tab = newTab(u"SELECT 0"_s); // on "Local", the second in the store
    // The recorded run carries no database, so "master" on the new tab has to come from this one.
    model->setDatabase(u"master"_s, *tab);
    editor(*tab);
    record(u"SELECT 5"_s, u"Local"_s);
    EditorToolbar& bar = *w.editorToolbar();
    bar.showHistory();
    ASSERT_NE(bar.historyPopover(), nullptr);
    QTest::mouseClick(bar.historyPopover()->runButton(0), Qt::LeftButton);
    settle();
    EXPECT_EQ(bar.historyPopover(), nullptr); // closed first
    ASSERT_EQ(model->tabs().size(), 2u);
    EditorTabModel* opened = model->selectedTab();
    EXPECT_NE(opened, tab);
    EXPECT_EQ(opened->connectionID(), local().id);
    EXPECT_EQ(opened->database(), u"master"_s);
    EXPECT_EQ(tab->text(), u"SELECT 0"_s);
    ASSERT_TRUE(waitUntil([&] { return opened->runModel() && !opened->runModel()->results().empty(); }));
}

// A run is kept in the history at the window's clock, and the tab's history counts its age from the
// same clock, as the sidebar does.
TEST_F(TabHistoryPopoverTest, ARunIsDatedAndAgedByTheWindowsClock) {
    auto clock = std::make_shared<ManualTimeSource>(QDateTime(QDate(2026, 5, 4), QTime(10, 0), Qt::UTC));
    time = clock;
    remakeWindowModel();
    addRule(u"SELECT 5"_s, {intRows(1)});
    EditorWindow& w = open();
    model->close(model->tabs().front()->id());
    EditorTabModel* tab = newTab(u"SELECT 0"_s);
    editor(*tab);
    record(u"SELECT 5"_s, u"Local"_s, {}, 86400);
    EditorToolbar& bar = *w.editorToolbar();
    bar.showHistory();
    ASSERT_NE(bar.historyPopover(), nullptr);
    QTest::mouseClick(bar.historyPopover()->runButton(0), Qt::LeftButton);
    settle();
    EditorTabModel* opened = model->selectedTab();
    ASSERT_TRUE(waitUntil([&] { return opened->runModel() && !opened->runModel()->isRunning() &&
                                       !opened->runModel()->results().empty(); }));
    ASSERT_TRUE(waitUntil([&] { return model->history()->search(QString(), 10).size() == 2; }));
    const auto kept = model->history()->search(QString(), 10);
    // The manual clock hasn't moved since the run, so the dates can be compared for equality; the
    // entry recorded by hand is a day older and can't match.
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const QueryHistoryEntry& e) {
        return e.date == clock->now().toUTC();
    })) << "the run is dated by the window's clock";

    // At 12:00 on 4 May the run of 10:00 is 2 hours old and the recorded one 26 hours. The popover
    // is opened anew, since Run closed the first.
    clock->advance(2 * 3600);
    bar.showHistory();
    ASSERT_NE(bar.historyPopover(), nullptr);
    QStringList ages;
    for (const QLabel* label : bar.historyPopover()->findChildren<QLabel*>())
        ages << label->text();
    EXPECT_TRUE(ages.contains(u"2 hr. ago"_s)) << ages.join(u" | "_s).toStdString();
    EXPECT_TRUE(ages.contains(u"yesterday"_s)) << ages.join(u" | "_s).toStdString();
}

TEST_F(TabHistoryPopoverTest, InsertGoesIntoThePopoverTabsEditorAndADoubleClickNeverRuns) {
    EditorWindow& w = open();
    EditorTabModel* tab = model->tabs().front();
    SQLEditorController& e = editor(*tab);
    e.setText(u"SELECT 1"_s);
    // An empty selection at 8 puts the caret after the last character of "SELECT 1"; the inserted
    // query follows it after a blank line.
    e.setSelection({8, 8});
    record(u"SELECT 2"_s, u"Local"_s);
    EditorToolbar& bar = *w.editorToolbar();
    bar.showHistory();
    // The row has a widget of its own, so the double-click goes to that and not to the list. One
    // tab at the end shows that nothing ran, since a run would open a second.
    QTest::mouseDClick(bar.historyPopover()->list()->itemWidget(bar.historyPopover()->list()->item(0)),
                       Qt::LeftButton);
    settle();
    EXPECT_EQ(e.text(), u"SELECT 1\n\nSELECT 2"_s);
    EXPECT_EQ(model->tabs().size(), 1u);
}

class ConnectionPickersTest : public EditorWindowTest {};

TEST_F(ConnectionPickersTest, ATabWithoutConnectionShowsNoDotAndADisabledDefaultDatabase) {
    EditorTabModel* tab = newTab(QString(), false);
    ConnectionPickers pickers(*hub, *tab);
    EXPECT_TRUE(pickers.statusDot()->isHidden());
    EXPECT_EQ(pickers.connectionPicker()->currentText(), u"No connection"_s);
    EXPECT_EQ(pickers.connectionPicker()->count(), 2);
    EXPECT_FALSE(pickers.databasePicker()->isEnabled());
    EXPECT_EQ(pickers.databasePicker()->currentText(), u"Default"_s);
    EXPECT_TRUE(pickers.reloadButton()->isHidden());
}

TEST_F(ConnectionPickersTest, ChoosingSwitchesTheTabAndDefaultMeansNoDatabase) {
    TdsResultSet listed;
    listed.columns = {{u"name"_s, TdsType::NVarChar, 128}};
    listed.rows = {{u"master"_s}, {u"Sales"_s}};
    addRule(u"SELECT name FROM sys.databases WHERE state = 0 ORDER BY name"_s, {listed});
    EditorTabModel* tab = newTab(QString(), false);
    ConnectionPickers pickers(*hub, *tab);
    // Setting the index in code doesn't make QComboBox emit activated(), which marks a user's
    // choice, so the test emits it itself.
    pickers.connectionPicker()->setCurrentIndex(1);
    Q_EMIT pickers.connectionPicker()->activated(1);
    ASSERT_TRUE(waitUntil([&] { return tab->connectionID() == local().id; }));
    EXPECT_NE(tab->runModel(), nullptr);
    EXPECT_FALSE(pickers.statusDot()->isHidden());
    EXPECT_TRUE(pickers.databasePicker()->isEnabled());
    pickers.chooseDatabase(u"Sales"_s);
    EXPECT_EQ(tab->database(), u"Sales"_s);
    EXPECT_EQ(pickers.databasePicker()->currentText(), u"Sales"_s);
    // A null name is the "Default" choice and takes the database off the tab; it isn't stored as
    // an empty name.
    pickers.chooseDatabase(QString());
    EXPECT_FALSE(tab->database().has_value());
    ASSERT_TRUE(waitUntil([&] { return tab->schemaStatus().has_value(); }));
    // A database the server's list leaves out (made since, or not listed to this login) is still
    // the one shown, once the list has been read.
    ASSERT_TRUE(waitUntil([&] { return tab->schema().has_value(); }));
    ASSERT_EQ(tab->schema()->databases, (QStringList{u"master"_s, u"Sales"_s}));
    pickers.chooseDatabase(u"Archive2019"_s);
    ASSERT_TRUE(waitUntil([&] { return tab->schema().has_value(); }));
    EXPECT_EQ(pickers.databasePicker()->currentText(), u"Archive2019"_s);
    EXPECT_EQ(pickers.databasePicker()->count(), 4); // Default, master, Sales and the tab's own
    EXPECT_FALSE(pickers.reloadButton()->isHidden());
    EXPECT_TRUE(pickers.reloadButton()->toolTip().startsWith(
        u"Reload the schema used for completion and checks ("_s));
}

} // namespace
} // namespace orvek::testing
