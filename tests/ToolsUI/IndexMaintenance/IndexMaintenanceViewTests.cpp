// The index maintenance tab over its real model, the fragmentation rows answered by the test.

#include "../Support/ToolViewTestSupport.h"

#include "AppLogic/Tools/IndexMaintenanceModel.h"
#include "ToolsUI/IndexMaintenance/IndexFragmentTableModel.h"
#include "ToolsUI/IndexMaintenance/IndexMaintenanceView.h"
#include "ToolsUI/Tools/ToolEmptyState.h"
#include "ToolsUI/Tools/ToolHeader.h"
#include "ToolsUI/Tools/ToolLabel.h"
#include "ToolsUI/Tools/ToolPhaseBanner.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QToolButton>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

using IndexCol = IndexFragmentTableModel::Column;

// One answered row of the fragmentation query, filled by position. The defaults describe an
// unpartitioned, enabled index that allows page locks, so a row that differs in pageLocks has to
// spell out part, parts and disabled first. frag is a percentage, 42.0 for 42%.
struct FragmentRow {
    QString table, index, kind;
    double frag;
    qint64 pages;
    int part = 1, parts = 1;
    bool disabled = false, pageLocks = true;
};

// Tests set shop or failure first, then call show(), which returns after the first read has ended.
// Both are looked up again on a later read, so a refresh sees changes made in between.
class IndexMaintenanceViewTest : public ::testing::Test {
protected:
    // Five indexes of the shop: one to rebuild, one to reorganize, one that disallows page locks at
    // reorganize level, one too small, one columnstore.
    std::vector<FragmentRow> shop = {
        {u"Orders"_s, u"PK_Orders"_s, u"CLUSTERED"_s, 42.0, 1234567},
        {u"Orders"_s, u"IX_Orders_Customer"_s, u"NONCLUSTERED"_s, 12.0, 5000, 3, 4},
        {u"Customers"_s, u"IX_Customers_Email"_s, u"NONCLUSTERED"_s, 8.0, 2000, 1, 1, false, false},
        {u"Lines"_s, u"PK_Lines"_s, u"CLUSTERED"_s, 37.46, 12},
        {u"Sales"_s, u"CCI_Sales"_s, u"CLUSTERED COLUMNSTORE"_s, 50.0, 9000},
    };
    // Counted before the failure is looked at, so failed reads count too.
    int reads = 0;
    // When set, a read answers with this text as a driver error instead of rows.
    std::optional<QString> failure;

    IndexMaintenanceView& show() {
        auto query = [this](QString) -> QCoro::Task<RowsResult> {
            ++reads;
            if (failure) co_return std::unexpected(SQLError::driver(*failure));
            // Names and values are paired by position, ten of each, so a new column has to be
            // added at the same place in both lists. The two flags travel as the integers 0 and 1.
            const QStringList columns{u"schema"_s, u"table"_s, u"index"_s, u"kind"_s,     u"part"_s,
                                      u"parts"_s,  u"frag"_s,  u"pages"_s, u"disabled"_s, u"page_locks"_s};
            std::vector<SQLRow> out;
            for (const FragmentRow& r : shop)
                out.emplace_back(columns, std::vector<SQLValue>{
                                              SQLValue::fromString(u"dbo"_s), SQLValue::fromString(r.table),
                                              SQLValue::fromString(r.index), SQLValue::fromString(r.kind),
                                              SQLValue::fromInt(r.part), SQLValue::fromInt(r.parts),
                                              SQLValue::fromDouble(r.frag), SQLValue::fromInt(r.pages),
                                              SQLValue::fromInt(r.disabled), SQLValue::fromInt(r.pageLocks)});
            co_return out;
        };
        model = std::make_shared<IndexMaintenanceModel>(
            DatabaseEndpoint{QUuid(u"{5a1f0c3e-9b2d-4e47-8c61-2d0f7e3b9a14}"_s), u"Prod"_s, u"Shop"_s},
            query);
        view = std::make_unique<IndexMaintenanceView>(model, host);
        view->resize(1100, 500);
        view->show();
        view->activateWindow();
        (void)QTest::qWaitForWindowActive(view.get(), 2000);
        waitIndexes();
        return *view;
    }
    // Idle counts as not finished, since a model that has not started reading is not loading
    // either; without that test the wait could end before the first read. A failure ends the wait.
    void waitIndexes() {
        settleUntil(
            [&] { return !model->phase().isLoading() && model->phase().kind != ToolPhase::Case::idle; });
    }
    // Reads through the table model, so row numbers refer to the rows now listed, after the show
    // box and filter have been applied.
    QVariant at(int row, int column, int role = Qt::DisplayRole) const {
        return view->tableModel()->data(view->tableModel()->index(row, column), role);
    }
    // Compares the start of the text because a partitioned index has its partition added after the
    // name. The first match wins, so pass a prefix that no other index shares; -1 means the index
    // is not listed.
    int rowOf(const QString& index) const {
        for (int r = 0; r < view->tableModel()->rowCount(); ++r)
            if (at(r, IndexCol::indexColumn).toString().startsWith(index)) return r;
        return -1;
    }

    // Declared before model and view so that it is destroyed after them.
    RecordingToolHost host;
    std::shared_ptr<IndexMaintenanceModel> model;
    std::unique_ptr<IndexMaintenanceView> view;
};

TEST_F(IndexMaintenanceViewTest, ListsEachIndexWithItsFiguresAndAction) {
    IndexMaintenanceView& v = show();
    // Opening the tab costs one read; a second would mean the load was started twice.
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(v.header()->titleLabel()->text(), u"Index Maintenance: Shop"_s);
    EXPECT_EQ(v.header()->subtitleLabel()->text(), u"Prod"_s);
    EXPECT_EQ(v.summaryLabel()->text(), model->summary());
    EXPECT_EQ(v.reorganizeStepper()->text(), u"Reorganize \u2265 5%"_s);
    EXPECT_EQ(v.rebuildStepper()->text(), u"Rebuild \u2265 30%"_s);
    EXPECT_EQ(v.minimumPagesStepper()->text(), u"Min 1000 pages"_s);

    // PK_Lines and CCI_Sales need no work, so the default choice would leave them out and their
    // rows could not be looked up.
    v.showBox()->setCurrentIndex(1); // all indexes
    ASSERT_EQ(v.tableModel()->rowCount(), 5);
    const int pk = rowOf(u"PK_Orders"_s), ix = rowOf(u"IX_Orders_Customer"_s),
              email = rowOf(u"IX_Customers"_s), lines = rowOf(u"PK_Lines"_s), cci = rowOf(u"CCI_Sales"_s);
    EXPECT_EQ(at(pk, IndexCol::tableColumn).toString(), u"dbo.Orders"_s);
    EXPECT_EQ(at(pk, IndexCol::pagesColumn).toString(), u"1,234,567"_s);
    EXPECT_EQ(at(pk, IndexCol::kindColumn).toString(), u"Clustered"_s);
    EXPECT_EQ(at(cci, IndexCol::kindColumn).toString(), u"Clustered Columnstore"_s);
    // Partition 3 of 4 is named; PK_Orders, with a single partition, shows its bare name.
    EXPECT_EQ(at(ix, IndexCol::indexColumn).toString(), u"IX_Orders_Customer (partition 3)"_s);
    EXPECT_EQ(at(pk, IndexCol::indexColumn).toString(), u"PK_Orders"_s);
    // The text is rounded, 37.46 to 37.5%, while the bar gets the unrounded value as a fraction,
    // 0.3746.
    EXPECT_EQ(at(lines, IndexCol::fragmentationColumn).toString(), u"37.5%"_s);
    EXPECT_DOUBLE_EQ(at(lines, IndexCol::fragmentationColumn, IndexFragmentTableModel::barRole).toDouble(),
                     0.3746);

    struct Case {
        int row;
        QString action, tip;
        ToolLabel::Tone tone;
        bool tickable;
    };
    // At the thresholds 5%, 30% and 1000 pages, 42% is rebuilt and 12% reorganized. The e-mail
    // index has 8%, but reorganizing needs page locks, so it is rebuilt. PK_Lines is over 30% yet
    // has 12 pages, and the columnstore is left out despite its 50%.
    const Case cases[] = {
        {pk, u"Rebuild"_s, QString(), ToolLabel::Tone::red, true},
        {ix, u"Reorganize"_s, QString(), ToolLabel::Tone::orange, true},
        {email, u"Rebuild"_s, QString(), ToolLabel::Tone::red, true}, // no page locks
        {lines, u"\u2014"_s, u"Small (12 pages)"_s, ToolLabel::Tone::secondary, false},
        {cci, u"\u2014"_s, u"Columnstore: fragmentation isn't measured this way"_s,
         ToolLabel::Tone::secondary, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(at(c.row, IndexCol::actionColumn).toString(), c.action);
        EXPECT_EQ(at(c.row, IndexCol::actionColumn, Qt::ToolTipRole).toString(), c.tip);
        // Colours are worked out from the view's own palette, so the check holds in a light or a
        // dark theme.
        EXPECT_EQ(at(c.row, IndexCol::actionColumn, Qt::ForegroundRole).value<QColor>(),
                  ToolLabel::colour(c.tone, v.palette()));
        const bool enabled =
            v.tableModel()->flags(v.tableModel()->index(c.row, IndexCol::tickColumn)) & Qt::ItemIsEnabled;
        EXPECT_EQ(enabled, c.tickable);
        // The ticks come from the load itself; nothing has been clicked at this point.
        EXPECT_EQ(at(c.row, IndexCol::tickColumn, Qt::CheckStateRole).value<Qt::CheckState>(),
                  c.tickable ? Qt::Checked : Qt::Unchecked)
            << "the load picks every index needing work";
    }
    grabTool(v, u"index-maintenance"_s);

    // In a tab of an editor window 1,280 wide beside its sidebar: the choice of indexes and the
    // summary show whole.
    v.showBox()->setCurrentIndex(0); // needing maintenance
    v.resize(960, 500);
    // The layout has to settle after the resize before widths and heights mean anything.
    settleTools(2);
    EXPECT_GE(v.showBox()->width(), v.showBox()->sizeHint().width());
    EXPECT_TRUE(v.summaryLabel()->isVisible());
    // The first check finds text cut off in height, the next one text wider than the label, so
    // together they require the summary to fit on one line.
    EXPECT_GE(v.summaryLabel()->height(), v.summaryLabel()->heightForWidth(v.summaryLabel()->width()));
    EXPECT_LE(v.summaryLabel()->fontMetrics().horizontalAdvance(v.summaryLabel()->text()),
              v.summaryLabel()->width());
    // The filter's placeholder fits between the field's frame and the room of its clear button.
    QLineEdit* filter = v.filterField();
    QStyleOptionFrame frame;
    frame.initFrom(filter);
    // initFrom() does not fill in the line width, so it is set from the style; otherwise the
    // contents rectangle would be computed for a field without a frame.
    frame.lineWidth = filter->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, filter);
    int room = filter->style()->subElementRect(QStyle::SE_LineEditContents, &frame, filter).width() -
               filter->textMargins().left() - filter->textMargins().right() - 4;
    // Buttons inside the field are found whether or not they are showing, so the room of the clear
    // button is taken off even while the filter is empty.
    for (const QToolButton* side : filter->findChildren<QToolButton*>())
        room -= side->width();
    EXPECT_LE(filter->fontMetrics().horizontalAdvance(filter->placeholderText()), room);
    grabTool(v, u"index-maintenance-narrow"_s);
}

TEST_F(IndexMaintenanceViewTest, PicksStayWhenThresholdsMoveAndOnlyNeedingWorkIsScripted) {
    IndexMaintenanceView& v = show();
    v.showBox()->setCurrentIndex(1);
    const int ix = rowOf(u"IX_Orders_Customer"_s);
    // Reorganize from 15%: the 12% index needs nothing now, but keeps its tick, shown disabled.
    v.reorganizeStepper()->setValue(15);
    // The stepper writes straight to the model, without a new read.
    EXPECT_EQ(model->thresholds().reorganizeAt, 15.0);
    EXPECT_EQ(at(ix, IndexCol::actionColumn).toString(), u"\u2014"_s);
    EXPECT_EQ(at(ix, IndexCol::actionColumn, Qt::ToolTipRole).toString(), u"Not fragmented"_s);
    EXPECT_EQ(at(ix, IndexCol::tickColumn, Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
    // The tick and the right to change it are separate: 12% is now below 15%, so the row is
    // disabled while its pick is kept.
    EXPECT_FALSE(v.tableModel()->flags(v.tableModel()->index(ix, IndexCol::tickColumn)) & Qt::ItemIsEnabled);

    // Min pages down to 0: the small index now needs work but isn't picked until ticked.
    v.minimumPagesStepper()->setValue(0);
    // Looked up after the threshold change. With no minimum size, its 37.46% is over the 30%
    // rebuild mark.
    const int lines = rowOf(u"PK_Lines"_s);
    EXPECT_EQ(at(lines, IndexCol::actionColumn).toString(), u"Rebuild"_s);
    EXPECT_EQ(at(lines, IndexCol::tickColumn, Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    v.tableModel()->setData(v.tableModel()->index(lines, IndexCol::tickColumn), Qt::Checked,
                            Qt::CheckStateRole);
    // A pick is keyed by schema, table, index and partition, so the partitions of one index can be
    // picked separately.
    EXPECT_TRUE(model->picked().contains(u"dbo.Lines.PK_Lines#1"_s));

    // Ctrl+Return in the index list scripts the ticked indexes.
    QTest::keyClick(v.table(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(host.scripts.size(), 1u);
    const auto& s = host.scripts.front();
    EXPECT_EQ(s.title, u"Index Maintenance: Shop"_s);
    EXPECT_EQ(s.database, u"Shop"_s);
    EXPECT_EQ(s.serverID, model->endpoint().serverID);
    EXPECT_TRUE(s.text.contains(u"[PK_Lines]"_s));
    // The script takes the indexes that are both picked and in need of work, so a tick left from
    // earlier thresholds adds nothing.
    EXPECT_FALSE(s.text.contains(u"[IX_Orders_Customer]"_s)) << "picked, but no longer needing work";

    // Refresh re-picks what needs work now, dropping the manual tick's absence.
    v.refreshButton()->click();
    // The click starts a read that ends later, so the picks are checked after the wait.
    waitIndexes();
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(model->picked().contains(u"dbo.Lines.PK_Lines#1"_s));
    // The thresholds survive the refresh: at 15% the 12% index is not picked again and its old
    // tick is gone, while PK_Lines is picked because the minimum is still 0 pages.
    EXPECT_FALSE(model->picked().contains(u"dbo.Orders.IX_Orders_Customer#3"_s));
}

TEST_F(IndexMaintenanceViewTest, SteppersStopAtTheirBoundsAndStepAsLabelled) {
    IndexMaintenanceView& v = show();
    struct Case {
        QSpinBox* box;
        int low, high, step;
    };
    // Each case gives the lowest value, the highest value and the step; zero is allowed for the
    // page minimum alone.
    for (const Case& c : {Case{v.reorganizeStepper(), 1, 99, 1}, Case{v.rebuildStepper(), 1, 100, 5},
                          Case{v.minimumPagesStepper(), 0, 1000000, 500}}) {
        EXPECT_EQ(c.box->minimum(), c.low);
        EXPECT_EQ(c.box->maximum(), c.high);
        EXPECT_EQ(c.box->singleStep(), c.step);
    }
    // One step up from the default 30 gives 35, and the model must follow.
    v.rebuildStepper()->stepUp();
    EXPECT_EQ(model->thresholds().rebuildAt, 35.0);
    v.minimumPagesStepper()->setValue(1000000);
    // Already at the maximum, so the step changes nothing: the box neither passes its bound nor
    // wraps round to 0.
    v.minimumPagesStepper()->stepUp();
    EXPECT_EQ(model->thresholds().minimumPages, 1000000);
}

TEST_F(IndexMaintenanceViewTest, EmptyStatesTellNoIndexesFromNothingToDo) {
    // Cleared before show(), so the read succeeds with no rows, which is not the same as a failure
    // or a filter that hides them.
    shop.clear();
    IndexMaintenanceView& v = show();
    EXPECT_TRUE(v.emptyState()->isVisible());
    EXPECT_EQ(v.emptyState()->text(), u"This database has no indexes to measure."_s);
    EXPECT_FALSE(v.scriptButton()->isEnabled());
    grabTool(v, u"index-maintenance-empty"_s);
}

TEST_F(IndexMaintenanceViewTest, AFilterMatchingNothingSaysNothingNeedsMaintenance) {
    IndexMaintenanceView& v = show();
    struct Case {
        int show;
        QString filter;
        int rows;
    };
    // Each case gives the show box index, the filter and the rows expected. Spaces around the
    // filter are ignored, so blanks alone list all five, and case does not matter: orders finds
    // the two indexes of Orders, both needing work.
    for (const Case& c :
         {Case{0, u"zzz"_s, 0}, Case{1, u"zzz"_s, 0}, Case{1, u"   "_s, 5}, Case{0, u" orders "_s, 2}}) {
        SCOPED_TRACE(c.filter.toStdString());
        v.showBox()->setCurrentIndex(c.show);
        v.filterField()->setText(c.filter);
        EXPECT_EQ(v.tableModel()->rowCount(), c.rows);
        // The empty state must go away again once rows return, which the last two cases check
        // after the first two have shown it.
        EXPECT_EQ(v.emptyState()->isVisible(), c.rows == 0);
        if (c.rows == 0) {
            EXPECT_EQ(v.emptyState()->text(), u"No index needs maintenance at these thresholds."_s);
        }
    }
}

TEST_F(IndexMaintenanceViewTest, AFailedLoadShowsTheTableAndKeepsRefreshOpen) {
    // Set before show(), so the very first read fails and there are no earlier rows to fall back
    // on.
    failure = u"Login failed for user 'sa'."_s;
    IndexMaintenanceView& v = show();
    EXPECT_EQ(model->phase().kind, ToolPhase::Case::failed);
    EXPECT_TRUE(v.header()->banner()->failureLabel()->isVisible());
    EXPECT_TRUE(v.table()->isVisible()) << "never the empty state after a failure";
    // Refresh is the way to try again, so a failure must not disable it.
    EXPECT_TRUE(v.refreshButton()->isEnabled());
}

// A static helper, checked without a view. Letters after the first of a word become lower case,
// and a space starts a new word.
TEST(IndexFragmentKind, CapitalisesEachWord) {
    EXPECT_EQ(IndexFragmentTableModel::capitalised(u"NONCLUSTERED"_s), u"Nonclustered"_s);
    EXPECT_EQ(IndexFragmentTableModel::capitalised(u"CLUSTERED COLUMNSTORE"_s), u"Clustered Columnstore"_s);
    EXPECT_EQ(IndexFragmentTableModel::capitalised(u"HEAP"_s), u"Heap"_s);
}

} // namespace
