#include "StudioUI/ActivityMonitor/ResourceWaitsSection.h"

#include "QuerySectionsServer.h"

#include <QSignalSpy>

using namespace orvek;
using namespace orvek::testing;

namespace {

class ResourceWaitsSectionTest : public QuerySectionsServerTest {};

} // namespace

TEST_F(ResourceWaitsSectionTest, WaitsShowFromTheSecondRefreshLargestFirst) {
    auto& section = showSection<ResourceWaitsSection>();
    MonitorRowTable& table = *section.table();
    // Nothing loaded yet, then one sample: no interval, so no waits.
    EXPECT_EQ(table.rows().rowCount(), 0);
    EXPECT_TRUE(table.emptyTextShown());
    EXPECT_EQ(table.emptyText(), u"No waits since the last refresh"_s);
    refresh();
    EXPECT_TRUE(model->waits().empty());
    EXPECT_TRUE(table.emptyTextShown());

    refresh();
    EXPECT_FALSE(table.emptyTextShown());
    QStringList headers;
    for (int c = 0; c < table.rows().columnCount(); ++c)
        headers << table.rows().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    EXPECT_EQ(headers, (QStringList{u"Category"_s, u"Wait Time (ms/sec)"_s, u"Wait Time (ms)"_s,
                                    u"Waiting Tasks"_s, u"Top Wait Type"_s}));
    // Two seconds apart: CPU 5000 ms, locks 2500 (LCK_M_S the larger part), buffer I/O 301 (150.5 a second
    // shows 150, printf's tie to even), latches 20, the network 1 (0.5 a second shows 0). The sleeping
    // task is left out.
    ASSERT_EQ(table.rows().rowCount(), 5);
    EXPECT_EQ(rowTexts(table, 0),
              (QStringList{u"CPU"_s, u"2500"_s, u"5000"_s, u"30"_s, u"SOS_SCHEDULER_YIELD"_s}));
    EXPECT_EQ(rowTexts(table, 1), (QStringList{u"Lock"_s, u"1250"_s, u"2500"_s, u"5"_s, u"LCK_M_S"_s}));
    EXPECT_EQ(rowTexts(table, 2),
              (QStringList{u"Buffer IO"_s, u"150"_s, u"301"_s, u"2"_s, u"PAGEIOLATCH_SH"_s}));
    EXPECT_EQ(rowTexts(table, 3), (QStringList{u"Latch"_s, u"10"_s, u"20"_s, u"1"_s, u"LATCH_EX"_s}));
    EXPECT_EQ(rowTexts(table, 4), (QStringList{u"Network"_s, u"0"_s, u"1"_s, u"0"_s, u"ASYNC_NETWORK_IO"_s}));
    // The arrow sits on "Wait Time (ms)", pointing down.
    EXPECT_EQ(table.horizontalHeader()->sortIndicatorSection(), 2);
    EXPECT_EQ(table.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Numbers line up on the right.
    EXPECT_EQ(table.rows().data(table.rows().index(0, 2), Qt::TextAlignmentRole).toInt() &
                  Qt::AlignHorizontal_Mask,
              int(Qt::AlignRight));
}

TEST_F(ResourceWaitsSectionTest, HeaderClicksSortAndTheOrderOutlivesARefresh) {
    auto& section = showSection<ResourceWaitsSection>();
    MonitorRowTable& table = *section.table();
    refresh();
    refresh();
    QSignalSpy touched(state.get(), &MonitorViewState::changed);

    clickHeader(table, 0); // Category: names ascending
    EXPECT_EQ(state->waitSort, (MonitorSortOrder{{u"category"_s, true}, {u"waitMs"_s, false}}));
    EXPECT_EQ(column(table, 0), (QStringList{u"Buffer IO"_s, u"CPU"_s, u"Latch"_s, u"Lock"_s, u"Network"_s}));
    EXPECT_EQ(touched.count(), 1);
    clickHeader(table, 0); // again: reversed
    EXPECT_EQ(column(table, 0), (QStringList{u"Network"_s, u"Lock"_s, u"Latch"_s, u"CPU"_s, u"Buffer IO"_s}));
    EXPECT_EQ(table.horizontalHeader()->sortIndicatorSection(), 0);
    EXPECT_EQ(table.horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    clickHeader(table, 3); // Waiting Tasks ascending; ties by the category, still descending
    EXPECT_EQ(column(table, 3), (QStringList{u"0"_s, u"1"_s, u"2"_s, u"5"_s, u"30"_s}));

    // A refresh brings new numbers in the same order, and nothing it does counts as the user's.
    touched.clear();
    refresh();
    EXPECT_EQ(state->waitSort.front(), (MonitorSortKey{u"waitingTasks"_s, true}));
    EXPECT_EQ(column(table, 0), (QStringList{u"Network"_s, u"Latch"_s, u"Buffer IO"_s, u"Lock"_s, u"CPU"_s}));
    EXPECT_EQ(touched.count(), 0);
}
