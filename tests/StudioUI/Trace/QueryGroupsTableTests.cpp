// The query groups table over trace models: milliseconds and counts in the user's locale, one row
// per shape with its totals, the empty panel, narrowing by double click and menu, the statement
// handed to the editor (sp_executesql made readable) and the shape copied.

#include "OrvekUI/Style/ExplorerColors.h"
#include "SQLKit/Lexing/ExecutableSQLRewriter.h"
#include "StudioUI/Trace/QueryGroupsTable.h"
#include "TracePanelFixture.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QTableView>

namespace orvek::testing {
namespace {

// One request to open a statement, recorded as it was signalled. The connection is empty when the
// trace came from a document and not from a live capture.
struct OpenedStatement {
    std::optional<QUuid> connectionID;
    std::optional<QString> database;
    QString text;
};

// Holds what the tests share: building a table that is on screen, finding rows by their shape, and
// collecting the statements the table asks to open.
class QueryGroupsTableTest : public TracePanelTest {
protected:
    // The model is put in the queries view before the table exists, so the table comes up on the
    // view it belongs to. Each call also hooks the new table's open requests to the same list, so
    // a test that shows two tables collects from both.
    QueryGroupsTable* show(TraceViewModel& model) {
        model.setViewMode(TraceViewModel::ViewMode::queries);
        auto* table = place(new QueryGroupsTable(model), QSize(1200, 400));
        QObject::connect(table, &QueryGroupsTable::openStatementRequested,
                         [this](const std::optional<QUuid>& id, const std::optional<QString>& database,
                                const QString& text) {
                             opened.push_back({id, database, text});
                         });
        return table;
    }
    // Reads the text through the view's own model, so the checks see what the user sees, already
    // formatted for the locale.
    static QString cell(QueryGroupsTable* table, int row, int column) {
        return table->table()->model()->index(row, column).data().toString();
    }
    // Gives the first row whose fingerprint contains the part, or -1 when there is none. Callers
    // that index with the result rely on the shape being present. Row numbers move with sorting
    // and new events, so a test has to ask again after either.
    static int rowOf(QueryGroupsTable* table, const QString& fingerprintPart) {
        const auto& rows = table->rows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].fingerprint.contains(fingerprintPart)) return int(i);
        return -1;
    }
    // The point is in viewport coordinates, so mouse events must be sent to the viewport and not
    // to the table view, whose header would shift them.
    static QPoint cellCentre(QueryGroupsTable* table, int row, int column = 0) {
        return table->table()->visualRect(table->table()->model()->index(row, column)).center();
    }

    // In the order the requests came, across every table the test has shown.
    std::vector<OpenedStatement> opened;
};

TEST(QueryGroupsTableText, MillisecondsPickTheirFormBeforeRounding) {
    const TracePanelLocale english;
    // The number of decimals depends on the exact value and not on the rounded one. 99'960 µs is
    // 99.96 ms, still below 100, so it keeps one decimal and reads 100.0, while 100'000 µs is
    // exactly 100 and reads 100. From there on whole milliseconds are shown, and 100.5 rounds up
    // to 101.
    const std::pair<qint64, QString> cases[] = {
        {0, u"0.0"_s},       {1'500, u"1.5"_s},   {99'940, u"99.9"_s},         {99'960, u"100.0"_s},
        {100'000, u"100"_s}, {100'500, u"101"_s}, {123'456'789, u"123,457"_s}, {-1'500, u"-1.5"_s},
    };
    for (const auto& [micros, text] : cases)
        EXPECT_EQ(QueryGroupsTable::ms(micros), text) << micros;
    // The user's locale writes the numbers.
    const TracePanelLocale german(QLocale(QLocale::German, QLocale::Germany));
    // No locale is passed in, so the German result depends on the locale object created last,
    // while the English one is still alive. The comma is now the decimal sign and the point groups
    // thousands.
    EXPECT_EQ(QueryGroupsTable::ms(1'500), u"1,5"_s);
    EXPECT_EQ(QueryGroupsTable::ms(123'456'789), u"123.457"_s);
}

TEST(QueryGroupsTableText, TheLastSeenTimeKeepsItsSecondsWithoutADate) {
    const TracePanelLocale english;
    // The extra three quarters of a second must be cut off, not rounded up: the expected time is
    // built from the whole second alone.
    const double when = tracePanelStart + 0.75;
    const QTime local = QDateTime::fromSecsSinceEpoch(qint64(tracePanelStart)).time();
    EXPECT_EQ(QueryGroupsTable::timeOfDay(when), QLocale().toString(local, u"h:mm:ss AP"_s));
    // The check above formats its expectation with Qt as well. This one pins the form itself: an
    // hour of one or two digits, seconds, AM or PM and nothing else, whatever the time zone of the
    // machine.
    EXPECT_TRUE(QRegularExpression(u"^\\d{1,2}:\\d\\d:\\d\\d [AP]M$"_s)
                    .match(QueryGroupsTable::timeOfDay(when))
                    .hasMatch());
    const TracePanelLocale german(QLocale(QLocale::German, QLocale::Germany));
    // German time runs over 24 hours with a leading zero and has no AM or PM.
    EXPECT_EQ(QueryGroupsTable::timeOfDay(when), local.toString(u"HH:mm:ss"_s));
}

// Grouping reads every visible event: a table made hidden (a window opens on its events) reads
// the groups only when it is first shown, and then shows them all.
TEST_F(QueryGroupsTableTest, AHiddenTableReadsTheGroupsWhenFirstShown) {
    auto model = documentModel();
    // Made without a parent and never shown, so nothing else owns it and the test deletes it
    // itself.
    auto* hidden = new QueryGroupsTable(*model);
    EXPECT_TRUE(hidden->rows().empty());
    delete hidden;
    QueryGroupsTable* table = show(*model);
    // Asked of the model directly, to compare with what the table read for itself on being shown.
    const std::vector<QueryGroup> groups = model->queryGroups();
    ASSERT_FALSE(groups.empty());
    // Stops the test on a mismatch, because the loop below indexes both lists by the same number.
    ASSERT_EQ(table->rows().size(), groups.size());
    for (size_t i = 0; i < groups.size(); ++i)
        EXPECT_EQ(table->rows()[i].key, groups[i].key) << i;
}

TEST_F(QueryGroupsTableTest, OneRowPerShapeWithItsExecutionsAndTotals) {
    auto model = documentModel();
    QueryGroupsTable* table = show(*model);
    ASSERT_FALSE(table->isShowingEmptyPanel());
    std::vector<QString> headers;
    for (int c = 0; c < QueryGroupsTable::columnCount; ++c)
        headers.push_back(table->table()->model()->headerData(c, Qt::Horizontal).toString());
    EXPECT_EQ(headers,
              (std::vector<QString>{u"Query"_s, u"Executions"_s, u"Total ms"_s, u"Avg ms"_s, u"Max ms"_s,
                                    u"CPU ms"_s, u"Reads"_s, u"Errors"_s, u"Last seen"_s}));
    // Column and width in pixels. These eight take 580 of the table's 1200, which leaves roughly
    // 620 for the query column, well over the 260 checked below.
    const std::pair<int, int> widths[] = {{1, 80}, {2, 80}, {3, 70}, {4, 70},
                                          {5, 70}, {6, 80}, {7, 50}, {8, 80}};
    for (const auto& [column, width] : widths) {
        EXPECT_EQ(table->table()->horizontalHeader()->sectionSize(column), width) << column;
        EXPECT_EQ(table->table()->horizontalHeader()->sectionResizeMode(column), QHeaderView::Fixed)
            << column;
    }
    EXPECT_GE(table->table()->horizontalHeader()->sectionSize(0), 260);

    // Four shapes; the noise is hidden, the deadlock has no statement. Total duration, descending.
    ASSERT_EQ(table->rows().size(), 4u);
    EXPECT_EQ(table->rows(), model->queryGroups());
    // Stock's 250 ms puts it before Orders, whose two executions come to about 100 ms.
    const int stock = rowOf(table, u"dbo.Stock"_s), orders = rowOf(table, u"FROM dbo.Orders"_s);
    const int failed = rowOf(table, u"INSERT INTO"_s);
    EXPECT_EQ(stock, 0);
    EXPECT_EQ(orders, 1);
    // The expected texts of one row. The cells begin at the Executions column, so the text for
    // column c is at c - 1.
    struct Row {
        int row;
        std::vector<QString> cells; // Executions … Errors
    };
    // Zero errors leave the cell blank, while zero reads are written as 0. The total of 100.0 for
    // Orders, with its decimal, means a sum just under 100 ms: from 100 on it would read 100.
    const Row rows[] = {
        {stock, {u"1"_s, u"250"_s, u"250"_s, u"250"_s, u"125"_s, u"180"_s, u""_s}},
        {orders, {u"2"_s, u"100.0"_s, u"50.0"_s, u"98.5"_s, u"50.0"_s, u"42"_s, u""_s}},
        // No duration at all: the average is 0.0, not a division by zero.
        {failed, {u"1"_s, u"0.0"_s, u"0.0"_s, u"0.0"_s, u"0.0"_s, u"0"_s, u"1"_s}},
    };
    for (const Row& r : rows) {
        ASSERT_GE(r.row, 0);
        // Walks the columns from Executions to Errors by number, so it needs them to stay
        // consecutive, with Executions at 1.
        for (int c = QueryGroupsTable::executions; c <= QueryGroupsTable::errors; ++c)
            EXPECT_EQ(cell(table, r.row, c), r.cells[size_t(c - 1)]) << r.row << " " << c;
    }
    // The shape in the monospaced font, whole in its tooltip; the errors in red, and still as a number.
    const QModelIndex shape = table->table()->model()->index(orders, 0);
    EXPECT_EQ(shape.data(Qt::ToolTipRole).toString(), table->rows()[size_t(orders)].fingerprint);
    EXPECT_EQ(shape.data(Qt::FontRole).value<QFont>().family(),
              QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
    const QModelIndex errors = table->table()->model()->index(failed, QueryGroupsTable::errors);
    // The colour is worked out from the table's own palette, so the expectation holds in light and
    // dark alike.
    EXPECT_EQ(errors.data(Qt::ForegroundRole).value<QBrush>().color(),
              ExplorerColors::errorText(table->table()->palette()));
    // A row without errors gives no colour at all, which leaves the view to draw it in its normal
    // text colour.
    EXPECT_FALSE(
        table->table()->model()->index(orders, QueryGroupsTable::errors).data(Qt::ForegroundRole).isValid());
    // The newest of the two Orders executions came one second after the trace started, and that is
    // the one whose time is shown.
    EXPECT_EQ(cell(table, orders, QueryGroupsTable::lastSeen),
              QueryGroupsTable::timeOfDay(tracePanelStart + 1));
    // The header never sorts: the trace bar's sort orders the rows.
    EXPECT_FALSE(table->table()->isSortingEnabled());
    // Orders ran twice and Stock once, so by count Orders moves from row 1 to row 0. The rows
    // follow at once, with no wait in between.
    model->setQuerySort(QueryGroupSort::count);
    EXPECT_EQ(rowOf(table, u"FROM dbo.Orders"_s), 0);
}

TEST_F(QueryGroupsTableTest, AveragesTruncateToWholeMicrosecondsAndCountsGroup) {
    auto model = std::make_unique<TraceViewModel>(env, connection, QString(), 5000, 0.25, time.source);
    std::vector<TraceEvent> events;
    // Three executions of the same text: 3 + 3 + 4 = 10 µs in total and 3 × 1000 = 3,000 reads.
    for (qint64 micros : {3, 3, 4})
        events.push_back(tracePanelEvent(
            EventKind::rpc_completed, u"SELECT Qty FROM dbo.Stock WHERE ProductID = 3"_s, 0, micros, 1000));
    // 1,200 executions of 2000 µs each add up to 2,400,000 µs, which is 2,400 ms. Both the count
    // and the total are large enough to need a thousands separator.
    for (int i = 0; i < 1200; ++i)
        events.push_back(
            tracePanelEvent(EventKind::rpc_completed, u"SELECT Name FROM dbo.Products"_s, i, 2000, 1));
    model->appendEvents(events);
    // The model runs on the test's clock, which stands still until it is moved by hand. The tests
    // therefore advance it after appending events and before reading the groups.
    time.advance(1);
    QueryGroupsTable* table = show(*model);
    const int tiny = rowOf(table, u"dbo.Stock"_s);
    ASSERT_GE(tiny, 0);
    EXPECT_EQ(cell(table, tiny, QueryGroupsTable::avgMs), u"0.0"_s); // 10 µs over 3: 3 µs
    EXPECT_EQ(cell(table, tiny, QueryGroupsTable::reads), u"3,000"_s);
    const int products = rowOf(table, u"Products"_s);
    EXPECT_EQ(cell(table, products, QueryGroupsTable::executions), u"1,200"_s);
    EXPECT_EQ(cell(table, products, QueryGroupsTable::totalMs), u"2,400"_s);
}

TEST_F(QueryGroupsTableTest, AnEmptyViewShowsTheNoQueriesPanel) {
    auto model = std::make_unique<TraceViewModel>(env, connection, QString(), 100, 0.25, time.source);
    QueryGroupsTable* table = show(*model);
    EXPECT_TRUE(table->isShowingEmptyPanel());
    EXPECT_TRUE(table->emptyPanel()->isVisible());
    // The labels are found by object name, so renaming them in the panel means changing these
    // lookups as well.
    EXPECT_EQ(table->emptyPanel()->findChild<QLabel*>(u"title"_s)->text(), u"No queries yet"_s);
    EXPECT_EQ(table->emptyPanel()->findChild<QLabel*>(u"description"_s)->text(),
              u"Statements and procedure calls appear here grouped by shape as they're captured."_s);
    host->resize(300, 300); // narrow: the description wraps and every line is shown
    settle();
    auto* description = table->emptyPanel()->findChild<QLabel*>(u"description"_s);
    // No line is cut off: the label is at least as tall as its text needs at its present width.
    EXPECT_GE(description->height(), description->heightForWidth(description->width()));
    // More than one and a half line spacings means that the text really did wrap. With a spacing
    // of 16 the limit is 24, which a single line would not reach. Without this, the check above
    // would also pass for a label on one line.
    EXPECT_GT(description->height(), description->fontMetrics().lineSpacing() * 3 / 2);
    // Rows arrive as the capture goes on.
    model->appendEvents(tracePanelEvents());
    time.advance(1);
    EXPECT_FALSE(table->isShowingEmptyPanel());
    EXPECT_EQ(table->rows().size(), 4u);
    // Clearing the capture takes the table back to the panel, so the panel is not just a first
    // state.
    model->clear();
    time.advance(1);
    EXPECT_TRUE(table->isShowingEmptyPanel());
}

TEST_F(QueryGroupsTableTest, ADoubleClickNarrowsTheEventsToTheShape) {
    auto model = liveModel();
    QueryGroupsTable* table = show(*model);
    const int orders = rowOf(table, u"FROM dbo.Orders"_s);
    // Copied before the clicks, because they take the model out of the queries view.
    const QString shape = table->rows()[size_t(orders)].fingerprint;
    // A double click reaches a widget as a click followed by the second press, so both are sent.
    QTest::mouseClick(table->table()->viewport(), Qt::LeftButton, {}, cellCentre(table, orders));
    QTest::mouseDClick(table->table()->viewport(), Qt::LeftButton, {}, cellCentre(table, orders));
    EXPECT_EQ(model->focusedQuery(), shape);
    EXPECT_EQ(model->viewMode(), TraceViewModel::ViewMode::events);
    // The two executions of Orders are what stays visible.
    EXPECT_EQ(model->store().visibleCount(), 2);
}

TEST_F(QueryGroupsTableTest, TheMenuActsOnTheFirstTargetRowInTableOrder) {
    auto model = liveModel();
    QueryGroupsTable* table = show(*model);
    // The empty area below the rows offers nothing.
    EXPECT_EQ(table->menuAt(QPoint(20, table->table()->viewport()->height() - 5)), nullptr);

    // Rows 0 and 2 selected; a right click on row 2 acts on row 0, the selected row that comes first.
    QTableView* view = table->table();
    // Row 2 is clicked first and row 0 added with Control. Neither the order of selecting nor the
    // row under the right click leads to row 0, so only the order in the table explains the
    // result.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellCentre(table, 2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, cellCentre(table, 0));
    EXPECT_EQ(table->selectedIDs().size(), 2);
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, cellCentre(table, 2),
                                 view->viewport()->mapToGlobal(cellCentre(table, 2)));
    // The event is handled before this call returns, and the menu is then the active popup. A menu
    // that ran its own event loop here would block the test.
    QApplication::sendEvent(view->viewport(), &rightClick);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    std::vector<QString> items;
    for (QAction* action : menu->actions())
        items.push_back(action->text());
    EXPECT_EQ(items,
              (std::vector<QString>{u"Show Executions"_s, u"Open in Editor"_s, u"Copy Query Shape"_s}));
    // A copy, because triggering the action below leaves the queries view and the table's rows may
    // change with it.
    const QueryGroup first = table->rows()[0];
    // The actions are picked by position, which the list of texts just above has pinned.
    menu->actions()[0]->trigger();
    menu->close();
    EXPECT_EQ(model->focusedQuery(), first.fingerprint);

    // A right click on a row outside the selection acts on that row alone.
    model->focus(std::nullopt);
    model->setViewMode(TraceViewModel::ViewMode::queries);
    settle();
    // The caller owns the menu that is returned, so it is held here and deleted at the end of the
    // test.
    std::unique_ptr<QMenu> other(table->menuAt(cellCentre(table, 1)));
    ASSERT_TRUE(other);
    other->actions()[2]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), table->rows()[1].fingerprint);
}

TEST_F(QueryGroupsTableTest, OpenInEditorHandsOnTheNewestStatementMadeReadable) {
    auto live = liveModel();
    QueryGroupsTable* table = show(*live);
    const int call = rowOf(table, u"Products"_s);
    ASSERT_GE(call, 0);
    std::unique_ptr<QMenu> menu(table->menuAt(cellCentre(table, call)));
    menu->actions()[1]->trigger();
    ASSERT_EQ(opened.size(), 1u);
    // A live trace knows its connection, so the editor can be opened on it directly.
    EXPECT_EQ(opened[0].connectionID, connection.id);
    EXPECT_EQ(opened[0].database, u"Shop"_s);
    // The expectation comes from the rewriter itself, so it shows only that the table uses it. The
    // two checks after it pin the text: the parameter becomes a declared variable, and the
    // statement follows it.
    EXPECT_EQ(opened[0].text, ExecutableSQLRewriter::readable(tracePanelExecuteSQL));
    EXPECT_TRUE(opened[0].text.startsWith(u"DECLARE @id int = 17"_s)) << opened[0].text.toStdString();
    EXPECT_TRUE(opened[0].text.endsWith(u"SELECT Name, Price FROM dbo.Products WHERE ProductID = @id"_s));

    // The newest of the shape's executions is the one opened.
    const int orders = rowOf(table, u"FROM dbo.Orders"_s);
    table->openInEditor(table->rows()[size_t(orders)]);
    // Both executions share one shape, so the literal 7 is what tells the newest from the older
    // one.
    EXPECT_EQ(opened.back().text, u"SELECT * FROM dbo.Orders WHERE CustomerID = 7"_s);

    // Once the newest has left the store there is nothing to open.
    const QueryGroup held = table->rows()[size_t(orders)];
    live->clear();
    table->openInEditor(held);
    EXPECT_EQ(opened.size(), 2u);
    QueryGroup none = held;
    // A group without events has no newest one to look up, and must be ignored just the same.
    none.eventIDs.clear();
    table->openInEditor(none);
    EXPECT_EQ(opened.size(), 2u);
}

TEST_F(QueryGroupsTableTest, ATraceReadFromAFileOpensItsStatementWithoutAConnection) {
    auto document = documentModel();
    QueryGroupsTable* table = show(*document);
    // Row 0 is the shape with the longest total, the update of Stock at 250 ms.
    table->openInEditor(table->rows()[0]);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_FALSE(opened[0].connectionID);
    // The database is handed on even without a connection, because it comes with the event.
    EXPECT_EQ(opened[0].database, u"Shop"_s);
    EXPECT_EQ(opened[0].text, u"UPDATE dbo.Stock SET Qty = Qty - 1 WHERE ProductID = 3"_s);
}

TEST_F(QueryGroupsTableTest, TheSelectionFollowsItsShapesAcrossReloadsAndLeavingDropsIt) {
    auto model = liveModel();
    QueryGroupsTable* table = show(*model);
    const QString orders = table->rows()[size_t(rowOf(table, u"FROM dbo.Orders"_s))].key;
    table->table()->selectRow(rowOf(table, u"FROM dbo.Orders"_s));
    // A new, slower shape arrives and moves the rows down.
    model->appendEvents(
        {tracePanelEvent(EventKind::rpc_completed, u"EXEC dbo.RebuildReport @year = 2026"_s, 20, 9'000'000)});
    time.advance(1);
    EXPECT_EQ(rowOf(table, u"RebuildReport"_s), 0);
    // The selection is compared by key, which stays the same when the row number changes.
    EXPECT_EQ(table->selectedIDs(), QSet<QString>{orders});
    model->setViewMode(TraceViewModel::ViewMode::events);
    // Narrowing or switching views must not leave a hidden selection for a later menu to act on.
    EXPECT_TRUE(table->selectedIDs().isEmpty());
}

TEST_F(QueryGroupsTableTest, GrabsInLightAndDark) {
    auto model = liveModel();
    QueryGroupsTable* table = show(*model);
    // A selected row is included so that the pictures also show the highlight.
    table->table()->selectRow(1);
    grabBoth(host.get(), u"query-groups"_s);
    auto empty = std::make_unique<TraceViewModel>(env, connection, QString(), 100, 0.25, time.source);
    show(*empty);
    grabBoth(host.get(), u"query-groups-empty"_s);
}

} // namespace
} // namespace orvek::testing
