/*
 * Checks the arithmetic that turns raw server counters into the monitor's figures: rates, CPU
 * shares, waits by category and file throughput. The functions under test take the previous value,
 * the current one and the elapsed seconds as arguments, so no clock or server is involved. Two
 * rules run through the cases. A counter that fell yields zero or no row, never a negative figure,
 * and a figure that can't be worked out is an empty optional, so it can't be mistaken for a
 * measured zero.
 */
#include "AppLogic/ActivityMonitor/CPUReading.h"
#include "AppLogic/ActivityMonitor/FileIODeltas.h"
#include "AppLogic/ActivityMonitor/MetricHistory.h"
#include "AppLogic/ActivityMonitor/WaitDeltas.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

// Offsets count from one fixed instant, so equal offsets give equal dates.
QDateTime at(double seconds) {
    return QDateTime::fromMSecsSinceEpoch(qint64(1'800'000'000'000 + seconds * 1000), Qt::UTC);
}

TEST(MetricHistory, TheCutOffFollowsTheNewestPointAndKeepsAPointLyingOnIt) {
    MetricHistory h(60);
    EXPECT_EQ(h.latest(), std::nullopt);
    EXPECT_EQ(h.maximum(), std::nullopt);
    h.append(1, at(0));
    h.append(3, at(1));
    h.append(7, at(30));
    h.append(5, at(61));
    ASSERT_EQ(h.points.size(), 3u); // 0 dropped; 1 lies exactly on 61 - 60
    EXPECT_EQ(h.points[0].date, at(1));
    EXPECT_EQ(h.latest(), 5);
    // The maximum covers the points still kept, so it is the 7 from second 30 and not the newest
    // value.
    EXPECT_EQ(h.maximum(), 7);
}

TEST(MonitorDelta, RatesClampFallingCountersAndNeedElapsedTime) {
    EXPECT_EQ(MonitorDelta::rate(std::nullopt, 10, 2), std::nullopt);
    // No elapsed time gives no rate instead of a division by zero.
    EXPECT_EQ(MonitorDelta::rate(100, 140, 0), std::nullopt);
    // A fall from 100 to 40 counts as 0, not as -30 a second.
    EXPECT_EQ(MonitorDelta::rate(100, 40, 2), 0.0);
    EXPECT_EQ(MonitorDelta::rate(100, 140, 2), 20.0);
}

TEST(CPUReading, SchedulerRecordAndBusyFallback) {
    // The blank and the tab around the second value check that padding inside the element is
    // ignored.
    const QString record =
        u"<Record id=\"1\" type=\"RING_BUFFER_SCHEDULER_MONITOR\"><SchedulerMonitorEvent><SystemHealth>"
        "<SystemIdle>%1</SystemIdle><ProcessUtilization> "
        "%2\t</ProcessUtilization><UserModeTime>0</UserModeTime>"
        "</SystemHealth></SchedulerMonitorEvent></Record>"_s;
    // The second figure is what neither idle time nor this process accounts for: 100 - 80 - 12 =
    // 8.
    EXPECT_EQ(CPUReading::parse(record.arg(80).arg(12)), (CPUReading{12, 8}));
    // 75 and 30 add up to more than 100, so the remainder of -5 is raised to 0.
    EXPECT_EQ(CPUReading::parse(record.arg(75).arg(30)), (CPUReading{30, 0}));
    EXPECT_EQ(CPUReading::parse(u"<ProcessUtilization>12</ProcessUtilization>"_s), std::nullopt);
    EXPECT_EQ(CPUReading::parse(record.arg(u"x"_s).arg(12)), std::nullopt);

    // 4,000 busy ms out of 2 s on 4 cores, which is 8,000 ms of capacity, gives 50 percent.
    EXPECT_EQ(CPUReading::fromBusy(1000, 5000, 2, 4), 50.0);
    // 100,000 ms in one second on one core would be 10,000 percent, so the result is capped.
    EXPECT_EQ(CPUReading::fromBusy(0, 100000, 1, 1), 100.0);
    EXPECT_EQ(CPUReading::fromBusy(5000, 1000, 1, 1), 0.0);
    EXPECT_EQ(CPUReading::fromBusy(std::nullopt, 1000, 1, 1), std::nullopt);
    EXPECT_EQ(CPUReading::fromBusy(0, 1000, 1, 0), std::nullopt);
}

TEST(WaitClassifier, CategoriesIgnoreCaseAndBenignWaitsAreKnown) {
    // The names are close but the categories differ: PAGEIOLATCH waits count as buffer I/O,
    // PAGELATCH waits as latches. A name that no rule knows falls into other.
    const std::pair<const char16_t*, WaitCategory> cases[] = {
        {u"lck_m_x", WaitCategory::lock},
        {u"PageIOLatch_SH", WaitCategory::bufferIO},
        {u"PAGELATCH_EX", WaitCategory::latch},
        {u"LATCH_EX", WaitCategory::latch},
        {u"RESOURCE_SEMAPHORE_QUERY_COMPILE", WaitCategory::memory},
        {u"cxpacket", WaitCategory::cpu},
        {u"WRITELOG", WaitCategory::bufferIO},
        {u"ASYNC_NETWORK_IO", WaitCategory::network},
        {u"CMEMTHREAD", WaitCategory::memory},
        {u"SOMETHING_NEW", WaitCategory::other},
    };
    for (const auto& [type, category] : cases)
        EXPECT_EQ(WaitClassifier::category(QString::fromUtf16(type)), category)
            << QString::fromUtf16(type).toStdString();
    // Pins the size of the list, so adding or removing a benign wait means changing this number
    // too.
    EXPECT_EQ(WaitClassifier::benign().size(), 79);
    EXPECT_TRUE(WaitClassifier::isBenign(u"lazywriter_sleep"_s));
    EXPECT_FALSE(WaitClassifier::isBenign(u"LCK_M_X"_s));
}

TEST(WaitDeltas, DeltasByCategoryWithTopTypesAndOrder) {
    // LCK_M_S is listed twice and the first entry counts: the expected 500 ms is 1500 - 1000,
    // where the zero entry would give 1500.
    const std::vector<WaitSample> previous = {{u"LCK_M_S"_s, 10, 1000, 0},
                                              {u"LCK_M_X"_s, 5, 500, 0},
                                              {u"CXPACKET"_s, 1, 900, 0},
                                              {u"WRITELOG"_s, 9, 100, 0},
                                              {u"LCK_M_S"_s, 0, 0, 0}};
    const std::vector<WaitSample> current = {
        {u"LCK_M_S"_s, 12, 1500, 0},         // +500
        {u"LCK_M_X"_s, 4, 1000, 0},          // +500, fewer tasks count as 0; the earlier type keeps the top
        {u"CXPACKET"_s, 2, 800, 0},          // fell: nothing
        {u"lazywriter_sleep"_s, 5, 9999, 0}, // benign in any case
        {u"NEW_WAIT"_s, 3, 300, 0},          // only now: its whole time
        {u"WRITELOG"_s, 10, 400, 0},         // +300
    };
    // Without a previous sample, or without elapsed time, there are no rows at all.
    EXPECT_TRUE(WaitDeltas::categories({}, current, 2).empty());
    EXPECT_TRUE(WaitDeltas::categories(previous, current, 0).empty());
    const auto rows = WaitDeltas::categories(previous, current, 2);
    ASSERT_EQ(rows.size(), 3u);
    // 500 + 500 ms over 2 s is 500 ms a second. The task count is 2 from LCK_M_S plus 0 from
    // LCK_M_X, whose count fell.
    EXPECT_EQ(rows[0], (WaitCategoryRow{WaitCategory::lock, 1000, 500, 2, u"LCK_M_S"_s}));
    // Equal wait time: by name, Buffer IO before Other.
    EXPECT_EQ(rows[1], (WaitCategoryRow{WaitCategory::bufferIO, 300, 150, 1, u"WRITELOG"_s}));
    EXPECT_EQ(rows[2], (WaitCategoryRow{WaitCategory::other, 300, 150, 3, u"NEW_WAIT"_s}));

    // A later type takes the top place only with a strictly larger wait, here 501 against 500.
    const auto replaced = WaitDeltas::categories({{u"LCK_M_S"_s, 0, 0, 0}, {u"LCK_M_X"_s, 0, 0, 0}},
                                                 {{u"LCK_M_S"_s, 1, 500, 0}, {u"LCK_M_X"_s, 1, 501, 0}}, 1);
    EXPECT_EQ(replaced.at(0).topWaitType, u"LCK_M_X"_s);
}

TEST(FileIODeltas, RatesFromTheSecondSampleAndLatencyFallsBackToTheLifetimeAverage) {
    auto sample = [](int file, std::int64_t reads, std::int64_t bytes, std::int64_t stall) {
        return FileIOSample{
            u"Sales"_s, file, u"f"_s + QString::number(file), u"/d/f"_s, false, reads, 0, bytes, 0, stall, 0};
    };
    const std::vector<FileIOSample> first = {sample(1, 10, 1048576, 50), sample(2, 0, 0, 0)};
    // With nothing to compare, throughput is unknown, but latency can use the counters since the
    // start: 50 ms over 10 reads is 5. File 2 has no reads and so no latency.
    const auto initial = FileIODeltas::rows({}, first, 0);
    ASSERT_EQ(initial.size(), 2u);
    EXPECT_EQ(initial[0].readMBPerSecond, std::nullopt);
    EXPECT_EQ(initial[0].readLatencyMs, 5.0);
    EXPECT_EQ(initial[1].readLatencyMs, std::nullopt);
    // The total is empty rather than 0 when no file has a rate yet.
    EXPECT_EQ(FileIODeltas::totalMBPerSecond(initial), std::nullopt);

    const std::vector<FileIOSample> second = {sample(1, 10, 3 * 1048576, 50), sample(2, 4, 1048576, 40),
                                              sample(3, 1, 0, 7)};
    // File 1 read 2 MB more in 2 s, so 1.0. File 2 read 1 MB, so 0.5, and its 4 new reads took 40
    // ms, 10 each.
    const auto rows = FileIODeltas::rows(first, second, 2);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].readMBPerSecond, 1.0);
    EXPECT_EQ(rows[0].readLatencyMs, 5.0); // no new reads: the lifetime average, not 0
    EXPECT_EQ(rows[1].readMBPerSecond, 0.5);
    EXPECT_EQ(rows[1].readLatencyMs, 10.0);
    EXPECT_EQ(rows[2].readMBPerSecond, std::nullopt); // new file
    // File 3 has no rate yet and is left out of the sum, without making the total unknown.
    EXPECT_EQ(FileIODeltas::totalMBPerSecond(rows), 1.5);
}

} // namespace
} // namespace orvek
