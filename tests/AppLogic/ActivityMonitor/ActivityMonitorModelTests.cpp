/*
 * Runs ActivityMonitorModel against a scripted server, with time under the test's control. Each
 * test first sets up the server's answers, then waits for a refresh and reads the sections. Rates
 * need two readings with time between them, so tests move the clock by hand before a second
 * refresh. The background loop sleeps through a fake sleeper and goes on only when the test wakes
 * it.
 */
#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"
#include "MonitorServer.h"
#include "TextKit/ManualTimeSource.h"

using namespace orvek;
using namespace orvek::testing;
using namespace std::chrono_literals;

namespace {

using Section = ActivityMonitorModel::Section;
using Status = ActivityMonitorModel::SectionStatus;

// The processor use of 12 is what the CPU history has to show after a refresh. Parts without the u
// prefix take it from their neighbours, and the suffix applies to the joined literal.
const QString cpuRecord =
    u"<Record id=\"4711\" type=\"RING_BUFFER_SCHEDULER_MONITOR\" "
    u"time=\"123\"><SchedulerMonitorEvent><SystemHealth>"
    "<SystemIdle>80</SystemIdle><ProcessUtilization>12</ProcessUtilization><UserModeTime>250000</"
    "UserModeTime>"
    "<KernelModeTime>0</KernelModeTime><PageFaults>25</PageFaults><WorkingSetDelta>0</WorkingSetDelta>"
    "<MemoryUtilization>100</MemoryUtilization></SystemHealth></SchedulerMonitorEvent></Record>"_s;

class ActivityMonitorTest : public MonitorServerTest {
protected:
    QDateTime clock = QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);
    FakeSleeper sleeper;

    std::unique_ptr<ActivityMonitorModel> makeModel(bool production = false) {
        // Wall time and elapsed seconds both come from the one clock member, so moving it changes
        // timestamps and rates together. The functions hold a pointer to the fixture; a model must
        // not outlive it.
        return std::make_unique<ActivityMonitorModel>(
            u"sql1"_s, production, u"Orvek Riva Dovero 42"_s, opener(),
            std::make_shared<orvek::testing::WallClockSource>(
                [this] { return clock; }, [this] { return double(clock.toMSecsSinceEpoch()) / 1000; }),
            sleeper.function());
    }
};

// Creating a model does no work: no connection is opened, no section has data, and the histories
// are empty with a window of 300.
TEST_F(ActivityMonitorTest, ANewModelWaitsInEverySection) {
    auto model = makeModel();
    for (Section s : ActivityMonitorModel::sections)
        EXPECT_EQ(model->status(s), Status::waiting());
    EXPECT_EQ(model->interval(), ActivityMonitorModel::Interval::five);
    EXPECT_FALSE(model->isPaused());
    EXPECT_EQ(model->lastRefreshed(), std::nullopt);
    EXPECT_EQ(model->expensiveSort(), ExpensiveSort::cpu);
    EXPECT_EQ(model->cpu(), MetricHistory(300));
    EXPECT_EQ(model->batchRequests().window, 300);
    EXPECT_EQ(opens, 0);
    EXPECT_EQ(ActivityMonitorModel::label(ActivityMonitorModel::Interval::off), u"Off"_s);
    EXPECT_EQ(ActivityMonitorModel::label(ActivityMonitorModel::Interval::thirty), u"30 s"_s);
    EXPECT_EQ(ActivityMonitorModel::intervalFromRawValue(3), std::nullopt);
    EXPECT_EQ(ActivityMonitorModel::sectionFromRawValue(u"fileIO"_s), Section::fileIO);
}

TEST_F(ActivityMonitorTest, TheFirstRefreshFillsTheListsAndTheSecondAddsRates) {
    serveMonitor(cpuRecord);
    // The last number is the session that blocks this one. 55 blocks 57, which blocks 58, so 55
    // heads a chain with two sessions behind it. 60 and 61 block each other, a ring with no
    // natural head.
    addSessions({{55},
                 {57, u"app"_s, u"SalesApp"_s, 55},
                 {58, u"app"_s, u"SalesApp"_s, 57},
                 {60, u"etl"_s, u"ETL"_s, 61},
                 {61, u"etl"_s, u"ETL"_s, 60},
                 {3, u"sa"_s, QString(), {}, false}});
    auto model = makeModel();
    wait(model->refresh());
    for (Section s : ActivityMonitorModel::sections)
        EXPECT_EQ(model->status(s), Status::ok()) << int(s);
    EXPECT_EQ(model->monitorSessionID(), 51);
    ASSERT_EQ(model->processes().size(), 6u);
    EXPECT_EQ(model->processes().front().sessionID, 3);
    // The ring must not hide its sessions or loop forever: one member, 60, stands in as its head.
    EXPECT_EQ(model->headBlockers(), (QSet<int>{55, 60}));
    // Processes are ordered by session id, so index 1 is session 55, right after 3.
    EXPECT_TRUE(model->processes()[1].isHeadBlocker);
    EXPECT_EQ(model->blockingTree().front().blockedCount(), 2);
    // Waits and rates are differences between two readings, so the first refresh leaves them
    // empty. Latency and the CPU value don't need an earlier reading and are there at once.
    EXPECT_TRUE(model->waits().empty());
    ASSERT_EQ(model->files().size(), 1u);
    EXPECT_EQ(model->files()[0].readMBPerSecond, std::nullopt);
    EXPECT_EQ(model->files()[0].readLatencyMs, 5.0);
    ASSERT_EQ(model->expensive().size(), 1u);
    EXPECT_EQ(model->expensive()[0].averageCPUMs(), 283);
    ASSERT_EQ(model->active().size(), 1u);
    EXPECT_EQ(model->active()[0].blockedBy, 57);
    EXPECT_EQ(model->cpu().latest(), 12.0);
    EXPECT_EQ(model->waitingTasks().latest(), 3.0);
    EXPECT_TRUE(model->batchRequests().points.empty());
    EXPECT_TRUE(model->ioMBPerSecond().points.empty());
    EXPECT_EQ(model->lastRefreshed(), clock);
    EXPECT_EQ(requestsMatching(u"orvek:am-cpubusy"_s), 0); // the record was enough

    clock = clock.addSecs(2);
    wait(model->refresh());
    ASSERT_EQ(model->waits().size(), 2u);
    EXPECT_EQ(model->waits()[0], (WaitCategoryRow{WaitCategory::lock, 1000, 500, 0, u"LCK_M_X"_s}));
    EXPECT_EQ(model->waits()[1].category, WaitCategory::bufferIO);
    EXPECT_EQ(model->batchRequests().latest(), 250.0);
    EXPECT_EQ(model->ioMBPerSecond().latest(), 0.5);
    EXPECT_EQ(model->files()[0].readMBPerSecond, 0.5);
    EXPECT_EQ(model->cpu().points.size(), 2u);
    // Both refreshes went over a single connection.
    EXPECT_EQ(opens, 1);
}

TEST_F(ActivityMonitorTest, PermissionErrorsFallbacksAndADroppedConnection) {
    // Without the idle figure the record can't be used for the CPU history, which sends the model
    // to the busy counter.
    const QString recordWithoutIdle =
        u"<Record><SystemHealth><ProcessUtilization>12</ProcessUtilization></SystemHealth></Record>"_s;
    answer(u"orvek:am-processes"_s, {TdsDisconnect{}}, 1);
    answer(u"orvek:am-waits"_s,
           {error(300, u"VIEW SERVER STATE permission was denied on object 'server', database 'master'."_s,
                  14)});
    auto busy = std::make_shared<std::atomic<int>>(0);
    respond(u"orvek:am-cpubusy"_s, [busy](const TdsStatement&) -> std::optional<std::vector<TdsAction>> {
        TdsResultSet set;
        set.columns = {{u"busy_ms"_s, TdsType::Float}};
        // The counter reads 1000 at the first query and 3000 at the second. It is shared with the
        // handler, which keeps it alive as long as the handler is registered.
        set.rows = {{1000.0 + 2000.0 * (*busy)++}};
        return std::vector<TdsAction>{set};
    });
    serveMonitor(recordWithoutIdle);
    addSessions({{57}});
    auto model = makeModel();
    wait(model->refresh());
    // The refused query affects its own section only; the others are still filled, and the refusal
    // shows as a missing permission and not as a failure.
    EXPECT_EQ(model->status(Section::waits), Status::needsPermission());
    EXPECT_EQ(model->status(Section::processes), Status::ok());
    EXPECT_EQ(model->status(Section::fileIO), Status::ok());
    EXPECT_EQ(model->processes().size(), 1u);
    EXPECT_EQ(opens, 2);                      // the dropped connection was replaced once
    EXPECT_EQ(model->monitorSessionID(), 52); // and the new session's id is the monitor's own
    EXPECT_TRUE(model->cpu().points.empty()); // a first busy reading gives no point

    clock = clock.addSecs(2);
    wait(model->refresh());
    // The counter grew by 3000 - 1000 = 2000 ms, and four cores had 4 × 2000 = 8000 ms to give,
    // which makes 25 percent.
    EXPECT_EQ(model->cpu().latest(), 25.0); // 2000 ms over 2 s of 4 cores
    EXPECT_EQ(requestsMatching(u"orvek:am-cpubusy"_s), 2);
    // The guard has to follow the replacement connection: it refuses 52, the id of the new
    // session, not the one from before the drop.
    EXPECT_EQ(model->killDecision(52).refusal()->text,
              u"Session 52 is Activity Monitor's own connection; it can't kill itself."_s);

    // After a stop, a refresh marks every section as failed but leaves the last list in place, so
    // there is still something to show. The time of the refresh moves on even though it failed.
    wait(model->stop());
    const auto before = model->processes();
    clock = clock.addSecs(2);
    wait(model->refresh());
    for (Section s : ActivityMonitorModel::sections)
        EXPECT_EQ(model->status(s), Status::failed(u"Connection lost: Disconnected."_s)) << int(s);
    EXPECT_EQ(model->processes(), before);
    EXPECT_EQ(model->lastRefreshed(), clock);
}

TEST_F(ActivityMonitorTest, TheLoopRefreshesThenSleepsTheIntervalAndChangesWaitForTheSleepToEnd) {
    serveMonitor(cpuRecord);
    auto model = makeModel();
    model->start();
    // The second start must not begin another loop: there is one sleep and one query for
    // processes.
    model->start();
    ASSERT_TRUE(waitUntil([&] { return sleeper.asked.size() == 1; }));
    EXPECT_EQ(sleeper.asked[0], 5000ms);
    EXPECT_EQ(requestsMatching(u"orvek:am-processes"_s), 1);

    // A change during a sleep doesn't cut it short; it counts from the next round. When the
    // interval is off, the loop refreshes nothing and looks again after a second.
    model->setInterval(ActivityMonitorModel::Interval::off);
    sleeper.wakeAll();
    ASSERT_TRUE(waitUntil([&] { return sleeper.asked.size() == 2; }));
    EXPECT_EQ(sleeper.asked[1], 1000ms);

    model->setInterval(ActivityMonitorModel::Interval::thirty);
    model->setPaused(true);
    sleeper.wakeAll();
    ASSERT_TRUE(waitUntil([&] { return sleeper.asked.size() == 3; }));
    EXPECT_EQ(sleeper.asked[2], 30000ms); // paused: the interval, not a second
    // Still the query from the first round: neither the round that was off nor the paused one
    // asked the server.
    EXPECT_EQ(requestsMatching(u"orvek:am-processes"_s), 1);

    model->setPaused(false);
    model->setInterval(ActivityMonitorModel::Interval::two);
    sleeper.wakeAll();
    ASSERT_TRUE(waitUntil([&] { return sleeper.asked.size() == 4; }));
    EXPECT_EQ(sleeper.asked[3], 2000ms);
    EXPECT_EQ(requestsMatching(u"orvek:am-processes"_s), 2);

    wait(model->stop());
    // Waking the sleeper after the stop shows that the loop is really over: given the chance to
    // run, it neither refreshes nor sleeps again.
    sleeper.wakeAll();
    QCoreApplication::processEvents();
    EXPECT_EQ(sleeper.asked.size(), 4u);
}

TEST_F(ActivityMonitorTest, SetExpensiveSortAlwaysReloads) {
    serveMonitor(cpuRecord);
    auto model = makeModel();
    // CPU is already the sort order, and the query still goes out. No refresh runs here, so each
    // count comes from setExpensiveSort alone.
    wait(model->setExpensiveSort(ExpensiveSort::cpu));
    wait(model->setExpensiveSort(ExpensiveSort::reads));
    EXPECT_EQ(requestsMatching(u"ORDER BY qs.total_worker_time DESC"_s), 1);
    EXPECT_EQ(requestsMatching(u"ORDER BY qs.total_logical_reads DESC"_s), 1);
    EXPECT_EQ(model->expensiveSort(), ExpensiveSort::reads);
}

} // namespace
