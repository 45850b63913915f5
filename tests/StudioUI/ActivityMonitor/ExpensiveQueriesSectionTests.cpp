/*
 * Drives the list of the most expensive queries: the choice of measure, the filter, the row menu
 * and the selection. The server puts the list in order, so another measure means another request,
 * while the filter only hides rows that the model already has. The fixture swaps the window's
 * actions for ones that write down their arguments, so a menu choice is checked by what it asked
 * for. Tests find a row by the start of its statement and then by its id, because its position
 * changes with measure and filter.
 */
#include "StudioUI/ActivityMonitor/ExpensiveQueriesSection.h"

#include "QuerySectionsServer.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QLineEdit>
#include <QSignalSpy>

using namespace orvek;
using namespace orvek::testing;

namespace {

// What the section asked of the window.
struct ExpensiveActionLog {
    // The plan handle first, then the title for the plan.
    std::vector<std::pair<QString, QString>> plans;
    std::vector<ExpensiveQuery> analyzed;
    std::vector<std::pair<std::optional<QString>, QString>> opened;
    // This section's menu has no item that ends a session; the list is kept so that a test can
    // show none was asked for.
    std::vector<int> kills;
};

class ExpensiveQueriesSectionTest : public QuerySectionsServerTest {
protected:
    ExpensiveActionLog calls;

    void SetUp() override {
        // The base class goes first: the state belongs to it, and the actions set below must be
        // the last ones written there.
        QuerySectionsServerTest::SetUp();
        state->actions.showPlan = [this](const QString& handle, const QString& title) {
            calls.plans.emplace_back(handle, title);
        };
        state->actions.analyze = [this](const ExpensiveQuery& q) { calls.analyzed.push_back(q); };
        state->actions.openInQueryTab = [this](const std::optional<QString>& database, const QString& text) {
            calls.opened.emplace_back(database, text);
        };
        state->actions.kill = [this](int id) { calls.kills.push_back(id); };
    }

    // The row of the model's list whose statement starts so.
    const ExpensiveQuery& expensiveRow(const QString& start) const {
        // The result refers into the model's own list, so a caller that needs something after the
        // next refresh has to copy it first, as the selection test does with the id.
        for (const ExpensiveQuery& q : model->expensive())
            if (q.statement.startsWith(start)) return q;
        // ADD_FAILURE notes the failure but doesn't leave the function, so a reference still has
        // to be returned. Being static, this empty query outlives the call.
        static const ExpensiveQuery none;
        ADD_FAILURE() << "no statement " << start.toStdString();
        return none;
    }
    int shownRow(const MonitorRowTable& table, const QString& start) const {
        // The filter can hide a row that the model still has; such a row comes out as -1.
        return table.rows().rowOf(expensiveRow(start).id).value_or(-1);
    }
};

// The line breaks matter: the cell shows this text on one line, while the tooltip, the query tab
// and the clipboard must give it back unchanged.
const QString customerQuery = u"SELECT c.Name, c.City\nFROM dbo.Customers AS c\nWHERE c.CustomerID = @id;"_s;

} // namespace

TEST_F(ExpensiveQueriesSectionTest, TheTopStatementsByCPUWithTheirFigures) {
    auto& section = showSection<ExpensiveQueriesSection>();
    MonitorRowTable& table = *section.table();
    // Checked before any refresh, so CPU is the measure the section starts with.
    EXPECT_TRUE(section.measureButton(ExpensiveSort::cpu)->isChecked());
    QStringList segments;
    for (ExpensiveSort s : ExpensiveSorts::all)
        segments << section.measureButton(s)->text();
    EXPECT_EQ(segments, (QStringList{u"CPU"_s, u"Duration"_s, u"Reads"_s, u"Executions"_s}));
    EXPECT_EQ(section.filterField()->placeholderText(), u"Filter queries"_s);
    refresh();

    QStringList headers;
    for (int c = 0; c < table.rows().columnCount(); ++c)
        headers << table.rows().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers, (QStringList{u"Query"_s, u"Executions"_s, u"CPU (ms)"_s, u"Avg CPU"_s,
                                    u"Duration (ms)"_s, u"Reads"_s, u"Database"_s, u"Last Run"_s}));
    ASSERT_EQ(table.rows().rowCount(), 3);
    // In the server's order, largest CPU first. Never executed: the average is the total; seven
    // executions of 100 ms: 14.
    EXPECT_EQ(rowTexts(table, 0),
              (QStringList{u"UPDATE dbo.Stock SET Qty = Qty - 1 WHERE SKU = N'A-17';"_s, u"0"_s, u"250"_s,
                           u"250"_s, u"300"_s, u"90000"_s, QString(), u"2026-12-14 09:58:31"_s}));
    EXPECT_EQ(
        rowTexts(table, 1),
        (QStringList{u"SELECT c.Name, c.City FROM dbo.Customers AS c WHERE c.CustomerID = @id;"_s, u"7"_s,
                     u"100"_s, u"14"_s, u"900"_s, u"50"_s, u"Sales"_s, u"2026-12-14 09:58:31"_s}));
    EXPECT_EQ(rowTexts(table, 2)[3], u"0"_s); // 50 ms over 1200 executions, truncated
    // One line in the cell, the whole statement with its lines in the tooltip.
    EXPECT_EQ(table.rows().data(table.rows().index(1, 0), Qt::ToolTipRole).toString(), customerQuery);
    // Compared with the system's own fixed font, so the check holds whichever family the platform
    // picks.
    EXPECT_EQ(table.rows().data(table.rows().index(1, 0), Qt::FontRole).value<QFont>().family(),
              QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    // The list order is the measure's: the headers don't sort.
    EXPECT_FALSE(table.horizontalHeader()->sectionsClickable());
    EXPECT_GE(table.columnWidth(0), 260);
}

TEST_F(ExpensiveQueriesSectionTest, PickingAMeasureReloadsTheListFromTheServer) {
    auto& section = showSection<ExpensiveQueriesSection>();
    MonitorRowTable& table = *section.table();
    refresh();
    // These counts are totals since the start of the test, so the 1 and 2 further down include the
    // earlier requests.
    EXPECT_EQ(requestsMatching(u"ORDER BY qs.total_logical_reads DESC"_s), 0);
    QTest::mouseClick(section.measureButton(ExpensiveSort::reads), Qt::LeftButton);
    EXPECT_EQ(model->expensiveSort(), ExpensiveSort::reads);
    // The click returns before the new list is there. By CPU the first row shows 90000 reads, so
    // 200000 in front can only come from the list ordered by reads.
    ASSERT_TRUE(test::waitUntil(
        [&] { return table.rows().rowCount() == 3 && column(table, 5).front() == u"200000"_s; }));
    EXPECT_EQ(column(table, 5), (QStringList{u"200000"_s, u"90000"_s, u"50"_s}));
    EXPECT_EQ(requestsMatching(u"ORDER BY qs.total_logical_reads DESC"_s), 1);
    EXPECT_TRUE(section.measureButton(ExpensiveSort::reads)->isChecked());
    EXPECT_FALSE(section.measureButton(ExpensiveSort::cpu)->isChecked());

    // The next refresh asks by reads again; choosing the measure already chosen asks nothing.
    refresh();
    EXPECT_EQ(requestsMatching(u"ORDER BY qs.total_logical_reads DESC"_s), 2);
    QTest::mouseClick(section.measureButton(ExpensiveSort::reads), Qt::LeftButton);
    // Gives anything the click may have queued a chance to run; without it an unchanged count
    // would prove little.
    QApplication::processEvents();
    EXPECT_EQ(requestsMatching(u"ORDER BY qs.total_logical_reads DESC"_s), 2);

    QTest::mouseClick(section.measureButton(ExpensiveSort::executions), Qt::LeftButton);
    // By reads the list was 1200, 0, 7 executions; by executions it is 1200, 7, 0.
    ASSERT_TRUE(test::waitUntil([&] { return column(table, 1) == QStringList{u"1200"_s, u"7"_s, u"0"_s}; }));
    EXPECT_EQ(requestsMatching(u"ORDER BY qs.execution_count DESC"_s), 1);
}

TEST_F(ExpensiveQueriesSectionTest, TheFilterMatchesStatementOrDatabaseAndTheCountStaysTheModels) {
    auto& section = showSection<ExpensiveQueriesSection>();
    MonitorRowTable& table = *section.table();
    refresh();
    struct Case {
        const char16_t* filter;
        int rows;
    };
    // Case is ignored and either part may match: "sales" finds the row of the database Sales,
    // "customers" the one whose statement names that table. "@id; Sales" runs from the end of the
    // statement into the database, so the two are searched as one text.
    const Case cases[] = {{u"sales", 1},           {u"REPORTS", 1}, {u"customers", 1}, {u"dbo.", 3},
                          {u"@id; Sales", 1}, // statement, one blank, database
                          {u"nothing like it", 0}, {u"", 3}};
    for (const Case& c : cases) {
        section.filterField()->clear();
        QTest::keyClicks(section.filterField(), QString::fromUtf16(c.filter));
        EXPECT_EQ(state->expensiveFilter, QString::fromUtf16(c.filter));
        EXPECT_EQ(table.rows().rowCount(), c.rows) << QString::fromUtf16(c.filter).toStdString();
        EXPECT_EQ(model->expensive().size(), 3u);
    }
    // The last case left the field empty, so these keys make up the whole filter.
    QTest::keyClicks(section.filterField(), u"SALES"_s);
    refresh();
    EXPECT_EQ(section.filterField()->text(), u"SALES"_s);
    EXPECT_EQ(column(table, 6), (QStringList{u"Sales"_s}));
}

TEST_F(ExpensiveQueriesSectionTest, TheRowMenuCallsTheWindowsActions) {
    auto& section = showSection<ExpensiveQueriesSection>();
    MonitorRowTable& table = *section.table();
    refresh();

    // No plan handle: plan and analysis are off.
    const int stock = shownRow(table, u"UPDATE dbo.Stock"_s);
    QMenu* menu = rightClick(table, stock);
    EXPECT_EQ(menuItems(menu), (QStringList{u"Show Plan (off)"_s, u"Analyze (off)"_s, u"-"_s,
                                            u"Open in Query Tab"_s, u"Copy Query"_s}));
    choose(menu, u"Open in Query Tab"_s);
    // Stops the test here if nothing was recorded, since the next lines read element 0.
    ASSERT_EQ(calls.opened.size(), 1u);
    EXPECT_EQ(calls.opened[0].first, std::nullopt) << "no database: the tab opens on the server alone";
    EXPECT_EQ(calls.opened[0].second, u"UPDATE dbo.Stock SET Qty = Qty - 1 WHERE SKU = N'A-17';"_s);

    const int customers = shownRow(table, u"SELECT c.Name"_s);
    menu = rightClick(table, customers);
    EXPECT_EQ(menuItems(menu),
              (QStringList{u"Show Plan"_s, u"Analyze"_s, u"-"_s, u"Open in Query Tab"_s, u"Copy Query"_s}));
    choose(menu, u"Show Plan"_s);
    choose(rightClick(table, customers), u"Analyze"_s);
    choose(rightClick(table, customers), u"Open in Query Tab"_s);
    // A known text goes in first, so the check below can't pass on something left on the clipboard
    // earlier.
    QApplication::clipboard()->setText(u"before"_s);
    choose(rightClick(table, customers), u"Copy Query"_s);
    EXPECT_EQ(calls.plans, (std::vector<std::pair<QString, QString>>{{cachedHandle, u"Cached plan"_s}}));
    ASSERT_EQ(calls.analyzed.size(), 1u);
    // The whole query is handed over, not just its text or id.
    EXPECT_EQ(calls.analyzed[0], expensiveRow(u"SELECT c.Name"_s));
    ASSERT_EQ(calls.opened.size(), 2u);
    // The log isn't cleared between choices: element 0 is still the stock statement, so the
    // customers' one is element 1.
    EXPECT_EQ(calls.opened[1], (std::pair<std::optional<QString>, QString>{u"Sales"_s, customerQuery}));
    EXPECT_EQ(QApplication::clipboard()->text(), customerQuery) << "copied whole, lines kept";
    EXPECT_TRUE(calls.kills.empty());

    // Below the rows there is no row, so no menu; a row gone since the last refresh gives no items.
    EXPECT_EQ(rightClick(table, -1), nullptr);
    QMenu empty;
    // The menu is filled by id, not by position, so it can be asked for a row the table no longer
    // has. It is called directly because no click can land on such a row.
    section.fillMenu(empty, u"0x06|0|9"_s);
    EXPECT_TRUE(empty.actions().isEmpty());
}

TEST_F(ExpensiveQueriesSectionTest, TheSelectionFollowsItsRowAndRefreshesDontReportIt) {
    auto& section = showSection<ExpensiveQueriesSection>();
    MonitorRowTable& table = *section.table();
    refresh();
    // Copied before the refresh, which replaces the list it is read from.
    const QString id = expensiveRow(u"SELECT c.Name"_s).id;
    clickRow(table, shownRow(table, u"SELECT c.Name"_s));
    EXPECT_EQ(state->selectedExpensive, id);

    // Set up after the click, so the change made by selecting the row isn't counted.
    QSignalSpy touched(state.get(), &MonitorViewState::changed);
    refresh();
    EXPECT_EQ(table.selectedID(), id);
    // Hidden by the filter, then shown again: still the user's row.
    QTest::keyClicks(section.filterField(), u"Reports"_s);
    // With its row hidden the table has no selection, yet the row is selected again once the
    // filter is cleared. The choice must therefore be remembered apart from the visible rows.
    EXPECT_EQ(table.selectedID(), std::nullopt);
    section.filterField()->clear();
    EXPECT_EQ(table.selectedID(), id);
    EXPECT_EQ(state->selectedExpensive, id);
    // Only the filter's typing and clearing touched the state; the refresh and the restore didn't.
    EXPECT_EQ(touched.count(), int(QStringLiteral("Reports").size()) + 1);
}
