// The ER diagram of the test server's shop, read with the whole-database table read through the real
// FreeTDS client; positions kept in a temporary folder.

#include "../../SQLClient/ServerFixture.h"

#include "AppLogic/Catalog/DatabaseCatalog.h"
#include "AppLogic/DataTools/ERDiagramModel.h"
#include "AppLogic/Workspace/ERDiagramTabs.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "TextKit/TimeSource.h"
#include "support/TdsCatalog.h"

#include <QSignalSpy>
#include <QTemporaryDir>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Saved positions are kept per server ID and database. A fixed ID lets a second model find what
// the first one saved.
const QUuid erServerID = QUuid(u"5a1f0c3e-9b2d-4e47-8c61-2d0f7e3b9a14"_s);

// Models made by diagram() share one connection and one position store but nothing else. What a
// second model knows of the first model's layout has therefore passed through the store. The
// store's folder is new for each test.
class ERDiagramModelTest : public ServerFixture {
protected:
    void SetUp() override {
        ServerFixture::SetUp();
        TdsCatalog catalog = TdsCatalog::sample();
        // A reference into the catalog, so the additions change the catalog itself. They are made
        // before the rule is built from it.
        TdsCatalogObject& lines = *catalog.database(u"Shop"_s).object(u"dbo"_s, u"OrderLines"_s);
        lines.columns.push_back({u"ParentLine"_s, u"smallint"_s});
        // A two-column key from OrderLines to itself, for the case where both ends of a
        // relationship lie in one table. OrderId takes part on both sides.
        lines.foreignKeys.push_back({u"FK_Lines_Parent"_s,
                                     {u"OrderId"_s, u"ParentLine"_s},
                                     u"dbo"_s,
                                     u"OrderLines"_s,
                                     {u"OrderId"_s, u"LineNo"_s}});
        server->addRule(catalog.rule());
        connection = connect();
        ASSERT_TRUE(connection);
        store = std::make_shared<ERPositionStore>(dir.path());
    }
    void TearDown() override {
        if (connection) QCoro::waitFor(connection->close());
    }

    // Reads the database's tables as the diagram's opener does.
    ERDiagramModel::Loader loader(QString database) {
        // Captures copies of the connection pointer and the name, so the loader can be kept by a
        // model and called again for each reload.
        return [c = connection, database]() {
            return DatabaseCatalog::readTables([c](QString sql) { return c->query(std::move(sql)); },
                                               database);
        };
    }
    // The database name goes to both the model, which saves positions under it, and the loader,
    // which reads from it. Tests that need the two to differ build the model directly.
    std::unique_ptr<ERDiagramModel> diagram(ERScope scope, const QString& database = u"Shop"_s) {
        return std::make_unique<ERDiagramModel>(erServerID, database, std::move(scope), store,
                                                loader(database));
    }

    QTemporaryDir dir;
    std::shared_ptr<ERPositionStore> store;
    std::shared_ptr<FreeTDSConnection> connection;
};

// Lists ids in the order of the model's tables. Without a model the list is empty, just as for a
// scope that matches nothing.
QStringList shown(const ERDiagramModel& m) {
    QStringList out;
    if (m.model())
        for (const ERTable& t : m.model()->tables)
            out.append(t.id);
    return out;
}

} // namespace

TEST_F(ERDiagramModelTest, ScopesDepthsAndTitles) {
    auto m = diagram(ERScope::neighbourhood(u"dbo.orders"_s, 1));
    EXPECT_EQ(m->title(), u"ER: dbo.orders (Shop)"_s) << "the id as stored until the tables are read";
    EXPECT_EQ(m->svg(), QString());
    QCoro::waitFor(m->load());
    ASSERT_FALSE(m->error()) << m->error()->toStdString();
    EXPECT_FALSE(m->isLoading());
    EXPECT_EQ(m->title(), u"ER: dbo.Orders (Shop)"_s);
    // At depth 1 these are Orders and the tables joined to it by a foreign key, in either
    // direction. Regions has no such link and is left out.
    EXPECT_EQ(shown(*m), (QStringList{u"dbo.customers"_s, u"dbo.orderlines"_s, u"dbo.orders"_s}));
    EXPECT_EQ(m->frames().size(), 3);
    EXPECT_TRUE(m->svg().contains(u"<svg"_s));

    const struct {
        int set;
        int read;
    } depths[] = {{0, 1}, {7, 3}, {2, 2}};
    // Depth is kept between 1 and 3, and the scope carries the kept value: 7 is stored as 3.
    for (const auto& d : depths) {
        m->setDepth(d.set);
        EXPECT_EQ(m->depth(), d.read) << d.set;
        EXPECT_EQ(m->scope(), ERScope::neighbourhood(u"dbo.orders"_s, d.read));
    }

    // The spies start after the loop, whose last case left the depth at 2. The scope set next is
    // therefore equal to the current one.
    QSignalSpy frames(m.get(), &ERDiagramModel::framesChanged);
    QSignalSpy scopes(m.get(), &ERDiagramModel::scopeChanged);
    m->setScope(ERScope::neighbourhood(u"dbo.orders"_s, 2));
    EXPECT_EQ(scopes.count(), 0) << "the current scope again changes nothing";
    EXPECT_EQ(frames.count(), 0) << "and lays nothing out again";

    m->setScope(ERScope::all());
    EXPECT_EQ(m->title(), u"ER: Shop"_s);
    EXPECT_EQ(m->model(), m->fullModel());
    // Depth belongs to a neighbourhood only. With the whole database shown, setting it changes
    // nothing and it reads as 1.
    m->setDepth(3);
    EXPECT_EQ(m->depth(), 1);
    EXPECT_EQ(m->scope(), ERScope::all());

    m->setScope(ERScope::tables({u"dbo.orders"_s, u"sales.regions"_s, u"dbo.nothing"_s}));
    // The title counts the three ids asked for, though only two of them exist and are shown.
    EXPECT_EQ(m->title(), u"ER: 3 tables (Shop)"_s);
    EXPECT_EQ(shown(*m), (QStringList{u"dbo.orders"_s, u"sales.regions"_s}));

    m->setScope(ERScope::neighbourhood(u"dbo.nothing"_s, 1));
    // With no such table to take a name from, the title keeps the stored id.
    EXPECT_EQ(m->title(), u"ER: dbo.nothing (Shop)"_s);
    EXPECT_TRUE(shown(*m).isEmpty());
    EXPECT_TRUE(m->frames().isEmpty());
}

TEST_F(ERDiagramModelTest, MovedBoxesAreSavedAndAResetForgetsOnlyTheShownTables) {
    auto m = diagram(ERScope::all());
    QCoro::waitFor(m->load());
    ASSERT_TRUE(m->model());
    // Kept for its size: a move changes the position, while width and height must stay the same.
    const ERRect before = m->frames().value(u"dbo.orders"_s);

    // Coordinates are rounded to whole numbers and then raised to at least 0: -12.4 becomes -12
    // and then 0, and 30.5 becomes 31.
    m->move(u"dbo.orders"_s, {-12.4, 30.5});
    EXPECT_EQ(m->frames().value(u"dbo.orders"_s), (ERRect{0, 31, before.width, before.height}));
    m->move(u"dbo.customers"_s, {100.5, -0.5});
    m->move(u"sales.regions"_s, {7, 8});
    EXPECT_EQ(m->frames().value(u"dbo.customers"_s).x, 101);
    EXPECT_EQ(m->frames().value(u"dbo.customers"_s).y, 0) << "-0.5 rounds to -1, raised to 0";
    // Saved under "Shop" and looked up as "shop": letter case in the database name makes no
    // difference to the store.
    const auto saved = store->load(erServerID, u"shop"_s);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->at(u"dbo.orders"_s), (ERPoint{0, 31}));
    EXPECT_EQ(saved->size(), 3u);

    // A table that isn't shown doesn't move and nothing is saved for it.
    m->move(u"dbo.nothing"_s, {1, 1});
    EXPECT_EQ(store->load(erServerID, u"Shop"_s)->size(), 3u);

    // The diagram reopens as left.
    auto again = diagram(ERScope::all());
    QCoro::waitFor(again->load());
    EXPECT_EQ(again->frames().value(u"dbo.orders"_s).x, 0);
    EXPECT_EQ(again->frames().value(u"dbo.orders"_s).y, 31);

    // A reset of two shown tables keeps the third's position.
    again->setScope(ERScope::tables({u"dbo.orders"_s, u"dbo.customers"_s}));
    again->resetLayout();
    const auto kept = store->load(erServerID, u"Shop"_s);
    ASSERT_TRUE(kept);
    EXPECT_EQ(*kept, (ERPositionStore::Positions{{u"sales.regions"_s, {7, 8}}}));
}

TEST_F(ERDiagramModelTest, AFailedReloadKeepsTheDiagramAndHoveringHighlightsItsColumns) {
    auto m = diagram(ERScope::all());
    QCoro::waitFor(m->load());
    const auto tables = m->fullModel();
    const auto frames = m->frames();
    ASSERT_TRUE(tables);

    // Hovering: nothing, a foreign key, a key to its own table.
    EXPECT_TRUE(m->highlightedColumns().isEmpty());
    // A relationship's id is the owning table's id, a bar and the constraint's name. For the key
    // from OrderLines to itself the two ends fall into one set: orderid and parentline on one
    // side, orderid and lineno on the other, so three columns in all.
    const struct {
        QString hovered;
        QHash<QString, QSet<QString>> columns;
    } cases[] = {
        {u"dbo.orders"_s, {}}, // a box: no relationship
        {u"dbo.orders|FK_Orders_Customers"_s,
         {{u"dbo.orders"_s, {u"customerid"_s}}, {u"dbo.customers"_s, {u"id"_s}}}},
        {u"dbo.orderlines|FK_Lines_Parent"_s,
         {{u"dbo.orderlines"_s, {u"orderid"_s, u"parentline"_s, u"lineno"_s}}}},
    };
    // Collected only for the failure text, to show which ids could have been hovered.
    QStringList ids;
    for (const ERRelationship& r : m->model()->relationships)
        ids.append(r.id);
    for (const auto& c : cases) {
        m->setHovered(c.hovered);
        EXPECT_EQ(m->highlightedColumns(), c.columns)
            << c.hovered.toStdString() << " among " << ids.join(u", "_s).toStdString();
    }

    // Expanding lays the boxes out again.
    QSignalSpy expanded(m.get(), &ERDiagramModel::expandedChanged);
    // Toggling twice returns to the start, and each call is expected to signal once.
    m->toggleExpanded(u"dbo.orders"_s);
    EXPECT_TRUE(m->expanded().contains(u"dbo.orders"_s));
    m->toggleExpanded(u"dbo.orders"_s);
    EXPECT_TRUE(m->expanded().isEmpty());
    EXPECT_EQ(expanded.count(), 2);

    // The server turns the database away: the error shows, the diagram stays.
    auto gone =
        std::make_unique<ERDiagramModel>(erServerID, u"Shop"_s, ERScope::all(), store, loader(u"Gone"_s));
    QCoro::waitFor(gone->load());
    EXPECT_EQ(
        gone->error(),
        u"SQL Server error 911: Database 'Gone' does not exist. Make sure that the name is entered correctly."_s);
    EXPECT_FALSE(gone->model());
    EXPECT_FALSE(gone->isLoading());

    // Lives outside the loader, which counts through a reference to it. The first load reads Shop
    // and each later one fails.
    int calls = 0;
    ERDiagramModel flaky(
        erServerID, u"Shop"_s, ERScope::all(), store,
        [&, good = loader(u"Shop"_s), bad = loader(u"Gone"_s)]() { return ++calls == 1 ? good() : bad(); });
    QCoro::waitFor(flaky.load());
    ASSERT_TRUE(flaky.model());
    const auto shownBefore = flaky.frames();
    QCoro::waitFor(flaky.load());
    EXPECT_TRUE(flaky.error());
    // Compared with the tables that the first model read from the same database, so the failed
    // load has neither emptied nor changed them.
    EXPECT_EQ(flaky.fullModel(), tables);
    EXPECT_EQ(flaky.frames(), shownBefore);
}

// Closing a tab doesn't release its diagram at once; opening the next one does. The test watches
// this through a weak pointer.
TEST_F(ERDiagramModelTest, ClosedTabsLetTheirDiagramsGoAtTheNextOpen) {
    EditorWindowModel window(EditorWindowServices{.env = {.time = TimeSource::live()}});
    ERDiagramTabs tabs;
    auto first = std::shared_ptr<ERDiagramModel>(diagram(ERScope::all()));
    std::weak_ptr<ERDiagramModel> firstAlive = first;
    // The test gives its share away here. If it kept one, the weak pointer below could never
    // expire.
    EditorTabModel* tab = tabs.open(window, std::move(first));
    ASSERT_TRUE(tab);
    EXPECT_EQ(tab->kind(), EditorTabKind::erDiagram);
    EXPECT_EQ(tab->title(), u"ER: Shop"_s);
    EXPECT_EQ(window.selectedTabID(), tab->id());
    EXPECT_EQ(tabs.erDiagram(*tab), firstAlive.lock().get());

    // The id is copied first, and the tab pointer isn't used again once the tab is closed.
    const QUuid closed = tab->id();
    window.close(closed);
    EXPECT_FALSE(firstAlive.expired()) << "kept until the next open";
    EditorTabModel* second =
        tabs.open(window, std::shared_ptr<ERDiagramModel>(diagram(ERScope::tables({u"a"_s}))));
    EXPECT_TRUE(firstAlive.expired());
    EXPECT_EQ(tabs.size(), 1);
    // This diagram was never loaded: the title takes its number from the ids in the scope.
    EXPECT_EQ(second->title(), u"ER: 1 tables (Shop)"_s);
    EXPECT_TRUE(tabs.erDiagram(*second));
}
