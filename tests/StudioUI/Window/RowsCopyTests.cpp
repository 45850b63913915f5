// Copy in the views that list rows beside the result grids: the plan's tree and Top Operators, the
// schema compare list, the data compare grid, the index maintenance and Query Store tables, the
// activity monitor's tables and chains and the local history's versions (the trace table and the
// several-servers outcomes are tried in their own windows' tests). Each copies its selected rows as
// tab-separated text, through Ctrl+C in it and through what the Edit menu's Copy does with the
// focused widget; with nothing selected the clipboard keeps what it held.

#include "../../ToolsUI/Support/ToolViewTestSupport.h"
#include "../Support/EditorWindowTestSupport.h"

#include "AppLogic/ActivityMonitor/BlockingChain.h"
#include "AppLogic/LocalHistory/LocalHistoryStore.h"
#include "AppLogic/PlanFiles/PlanFiles.h"
#include "AppLogic/Tools/IndexMaintenanceModel.h"
#include "AppLogic/Tools/QueryStoreModel.h"
#include "AppLogic/Tools/SchemaCompareModel.h"
#include "OrvekUI/Commands/EditCommands.h"
#include "OrvekUI/Plans/PlanOperatorTable.h"
#include "OrvekUI/Plans/PlanTreeView.h"
#include "OrvekUI/Plans/PlanView.h"
#include "SQLKit/SchemaCompare/CompareObject.h"
#include "StudioUI/ActivityMonitor/BlockingChainsView.h"
#include "StudioUI/ActivityMonitor/MonitorRowTable.h"
#include "StudioUI/ActivityMonitor/ProcessTable.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/LocalHistoryPanel.h"
#include "StudioUI/Tools/SchemaCompareTabView.h"
#include "TextKit/ManualTimeSource.h"
#include "ToolsUI/DataCompare/DataCompareView.h"
#include "ToolsUI/IndexMaintenance/IndexFragmentTableModel.h"
#include "ToolsUI/IndexMaintenance/IndexMaintenanceView.h"
#include "ToolsUI/QueryStore/QueryStoreView.h"

#include <QClipboard>
#include <QListWidget>
#include <QTableView>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace orvek::testing {
namespace {

// What the clipboard holds before each Copy: a view that copies nothing leaves it so.
const QString beforeCopy = u"(before the copy)"_s;

SQLRow rowsCopyRow(const QStringList& columns, std::vector<SQLValue> values) {
    return SQLRow(columns, std::move(values));
}

// A view that lists rows: made and shown with rows selected, and what its Copy must give.
struct RowsView {
    // Null means that the maker gave up, because its wait ran out or its view came up short of
    // rows. The test asserts on it, so a maker can return {} instead of clicking a row that isn't
    // there.
    QAbstractItemView* view = nullptr;
    QString copied;
};

// Each maker builds one view over data of its own, clicks what is to be copied and returns the
// view with the text expected of it. The view outlives the maker, so what it is built on is held
// in members or shared pointers.
class RowsCopyRoads : public EditorWindowTest {
protected:
    void TearDown() override {
        // The panel was handed both a widget from held and *historyModel, so it goes first, and
        // the model goes after the widgets. The base class, whose window the schema compare view
        // sits in, clears up last.
        panel.reset(); // before the window it sits over
        held.clear();
        historyModel.reset();
        EditorWindowTest::TearDown();
    }

    // The widget in a window of its own, shown and active.
    template <typename W>
    W* shownAlone(W* widget, QSize size = {900, 500}) {
        // The host becomes the widget's parent and deletes it, so the pointer given back is good
        // until held is cleared in TearDown(). Moving the unique_ptr into held doesn't move the
        // widget.
        auto host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        widget->setParent(host.get());
        layout->addWidget(widget);
        host->resize(size);
        host->show();
        // Qt reports a focus widget only within the active window, and the test checks the focus
        // of each view. The outcome of the wait is dropped: if the window didn't become active,
        // that check is what fails.
        host->activateWindow();
        (void)QTest::qWaitForWindowActive(host.get(), 2000);
        settleTools();
        held.push_back(std::move(host));
        return widget;
    }
    static void clickRow(QAbstractItemView& view, const QModelIndex& index,
                         Qt::KeyboardModifiers modifiers = {}) {
        // A row outside the visible part has a rectangle outside the viewport, and a click there
        // would miss it, so the view scrolls first. visualRect() is in the viewport's coordinates,
        // which is why the click goes to the viewport.
        view.scrollTo(index);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, view.visualRect(index).center());
        settleTools(2);
    }

    RowsView planView(PlanView::Mode mode) {
        auto document =
            PlanFiles::read(QStringLiteral(ORVEK_FIXTURES_DIR) + u"/plans/two_statements.sqlplan"_s);
        if (!document) return {};
        auto* pane = shownAlone(new PlanView({.documents = {*document}, .initialMode = mode}), {1100, 700});
        settleUntil([&] { return !pane->operatorTable()->preparing(); });
        if (mode == PlanView::Mode::operators) {
            PlanOperatorTable& table = *pane->operatorTable();
            if (table.model()->rowCount() < 2) return {};
            clickRow(table, table.model()->index(1, 0));
            // Empty cells keep their tabs, so that each value stays under its column when pasted:
            // this row has ten cells and the last three are empty.
            return {
                &table,
                u"1\u00B71\tIndex Scan\tdbo.Orders \u00B7 IX_Orders_Total\t50.0\t0.00\t0.00\t1,000\t\t\t"_s};
        }
        if (!settleUntil([&] { return !pane->treeView()->outlines().empty(); })) return {};
        PlanOutline& outline = *pane->treeView()->outlines().front();
        if (outline.model()->rowCount() < 2) return {};
        clickRow(outline, outline.model()->index(1, 0));
        // The same index scan as in Top Operators, worded as the tree words it: brackets around
        // the names, "50%" for "50.0" and "1,000 est." for "1,000". Each view copies its own text,
        // so the two modes can't share one expected line.
        return {&outline, u"Index Scan\t[dbo].[Orders].[IX_Orders_Total]\t50%\t1,000 est."_s};
    }

    RowsView dataCompare() {
        // Keys 1 to 4 on one side, with 3 changed, and keys 2, 3 and 5 on the other. Key 2 is
        // equal in both and gets no row between its neighbours, so the first two rows are 1, only
        // in the source, and 3, different.
        compareRows.fill(compareRows.prod, {1, 2, 3, 4}, {3});
        compareRows.fill(compareRows.test, {2, 3, 5});
        auto compare = compareRows.model();
        auto* view = shownAlone(new DataCompareView(compare, toolHost));
        settleUntil([&] { return compare->phase().kind == ToolPhase::Case::loaded; });
        QTableView& grid = *view->grid();
        if (grid.model()->rowCount() < 3) return {};
        // Two rows by a click and a shift-click, as a user picks them.
        clickRow(grid, grid.model()->index(0, 1));
        clickRow(grid, grid.model()->index(1, 1), Qt::ShiftModifier);
        // A cell that differs is copied as both values with an arrow, x3 and then n3, while the
        // 1.50 that both sides share appears once. The rows are parted by a line feed, with none
        // after the last.
        return {&grid, u"Only in source\t1\tn1\t1.50\nDifferent\t3\tx3 \u2192 n3\t1.50"_s};
    }

    RowsView indexMaintenance() {
        // Gives the same two rows whatever SQL it is asked. The column names and the values built
        // by row() go together by position, so a column added to one needs the same place in the
        // other.
        auto query = [](QString) -> QCoro::Task<RowsResult> {
            const QStringList columns{u"schema"_s, u"table"_s, u"index"_s, u"kind"_s,     u"part"_s,
                                      u"parts"_s,  u"frag"_s,  u"pages"_s, u"disabled"_s, u"page_locks"_s};
            const auto row = [&](const QString& table, const QString& index, double frag, qint64 pages) {
                return rowsCopyRow(columns,
                                   {SQLValue::fromString(u"dbo"_s), SQLValue::fromString(table),
                                    SQLValue::fromString(index), SQLValue::fromString(u"NONCLUSTERED"_s),
                                    SQLValue::fromInt(1), SQLValue::fromInt(1), SQLValue::fromDouble(frag),
                                    SQLValue::fromInt(pages), SQLValue::fromInt(0), SQLValue::fromInt(1)});
            };
            co_return std::vector<SQLRow>{row(u"Orders"_s, u"IX_Orders_Customer"_s, 42.0, 5000),
                                          row(u"Customers"_s, u"IX_Customers_Email"_s, 12.0, 2000)};
        };
        auto maintenance = std::make_shared<IndexMaintenanceModel>(
            DatabaseEndpoint{QUuid(u"{5a1f0c3e-9b2d-4e47-8c61-2d0f7e3b9a14}"_s), u"Prod"_s, u"Shop"_s},
            query);
        auto* view = shownAlone(new IndexMaintenanceView(maintenance, toolHost), {1100, 500});
        // The model is idle before its load begins, so waiting for "not loading" alone could end
        // before anything was read. The row count below still has to be checked, since the end of
        // loading doesn't prove that rows came.
        settleUntil([&] {
            return !maintenance->phase().isLoading() && maintenance->phase().kind != ToolPhase::Case::idle;
        });
        QTableView& table = *view->table();
        if (table.model()->rowCount() < 2) return {};
        // Its rows are chosen by their ticks.
        clickRow(table, table.model()->index(1, IndexFragmentTableModel::tickColumn));
        return {&table, u"dbo.Orders\tIX_Orders_Customer\tNonclustered\t42.0%\t5,000\tRebuild"_s};
    }

    RowsView queryStore() {
        auto query = [](QString sql) -> QCoro::Task<RowsResult> {
            // The model sends several queries through this one function, told apart by a piece of
            // their SQL. The state comes back as one row, the plans and the marked query as none,
            // and whatever matches neither test gets the list of queries.
            if (sql.contains(u"actual_state_desc"_s))
                co_return std::vector<SQLRow>{
                    rowsCopyRow({u"actual"_s, u"desired"_s, u"used_mb"_s, u"max_mb"_s},
                                {SQLValue::fromString(u"READ_WRITE"_s), SQLValue::fromString(u"READ_WRITE"_s),
                                 SQLValue::fromInt(12), SQLValue::fromInt(1000)})};
            if (sql.contains(u"CAST(p.is_forced_plan"_s) || sql.contains(u"WITH /* orvek:query-store */"_s))
                co_return std::vector<SQLRow>{};
            const QStringList cols{u"query_id"_s,
                                   u"text"_s,
                                   u"module"_s,
                                   u"executions"_s,
                                   u"total_duration_ms"_s,
                                   u"total_cpu_ms"_s,
                                   u"total_reads"_s,
                                   u"max_memory_kb"_s,
                                   u"plans"_s};
            co_return std::vector<SQLRow>{
                rowsCopyRow(cols,
                            {SQLValue::fromInt(100), SQLValue::fromString(u"SELECT * FROM dbo.Orders"_s),
                             SQLValue::fromString(u"dbo.GetOrders"_s), SQLValue::fromInt(4),
                             SQLValue::fromDouble(1002), SQLValue::fromDouble(800), SQLValue::fromDouble(50),
                             SQLValue::fromDouble(10), SQLValue::fromInt(2)}),
                rowsCopyRow(cols, {SQLValue::fromInt(101), SQLValue::fromString(u"SELECT 1"_s), SQLValue(),
                                   SQLValue::fromInt(1), SQLValue::fromDouble(0), SQLValue::fromDouble(200),
                                   SQLValue::fromDouble(5), SQLValue::fromDouble(1), SQLValue::fromInt(1)})};
        };
        auto store = std::make_shared<QueryStoreModel>(
            DatabaseEndpoint{QUuid(u"{5a1f0c3e-9b2d-4e47-8c61-2d0f7e3b9a14}"_s), u"Prod"_s, u"Shop"_s},
            query);
        auto* view = new QueryStoreView(store, toolHost);
        toolHost.time = std::make_shared<WallClockSource>(
            [] { return QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC); });
        shownAlone(view, {1100, 600});
        settleUntil([&] { return !store->phase().isLoading() && !store->plansPhase().isLoading(); });
        QTableView& list = *view->list();
        if (list.model()->rowCount() < 2) return {};
        clickRow(list, list.model()->index(1, 1));
        return {&list, u"SELECT 1\t200\t1\t0\t1"_s};
    }

    RowsView monitorRows() {
        using Kind = MonitorRowColumn::Kind;
        auto* table = shownAlone(new MonitorRowTable(
            {{u"Category"_s, Kind::text, u"category"_s}, {u"Wait time"_s, Kind::number, u"wait"_s}}, 200,
            true));
        // The rows stay in the order published, so index 1 is "io". The first string of each is
        // its key and isn't copied.
        table->publish({{u"lock"_s, {{u"Lock"_s}, {u"1,200 ms"_s}}},
                        {u"io"_s, {{u"Buffer IO"_s}, {u"300 ms"_s}}},
                        {u"cpu"_s, {{u"CPU"_s}, {u"10 ms"_s}}}});
        settleTools();
        clickRow(*table, table->model()->index(1, 0));
        return {table, u"Buffer IO\t300 ms"_s};
    }

    RowsView monitorRowsUnselectable() {
        using Kind = MonitorRowColumn::Kind;
        auto* table = shownAlone(new MonitorRowTable(
            {{u"Database"_s, Kind::text, u"database"_s}, {u"Reads"_s, Kind::number, u"reads"_s}}, 200,
            false));
        table->publish({{u"a"_s, {{u"Shop"_s}, {u"12"_s}}}, {u"b"_s, {{u"tempdb"_s}, {u"3"_s}}}});
        settleTools();
        clickRow(*table, table->model()->index(1, 0));
        // No row can be picked in it: Copy takes the whole table.
        return {table, u"Shop\t12\ntempdb\t3"_s};
    }

    RowsView processes() {
        auto* table = shownAlone(new ProcessTable, {1200, 400});
        MonitorProcess a;
        a.sessionID = 57;
        a.login = u"app"_s;
        a.database = u"Sales"_s;
        a.status = u"running"_s;
        // The second session starts as a copy, so both share Sales and "running" and differ in id
        // and login alone. Fields left unset are copied as blank cells for text and as 0 for
        // numbers, which make up most of the sixteen cells expected.
        MonitorProcess b = a;
        b.sessionID = 65;
        b.login = u"Reporting"_s;
        table->setRows({a, b}, std::nullopt);
        settleTools();
        if (table->model()->rowCount() < 2) return {};
        clickRow(*table, table->model()->index(1, 0));
        return {table, u"65\tReporting\t\t\tSales\trunning\t\t\t0\t\t\t0\t0\t0\t0\t0"_s};
    }

    RowsView blockingChains() {
        auto* chains = shownAlone(new BlockingChainsView, {700, 300});
        MonitorProcess head;
        head.sessionID = 52;
        head.login = u"app"_s;
        MonitorProcess blocked = head;
        blocked.sessionID = 61;
        blocked.blockedBy = 52;
        // The nodes give the nesting and the processes the details, matched by session id: 52
        // blocks 61 in both. The expected text is built with rowText(), so this case tests which
        // rows are copied and in what order, head before blocked, and not their wording.
        chains->setChains({BlockingNode{52, {BlockingNode{61, {}}}}}, {head, blocked});
        settleTools();
        if (!chains->itemFor(61)) return {};
        // Its rows can't be picked: Copy takes every chain, each row as it reads.
        return {chains->tree(), BlockingChainsView::rowText(chains->itemFor(52)) + u'\n' +
                                    BlockingChainsView::rowText(chains->itemFor(61))};
    }

    RowsView localHistory() {
        QDateTime at(QDate(2026, 12, 1), QTime(9, 30, 5), Qt::UTC);
        auto time = std::make_shared<ManualTimeSource>(at);
        EditorWindowServices s = services();
        // The services and the store get the same clock, so moving it by 60 seconds between the
        // two saves dates them 09:30:05 and 09:31:05. The newer comes first in the list, which
        // makes row 1 the version saved at the first of these times.
        s.env.time = time;
        s.localHistory =
            std::make_shared<LocalHistoryStore>(dir.path() + u"/history-local"_s, 2592000, 52428800, time);
        historyModel = std::make_unique<EditorWindowModel>(std::move(s));
        EditorTabModel* tab = historyModel->newTab(std::nullopt, std::nullopt, u"SELECT 3;\n"_s);
        historyModel->recordLocalHistory(*tab, u"SELECT 1;\n"_s, LocalHistoryReason::saved);
        time->advance(60);
        historyModel->recordLocalHistory(*tab, u"SELECT 2;\n"_s, LocalHistoryReason::saved);
        auto* host = shownAlone(new QWidget, {1000, 700});
        panel.reset(new LocalHistoryPanel(*historyModel, *tab, host));
        panel->open();
        // The comparison has to be over as well, since the copied text includes how much changed.
        // One line replaced by another counts as two, one out and one in.
        if (!test::waitUntil(
                [&] { return !panel->isLoading() && !panel->isComparing() && panel->list()->count() == 2; }))
            return {};
        // The panel is a window of its own, and shownAlone() made its host the active one; the
        // focus check in the test needs the panel active instead.
        panel->activateWindow();
        (void)QTest::qWaitForWindowActive(panel.get(), 2000);
        clickRow(*panel->list(), panel->list()->model()->index(1, 0));
        // The older version, as its row shows it: when, then why and how much changed.
        return {panel->list(), LocalHistoryPanel::dateLine(at) + u"\tSaved \u00B7 2 lines changed"_s};
    }

    RowsView schemaCompare() {
        reads[u"Sales"_s] =
            std::vector<CompareObject>{CompareObject::make(CompareObjectType::view, u"dbo"_s, u"Totals"_s,
                                                           u"CREATE VIEW dbo.Totals AS SELECT 1 AS n"_s),
                                       CompareObject::make(CompareObjectType::view, u"dbo"_s, u"OnlyHere"_s,
                                                           u"CREATE VIEW dbo.OnlyHere AS SELECT 2 AS n"_s)};
        reads[u"Staging"_s] = std::vector<CompareObject>{CompareObject::make(
            CompareObjectType::view, u"dbo"_s, u"Totals"_s, u"CREATE VIEW dbo.Totals AS SELECT 10 AS n"_s)};
        open();
        // Reads are answered from the map by database name, and at() throws for a name that wasn't
        // filled in above. Totals differs between the two databases (1 and 10), and OnlyHere is in
        // Sales alone.
        auto reader = [this](DatabaseEndpoint endpoint, SchemaCompareModel::Progress,
                             std::stop_token) -> QCoro::Task<SchemaCompareModel::ReadResult> {
            SchemaCompareModel::ReadResult result = reads.at(endpoint.database);
            co_return result;
        };
        EditorTabModel* tab =
            model->openSchemaCompare(DatabaseEndpoint{QUuid::createUuid(), u"alpha"_s, u"Sales"_s},
                                     DatabaseEndpoint{local().id, u"beta"_s, u"Staging"_s}, reader);
        auto compare = model->schemaCompare(*tab);
        if (!waitUntil([&] { return compare->phase().kind == SchemaCompareModel::Phase::Case::done; }))
            return {};
        settle(2);
        auto* view = qobject_cast<SchemaCompareTabView*>(main->groupsArea()->groupView(0)->content());
        if (!view) return {};
        QTreeView& tree = *view->tree();
        // The top level holds sections and the compared objects lie under them, so the row is
        // looked up with the section as its parent. The first object in the first section is
        // OnlyHere.
        const QModelIndex section = tree.model()->index(0, 0);
        if (tree.model()->rowCount(section) < 1) return {};
        clickRow(tree, tree.model()->index(0, 0, section));
        return {&tree, u"dbo.OnlyHere\tOnly in source"_s};
    }

    CompareRowsFixture compareRows;
    RecordingToolHost toolHost;
    std::map<QString, SchemaCompareModel::ReadResult> reads;
    std::unique_ptr<EditorWindowModel> historyModel;
    std::unique_ptr<LocalHistoryPanel> panel;
    std::vector<std::unique_ptr<QWidget>> held;
};

TEST_F(RowsCopyRoads, EachViewCopiesItsSelectedRowsThroughCtrlCAndTheEditMenu) {
    struct Case {
        const char* name;
        // A function and not a ready view: each view is built when its turn comes, so its window
        // is the latest one activated and can take the focus. The windows of earlier cases stay
        // open behind it.
        std::function<RowsView()> make;
    };
    const Case cases[] = {
        {"plan tree", [&] { return planView(PlanView::Mode::tree); }},
        {"plan Top Operators", [&] { return planView(PlanView::Mode::operators); }},
        {"data compare grid", [&] { return dataCompare(); }},
        {"index maintenance table", [&] { return indexMaintenance(); }},
        {"Query Store table", [&] { return queryStore(); }},
        {"monitor table", [&] { return monitorRows(); }},
        {"monitor table without selection", [&] { return monitorRowsUnselectable(); }},
        {"monitor processes", [&] { return processes(); }},
        {"monitor blocking chains", [&] { return blockingChains(); }},
        {"local history versions", [&] { return localHistory(); }},
        {"schema compare list", [&] { return schemaCompare(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RowsView made = c.make();
        ASSERT_NE(made.view, nullptr);
        made.view->setFocus();
        settleTools(2);
        ASSERT_EQ(QApplication::focusWidget(), made.view);

        // Ctrl+C in the view.
        QApplication::clipboard()->setText(beforeCopy);
        QTest::keyClick(made.view, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), made.copied);

        // The Edit menu's Copy, which asks the focused widget.
        QApplication::clipboard()->setText(beforeCopy);
        // With the clipboard put back first, the text left by Ctrl+C can't pass for that of the
        // menu. The result is checked too, so a command that nobody took fails here even before
        // the text is compared.
        EXPECT_TRUE(EditCommands::perform(EditCommand::copy, QApplication::focusWidget()));
        EXPECT_EQ(QApplication::clipboard()->text(), made.copied);

        // Nothing selected: nothing copied.
        if (made.view->selectionMode() != QAbstractItemView::NoSelection && made.view->selectionModel()) {
            // clearSelection() leaves the current row where it was, so a Copy that went by the
            // current row would still put text on the clipboard. Views that allow no selection are
            // left out of this step: they copy everything with nothing picked.
            made.view->selectionModel()->clearSelection();
            QApplication::clipboard()->setText(beforeCopy);
            QTest::keyClick(made.view, Qt::Key_C, Qt::ControlModifier);
            EXPECT_EQ(QApplication::clipboard()->text(), beforeCopy);
        }
    }
}

} // namespace
} // namespace orvek::testing
