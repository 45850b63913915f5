/*
 * Drives the object explorer's view as a user would, with keys, clicks, menus and sheets, against
 * a model connected to a scripted server. Most tests build the view, open the tree down to the
 * Orders table, act, and then compare the tree's rows, the model's state, the editor's tabs or the
 * statements the server received. Rows are addressed by id, because their numbers shift whenever a
 * folder loads or a filter applies. Rules, stored passwords and queued dialog answers must be in
 * place before the action that uses them.
 */
#include "SidebarTestSupport.h"

#include "AppLogic/Environment/PasswordCalls.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "SQLKit/Dependencies/DependencyQueries.h"
#include "SQLKit/Tools/ToolSQL.h"
#include "StudioUI/Sidebar/ExplorerRowView.h"
#include "StudioUI/Sidebar/FolderFilterSheet.h"
#include "StudioUI/Sidebar/PropertiesPanel.h"
#include "support/GatedPasswordStore.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

#include <array>

using namespace orvek;
using namespace orvek::testing;

using ObjectExplorerViewTest = SidebarTest;

TEST_F(ObjectExplorerViewTest, showsTheEmptyStateUntilAServerIsConnectingOrConnected) {
    makeView();
    EXPECT_TRUE(view->emptyState()->isVisible());
    EXPECT_FALSE(tree()->isVisible());
    // The task is kept and not awaited, so the state in the middle of connecting can be looked at.
    // It is awaited further down, by moving it into waitFor.
    QCoro::Task<> connecting = explorer->connect(saved);
    ASSERT_TRUE(waitUntil([&] { return !explorer->connecting().empty(); }));
    settle(1);
    // Connecting alone already shows the tree, with the busy indicator by the Connect menu.
    EXPECT_TRUE(tree()->isVisible());
    EXPECT_TRUE(view->connectingIndicator()->isVisible());
    QCoro::waitFor(std::move(connecting));
    settle(2);
    EXPECT_FALSE(view->connectingIndicator()->isVisible());
    EXPECT_EQ(tree()->rows()->row(0).id, serverKey());
}

TEST_F(ObjectExplorerViewTest, rowsLandAsInsertionsSoTheSelectionSurvivesLoading) {
    makeView();
    openDownToOrders();
    select(tablesID());
    // The spies start after the tree has been opened, so they count what the next steps cause and
    // not the first load.
    QSignalSpy resets(tree()->rows(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(tree()->rows(), &QAbstractItemModel::rowsInserted);
    // Expanding the table above the selection through its chevron loads its folders.
    const int ordersRow = rowOf(ordersID());
    ASSERT_GE(ordersRow, 0);
    // The click goes where the row view places the chevron, so this also covers the tree's own hit
    // testing.
    const auto g = ExplorerRowView::layout(*explorer, tree()->rows()->row(ordersRow),
                                           QRectF(tree()->rowRect(ordersRow)), tree()->font());
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, g.chevron.center().toPoint());
    ASSERT_TRUE(waitUntil([&] { return rowOf(ordersColumnsID()) >= 0; }));
    EXPECT_TRUE(explorer->isExpanded(node(ordersID())));
    // A model reset makes a Qt view drop its selection, so a count of zero is what lets the
    // selection last.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_GT(inserts.count(), 0);
    EXPECT_EQ(tree()->selectedIDs(), QStringList{tablesID()});
    // Filtering removes rows the same way; the selected folder stays selected.
    view->filterField()->setFocus();
    QTest::keyClicks(view->filterField(), u"Ord"_s);
    EXPECT_EQ(explorer->filter(), u"Ord"_s);
    settle(2);
    // rowOf gives a negative number for an id that isn't shown; "Ord" doesn't match Customers.
    EXPECT_LT(rowOf(tablesID() + u"/i:table:dbo.Customers"_s), 0);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(tree()->selectedIDs(), QStringList{tablesID()});
}

TEST_F(ObjectExplorerViewTest, aFailedConnectionShowsTheBannerWithEditOnlyWhileTheConnectionIsSaved) {
    makeView();
    // The copy keeps the saved connection's id and changes just the port. That is why the failure
    // is reported under the saved id and Edit can open the saved entry.
    SavedConnection broken = saved;
    broken.port = 1; // nothing listens there
    QCoro::waitFor(explorer->connect(broken));
    settle(2);
    ASSERT_TRUE(explorer->lastError().has_value());
    EXPECT_TRUE(view->banner()->isVisible());
    EXPECT_EQ(view->bannerText()->text(), *explorer->lastError());
    // The message can carry text that came from outside, and plain text keeps Qt from reading it
    // as markup.
    EXPECT_EQ(view->bannerText()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(view->bannerEditButton()->isVisible());
    view->bannerEditButton()->click();
    EXPECT_EQ(view->connectionSheet(), std::optional(ConnectionFormMode::edit(saved.id)));
    view->setConnectionSheet(std::nullopt);
    // Closing the banner clears the message only.
    view->bannerCloseButton()->click();
    EXPECT_FALSE(view->banner()->isVisible());
    // The failed id outlives the message, so closing the banner must not be taken as forgetting
    // which connection failed.
    EXPECT_EQ(explorer->failedConnectionID(), std::optional(saved.id));
    // Once the saved connection is gone, the banner offers no edit.
    ASSERT_TRUE(QCoro::waitFor(connections->deleteConnection(saved.id)).has_value());
    // The same connection fails again, but its id no longer names a saved one, so the banner
    // returns without its Edit button.
    QCoro::waitFor(explorer->connect(broken));
    settle(2);
    EXPECT_TRUE(view->banner()->isVisible());
    EXPECT_FALSE(view->bannerEditButton()->isVisible());
}

TEST_F(ObjectExplorerViewTest, keysExpandCollapseRefreshAndDeleteOpensAnUnrunDropTab) {
    makeView();
    openDownToOrders();
    tree()->setFocus();
    select(ordersID());
    const ExplorerNode orders = node(ordersID());
    QTest::keyClick(tree(), Qt::Key_Right);
    EXPECT_TRUE(explorer->isExpanded(orders));
    // Right on an expanded node is ignored; Left collapses it and never moves to the parent.
    QTest::keyClick(tree(), Qt::Key_Left);
    EXPECT_FALSE(explorer->isExpanded(orders));
    EXPECT_EQ(tree()->selectedIDs(), QStringList{ordersID()});
    // The node is already collapsed here. Qt's own tree would move to the parent on this key, and
    // the selection must stay on Orders.
    QTest::keyClick(tree(), Qt::Key_Left);
    EXPECT_EQ(tree()->selectedIDs(), QStringList{ordersID()});

    const std::size_t tabsBefore = editor->tabs().size();
    // Both keys must do the same. Closing the tab at the end of a round brings the count back to
    // tabsBefore, so the second key is checked against the same number.
    for (Qt::Key key : {Qt::Key_Delete, Qt::Key_Backspace}) {
        QTest::keyClick(tree(), key);
        ASSERT_EQ(editor->tabs().size(), tabsBefore + 1);
        EditorTabModel* tab = editor->selectedTab();
        EXPECT_EQ(tab->title(), u"Drop Orders"_s);
        EXPECT_EQ(tab->connectionID(), std::optional(saved.id));
        EXPECT_EQ(tab->database(), std::optional<QString>(u"Sales"_s));
        EXPECT_TRUE(tab->text().contains(u"DROP TABLE"_s)) << tab->text().toStdString();
        editor->close(tab->id());
        settle(1);
    }
    // Two separate proofs that the script was opened and not executed: nothing was handed over to
    // run, and no DROP TABLE reached the server.
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(countSent(*server, u"DROP TABLE"_s), 0);

    // Ctrl+R refreshes the single selected node; Ctrl+Shift+R and a folder Delete do nothing.
    const int sentBefore = countSent(*server, tablesFragment());
    select(tablesID());
    QTest::keyClick(tree(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(tree(), Qt::Key_Delete);
    settle(2);
    EXPECT_EQ(countSent(*server, tablesFragment()), sentBefore);
    EXPECT_EQ(editor->tabs().size(), tabsBefore);
    QTest::keyClick(tree(), Qt::Key_R, Qt::ControlModifier);
    // Refresh reads in the background, so the test waits for the statement to arrive instead of
    // checking at once.
    ASSERT_TRUE(waitUntil([&] { return countSent(*server, tablesFragment()) > sentBefore; }));
}

TEST_F(ObjectExplorerViewTest, commandsArePerformedOncePerSerialAndRevealSelects) {
    navigator.send(StudioNavigator::ExplorerCommand::filter); // before the view: not performed
    makeView();
    openDownToOrders();
    // The command sent before the view existed would have moved the focus to the filter field if
    // the view had replayed it.
    EXPECT_FALSE(view->filterField()->hasFocus());
    select(ordersID());
    navigator.send(StudioNavigator::ExplorerCommand::expandAll);
    // The early command took serial 1, so this one is 2. A command uses up its number even when no
    // view was there to perform it.
    EXPECT_EQ(navigator.command()->serial, 2);
    ASSERT_TRUE(waitUntil([&] { return explorer->isExpanded(node(ordersID())); }));
    navigator.send(StudioNavigator::ExplorerCommand::collapseAll);
    EXPECT_FALSE(explorer->isExpanded(node(ordersID())));
    // Filter on a selected, expandable folder opens its filter sheet.
    select(tablesID());
    navigator.send(StudioNavigator::ExplorerCommand::filter);
    // The same command has two meanings: with a folder selected that can be filtered, it opens
    // that folder's sheet instead of going to the filter field.
    ASSERT_TRUE(view->filterTarget().has_value());
    EXPECT_EQ(view->filterTarget()->id, tablesID());
    ASSERT_NE(qobject_cast<FolderFilterSheet*>(view->presented()), nullptr);
    // Rejecting the sheet must also clear the target, or the view would still hold a sheet as
    // open.
    static_cast<QDialog*>(view->presented())->reject();
    settle(1);
    EXPECT_FALSE(view->filterTarget().has_value());
    // Reveal selects exactly the row, then clears the request.
    tree()->selectionModel()->select(tree()->rows()->index(rowOf(salesID())), QItemSelectionModel::Select);
    navigator.setRevealID(ordersID());
    EXPECT_EQ(tree()->selectedIDs(), QStringList{ordersID()});
    EXPECT_FALSE(navigator.revealID().has_value());
}

TEST_F(ObjectExplorerViewTest, menusFollowTheNodeKind) {
    makeView();
    openDownToOrders();
    {
        QMenu menu;
        // A "-" in the expected lists is a separator, so the grouping is checked along with the
        // titles and their order.
        EXPECT_EQ(
            contextTitles({serverKey()}, menu),
            (QStringList{u"New Query"_s, u"-"_s, u"Disconnect"_s, u"Refresh"_s, u"-"_s,
                         u"Restore Database\u2026"_s, u"-"_s, u"Start XEvent Profiler"_s,
                         u"Activity Monitor"_s, u"Analyze Server\u2026"_s, u"-"_s, u"Edit Connection\u2026"_s,
                         u"Delete Connection\u2026"_s, u"-"_s, u"Copy Server Name"_s}));
        menuAction(&menu, u"Copy Server Name"_s)->trigger();
        // The copied name has the form host, comma, port, as SQL Server clients write it. The port
        // is the one the test server listens on.
        EXPECT_EQ(QApplication::clipboard()->text(), u"127.0.0.1,"_s + QString::number(server->port()));
        // The server's report is asked of the analyses the studio gives, as the Tools menu asks it.
        menuAction(&menu, u"Analyze Server\u2026"_s)->trigger();
        EXPECT_EQ(analyses.analyzed, std::vector<QUuid>{saved.id});
    }
    {
        QMenu menu;
        EXPECT_EQ(contextTitles({databasesID()}, menu),
                  (QStringList{u"Refresh"_s, u"Filter\u2026"_s, u"-"_s, u"Restore Database\u2026"_s}));
        menuAction(&menu, u"Restore Database\u2026"_s)->trigger();
        ASSERT_TRUE(view->maintenance().has_value());
        EXPECT_TRUE(view->maintenance()->isRestore());
        // The sheet is closed through the dialog itself, and the view has to notice and drop its
        // maintenance state.
        static_cast<QDialog*>(view->presented())->accept();
        settle(1);
        EXPECT_FALSE(view->maintenance().has_value());
    }
    {
        QMenu menu;
        EXPECT_EQ(contextTitles({tablesID()}, menu),
                  (QStringList{u"Refresh"_s, u"Filter\u2026"_s, u"Group Objects by Schema"_s, u"-"_s,
                               u"New Query"_s}));
        menuAction(&menu, u"New Query"_s)->trigger();
        // The folder belongs to Sales, so the new tab takes that database from the folder's place
        // in the tree.
        EXPECT_EQ(editor->selectedTab()->database(), std::optional<QString>(u"Sales"_s));
    }
    {
        QMenu menu;
        EXPECT_EQ(
            contextTitles({ordersID()}, menu),
            (QStringList{u"Select Top 1000 Rows"_s, u"Open Data"_s, u"Generate Test Data\u2026"_s,
                         u"Compare Data With\u2026"_s, u"Show in ER Diagram"_s, u"-"_s, u"Script as \u25B8"_s,
                         u"Delete\u2026"_s, u"Rename\u2026"_s, u"-"_s, u"Find Usages"_s, u"Dependencies"_s,
                         u"Quick Documentation"_s, u"-"_s, u"Copy Name"_s, u"Copy Qualified Name"_s,
                         u"Copy DDL"_s, u"Copy Column List"_s, u"Properties"_s}));
        // The arrow in the listed title marks a submenu. The lookup here uses the title without
        // it.
        EXPECT_EQ(menuTitles(menuAction(&menu, u"Script as"_s)->menu()),
                  (QStringList{u"CREATE"_s, u"DROP"_s, u"DROP and CREATE"_s, u"-"_s, u"SELECT"_s, u"INSERT"_s,
                               u"UPDATE"_s, u"DELETE"_s}));
        EXPECT_EQ(menuAction(&menu, u"Delete\u2026"_s)->toolTip(),
                  u"Opens the DROP script in a new query tab. Nothing runs until you run it."_s);
        menuAction(&menu, u"Copy Name"_s)->trigger();
        // "Copy Name" copies schema and object, each in brackets, and leaves out the database.
        EXPECT_EQ(QApplication::clipboard()->text(), u"[dbo].[Orders]"_s);
        menuAction(&menu, u"Properties"_s)->trigger();
        ASSERT_NE(qobject_cast<PropertiesPanel*>(view->presented()), nullptr);
        static_cast<QDialog*>(view->presented())->accept();
        settle(1);
        EXPECT_FALSE(view->properties().has_value());
    }
    // A loading or empty placeholder alone has no menu; several rows get the diagram menu.
    {
        QMenu menu;
        EXPECT_TRUE(contextTitles({tablesID() + u"#loading"_s}, menu).isEmpty());
    }
    {
        QMenu menu;
        EXPECT_EQ(contextTitles({ordersID(), tablesID() + u"/i:table:dbo.Customers"_s}, menu),
                  QStringList{u"Diagram Selected"_s});
        // Clears earlier requests so that the size check below counts this one alone.
        dataTools.diagrams.clear();
        menuAction(&menu, u"Diagram Selected"_s)->trigger();
        ASSERT_EQ(dataTools.diagrams.size(), 1u);
        // The scope holds lower-case schema.table keys, so Orders from dbo is expected as
        // "dbo.orders". The database is passed separately.
        EXPECT_EQ(std::pair(dataTools.diagrams[0].database, dataTools.diagrams[0].scope),
                  std::pair(u"Sales"_s, ERScope::tables({u"dbo.orders"_s, u"dbo.customers"_s})));
    }
    {
        QMenu menu;
        // A table together with a folder can't be diagrammed. The menu then holds a single line
        // that says what to select instead of being empty.
        EXPECT_EQ(contextTitles({ordersID(), tablesID()}, menu),
                  QStringList{u"Select tables of one database to diagram them"_s});
    }
}

TEST_F(ObjectExplorerViewTest, aFailedServerGetsTheShortMenu) {
    makeView();
    SavedConnection broken = saved;
    broken.port = 1;
    // The stored entry is replaced by the broken one under the same id, so the store and the
    // reconnect below agree on the port.
    ASSERT_TRUE(env.connectionStore->save({broken}).has_value());
    // Remembered after a failure: the server stays in the tree with its error.
    QCoro::waitFor(explorer->connect(saved));
    QCoro::waitFor(explorer->reconnect(saved.id, broken));
    settle(2);
    const auto failed = explorer->server(saved.id);
    // Checks that the server is still listed before reading its error, since the lookup gives an
    // empty optional for an unknown id.
    ASSERT_TRUE(failed && failed->error);
    QMenu menu;
    EXPECT_EQ(contextTitles({serverKey()}, menu),
              (QStringList{u"Reconnect"_s, u"Remove"_s, u"-"_s, u"Edit Connection\u2026"_s,
                           u"Delete Connection\u2026"_s, u"-"_s, u"Copy Server Name"_s}));
}

TEST_F(ObjectExplorerViewTest, toolbarAndConnectMenuFollowSelectionAndServers) {
    makeView();
    EXPECT_FALSE(view->refreshButton()->isEnabled());
    {
        QMenu menu;
        // The menu is filled anew each time it is needed, so its entries reflect the state at that
        // moment. That is why the check after connecting uses a second menu.
        view->fillConnectMenu(&menu);
        EXPECT_EQ(menuTitles(&menu),
                  (QStringList{u"Local  \u2014  127.0.0.1,"_s + QString::number(server->port()) +
                                   u" \u00B7 "_s + saved.username + u" \u25B8"_s,
                               u"-"_s, u"New Connection\u2026"_s}));
        QMenu* sub = menu.actions().front()->menu();
        EXPECT_EQ(menuTitles(sub),
                  (QStringList{u"Connect"_s, u"Edit Connection\u2026"_s, u"Delete Connection\u2026"_s}));
        EXPECT_TRUE(menuAction(sub, u"Connect"_s)->isEnabled());
        menuAction(sub, u"Connect"_s)->trigger();
    }
    // Both conditions are needed: the server must be listed and no connect may be pending, or the
    // state of the buttons could still change.
    ASSERT_TRUE(
        waitUntil([&] { return explorer->server(saved.id).has_value() && explorer->connecting().empty(); }));
    settle(2);
    {
        QMenu menu;
        view->fillConnectMenu(&menu);
        // A server that is already connected can't be connected again from its submenu.
        EXPECT_FALSE(menuAction(menu.actions().front()->menu(), u"Connect"_s)->isEnabled());
    }
    EXPECT_TRUE(view->refreshButton()->isEnabled());
    EXPECT_EQ(view->refreshButton()->toolTip(), u"Refresh every connected server"_s);
    // A server is connected but nothing is selected, so there is nothing to disconnect or filter.
    // Refresh stays available because without a selection it covers all connected servers.
    EXPECT_FALSE(view->disconnectButton()->isEnabled());
    EXPECT_FALSE(view->filterButton()->isEnabled());
    open(serverKey());
    select(databasesID());
    EXPECT_TRUE(view->filterButton()->isEnabled());
    EXPECT_EQ(view->refreshButton()->toolTip(), u"Refresh the selected node"_s);
    // A folder is selected, not the server. Disconnect acts on the server the selected node
    // belongs to, which the click below confirms.
    EXPECT_TRUE(view->disconnectButton()->isEnabled());
    view->disconnectButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !explorer->server(saved.id).has_value(); }));
    settle(2);
    EXPECT_TRUE(view->emptyState()->isVisible());
}

TEST_F(ObjectExplorerViewTest, doubleClicksOpenDataScriptOrExpandAndDragCarriesTheName) {
    makeView();
    openDownToOrders();
    // A table: its detail is read, then the data browser opens.
    server->addRule(containing(u"FROM sys.columns"_s, {textResult({u"name"_s}, {})}));
    view->defaultAction(node(ordersID()));
    // Folders toggle on each double click.
    const int salesRow = rowOf(salesID());
    // The tree was opened down to Orders, so Sales is expanded and the first double click
    // collapses it.
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, tree()->rowRect(salesRow).center());
    EXPECT_FALSE(explorer->isExpanded(node(salesID())));
    // The row is looked up again, since a row number is valid just until the tree changes.
    QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, tree()->rowRect(rowOf(salesID())).center());
    EXPECT_TRUE(explorer->isExpanded(node(salesID())));
    // Drag: an object's quoted name, a server's title, nothing for a placeholder.
    EXPECT_EQ(tree()->rows()->dragText(ordersID()), u"[dbo].[Orders]"_s);
    EXPECT_EQ(tree()->rows()->dragText(serverKey()), node(serverKey()).title);
    EXPECT_TRUE(tree()->rows()->dragText(tablesID() + u"#loading"_s).isEmpty());
}

TEST_F(ObjectExplorerViewTest, deletingASavedConnectionAsksFirstThenTakesItsServerOut) {
    makeView();
    connectLocal();
    // Cancelled: nothing changes.
    view->setPendingDelete(saved);
    ASSERT_TRUE(waitUntil([&] { return !view->pendingDelete().has_value(); }));
    const auto& shown = std::get<ModalAlert>(Modal::shown().back());
    EXPECT_EQ(shown.text, u"Delete the saved connection \u201CLocal\u201D?"_s);
    EXPECT_EQ(shown.informativeText,
              u"Only the saved connection and its password are removed. Nothing on the server changes."_s);
    EXPECT_EQ(connections->connections().size(), 1u);
    // The answer has to be queued before the delete is requested, because the question takes it
    // from the queue.
    Modal::queueAnswer(ModalAnswer::firstButton);
    view->setPendingDelete(saved);
    ASSERT_TRUE(waitUntil([&] { return !explorer->server(saved.id).has_value(); }));
    EXPECT_TRUE(connections->connections().empty());
    // Two levels: value() unwraps the store's result, and the optional inside says whether a
    // password exists. An empty one means the password was removed, not that reading failed.
    EXPECT_FALSE(filePasswords->password(saved.id).value().has_value());
}

TEST_F(ObjectExplorerViewTest, propertiesAndFolderFilterSheets) {
    ExplorerItem item;
    item.kind = ExplorerItemKind::column;
    item.name = u"Id"_s;
    item.detail = {{u"parent_schema"_s, u"dbo"_s},
                   {u"parent_name"_s, u"Orders"_s},
                   {u"is_ms_shipped"_s, u"0"_s},
                   {u"data_type"_s, u"int"_s}};
    // The two parent fields are left out of the list. Other keys become titles by turning
    // underscores into spaces and capitalising each word, so is_ms_shipped reads "Is Ms Shipped",
    // and values are shown raw.
    EXPECT_EQ(PropertiesPanel::rows(item),
              (std::vector<std::pair<QString, QString>>{{u"Name"_s, u"Id"_s},
                                                        {u"Kind"_s, u"column"_s},
                                                        {u"Data Type"_s, u"int"_s},
                                                        {u"Is Ms Shipped"_s, u"0"_s}}));
    makeView();
    openDownToOrders();
    const ExplorerNode tables = node(tablesID());
    // Collapsed on purpose, so that finding the folder expanded later proves that applying a
    // filter opens it.
    explorer->setExpanded(tables, false, false);
    view->setFilterTarget(tables);
    auto* sheet = qobject_cast<FolderFilterSheet*>(view->presented());
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->field()->text().isEmpty());
    // Two spaces are a filter like any other text. They must come back untrimmed, both from the
    // model and in the field when the sheet is opened again.
    QTest::keyClicks(sheet->field(), u"  "_s);
    QTest::keyClick(sheet->field(), Qt::Key_Return);
    settle(1);
    EXPECT_EQ(explorer->folderFilter(tables), u"  "_s);
    EXPECT_TRUE(explorer->isExpanded(tables));
    view->setFilterTarget(tables);
    // The earlier pointer belonged to the sheet that was closed, so the new one has to be fetched
    // from the view.
    sheet = qobject_cast<FolderFilterSheet*>(view->presented());
    EXPECT_EQ(sheet->field()->text(), u"  "_s);
    sheet->clearButton()->click();
    settle(1);
    EXPECT_TRUE(explorer->folderFilter(tables).isEmpty());
}

TEST_F(ObjectExplorerViewTest, functionKeysActOnlyOnNamedObjects) {
    std::vector<std::pair<QString, DependencyDirection>> shown;
    QStringList documented;
    // The handlers record what they are asked for and open nothing. They capture the two local
    // lists by reference. The locate handler is left empty.
    actions.install({.show = [&](const DBObjectName& name, DependencyDirection d,
                                 const QUuid&) { shown.emplace_back(name.qualifiedName(), d); },
                     .quickDoc = [&](const DBObjectName& name, const QUuid&,
                                     QWidget*) { documented << name.qualifiedName(); },
                     .locate = {}});
    makeView();
    openDownToOrders();
    open(ordersID());
    open(ordersColumnsID());
    tree()->setFocus();
    select(ordersID());
    QTest::keyClick(tree(), Qt::Key_F7);
    // F7 without modifiers does nothing; the usages command needs Alt and Shift with it.
    EXPECT_TRUE(shown.empty());
    QTest::keyClick(tree(), Qt::Key_F7, Qt::AltModifier | Qt::ShiftModifier);
    ASSERT_EQ(shown.size(), 1u);
    // The name handed over includes the database, unlike the text copied by the menu, because
    // these tools need to know where to look.
    EXPECT_EQ(shown.front(), std::pair(u"[Sales].[dbo].[Orders]"_s, DependencyDirection::usages));
    QTest::keyClick(tree(), Qt::Key_F1);
    EXPECT_EQ(documented, QStringList{u"[Sales].[dbo].[Orders]"_s});
    // The installed handler took the request, so the view keeps no node of its own for quick
    // documentation.
    EXPECT_FALSE(view->quickDocNode().has_value());
    // A column has no name of its own for these tools: the keys are ignored.
    select(ordersColumnsID() + u"/i:column:dbo.Id"_s);
    QTest::keyClick(tree(), Qt::Key_F1);
    QTest::keyClick(tree(), Qt::Key_F7, Qt::AltModifier);
    // Both counts are unchanged from before the column was selected, so neither key reached a
    // handler.
    EXPECT_EQ(documented.size(), 1);
    EXPECT_EQ(shown.size(), 1u);
}

namespace {

// What the row model announced, read at the moment of each signal.
struct RowSignals {
    // Ids are recorded instead of row numbers, since a number means a different row after the next
    // change.
    QStringList inserted, removed, changed;
    int resets = 0, layouts = 0;
    RowSignals(ExplorerRowModel* rows) {
        QObject::connect(rows, &QAbstractItemModel::rowsInserted, rows,
                         [this, rows](const QModelIndex&, int a, int b) {
                             for (int r = a; r <= b; ++r)
                                 inserted << rows->row(r).id;
                         });
        // Removed ids are read just before the removal, while the rows still exist. The inserted
        // ones are read after the insertion for the same reason. Both ends of the signalled range
        // are included.
        QObject::connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, rows,
                         [this, rows](const QModelIndex&, int a, int b) {
                             for (int r = a; r <= b; ++r)
                                 removed << rows->row(r).id;
                         });
        QObject::connect(rows, &QAbstractItemModel::dataChanged, rows,
                         [this, rows](const QModelIndex& a, const QModelIndex& b) {
                             for (int r = a.row(); r <= b.row(); ++r)
                                 changed << rows->row(r).id;
                         });
        QObject::connect(rows, &QAbstractItemModel::modelReset, rows, [this] { ++resets; });
        QObject::connect(rows, &QAbstractItemModel::layoutChanged, rows, [this] { ++layouts; });
    }
};

// Lists the ids the tree's row model holds, in order. Compared with the overload below, it shows
// whether a series of small edits left the tree's rows equal to the model's.
std::vector<QString> ids(const ExplorerRowModel& rows) {
    std::vector<QString> out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out.push_back(rows.row(r).id);
    return out;
}

// The same for the rows the explorer computes afresh, which serve as the expected list.
std::vector<QString> ids(const std::vector<ExplorerRow>& rows) {
    std::vector<QString> out;
    for (const ExplorerRow& r : rows)
        out.push_back(r.id);
    return out;
}

} // namespace

TEST_F(ObjectExplorerViewTest, aLandingFolderInsertsOnlyItsOwnRowsAndAnnouncesOnlyItsFolder) {
    // A second server below the first, opened, so the folder lands between unchanged rows.
    SavedConnection other = savedConnection(*server, u"Other"_s);
    ASSERT_TRUE(filePasswords->setPassword(server->options().password, other.id).has_value());
    makeView();
    openDownToOrders();
    QCoro::waitFor(explorer->connect(other));
    settle(2);
    const QString otherKey = ExplorerIds::server(other.id);
    open(otherKey);
    open(otherKey + u"/f:databases"_s);
    // Orders is opened before the recording starts, so the one load recorded is that of its
    // Columns folder.
    open(ordersID());
    select(otherKey + u"/f:databases"_s);
    const int rowsBefore = tree()->rows()->rowCount();
    const int selectedBefore = rowOf(otherKey + u"/f:databases"_s);

    // From here on every signal counts. Opening anything else after this line would add rows that
    // the checks below reject.
    RowSignals seen(tree()->rows());
    open(ordersColumnsID());
    ASSERT_TRUE(explorer->children(node(ordersColumnsID())).isLoaded());
    settle(2);

    EXPECT_EQ(seen.resets, 0);
    EXPECT_EQ(seen.layouts, 0);
    ASSERT_FALSE(seen.inserted.isEmpty());
    // A placeholder's id is its folder's id followed by "#" and a word. Cutting at the "#" leaves
    // the folder's id, so a loading row that comes and goes counts as part of the folder.
    for (const QStringList* list : {&seen.inserted, &seen.removed})
        for (const QString& id : *list)
            EXPECT_TRUE(ExplorerIds::inSubtree(id.section(u'#', 0, 0), ordersColumnsID()))
                << id.toStdString();
    // The folder's own row (its count and chevron) and nothing else of the list.
    for (const QString& id : seen.changed)
        EXPECT_TRUE(ExplorerIds::inSubtree(id.section(u'#', 0, 0), ordersColumnsID())) << id.toStdString();
    EXPECT_TRUE(seen.changed.contains(ordersColumnsID()));
    // At most two changes: all of them belong to the folder, and a larger number would mean that
    // rows are repainted without need.
    EXPECT_LT(seen.changed.size(), 3);
    const int landed = int(explorer->visibleChildren(node(ordersColumnsID())).size());
    // The row count grows by just the folder's children, so a placeholder shown while loading must
    // be gone again.
    EXPECT_EQ(tree()->rows()->rowCount(), rowsBefore + landed);
    EXPECT_EQ(ids(*tree()->rows()), ids(explorer->rows()));
    // The selection below moved with its row.
    EXPECT_EQ(tree()->selectedIDs(), QStringList{otherKey + u"/f:databases"_s});
    // The selected row lies below the landed folder. If four columns landed, it would be four rows
    // further down, still with the same id.
    EXPECT_EQ(tree()->currentIndex().row(), selectedBefore + landed);
}

TEST_F(ObjectExplorerViewTest, aChangeInManyPlacesMovesTheSelectionAndCurrentRowByID) {
    makeView();
    openDownToOrders();
    open(ordersID());
    open(ordersColumnsID());
    select(ordersColumnsID());
    // Every separate edit past none goes as one layout change.
    tree()->rows()->setMaxEdits(0);
    RowSignals seen(tree()->rows());
    view->filterField()->setFocus();
    QTest::keyClicks(view->filterField(), u"Order"_s);
    settle(2);
    EXPECT_EQ(seen.resets, 0);
    EXPECT_GT(seen.layouts, 0);
    // Together with the layout count this shows that the other path was taken: no row was
    // announced as inserted on its own.
    EXPECT_TRUE(seen.inserted.isEmpty());
    EXPECT_LT(rowOf(tablesID() + u"/i:table:dbo.Customers"_s), 0);
    EXPECT_EQ(ids(*tree()->rows()), ids(explorer->rows()));
    // In a layout change the view keeps its selection through persistent indexes, which the row
    // model has to move by id. A wrong mapping would leave another row selected.
    EXPECT_EQ(tree()->selectedIDs(), QStringList{ordersColumnsID()});
    EXPECT_EQ(tree()->currentIndex().row(), rowOf(ordersColumnsID()));
    // Back to every row, in place.
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(view->filterField(), Qt::Key_Backspace);
    ASSERT_TRUE(explorer->filter().isEmpty());
    settle(2);
    EXPECT_GE(rowOf(tablesID() + u"/i:table:dbo.Customers"_s), 0);
    EXPECT_EQ(ids(*tree()->rows()), ids(explorer->rows()));
    EXPECT_EQ(tree()->selectedIDs(), QStringList{ordersColumnsID()});
    EXPECT_EQ(seen.resets, 0);
}

namespace {

// A usages visit as the catalog batch answers it: the object itself, then one row per user.
TdsResultSet renameUsageRows(const std::vector<std::array<QString, 4>>& users) {
    const auto text = [](const QString& name) { return TdsColumn{name, TdsType::NVarChar, 256}; };
    TdsResultSet set;
    set.columns = {text(u"role"_s), text(u"srv"_s), text(u"db"_s),
                   text(u"s"_s),    text(u"n"_s),   text(u"col"_s),
                   text(u"how"_s),  text(u"t"_s),   {u"found"_s, TdsType::Int}};
    // An invalid QVariant stands for a SQL NULL in the row.
    const QVariant null;
    // The object's own row comes first and carries no name or relation; its type U marks a user
    // table.
    set.rows.push_back({u"self"_s, null, u"Sales"_s, u"dbo"_s, null, null, null, u"U"_s, qlonglong(1)});
    for (const auto& [db, schema, name, how] : users)
        set.rows.push_back({u"rel"_s, null, db, schema, name, null, how, u"V"_s, qlonglong(1)});
    return set;
}

} // namespace

TEST_F(ObjectExplorerViewTest, renameOpensAScriptListingTheUsersReadFromTheServer) {
    const DBObjectName orders{u"Sales"_s, u"dbo"_s, u"Orders"_s};
    TdsRule failing;
    // The pattern is built by the same functions that produce the query, so the rule keeps
    // matching when the query's text changes.
    failing.pattern = ToolSQL::inDatabase(u"Sales"_s, DependencyQueries::usages(orders));
    failing.actions = {
        TdsMessage{229,
                   5,
                   14,
                   1,
                   u"The SELECT permission was denied on the object 'sql_expression_dependencies'."_s,
                   {}}};
    // The failure is used up by the first case. The next rule has the same pattern and answers the
    // second case, so the order of these rules and of the cases below must stay in step.
    failing.remainingUses = 1;
    server->addRule(failing);
    TdsRule usages;
    usages.pattern = failing.pattern;
    usages.actions = {renameUsageRows({{u"Sales"_s, u"dbo"_s, u"vOrders"_s, u"selects from"_s},
                                       {u"Sales"_s, u"dbo"_s, u"trOrders"_s, u"trigger on"_s}})};
    server->addRule(usages);
    // Users in other databases come from a separate statement, so they need a rule of their own.
    TdsRule across;
    across.pattern = DependencyQueries::usagesFromOtherDatabases(orders);
    across.actions = {renameUsageRows({{u"Reports"_s, u"dbo"_s, u"OrdersByMonth"_s, u"references"_s}})};
    server->addRule(across);

    makeView();
    openDownToOrders();
    // In the second case a user in Sales is listed without its database and one in Reports with
    // it. The relation "references" is worded as "references by name". The trigger is absent from
    // the expected lines although the server returns it.
    const struct {
        const char* what;
        QStringList lines; // after the first line, before the dynamic-SQL note
    } cases[] = {
        {"the users can't be read",
         {u"-- The objects that use [dbo].[Orders] couldn't be listed. sp_rename doesn't change them; check "
          u"them "
          u"before running this."_s}},
        {"the users are read",
         {u"-- sp_rename doesn't change the objects that use it. These name [dbo].[Orders] and break after "
          u"the "
          u"rename unless you change them too:"_s,
          u"--   dbo.vOrders (view, selects from)"_s,
          u"--   [Reports].[dbo].[OrdersByMonth] (view, references by name)"_s}},
    };
    for (const auto& c : cases) {
        const std::size_t tabs = editor->tabs().size();
        QMenu menu;
        ASSERT_FALSE(contextTitles({ordersID()}, menu).isEmpty());
        // The name is typed with spaces around it, and the script must contain it trimmed, as
        // Orders2.
        ModalAnswer answer{ModalAnswer::firstButton, false, u" Orders2 "_s};
        Modal::queueAnswer(answer);
        menuAction(&menu, u"Rename\u2026"_s)->trigger();
        // The script is written after the users have been read, so the tab appears some time after
        // the menu action.
        ASSERT_TRUE(waitUntil([&] { return editor->tabs().size() > tabs; })) << c.what;
        EditorTabModel* tab = editor->tabs().back();
        EXPECT_EQ(tab->title(), u"Rename Orders"_s) << c.what;
        const QStringList lines = tab->text().split(u'\n');
        // Beyond the case's own lines there are at least three more: the heading, the dynamic-SQL
        // note and the EXEC. The second case therefore needs six or more. The check also guards
        // the reads that follow.
        ASSERT_GE(lines.size(), c.lines.size() + 3) << c.what;
        EXPECT_EQ(lines.front(), u"-- Rename [dbo].[Orders] to [Orders2]."_s) << c.what;
        EXPECT_EQ(lines.mid(1, c.lines.size()), c.lines) << c.what << "\n" << tab->text().toStdString();
        // The old name is bracketed but the new one is not: sp_rename takes its second argument
        // literally, so brackets would become part of the table's name.
        EXPECT_EQ(lines.back(), u"EXEC sp_rename N'[dbo].[Orders]', N'Orders2';"_s) << c.what;
    }
    EXPECT_TRUE(ran.empty()); // opened, never run
}

// A connect held by a locked keyring shows the busy indicator with its Stop button while the window
// answers; Stop or Escape in the tree ends it at once, and the keyring's late answer neither logs in
// nor adds the server.
TEST_F(ObjectExplorerViewTest, aConnectWaitingForTheKeyringStopsWithItsButtonOrEscape) {
    // The store is shared between the test and the environment, so the test can hold back and
    // release a password that the model is waiting for.
    auto gate = std::make_shared<test::GatedPasswordStore>();
    gate->put(saved.id, server->options().password);
    // Has to be set before the model is made, so that the new model reads its passwords through
    // the gate.
    env.passwords = gate;
    explorer = makeModel();
    explorer->setChangeInterval(0);
    makeView();
    // Both ways of stopping run on the same model and view, so the second round also shows that a
    // stopped connect leaves them ready for another.
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "Stop");
        gate->close();
        // Sessions are counted per round, because the check at the end is that no login was added.
        const std::size_t logins = server->sessions().size();
        QCoro::Task<> connecting = explorer->connect(saved);
        // Waits until the password request is really held at the gate. Stopping sooner would not
        // test a connect that is stuck on the keyring.
        ASSERT_TRUE(waitUntil([&] { return gate->held() == 1; }));
        settle(1);
        EXPECT_TRUE(view->connectingIndicator()->isVisible());
        ASSERT_TRUE(view->stopConnectingButton()->isVisible());
        if (byEscape) {
            tree()->setFocus();
            QTest::keyClick(tree(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(view->stopConnectingButton(), Qt::LeftButton);
        }
        settle(1);
        // The gate is still closed here, so the connect ended without waiting for the keyring's
        // answer.
        EXPECT_TRUE(explorer->connecting().empty());
        EXPECT_FALSE(view->connectingIndicator()->isVisible());
        EXPECT_FALSE(view->stopConnectingButton()->isVisible());
        EXPECT_TRUE(view->emptyState()->isVisible());
        // Lets the late answer through and waits for the password queue to run dry. Without that
        // wait the checks below could pass simply because the answer had not arrived yet.
        gate->open();
        PasswordCalls::queue().waitForDone();
        // The stopped task still has to finish, and it is awaited so that nothing of this round
        // runs on into the next.
        QCoro::waitFor(std::move(connecting));
        settle(2);
        EXPECT_EQ(server->sessions().size(), logins);
        EXPECT_TRUE(explorer->servers().empty());
        EXPECT_TRUE(view->emptyState()->isVisible());
    }
}
