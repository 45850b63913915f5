#include "SidebarTestSupport.h"

#include <QLineEdit>

using namespace orvek;
using namespace orvek::testing;

using ExplorerRowModelOffMainTest = SidebarTest;

namespace {

std::vector<QString> shownRowIDs(const ExplorerRowModel& rows) {
    std::vector<QString> out;
    for (int r = 0; r < rows.rowCount(); ++r)
        out.push_back(rows.row(r).id);
    return out;
}

std::vector<QString> builtRowIDs(const std::vector<ExplorerRow>& rows) {
    std::vector<QString> out;
    for (const ExplorerRow& r : rows)
        out.push_back(r.id);
    return out;
}

} // namespace

TEST_F(ExplorerRowModelOffMainTest,
       aFilterRunOffTheMainThreadShowsTheFilteredRowsAndKeepsSelectionAndExpansion) {
    makeView();
    openDownToOrders();
    open(ordersID());
    open(ordersColumnsID());
    select(ordersColumnsID());
    ExplorerRowModel* rows = tree()->rows();
    rows->setFilterOffMainFrom(0);
    const QString customers = tablesID() + u"/i:table:dbo.Customers"_s;

    // The rows stay as they are until the run ends.
    const std::vector<QString> before = shownRowIDs(*rows);
    explorer->setFilter(u"Order"_s);
    rows->sync();
    ASSERT_TRUE(rows->isFiltering());
    EXPECT_EQ(shownRowIDs(*rows), before);
    ASSERT_TRUE(waitUntil([&] { return !rows->isFiltering() && rowOf(customers) < 0; }));
    settle(2);
    EXPECT_EQ(shownRowIDs(*rows), builtRowIDs(explorer->rows()));
    EXPECT_EQ(tree()->selectedIDs(), QStringList{ordersColumnsID()});
    EXPECT_EQ(tree()->currentIndex().row(), rowOf(ordersColumnsID()));
    EXPECT_EQ(explorer->title(node(tablesID())), u"Tables (1 of 4)"_s);

    // Typed in the field, back to every row: the columns below the open folder come back in place.
    view->filterField()->setFocus();
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(view->filterField(), Qt::Key_Backspace);
    ASSERT_TRUE(explorer->filter().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !rows->isFiltering() && rowOf(customers) >= 0; }));
    settle(2);
    EXPECT_EQ(shownRowIDs(*rows), builtRowIDs(explorer->rows()));
    EXPECT_EQ(shownRowIDs(*rows), before);
    EXPECT_TRUE(explorer->isExpanded(node(ordersColumnsID())));
    EXPECT_EQ(tree()->selectedIDs(), QStringList{ordersColumnsID()});
    EXPECT_EQ(tree()->currentIndex().row(), rowOf(ordersColumnsID()));
}

TEST_F(ExplorerRowModelOffMainTest, aFilterOvertakenWhileItRunsNeverShows) {
    makeView();
    openDownToOrders();
    open(ordersID());
    open(ordersColumnsID());
    ExplorerRowModel* rows = tree()->rows();
    rows->setFilterOffMainFrom(0);
    std::vector<std::vector<QString>> shown;
    QObject::connect(rows, &ExplorerRowModel::synced, rows, [&] { shown.push_back(shownRowIDs(*rows)); });

    explorer->setFilter(u"Cust"_s);
    rows->sync();
    ASSERT_TRUE(rows->isFiltering());
    explorer->setFilter(u"Note"_s);
    rows->sync(); // the run for "Cust" is left to end
    ASSERT_TRUE(waitUntil([&] { return !rows->isFiltering() && !shown.empty(); }));
    settle(3);

    const std::vector<QString> expected = builtRowIDs(explorer->rows());
    for (const std::vector<QString>& rowsShown : shown)
        EXPECT_EQ(rowsShown, expected);
    EXPECT_EQ(shownRowIDs(*rows), expected);
    EXPECT_GE(rowOf(ordersColumnsID() + u"/i:column:dbo.Note"_s), 0);
    EXPECT_LT(rowOf(tablesID() + u"/i:table:dbo.Customers"_s), 0);
}

TEST_F(ExplorerRowModelOffMainTest, aFolderLandingDuringARunIsTakenInPlaceAndTheRunDropped) {
    makeView();
    openDownToOrders();
    open(ordersID());
    ExplorerRowModel* rows = tree()->rows();
    rows->setFilterOffMainFrom(0);
    explorer->setFilter(u"Note"_s);
    rows->sync();
    ASSERT_TRUE(rows->isFiltering());
    // The columns land under the filter while the run over the tree without them is under way.
    open(ordersColumnsID());
    ASSERT_TRUE(waitUntil([&] { return !rows->isFiltering(); }));
    settle(3);
    EXPECT_EQ(shownRowIDs(*rows), builtRowIDs(explorer->rows()));
    EXPECT_GE(rowOf(ordersColumnsID() + u"/i:column:dbo.Note"_s), 0);
}
