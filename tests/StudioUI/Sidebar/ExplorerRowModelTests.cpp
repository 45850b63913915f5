#include "SidebarTestSupport.h"
#include "support/BusyPool.h"

#include "StudioUI/Sidebar/ExplorerRowView.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QThreadPool>
#include <QTreeView>

#include <functional>

using namespace orvek;
using namespace orvek::testing;
using orvek::test::BusyPool;

class ExplorerRowModelOffMainTest : public SidebarTest {
protected:
    // The view with Orders and its columns open, filtered off the main thread from the first row,
    // once the tree's flat rows and lists' names are prepared; none when they never were.
    ExplorerRowModel* openPreparedOrders() {
        makeView();
        ExplorerRowModel* rows = tree()->rows();
        rows->setFilterOffMainFrom(0);
        openDownToOrders();
        open(ordersID());
        open(ordersColumnsID());
        settle(3);
        return waitUntil([&] { return !rows->isPreparing(); }) ? rows : nullptr;
    }
    // The view with Orders and its columns opened before filtering moves off the main thread from
    // the first row.
    ExplorerRowModel* openOrdersColumns() {
        makeView();
        openDownToOrders();
        open(ordersID());
        open(ordersColumnsID());
        ExplorerRowModel* rows = tree()->rows();
        rows->setFilterOffMainFrom(0);
        return rows;
    }
};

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

// A large tree's flat rows and lists' names are made on a worker as soon as it shows; filters typed
// on over them, widened, cleared or holding U+0000 show the rows the explorer builds with them.
TEST_F(ExplorerRowModelOffMainTest, filtersTypedOverAPreparedTreeShowTheRowsTheExplorerBuilds) {
    ExplorerRowModel* rows = openPreparedOrders();
    ASSERT_NE(rows, nullptr);
    const std::vector<QString> unfiltered = builtRowIDs(explorer->rows());
    ASSERT_EQ(shownRowIDs(*rows), unfiltered);
    const QString typed[] = {u"o"_s,   u"or"_s,  u"ord"_s,  u"or"_s,           u"o"_s, u""_s,  u"n"_s,
                             u"no"_s,  u"not"_s, u"note"_s, u"n"_s + QChar(0), u""_s,  u"d"_s, u""_s,
                             u"zzz"_s, u""_s};
    for (const QString& filter : typed) {
        SCOPED_TRACE(filter.toStdString());
        explorer->setFilter(filter);
        rows->sync();
        ASSERT_TRUE(waitUntil([&] { return !rows->isFiltering(); }));
        settle(2);
        EXPECT_EQ(shownRowIDs(*rows), builtRowIDs(explorer->rows()));
        for (int r = 0; r < rows->rowCount(); ++r)
            if (const ExplorerRow& row = rows->row(r); row.node) {
                EXPECT_EQ(rows->data(rows->index(r), Qt::DisplayRole).toString(), explorer->title(*row.node));
            }
    }
    EXPECT_EQ(shownRowIDs(*rows), unfiltered);
}

TEST_F(ExplorerRowModelOffMainTest, aFilterOvertakenWhileItRunsNeverShows) {
    ExplorerRowModel* rows = openOrdersColumns();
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

TEST_F(ExplorerRowModelOffMainTest, theLastFilterTypedWhileARunIsUnderWayShowsAndTheSelectionStays) {
    struct Case {
        const char16_t* from;               // the filter shown before typing
        std::vector<const char16_t*> typed; // set one after another while the first run is under way
    };
    const Case cases[] = {
        {u"", {u"Cust", u""}},       // typed, then cleared before its rows came
        {u"Order", {u""}},           // cleared: a run over the tree kept without a filter
        {u"Order", {u"", u"Note"}},  // cleared, then overtaken by another filter
        {u"Note", {u"Cust", u"No"}}, // narrowed, then widened again
    };
    ExplorerRowModel* rows = openOrdersColumns();
    for (const Case& c : cases) {
        const QString from = QString::fromUtf16(c.from);
        SCOPED_TRACE(from.toStdString() + " then " + QString::fromUtf16(c.typed.back()).toStdString());
        explorer->setFilter(from);
        rows->sync();
        ASSERT_TRUE(waitUntil([&] { return !rows->isFiltering(); }));
        settle(3);
        ASSERT_EQ(shownRowIDs(*rows), builtRowIDs(explorer->rows()));
        select(ordersColumnsID());

        std::vector<std::vector<QString>> shown;
        const auto recording = QObject::connect(rows, &ExplorerRowModel::synced, rows,
                                                [&] { shown.push_back(shownRowIDs(*rows)); });
        for (const char16_t* text : c.typed) {
            explorer->setFilter(QString::fromUtf16(text));
            rows->sync();
            ASSERT_TRUE(rows->isFiltering() || !shown.empty());
        }
        ASSERT_TRUE(waitUntil([&] { return !rows->isFiltering() && !shown.empty(); }));
        settle(3);
        QObject::disconnect(recording);

        const std::vector<QString> expected = builtRowIDs(explorer->rows());
        for (const std::vector<QString>& rowsShown : shown)
            EXPECT_EQ(rowsShown, expected);
        EXPECT_EQ(shownRowIDs(*rows), expected);
        EXPECT_TRUE(explorer->isExpanded(node(ordersColumnsID())));
        EXPECT_EQ(tree()->selectedIDs(), QStringList{ordersColumnsID()});
        EXPECT_EQ(tree()->currentIndex().row(), rowOf(ordersColumnsID()));
    }
}

TEST_F(ExplorerRowModelOffMainTest, rowsShareOneHeightExceptWhileAnErrorLineShowsAtItsOwnHeight) {
    // The Sales tables fail once with a message long enough to wrap.
    const QString message = QString(u"Invalid object name 'sys.tables'. "_s).repeated(6).trimmed();
    server->clearRules();
    addProbe(*server);
    server->addRule(inDatabase(u"Sales"_s, tablesFragment(), {TdsMessage{208, 1, 16, 1, message, {}}}, 1));
    addExplorerCatalog(*server);
    makeView();
    connectLocal();
    open(serverKey());
    open(databasesID());
    open(salesID());
    EXPECT_TRUE(tree()->uniformRowHeights());
    const int plain = tree()->rowRect(rowOf(salesID())).height();

    explorer->setExpanded(node(tablesID()), true, true);
    ASSERT_TRUE(waitUntil([&] { return rowOf(tablesID() + u"#error"_s) >= 0; }));
    settle(2);
    const int errorRow = rowOf(tablesID() + u"#error"_s);
    EXPECT_TRUE(tree()->rows()->hasErrorRows());
    EXPECT_FALSE(tree()->uniformRowHeights());
    const int tall =
        ExplorerRowView::height(tree()->rows()->row(errorRow), tree()->viewport()->width(), tree()->font());
    ASSERT_GT(tall, plain);
    EXPECT_EQ(tree()->rowRect(errorRow).height(), tall);
    // The rows below it begin below its whole height.
    ASSERT_LT(errorRow + 1, tree()->rows()->rowCount());
    EXPECT_EQ(tree()->rowRect(errorRow + 1).top(), tree()->rowRect(errorRow).bottom() + 1);

    // Loaded again: the error line goes and every row is one height again.
    QCoro::waitFor(explorer->refresh(node(tablesID())));
    ASSERT_TRUE(waitUntil([&] { return rowOf(ordersID()) >= 0; }));
    settle(2);
    EXPECT_FALSE(tree()->rows()->hasErrorRows());
    EXPECT_TRUE(tree()->uniformRowHeights());
    for (int r = 0; r < tree()->rows()->rowCount(); ++r)
        EXPECT_EQ(tree()->rowRect(r).height(), plain) << r;
}

TEST_F(ExplorerRowModelOffMainTest, typingOnAndBackOverAFilterShowsEachFiltersRowsAndKeepsTheSelection) {
    ExplorerRowModel* rows = openOrdersColumns();
    select(ordersColumnsID());
    const std::vector<QString> unfiltered = shownRowIDs(*rows);
    // Scattered edits as one layout change, then as separate removals and insertions over the
    // narrowings found the first time.
    for (const int maxEdits : {0, 64}) {
        SCOPED_TRACE(maxEdits);
        rows->setMaxEdits(maxEdits);
        // Typed on, then back over the same filters, then cleared.
        for (const char16_t* text : {u"o", u"or", u"ord", u"orde", u"ord", u"or", u"o", u"e", u""}) {
            const QString filter = QString::fromUtf16(text);
            SCOPED_TRACE(filter.toStdString());
            explorer->setFilter(filter);
            rows->sync();
            ASSERT_TRUE(waitUntil([&] { return !rows->isFiltering(); }));
            settle(2);
            const std::vector<ExplorerRow> built = explorer->rows();
            ASSERT_EQ(shownRowIDs(*rows), builtRowIDs(built));
            for (int r = 0; r < rows->rowCount(); ++r) {
                ASSERT_TRUE(rows->row(r) == built[std::size_t(r)]) << r;
                EXPECT_EQ(rows->isNodeRow(r), built[std::size_t(r)].kind == ExplorerRow::Kind::node) << r;
            }
            EXPECT_EQ(tree()->selectedIDs(), QStringList{ordersColumnsID()});
            EXPECT_EQ(tree()->currentIndex().row(), rowOf(ordersColumnsID()));
            EXPECT_TRUE(explorer->isExpanded(node(ordersColumnsID())));
        }
        EXPECT_EQ(shownRowIDs(*rows), unfiltered);
    }
}

// Rows changed together past a count are announced as one span from the first to the last, which
// holds every row a span of their own would have named; under the count, each run on its own.
TEST_F(ExplorerRowModelOffMainTest, manyRowsChangedTogetherAreAnnouncedAsOneSpan) {
    ExplorerRowModel* rows = openOrdersColumns();
    std::vector<std::pair<int, int>> spans;
    QObject::connect(
        rows, &QAbstractItemModel::dataChanged, rows,
        [&](const QModelIndex& a, const QModelIndex& b) { spans.emplace_back(a.row(), b.row()); });
    const auto filterTo = [&](const QString& filter) {
        spans.clear();
        explorer->setFilter(filter);
        rows->sync();
        EXPECT_TRUE(waitUntil([&] { return !rows->isFiltering(); }));
        settle(2);
    };

    filterTo(u"Id"_s);
    std::vector<int> changed;
    for (const auto& [first, last] : spans)
        for (int r = first; r <= last; ++r)
            changed.push_back(r);
    ASSERT_GE(changed.size(), 2u) << "the filter must change the titles of more than one folder";
    filterTo(u""_s);

    rows->setMaxChangedRows(1);
    filterTo(u"Id"_s);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans.front(), std::make_pair(std::ranges::min(changed), std::ranges::max(changed)));
    EXPECT_EQ(shownRowIDs(*rows), builtRowIDs(explorer->rows()));
    // The folder's title read for drawing is the filter's.
    const int tables = rowOf(tablesID());
    ASSERT_GE(tables, 0);
    EXPECT_EQ(rows->data(rows->index(tables), Qt::DisplayRole).toString(), explorer->title(node(tablesID())));
    EXPECT_TRUE(explorer->title(node(tablesID())).contains(u" of "_s));
}

// Over a prepared tree (its items placed among the loaded lists' ids), filters typed on, backspaced,
// pasted over, holding U+0000 (searched node by node) and cleared show the rows the explorer builds,
// with their kinds and titles, over open, collapsed-but-loaded, grouped and folder-filtered lists.
// Each arrangement adds to the ones before it.
TEST_F(ExplorerRowModelOffMainTest, filtersOverEveryArrangementOfAPreparedTreeShowTheRowsTheExplorerBuilds) {
    makeView();
    ExplorerRowModel* rows = tree()->rows();
    rows->setFilterOffMainFrom(0);
    openDownToOrders();
    open(ordersID());
    open(ordersColumnsID());
    open(salesID() + u"/f:views"_s);
    const auto showing = [&](const QString& filter) {
        explorer->setFilter(filter);
        rows->sync();
        ASSERT_TRUE(waitUntil([&] { return !rows->isFiltering(); }));
        settle(2);
        const std::vector<ExplorerRow> built = explorer->rows();
        ASSERT_EQ(shownRowIDs(*rows), builtRowIDs(built));
        for (int r = 0; r < rows->rowCount(); ++r) {
            ASSERT_TRUE(rows->row(r) == built[std::size_t(r)]) << r;
            EXPECT_EQ(rows->isNodeRow(r), built[std::size_t(r)].kind == ExplorerRow::Kind::node) << r;
            if (const ExplorerRow& row = rows->row(r); row.node) {
                EXPECT_EQ(rows->data(rows->index(r), Qt::DisplayRole).toString(), explorer->title(*row.node));
            }
        }
    };
    const std::pair<const char*, std::function<void()>> arrangements[] = {
        {"every loaded folder open", [] {}},
        {"a collapsed table whose columns are loaded",
         [&] { explorer->setExpanded(node(ordersID()), false, false); }},
        {"grouped by schema, one group open",
         [&] {
             explorer->setExpanded(node(ordersID()), true, false);
             explorer->setGroupBySchema(true);
             const auto group = explorer->schemaGroup(ordersID());
             ASSERT_TRUE(group);
             explorer->setExpanded(*group, true, false);
         }},
        {"a folder filter on the tables", [&] { explorer->setFolderFilter(u"o"_s, node(tablesID())); }},
    };
    const QString typed[] = {u"o"_s,    u"or"_s,           u"ord"_s,  u"or"_s,  u"o"_s,
                             u"note"_s, u"n"_s + QChar(0), u"cust"_s, u"zzz"_s, u""_s};
    for (const auto& [name, arrange] : arrangements) {
        SCOPED_TRACE(name);
        arrange();
        showing(QString());
        ASSERT_TRUE(waitUntil([&] { return !rows->isPreparing(); }));
        for (const QString& filter : typed) {
            SCOPED_TRACE(filter.toStdString());
            showing(filter);
        }
    }
}

// Which rows are nodes and whether an error line shows are taken over from the rows kept at each
// change: after loads, an error line coming and going, filters and a collapse, they are those the
// rows themselves give.
TEST_F(ExplorerRowModelOffMainTest, nodeMarksAndTheErrorLineFlagFollowEveryChangeOfTheRows) {
    server->clearRules();
    addProbe(*server);
    server->addRule(inDatabase(u"Sales"_s, tablesFragment(),
                               {TdsMessage{208, 1, 16, 1, u"Invalid object name."_s, {}}}, 1));
    addExplorerCatalog(*server);
    makeView();
    ExplorerRowModel* rows = tree()->rows();
    const auto expectMarksOfTheRows = [&](const char* when) {
        SCOPED_TRACE(when);
        bool errors = false;
        for (int r = 0; r < rows->rowCount(); ++r) {
            const ExplorerRow::Kind kind = rows->row(r).kind;
            EXPECT_EQ(rows->isNodeRow(r), kind == ExplorerRow::Kind::node) << r;
            errors = errors || kind == ExplorerRow::Kind::error;
        }
        EXPECT_EQ(rows->hasErrorRows(), errors);
    };
    connectLocal();
    open(serverKey());
    open(databasesID());
    open(salesID());
    expectMarksOfTheRows("opened down to the database");

    explorer->setExpanded(node(tablesID()), true, true);
    ASSERT_TRUE(waitUntil([&] { return rowOf(tablesID() + u"#error"_s) >= 0; }));
    settle(2);
    ASSERT_TRUE(rows->hasErrorRows());
    expectMarksOfTheRows("an error line");

    QCoro::waitFor(explorer->refresh(node(tablesID())));
    ASSERT_TRUE(waitUntil([&] { return rowOf(ordersID()) >= 0; }));
    settle(2);
    ASSERT_FALSE(rows->hasErrorRows());
    expectMarksOfTheRows("the error line gone");

    open(ordersID());
    explorer->setExpanded(node(ordersColumnsID()), true, true);
    ASSERT_TRUE(waitUntil([&] { return explorer->children(node(ordersColumnsID())).isLoaded(); }));
    settle(2);
    expectMarksOfTheRows("the columns landed");

    explorer->setFilter(u"Order"_s);
    ASSERT_TRUE(waitUntil(
        [&] { return !rows->isFiltering() && rowOf(tablesID() + u"/i:table:dbo.Customers"_s) < 0; }));
    settle(2);
    expectMarksOfTheRows("filtered");

    explorer->setFilter(QString());
    ASSERT_TRUE(waitUntil(
        [&] { return !rows->isFiltering() && rowOf(tablesID() + u"/i:table:dbo.Customers"_s) >= 0; }));
    settle(2);
    expectMarksOfTheRows("the filter cleared");

    explorer->setExpanded(node(ordersID()), false, false);
    settle(2);
    expectMarksOfTheRows("a table closed");
    EXPECT_EQ(shownRowIDs(*rows), builtRowIDs(explorer->rows()));
}

// Rows that land are laid out by the view's own layout timer, which repaints them: the tree shows
// the new rows without a repaint asked for by the change itself.
TEST_F(ExplorerRowModelOffMainTest, rowsThatLandArePaintedOnceTheViewLaidThemOut) {
    makeView();
    openDownToOrders();
    open(ordersID());
    settle(2);
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    tree()->viewport()->installEventFilter(&counter);
    ExplorerRowModel* rows = tree()->rows();
    const auto landed = [&] {
        const int folder = rowOf(ordersColumnsID());
        return folder >= 0 && folder + 1 < rows->rowCount() &&
               rows->row(folder + 1).id.startsWith(ordersColumnsID() + u'/') &&
               rows->row(folder + 1).kind == ExplorerRow::Kind::node;
    };
    // Counted from the sync that brings the columns.
    bool seen = false;
    QObject::connect(rows, &ExplorerRowModel::synced, &counter, [&] {
        if (!seen && landed()) {
            seen = true;
            counter.paints = 0;
        }
    });
    explorer->setExpanded(node(ordersColumnsID()), true, true);
    ASSERT_TRUE(waitUntil([&] { return seen && counter.paints > 0; }));
    const int first = rowOf(ordersColumnsID()) + 1;
    EXPECT_EQ(tree()->rowRect(first).top(), tree()->rowRect(first - 1).bottom() + 1);
    EXPECT_EQ(tree()->indexAt(tree()->rowRect(first).center()).row(), first);
    tree()->viewport()->removeEventFilter(&counter);
}

// A worker preparing a large tree's flat rows holds the loaded lists it reads, not the explorer's
// states: the explorer changing a state while the preparation waits or runs copies no hash.
TEST_F(ExplorerRowModelOffMainTest, aPreparationUnderWayLeavesTheExplorersStatesUnshared) {
    ExplorerRowModel* rows = openPreparedOrders();
    ASSERT_NE(rows, nullptr);

    // Every worker of the pool busy, so the preparation the next change starts waits its turn.
    BusyPool pool;
    ASSERT_TRUE(pool.hold());
    explorer->setExpanded(node(ordersID()), false, false);
    rows->sync();
    EXPECT_TRUE(rows->isPreparing());
    EXPECT_TRUE(explorer->states().isDetached());
    pool.release();
    ASSERT_TRUE(waitUntil([&] { return !rows->isPreparing(); }));

    // What it made serves the filters as before.
    explorer->setFilter(u"ord"_s);
    rows->sync();
    ASSERT_TRUE(waitUntil([&] { return !rows->isFiltering(); }));
    settle(2);
    EXPECT_EQ(shownRowIDs(*rows), builtRowIDs(explorer->rows()));
}

// A preparation overtaken by a later tree before it ran gives up unmade; the later tree's is made
// once it ends, and the filters typed over that tree show the rows the explorer builds with them.
TEST_F(ExplorerRowModelOffMainTest, aPreparationOvertakenByALaterTreeGivesWayToIt) {
    ExplorerRowModel* rows = openPreparedOrders();
    ASSERT_NE(rows, nullptr);

    // Every worker of the pool busy, so the first tree's preparation still waits when the next lands.
    BusyPool pool;
    ASSERT_TRUE(pool.hold());
    explorer->setExpanded(node(ordersColumnsID()), false, false);
    rows->sync();
    EXPECT_TRUE(rows->isPreparing());
    explorer->setExpanded(node(ordersColumnsID()), true, false);
    rows->sync();
    const std::vector<QString> unfiltered = builtRowIDs(explorer->rows());
    ASSERT_EQ(shownRowIDs(*rows), unfiltered);
    pool.release();
    ASSERT_TRUE(waitUntil([&] { return !rows->isPreparing(); }));
    settle(2);
    ASSERT_TRUE(waitUntil([&] { return !rows->isPreparing(); }));

    for (const QString& filter : {u"o"_s, u"or"_s, u"note"_s, u""_s}) {
        SCOPED_TRACE(filter.toStdString());
        explorer->setFilter(filter);
        rows->sync();
        ASSERT_TRUE(waitUntil([&] { return !rows->isFiltering(); }));
        settle(2);
        EXPECT_EQ(shownRowIDs(*rows), builtRowIDs(explorer->rows()));
    }
    EXPECT_EQ(shownRowIDs(*rows), unfiltered);
}

namespace {

// A tree view set up as the explorer list once was: the reference its keys and row places keep to.
class ListTreeDelegate : public QStyledItemDelegate {
public:
    ListTreeDelegate(ExplorerTreeView* list, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_list(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int width = m_list->viewport()->width();
        return QSize(width, ExplorerRowView::height(m_list->rows()->row(index.row()), width, option.font));
    }

private:
    ExplorerTreeView* m_list;
};

} // namespace

TEST_F(ExplorerRowModelOffMainTest, keysAndRowPlacesAreThoseOfAFlatTreeView) {
    makeView();
    openDownToOrders();
    open(ordersID());
    open(ordersColumnsID());
    // Short enough that a page is a few rows and the list scrolls.
    view->resize(340, 230);
    settle(2);
    const int count = tree()->rows()->rowCount();
    ASSERT_GT(count, 20);

    QTreeView reference(window.get());
    reference.setModel(tree()->rows());
    reference.setItemDelegate(new ListTreeDelegate(tree(), &reference));
    reference.setHeaderHidden(true);
    reference.setRootIsDecorated(false);
    reference.setItemsExpandable(false);
    reference.setIndentation(0);
    reference.setUniformRowHeights(true);
    reference.setSelectionMode(QAbstractItemView::ExtendedSelection);
    reference.setSelectionBehavior(QAbstractItemView::SelectRows);
    reference.setFrameShape(QFrame::NoFrame);
    reference.setFont(tree()->font());
    reference.setGeometry(tree()->geometry());
    reference.show();
    settle(2);
    ASSERT_EQ(reference.viewport()->size(), tree()->viewport()->size());
    ASSERT_EQ(reference.verticalScrollBar()->maximum(), tree()->verticalScrollBar()->maximum());

    const int top = reference.verticalScrollBar()->maximum();
    for (int scrolled : {0, top / 2, top})
        for (int r = 0; r < count; ++r) {
            for (QAbstractItemView* v :
                 {static_cast<QAbstractItemView*>(&reference), static_cast<QAbstractItemView*>(tree())})
                v->verticalScrollBar()->setValue(scrolled);
            EXPECT_EQ(tree()->rowRect(r), reference.visualRect(tree()->rows()->index(r)))
                << r << " at " << scrolled;
            const QPoint inside = tree()->rowRect(r).center();
            EXPECT_EQ(tree()->indexAt(inside).row(), reference.indexAt(inside).row())
                << r << " at " << scrolled;
        }

    // Left and Right go to the explorer's own handler, which expands and collapses.
    const std::vector<Qt::Key> keys{Qt::Key_Up,       Qt::Key_Down, Qt::Key_PageUp,
                                    Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End};
    for (Qt::Key key : keys)
        for (int scrolled : {0, top / 2, top})
            for (int from = 0; from < count; ++from) {
                for (QAbstractItemView* v :
                     {static_cast<QAbstractItemView*>(&reference), static_cast<QAbstractItemView*>(tree())}) {
                    v->selectionModel()->setCurrentIndex(tree()->rows()->index(from),
                                                         QItemSelectionModel::ClearAndSelect |
                                                             QItemSelectionModel::Rows);
                    v->verticalScrollBar()->setValue(scrolled);
                    v->keyboardSearch({}); // a letter starts a search of its own
                    QTest::keyClick(v, key);
                }
                const auto where = [&] {
                    return ::testing::Message() << key << " from " << from << " at " << scrolled;
                };
                EXPECT_EQ(tree()->currentIndex().row(), reference.currentIndex().row()) << where();
                EXPECT_EQ(tree()->verticalScrollBar()->value(), reference.verticalScrollBar()->value())
                    << where();
                EXPECT_EQ(tree()->selectedIDs().size(), reference.selectionModel()->selectedRows().size())
                    << where();
            }
}
