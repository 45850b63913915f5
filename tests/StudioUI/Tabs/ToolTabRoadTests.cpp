// A data compare opened as a tool tab of the real window, against the test server's shop: the tab
// shows the compare view in place of the placeholder, keeps it when the user switches away and back,
// and its sync script opens as an unrun query tab on the target.

#include "../Support/EditorWindowTestSupport.h"

#include "AppLogic/Catalog/CatalogReader.h"
#include "AppLogic/DataTools/DataCompareModel.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "ToolsUI/DataCompare/DataCompareGridModel.h"
#include "ToolsUI/DataCompare/DataCompareView.h"
#include "ToolsUI/ToolTabs/ToolTabView.h"
#include "support/TdsCatalog.h"

#include <QPushButton>
#include <QRegularExpression>

namespace orvek::testing {
namespace {

// The shop with a second customers table in the sales schema, the same shape as dbo's.
TdsCatalog twoCustomerTables() {
    TdsCatalog catalog = TdsCatalog::sample();
    TdsCatalogDatabase& shop = catalog.database(u"Shop"_s);
    for (const TdsCatalogObject& o : shop.objects)
        if (o.schema == u"dbo" && o.name == u"Customers") {
            // The copy is made before push_back, which may move the vector's elements and leave
            // `o` dangling. The loop's own iterators are invalid after it too, so the break must
            // follow at once.
            TdsCatalogObject copy = o;
            copy.schema = u"sales"_s;
            shop.objects.push_back(copy);
            break;
        }
    return catalog;
}

// The rows of each customers table: dbo holds 1 to 3, sales 2 to 4 with customer 3 renamed.
TdsRule customerRows() {
    TdsRule rule;
    // One rule answers for both tables: the pattern takes either schema and any row limit, and the
    // anchors keep out statements that merely contain such a query.
    rule.pattern = u"^SELECT TOP \\(\\d+\\) .* FROM \\[(dbo|sales)\\]\\.\\[Customers\\] ORDER BY \\[Id\\]$"_s;
    rule.regex = true;
    rule.respond = [](const TdsStatement& s) -> std::optional<std::vector<TdsAction>> {
        static const QRegularExpression from(u"FROM \\[(dbo|sales)\\]\\.\\[Customers\\]"_s);
        const bool sales = from.match(s.text).captured(1) == u"sales";
        TdsResultSet set;
        set.columns = {{u"Id"_s, TdsType::Int, 0, 0, 0, false},
                       {u"Name"_s, TdsType::NVarChar, 200},
                       {u"Email"_s, TdsType::VarChar, 200},
                       {u"Phone"_s, TdsType::VarChar, 20},
                       {u"Created"_s, TdsType::NVarChar, 60}};
        // Each side has three rows, 1 to 3 in dbo and 2 to 4 in sales. Customer 1 is therefore
        // only in the source, 2 is equal in both, 3 differs by name and 4 is only in the target.
        const int first = sales ? 2 : 1;
        for (int id = first; id <= first + 2; ++id) {
            const QString name = (sales && id == 3) ? u"Renamed"_s : u"Customer "_s + QString::number(id);
            // Everything but the name is worked out from the ID alone, so a shared customer
            // differs in nothing else. The date has room for one digit: 3 gives 2026-01-03, but 10
            // would give no valid day.
            set.rows.push_back({qlonglong(id), name, u"c"_s + QString::number(id) + u"@shop.test"_s,
                                QVariant(), u"2026-01-0"_s + QString::number(id) + u" 10:00:00.0000000"_s});
        }
        return std::vector<TdsAction>{set};
    };
    return rule;
}

class ToolTabRoad : public EditorWindowTest {
protected:
    std::shared_ptr<DataCompareModel> compareModel() {
        // The rules are in place before the model exists, so its first read of the catalog or the
        // rows already finds an answer.
        server->addRule(customerRows());
        server->addRule(twoCustomerTables().rule());
        ConnectionConfig c(u"127.0.0.1"_s, server->port(), server->options().user, server->options().password,
                           std::nullopt, false, false, u"OrvekTests"_s);
        auto connected = QCoro::waitFor(FreeTDSConnection::connect(c));
        EXPECT_TRUE(connected.has_value());
        connection = connected ? connected->pointer : nullptr;
        // A coroutine lambda's captures live in the lambda object and not in the coroutine's
        // frame, so that object must outlive the tasks it starts. The table reference is a
        // by-value parameter and is kept in the frame.
        auto detail =
            [c = connection](DataTableRef r) -> QCoro::Task<std::expected<TableDetail, CatalogReadError>> {
            co_return co_await CatalogReader::table(*c, r.endpoint.database, r.schema, r.table);
        };
        // The connection ID is ignored: both sides are in the same database, so one connection
        // serves them both.
        auto query = [c = connection](QUuid) -> DataCompareModel::Query {
            return [c](QString sql) { return c->query(std::move(sql)); };
        };
        const DatabaseEndpoint shop{local().id, u"Local"_s, u"Shop"_s};
        return std::make_shared<DataCompareModel>(DataTableRef{shop, u"dbo"_s, u"Customers"_s},
                                                  DataTableRef{shop, u"sales"_s, u"Customers"_s}, detail,
                                                  query);
    }
    // The window goes first, and its views with it, so none of them is left to use the connection
    // when it is closed.
    void TearDown() override {
        main.reset();
        if (connection) QCoro::waitFor(connection->close());
        EditorWindowTest::TearDown();
    }
    // Null while the tab shows its placeholder, and also when the first group's content is not a
    // tool tab at all.
    DataCompareView* shownCompare() {
        auto* host = qobject_cast<ToolTabView*>(main->groupsArea()->groupView(0)->content());
        return host ? qobject_cast<DataCompareView*>(host->view()) : nullptr;
    }
    std::shared_ptr<FreeTDSConnection> connection;
};

TEST_F(ToolTabRoad, ADataCompareTabShowsItsViewAndScriptSyncOpensAnUnrunSyncTab) {
    open();
    auto compare = compareModel();
    EditorTabModel* tab = model->openTool(DataCompareModel::tabContent(compare));
    settle();
    DataCompareView* view = shownCompare();
    ASSERT_TRUE(view) << "the compare view, not the placeholder";
    ASSERT_TRUE(waitUntil([&] { return compare->phase().kind == ToolPhase::Case::loaded; }))
        << compare->phase().text.toStdString();
    settle();
    EXPECT_EQ(tab->title(), u"Data: Customers \u2194 Customers"_s);
    // Customer 2 is the same on both sides and gets no row; the three are customers 1, 3 and 4.
    EXPECT_EQ(view->gridModel()->rowCount(), 3) << "one only in source, one different, one only in target";

    // Away to a query tab and back: the same view with its comparison, nothing read again.
    // The compare's own reads: each side's rows.
    const auto rowReads = [this] {
        // Catalog reads go to the same server, so only statements that fetch customer rows are
        // counted. The count is 2 after loading, one for each side, and must still be 2 after the
        // switch back.
        return std::ranges::count_if(sent(), [](const QString& t) {
            return t.contains(u"SELECT TOP ("_s) && t.contains(u"[Customers] ORDER BY"_s);
        });
    };
    const auto readsBefore = rowReads();
    EXPECT_EQ(readsBefore, 2);
    EditorTabModel* query = newTab(u"SELECT 1"_s);
    settle();
    // The compare view sits inside a host widget, and it is the host that the group holds as its
    // content.
    EXPECT_NE(main->groupsArea()->groupView(0)->content(), view->parentWidget());
    model->setSelectedTabID(tab->id());
    settle();
    // The same pointer as before: the view was kept while hidden, not built again.
    EXPECT_EQ(shownCompare(), view);
    EXPECT_EQ(rowReads(), readsBefore);
    (void)query;

    const auto tabsBefore = model->tabs().size();
    view->scriptButton()->click();
    settle();
    ASSERT_EQ(model->tabs().size(), tabsBefore + 1);
    EditorTabModel* sync = model->selectedTab();
    ASSERT_TRUE(sync && sync->kind().isQuery());
    EXPECT_EQ(sync->title(), u"Sync Customers"_s);
    EXPECT_EQ(sync->connectionID(), local().id);
    EXPECT_EQ(sync->database(), u"Shop"_s);
    EXPECT_TRUE(sync->text().contains(u"[sales].[Customers]"_s)) << sync->text().toStdString();
    // A tab that has never run may have no run model yet, so null passes here and in the next
    // check.
    EXPECT_FALSE(sync->runModel() && sync->runModel()->isRunning());
    EXPECT_TRUE(sync->runModel() == nullptr || sync->runModel()->results().empty()) << "nothing ran";
}

TEST_F(ToolTabRoad, AReusedToolTabHandedANewModelGetsANewView) {
    open();
    auto first = compareModel();
    EditorTabModel* tab = model->openTool(DataCompareModel::tabContent(first));
    settle();
    DataCompareView* before = shownCompare();
    ASSERT_TRUE(before);
    EXPECT_EQ(&before->model(), first.get());
    ASSERT_TRUE(waitUntil([&] { return first->phase().kind == ToolPhase::Case::loaded; }));

    auto second = compareModel();
    // Both models compare the same two tables, which gives them the same key although they are
    // separate objects.
    EXPECT_EQ(model->openTool(DataCompareModel::tabContent(second)), tab) << "same reuse key, same tab";
    settle();
    DataCompareView* after = shownCompare();
    ASSERT_TRUE(after);
    // The model is compared, not the view's address: the old view may be destroyed by now, and a
    // new one could be placed where it was.
    EXPECT_EQ(&after->model(), second.get());
    ASSERT_TRUE(waitUntil([&] { return second->phase().kind == ToolPhase::Case::loaded; }));
}

} // namespace
} // namespace orvek::testing
