// The ER diagram tab over the explorer's catalog session of the TDS test server: the tab hosted in
// the editor groups, its header, overlays and zoom, the scroll area kept per tab, the table menus
// and their server actions, the one alert of a failed action, and the export.

#include "../GrabPalette.h"
#include "../Sidebar/SidebarTestSupport.h"

#include "AppLogic/DataTools/ERDiagramModel.h"
#include "AppLogic/DataTools/ERPositionStore.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Diagrams/ERDiagramController.h"
#include "StudioUI/DataTools/ERDiagramHost.h"
#include "StudioUI/DataTools/ERDiagramTabView.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "support/TdsCatalog.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

#include <cmath>

namespace orvek::testing {
namespace {

using test::TdsCatalog;
using test::TdsCatalogColumn;
using test::TdsCatalogObject;

// The host opens diagram tabs and keeps their models and scroll areas, and the hub hands it to the
// editor groups, which build the views. The groups are made at the first call of groups(), so a
// test that never asks for a view has none.
class ERDiagramTab : public SidebarTest {
protected:
    void SetUp() override {
        SidebarTest::SetUp();
        TdsCatalog catalog = TdsCatalog::sample();
        // Wider than a box shows collapsed, pointing at the customers.
        TdsCatalogObject wide{u"sales"_s, u"Visits"_s};
        // With the twelve notes below the table has 14 columns, enough for the menu to offer "Show
        // All Columns". Orders, left as the sample has it, doesn't get that item.
        wide.columns.push_back({u"Id"_s, u"int"_s, false, true});
        wide.columns.push_back({u"CustomerId"_s, u"int"_s, false});
        for (int i = 1; i <= 12; ++i)
            wide.columns.push_back({u"Note"_s + QString::number(i), u"nvarchar(20)"_s});
        wide.indexes = {{u"PK_Visits"_s, test::TdsCatalogIndex::Kind::primaryKey, true, {{u"Id"_s}}}};
        // This key puts Visits two steps from Orders, by way of Customers. The depth box test
        // needs that distance.
        wide.foreignKeys = {
            {u"FK_Visits_Customers"_s, {u"CustomerId"_s}, u"dbo"_s, u"Customers"_s, {u"Id"_s}}};
        catalog.database(u"Shop"_s).objects.push_back(wide);
        // Naming the database is all that is done with it: nothing is added, and its diagram shows
        // 0 tables.
        catalog.database(u"Empty"_s);
        // The catalog is complete before its rule is made, and the rule is in place before the
        // explorer connects.
        server->addRule(catalog.rule());
        connectLocal();
        ERDiagramServices services;
        services.editor = editor.get();
        services.explorer = explorer.get();
        services.actions = &actions;
        // Box positions are stored in the test's own folder, so a layout can't carry over from one
        // test to another.
        services.store = std::make_shared<ERPositionStore>(dir.path());
        host = std::make_unique<ERDiagramHost>(services);
        // The hub gets a plain pointer to the host, so the host has to exist first.
        hub = std::make_unique<EditorHub>(*editor, desktop, windows, analyses, objectNavigation, sidebars,
                                          defaults, &keys, EditorHubServices{.erDiagrams = host.get()});
        window->resize(1000, 700);
    }
    void TearDown() override {
        // The area was built on the hub, so it is deleted while the hub and the host still exist.
        // The event loop then turns before the base class takes down what they use.
        delete area;
        settle(2);
        SidebarTest::TearDown();
    }

    // Builds the area once and gives back the same one after that. The window is its parent, and
    // the QPointer notices if it is deleted from elsewhere.
    EditorGroupsArea& groups() {
        if (!area) {
            area = new EditorGroupsArea(*hub, window.get());
            area->resize(window->size());
            area->show();
        }
        return *area;
    }
    // Null when the group doesn't exist or shows something other than a diagram. Ask again after
    // each change of tab, because a new view is built and the old pointer is no longer good.
    ERDiagramTabView* shown(int group = 0) {
        EditorGroupView* g = groups().groupView(group);
        return g ? qobject_cast<ERDiagramTabView*>(g->content()) : nullptr;
    }
    // Opens the diagram in the window and waits for its first load and fit.
    ERDiagramTabView* openShown(const QString& database, const ERScope& scope) {
        // The tab is opened first and the view asked for second; at the first call that also
        // builds the editor groups around the new tab.
        EditorTabModel* tab = host->open(saved.id, database, scope);
        EXPECT_NE(tab, nullptr);
        ERDiagramTabView* v = shown();
        EXPECT_NE(v, nullptr);
        // The expectation above doesn't stop the function, so the null is handed on for the caller
        // to assert on.
        if (!v) return nullptr;
        ERDiagramModel* diagram = host->diagram(*tab);
        // Not loading is also true before a load has begun, so a model or an error is required as
        // well. A failed load ends the wait too, and the view is returned either way.
        EXPECT_TRUE(
            waitUntil([&] { return !diagram->isLoading() && (diagram->model() || diagram->error()); }));
        settle(2);
        return v;
    }
    // A point of the table's box in the viewport.
    static QPoint boxPoint(ERDiagramTabView* v, const QString& table) {
        // Goes from the diagram's coordinates to the viewport's: take off the visible corner, then
        // scale. A point at (300, 112) seen from (100, 50) at zoom 0.5 lands on (100, 31). A table
        // that isn't in the diagram gives an empty frame, not a failure.
        ERDiagramController* c = v->controller();
        const ERRect box = v->diagram()->frames().value(table);
        const QPointF centre(box.x + box.width / 2, box.y + 12); // the header, clear of the expander
        return ((centre - c->visibleBounds().topLeft()) * c->zoom()).toPoint();
    }
    // Menus are children of the view and may stay there after closing, so just a visible one
    // counts. Close a menu before opening the next, or the first one found may be the old one.
    static QMenu* poppedMenu(ERDiagramTabView* v) {
        for (QMenu* m : v->findChildren<QMenu*>())
            if (m->isVisible()) return m;
        return nullptr;
    }
    // The event is delivered directly and handled before sendEvent() returns, so the menu is
    // already up when it is looked for. Null means that no menu came.
    static QMenu* rightClick(ERDiagramTabView* v, const QString& table) {
        QWidget* viewport = v->controller()->viewport();
        const QPoint at = boxPoint(v, table);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        // Sent to the viewport, since the position is in its coordinates.
        QCoreApplication::sendEvent(viewport, &event);
        return poppedMenu(v);
    }
    static void choose(QMenu* menu, const QString& title) {
        ASSERT_NE(menu, nullptr);
        QAction* action = menuAction(menu, title);
        ASSERT_NE(action, nullptr) << title.toStdString();
        // Triggering an action from code doesn't close its menu, so that is done by hand
        // afterwards.
        action->trigger();
        menu->close();
    }
    // The record holds each kind of modal request, file choosers included. Filtering it lets a
    // test count the alerts alone.
    std::vector<ModalAlert> alerts() const {
        std::vector<ModalAlert> out;
        for (const auto& s : Modal::shown())
            if (const auto* a = std::get_if<ModalAlert>(&s)) out.push_back(*a);
        return out;
    }

    KeymapStore keys{nullptr};
    // Declared before the hub and so destroyed after it, because the hub points at it.
    std::unique_ptr<ERDiagramHost> host;
    std::unique_ptr<EditorHub> hub;
    QPointer<EditorGroupsArea> area;
};

TEST_F(ERDiagramTab, loadsOverTheExplorerSessionFitsAndKeepsItsAreaAcrossRebuilds) {
    ERDiagramTabView* v = openShown(u"Shop"_s, ERScope::all());
    ASSERT_NE(v, nullptr);
    ERDiagramModel* diagram = v->diagram();
    ASSERT_TRUE(diagram->model().has_value());
    const ERModel& model = *diagram->model();
    EXPECT_EQ(model.tables.size(), 5u); // customers, orders, their lines, regions, visits
    // Tables are looked up by a lower-case key, schema first: the catalog's sales.Visits is
    // "sales.visits" here, while titles keep the catalog's spelling.
    EXPECT_TRUE(model.table(u"sales.visits"_s).has_value());
    EXPECT_EQ(v->counts()->text(), QString::number(model.tables.size()) + u" tables \u00b7 "_s +
                                       QString::number(model.relationships.size()) + u" relationships"_s);
    EXPECT_EQ(v->tab()->title(), u"ER: Shop"_s);
    // A diagram of the whole database has no centre to measure a depth from.
    EXPECT_TRUE(v->depth()->isHidden());
    EXPECT_TRUE(v->exportButton()->isEnabled());
    EXPECT_TRUE(v->reloadButton()->isEnabled());
    for (QWidget* overlay :
         {v->loadingOverlay(), v->errorOverlay(), static_cast<QWidget*>(v->emptyOverlay())})
        EXPECT_TRUE(overlay->isHidden());
    // The canvas draws what the model holds.
    ASSERT_TRUE(v->controller()->canvas()->state().has_value());
    EXPECT_EQ(v->controller()->canvas()->state()->frames, diagram->frames());

    // Fitted, never above actual size; the label follows every step and stops at 10 % and 300 %.
    ERDiagramController* area = v->controller();
    // A small diagram is not blown up to fill the window, so the fit stops at 1.0.
    EXPECT_LE(area->zoom(), 1.0);
    EXPECT_EQ(v->zoomPercent(), int(std::lround(area->zoom() * 100)));
    EXPECT_EQ(v->zoomButton()->text(), QString::number(v->zoomPercent()) + u'%');
    // More clicks than either end needs, so what is checked is that the zoom stops there and
    // doesn't run on.
    for (int i = 0; i < 20; ++i)
        v->zoomOutButton()->click();
    EXPECT_EQ(v->zoomPercent(), 10);
    for (int i = 0; i < 20; ++i)
        v->zoomInButton()->click();
    EXPECT_EQ(v->zoomPercent(), 300);
    EXPECT_EQ(v->zoomButton()->text(), u"300%"_s);
    // The button with the percentage fits the diagram again, which brings the zoom from 300 % back
    // to 100 % or less.
    v->zoomButton()->click();
    EXPECT_LE(v->zoomPercent(), 100);
    // Ctrl+wheel zooms in the area; the label catches up.
    const double before = area->zoom();
    QWheelEvent wheel(QPointF(50, 50), area->viewport()->mapToGlobal(QPointF(50, 50)), {}, QPoint(0, 120),
                      Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(area->viewport(), &wheel);
    // The label isn't read until the event loop has turned, since the zoom was changed in the area
    // and not by the view's buttons.
    settle(1);
    // One notch of the wheel is 120 and zooms by a factor of 1.25.
    EXPECT_DOUBLE_EQ(area->zoom(), before * 1.25);
    EXPECT_EQ(v->zoomPercent(), int(std::lround(area->zoom() * 100)));
    // Moves away from where the fit left the view, so that finding the same visible part later
    // isn't a matter of chance.
    area->scrollTo({40, 30});
    const QRectF visible = area->visibleBounds();
    const double zoom = area->zoom();

    // Another tab and back: a new view over the same area, same zoom and scroll, no second read.
    const int reads = countSent(*server, u"EXEC [Shop].sys.sp_executesql"_s);
    EditorTabModel* erTab = v->tab();
    editor->newTab(saved.id, u"Shop"_s, QString());
    settle(2);
    // The view that held the area goes away with the change of tab. The area must have left it by
    // then, or it would be deleted as its child.
    EXPECT_EQ(area->parentWidget(), nullptr); // handed back, hidden
    EXPECT_FALSE(area->isVisible());
    editor->setSelectedTabID(erTab->id());
    settle(2);
    ERDiagramTabView* again = shown();
    ASSERT_NE(again, nullptr);
    // The very same object, not a copy with equal values. That is how the zoom and the scroll
    // position survive.
    EXPECT_EQ(again->controller(), area);
    EXPECT_EQ(area->zoom(), zoom);
    EXPECT_EQ(area->visibleBounds(), visible);
    EXPECT_EQ(again->zoomPercent(), int(std::lround(zoom * 100)));
    EXPECT_EQ(countSent(*server, u"EXEC [Shop].sys.sp_executesql"_s), reads);
    // The callbacks are the new view's: a click selects through it.
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, boxPoint(again, u"dbo.orders"_s));
    // The click goes through the new view to the model and from there back to the canvas, so both
    // are checked.
    EXPECT_EQ(diagram->selectedTable(), std::optional<QString>(u"dbo.orders"_s));
    EXPECT_EQ(area->canvas()->state()->selected, std::optional<QString>(u"dbo.orders"_s));

    // A closed tab keeps its area until the next ER view is built.
    QPointer<ERDiagramController> kept(area);
    editor->close(erTab->id());
    settle(2);
    // Closing the tab doesn't free the area by itself. Building the next diagram view clears out
    // the areas whose tabs are gone, and the one left after that is the new tab's.
    EXPECT_FALSE(kept.isNull());
    openShown(u"Shop"_s, ERScope::all());
    EXPECT_TRUE(kept.isNull());
    EXPECT_EQ(host->controllers().size(), 1u);
}

TEST_F(ERDiagramTab, showsTheLoadingFailedAndEmptyStates) {
    // The flags say what must be shown or enabled. The checks turn isHidden() round to match them.
    struct Case {
        QString database;
        bool disconnect;
        bool counts, exportEnabled, empty, error;
        QString countsText, errorText;
    };
    // The order matters: the second case disconnects the server, and no database could be loaded
    // after that.
    const std::vector<Case> cases{
        {u"Empty"_s, false, true, true, true, false, u"0 tables \u00b7 0 relationships"_s, {}},
        {u"Shop"_s, true, false, false, false, true, {}, u"That server is no longer connected."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.database.toStdString());
        if (c.disconnect) {
            // Runs the coroutine to its end, so the session is gone before the tab is opened.
            QCoro::waitFor(explorer->disconnect(saved.id));
            settle(2);
        }
        ERDiagramTabView* v = openShown(c.database, ERScope::all());
        ASSERT_NE(v, nullptr);
        // isHidden() tells whether the widget itself was hidden, whatever the state of the widgets
        // around it.
        EXPECT_EQ(!v->counts()->isHidden(), c.counts);
        if (c.counts) {
            EXPECT_EQ(v->counts()->text(), c.countsText);
        }
        // An empty diagram can still be exported; without a loaded one the button is disabled.
        EXPECT_EQ(v->exportButton()->isEnabled(), c.exportEnabled);
        EXPECT_EQ(!v->emptyOverlay()->isHidden(), c.empty);
        EXPECT_EQ(!v->errorOverlay()->isHidden(), c.error);
        EXPECT_TRUE(v->loadingOverlay()->isHidden());
        EXPECT_TRUE(v->reloadButton()->isEnabled());
        if (c.error) {
            EXPECT_EQ(v->errorText()->text(), c.errorText);
            // The text may come from a server, so it must be shown as it is and not be read as
            // rich text.
            EXPECT_EQ(v->errorText()->textFormat(), Qt::PlainText);
            // Try Again reads again; still gone, the same error comes back.
            v->tryAgainButton()->click();
            EXPECT_TRUE(waitUntil([&] { return !v->diagram()->isLoading(); }));
            settle(1);
            EXPECT_FALSE(v->errorOverlay()->isHidden());
            EXPECT_TRUE(v->loadingOverlay()->isHidden());
        }
        // The title is made from the database's name and doesn't wait for a successful load.
        EXPECT_EQ(v->tab()->title(), u"ER: "_s + c.database);
    }
}

TEST_F(ERDiagramTab, tableMenusScriptOpenDataDiagramAndToggleColumns) {
    ERDiagramTabView* v = openShown(u"Shop"_s, ERScope::all());
    ASSERT_NE(v, nullptr);
    ERDiagramModel* diagram = v->diagram();
    const EditorTabModel* erTab = v->tab();

    // A double click pops up the two server actions only; a right click the full menu, whose
    // column item exists only for wide tables and names what it will do.
    QTest::mouseDClick(v->controller()->viewport(), Qt::LeftButton, {}, boxPoint(v, u"dbo.orders"_s));
    QMenu* menu = poppedMenu(v);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuTitles(menu), (QStringList{u"Script as CREATE"_s, u"Open Data"_s}));
    // Closed so that the next search finds the new menu and not this one.
    menu->close();
    // A "-" stands for a separator.
    const QStringList full{u"Script as CREATE"_s,      u"Open Data"_s,    u"-"_s,
                           u"Find Usages"_s,           u"Dependencies"_s, u"-"_s,
                           u"Show in New ER Diagram"_s};
    menu = rightClick(v, u"dbo.orders"_s);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menuTitles(menu), full);
    // The right click also selects the table, so the diagram shows which one the menu is for.
    EXPECT_EQ(diagram->selectedTable(), std::optional<QString>(u"dbo.orders"_s));
    menu->close();
    menu = rightClick(v, u"sales.visits"_s);
    EXPECT_EQ(menuTitles(menu), full + QStringList{u"Show All Columns"_s});
    choose(menu, u"Show All Columns"_s);
    EXPECT_TRUE(diagram->expanded().contains(u"sales.visits"_s));
    EXPECT_TRUE(v->controller()->canvas()->state()->expanded.contains(u"sales.visits"_s));
    // The wording follows the state: with the columns shown, the same place in the menu offers to
    // hide them again.
    EXPECT_EQ(menuTitles(rightClick(v, u"sales.visits"_s)).last(), u"Show Keys Only"_s);
    poppedMenu(v)->close();
    // A key that isn't in the model gives no menu at all, rather than an empty one.
    EXPECT_EQ(v->tableMenu(u"dbo.nothing"_s, false), nullptr);

    // Script as CREATE: an unrun query tab named after the table, on the diagram's server and database.
    const std::size_t tabs = editor->tabs().size();
    choose(rightClick(v, u"dbo.orders"_s), u"Script as CREATE"_s);
    // The script is made from what the server answers, so the tab appears some time after the
    // action.
    ASSERT_TRUE(waitUntil([&] { return editor->tabs().size() == tabs + 1; }));
    EditorTabModel* script = editor->selectedTab();
    EXPECT_EQ(script->kind(), EditorTabKind::query);
    EXPECT_EQ(script->title(), u"Orders"_s);
    EXPECT_EQ(script->connectionID(), std::optional(saved.id));
    EXPECT_EQ(script->database(), std::optional<QString>(u"Shop"_s));
    EXPECT_TRUE(script->text().contains(u"CREATE TABLE [dbo].[Orders]"_s)) << script->text().toStdString();
    // The script is only placed in the editor; none of it was sent to the server.
    EXPECT_EQ(countSent(*server, u"CREATE TABLE"_s), 0);

    // Open Data: a data browser tab of the table on the same server and database.
    editor->setSelectedTabID(erTab->id());
    settle(2);
    // The change of tab built a new view, so the old pointer must be replaced before the next
    // right click.
    v = shown();
    ASSERT_NE(v, nullptr);
    choose(rightClick(v, u"dbo.customers"_s), u"Open Data"_s);
    ASSERT_TRUE(waitUntil([&] { return editor->tabs().size() == tabs + 2; }));
    EditorTabModel* browser = editor->selectedTab();
    // The tab is known by the catalog's spelling, Customers, although the menu was opened by the
    // key dbo.customers.
    EXPECT_EQ(browser->kind(), EditorTabKind::browser(u"dbo"_s, u"Customers"_s));
    EXPECT_NE(browser->browser(), nullptr);
    EXPECT_EQ(browser->connectionID(), std::optional(saved.id));
    EXPECT_EQ(browser->database(), std::optional<QString>(u"Shop"_s));

    // Show in New ER Diagram: a new tab of the table and its direct neighbours, whose depth box
    // rewrites the scope and keeps the title in step.
    editor->setSelectedTabID(erTab->id());
    settle(2);
    v = shown();
    choose(rightClick(v, u"dbo.orders"_s), u"Show in New ER Diagram"_s);
    settle(2);
    // The script, the data browser and the new diagram: three more than at the start.
    ASSERT_EQ(editor->tabs().size(), tabs + 3);
    ERDiagramModel* centred = host->diagram(*editor->selectedTab());
    ASSERT_NE(centred, nullptr);
    EXPECT_EQ(centred->scope(), ERScope::neighbourhood(u"dbo.orders"_s, 1));
    ASSERT_TRUE(waitUntil([&] { return centred->model().has_value(); }));
    settle(2);
    v = shown();
    ASSERT_NE(v, nullptr);
    EXPECT_FALSE(v->depth()->isHidden());
    EXPECT_EQ(v->depth()->value(), 1);
    EXPECT_EQ(v->depth()->maximum(), 3);
    EXPECT_EQ(v->tab()->title(), u"ER: dbo.Orders (Shop)"_s);
    // Orders to Customers is one step and Customers to Visits the second, so Visits is out at
    // depth 1 and comes in at 2.
    EXPECT_FALSE(centred->model()->table(u"sales.visits"_s).has_value());
    v->depth()->setValue(2);
    // Checked with no wait in between, so the new depth must take effect within the call that sets
    // it.
    EXPECT_EQ(centred->depth(), 2);
    EXPECT_TRUE(centred->model()->table(u"sales.visits"_s).has_value());
    EXPECT_EQ(v->tab()->title(), centred->title());
    EXPECT_TRUE(alerts().empty());
}

TEST_F(ERDiagramTab, aDisconnectedServerSaysCouldntDoThatAndOpensNothing) {
    ERDiagramTabView* v = openShown(u"Shop"_s, ERScope::all());
    ASSERT_NE(v, nullptr);
    // Disconnected after the load, so the diagram is still there to click on while its server is
    // gone.
    QCoro::waitFor(explorer->disconnect(saved.id));
    settle(2);
    const std::size_t tabs = editor->tabs().size();
    for (const QString& action : {u"Script as CREATE"_s, u"Open Data"_s}) {
        SCOPED_TRACE(action.toStdString());
        // Each action must bring its own single alert, so the record is emptied before it.
        Modal::clearShown();
        choose(rightClick(v, u"dbo.orders"_s), action);
        ASSERT_TRUE(waitUntil([&] { return !alerts().empty(); }));
        settle(1);
        EXPECT_EQ(alerts().size(), 1u);
        EXPECT_EQ(alerts().front().text, u"Couldn't do that"_s);
        EXPECT_EQ(alerts().front().informativeText, u"That server is no longer connected."_s);
        EXPECT_EQ(alerts().front().buttons, QStringList{u"OK"_s});
        EXPECT_FALSE(v->actionError().has_value()); // closing the alert cleared it
        // The failed action leaves no half-made tab behind.
        EXPECT_EQ(editor->tabs().size(), tabs);
    }
    // A reload that fails keeps the old diagram under the error.
    v->reloadButton()->click();
    EXPECT_TRUE(waitUntil([&] { return !v->diagram()->isLoading(); }));
    settle(1);
    // The model survives the failed reload, so the counts stay as well. That is unlike a first
    // load that fails, where there is nothing to count.
    EXPECT_TRUE(v->diagram()->model().has_value());
    EXPECT_FALSE(v->counts()->isHidden());
    EXPECT_FALSE(v->errorOverlay()->isHidden());
}

TEST_F(ERDiagramTab, exportsOneFileNamedAfterTheDatabaseOrSaysWhyNot) {
    // A slash can't be part of a file name, so it becomes a dash.
    EXPECT_EQ(ERDiagramTabView::exportName(u"Sales/2024"_s, true), u"Sales-2024 ER diagram.png"_s);
    ERDiagramTabView* v = openShown(u"Shop"_s, ERScope::all());
    ASSERT_NE(v, nullptr);
    struct Case {
        bool png;
        QString file, name, filter;
    };
    for (const Case& c : {Case{true, u"out.png"_s, u"Shop ER diagram.png"_s, u"PNG image (*.png)"_s},
                          Case{false, u"out.svg"_s, u"Shop ER diagram.svg"_s, u"SVG image (*.svg)"_s}}) {
        SCOPED_TRACE(c.name.toStdString());
        Modal::clearShown();
        const QString path = dir.path() + u'/' + c.file;
        // The answer and the path are set before the action runs, because the chooser is asked and
        // answered within trigger().
        Modal::queueAnswer(ModalAnswer::ok);
        Modal::setChosenPaths({path});
        // The items are taken by position, PNG first and SVG second.
        QAction* item = v->exportButton()->menu()->actions().at(c.png ? 0 : 1);
        item->trigger();
        // One request, the chooser, and no alert beside it: the export succeeded.
        ASSERT_EQ(Modal::shown().size(), 1u);
        const auto& request = std::get<ModalFileRequest>(Modal::shown().front());
        EXPECT_EQ(request.kind, ModalFileRequest::Kind::save);
        EXPECT_EQ(request.suggestedName, c.name);
        EXPECT_EQ(request.nameFilters, QStringList{c.filter});
        // Reads back from the chosen path, which proves that the file went there and not to the
        // suggested name.
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray data = written.readAll();
        if (c.png) {
            const QImage image = QImage::fromData(data, "PNG");
            ASSERT_FALSE(image.isNull());
            // Twice the diagram's size, drawn light whatever the window's palette.
            EXPECT_GT(image.width(), 200);
            // A pixel next to the corner is background, and a light one shows that the export
            // didn't take over dark colours.
            EXPECT_EQ(image.pixelColor(1, 1).lightness() > 200, true);
        } else {
            EXPECT_TRUE(data.contains("<svg")) << data.left(200).toStdString();
            // The table's name is found as plain text in the file.
            EXPECT_TRUE(data.contains("Orders"));
        }
    }
    // A cancelled chooser writes nothing; a folder that isn't there ends in the alert.
    Modal::clearShown();
    v->exportDiagram(true);
    // No answer was queued for this chooser, which counts as a cancel. A cancel is not an error,
    // so there is no alert.
    EXPECT_TRUE(alerts().empty());
    Modal::queueAnswer(ModalAnswer::ok);
    // The chooser accepts the path and the write is what fails, as the folder doesn't exist.
    Modal::setChosenPaths({dir.path() + u"/missing/out.png"_s});
    v->exportDiagram(true);
    settle(1);
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts().front().text, u"Couldn't do that"_s);
    EXPECT_TRUE(
        alerts().front().informativeText.startsWith(u"The file \u201cout.png\u201d couldn't be saved."_s));
}

TEST_F(ERDiagramTab, grabsInLightAndDark) {
    ERDiagramTabView* v = openShown(u"Shop"_s, ERScope::all());
    ASSERT_NE(v, nullptr);
    // A selected table is part of the pictures, so its outline can be seen in both palettes.
    v->diagram()->setSelectedTable(u"dbo.orders"_s);
    // Without the variable no files are written, but the checks on the colours still run.
    const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR");
    for (const bool dark : {false, true}) {
        const QPalette palette = dark ? grabDarkPalette() : QPalette();
        window->setPalette(palette);
        // Lets the new palette reach the widgets before the picture is taken.
        settle(2);
        const QImage image = v->grab().toImage();
        if (!out.isEmpty()) image.save(out + u"/er-tab-"_s + (dark ? u"dark"_s : u"light"_s) + u".png"_s);
        // The diagram's background follows the window's palette.
        const QPoint inArea =
            v->controller()->mapTo(v, QPoint(v->controller()->width() - 5, v->controller()->height() - 5));
        // The point is in the widget's units and the image in device pixels: at a ratio of 2,
        // (600, 400) is read at (1200, 800). It lies 5 inside the area's lower right corner.
        EXPECT_EQ(image.pixelColor(inArea * image.devicePixelRatio()).lightness() < 100, dark);
    }
    // A failed reload: the error box over the old diagram.
    QCoro::waitFor(explorer->disconnect(saved.id));
    v->reloadButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !v->diagram()->isLoading(); }));
    for (const bool dark : {false, true}) {
        // The error box is grabbed in the same two palettes; the window may still have the dark
        // one from the loop above.
        window->setPalette(dark ? grabDarkPalette() : QPalette());
        settle(2);
        const QImage image = v->grab().toImage();
        EXPECT_FALSE(v->errorOverlay()->isHidden());
        if (!out.isEmpty())
            image.save(out + u"/er-tab-error-"_s + (dark ? u"dark"_s : u"light"_s) + u".png"_s);
    }
}

} // namespace
} // namespace orvek::testing
