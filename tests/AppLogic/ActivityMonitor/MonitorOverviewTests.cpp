// The overview step of a refresh across several samples: CPU from the scheduler record or from the
// busy counter (whose previous reading only the busy path keeps), batch rates from falling counters
// and from samples taken at one instant, failed reads that leave the histories and samples alone,
// and a refresh asked for while one runs.

#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"
#include "MonitorServer.h"
#include "TextKit/ManualTimeSource.h"

#include <atomic>

using namespace orvek;
using namespace orvek::testing;

namespace {

using OverviewSection = ActivityMonitorModel::Section;
using OverviewStatus = ActivityMonitorModel::SectionStatus;

const QString overviewRecord =
    u"<Record id=\"9\" type=\"RING_BUFFER_SCHEDULER_MONITOR\"><SchedulerMonitorEvent><SystemHealth>"
    u"<SystemIdle>80</SystemIdle><ProcessUtilization>12</ProcessUtilization>"
    u"</SystemHealth></SchedulerMonitorEvent></Record>"_s;

// One refresh's overview answer and, when the record doesn't do, the busy counter's answer.
struct OverviewSample {
    qint64 advanceSeconds = 0;  // the clock moves this far before the refresh
    bool overviewFails = false; // the overview query answers an error
    bool record = false;        // the row carries a readable scheduler record
    QVariant batches;           // batch_requests, or null
    QVariant cores;             // cores, or null
    QVariant busyMs;            // busy_ms; an invalid QVariant makes the busy query fail
    qint64 wallStep = 0;        // the wall clock alone steps this far too, as when the user sets it
};

struct OverviewCase {
    const char* name;
    std::vector<OverviewSample> samples;
    std::vector<double> cpu;
    std::vector<double> batches;
    int busyQueries;
};

class MonitorOverviewTest : public MonitorServerTest {
protected:
    QDateTime clock = QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);
    double monotonic = 0; // seconds; moves only with advanceSeconds
    std::shared_ptr<std::vector<OverviewSample>> samples = std::make_shared<std::vector<OverviewSample>>();
    std::shared_ptr<std::atomic<int>> current = std::make_shared<std::atomic<int>>(-1);

    // Answers the overview and busy queries from `samples`, one sample per overview query; added
    // before the monitor's own answers, so these win.
    void serveSamples() {
        auto all = samples;
        auto at = current;
        respond(
            u"orvek:am-overview"_s, [all, at](const TdsStatement&) -> std::optional<std::vector<TdsAction>> {
                const OverviewSample& s = (*all)[std::size_t(++*at)];
                if (s.overviewFails)
                    return std::vector<TdsAction>{error(1222, u"Lock request time out period exceeded."_s)};
                TdsResultSet set;
                set.columns = {text(u"cpu_record"_s, 4000),
                               {u"waiting_tasks"_s, TdsType::Int},
                               {u"batch_requests"_s, TdsType::BigInt},
                               {u"cores"_s, TdsType::Int}};
                set.rows = {{s.record ? QVariant(overviewRecord) : QVariant(), 3, s.batches, s.cores}};
                return std::vector<TdsAction>{set};
            });
        respond(
            u"orvek:am-cpubusy"_s, [all, at](const TdsStatement&) -> std::optional<std::vector<TdsAction>> {
                const OverviewSample& s = (*all)[std::size_t(at->load())];
                if (!s.busyMs.isValid())
                    return std::vector<TdsAction>{error(229, u"The EXECUTE permission was denied."_s, 14)};
                TdsResultSet set;
                set.columns = {{u"busy_ms"_s, TdsType::Float}};
                set.rows = {{s.busyMs}};
                return std::vector<TdsAction>{set};
            });
        serveMonitor();
    }

    std::unique_ptr<ActivityMonitorModel> makeModel() {
        return std::make_unique<ActivityMonitorModel>(
            u"sql1"_s, false, u"Orvek Riva Dovero 42"_s, opener(),
            std::make_shared<WallClockSource>([this] { return clock; }, [this] { return monotonic; }));
    }

    static std::vector<double> values(const MetricHistory& history) {
        std::vector<double> out;
        for (const auto& p : history.points)
            out.push_back(p.value);
        return out;
    }
};

TEST_F(MonitorOverviewTest, CPUAndBatchRatesFollowTheirOwnPreviousSamples) {
    const QVariant null;
    const std::vector<OverviewCase> cases = {
        {"the record path leaves the busy reading alone",
         {{0, false, false, null, 4, 1000.0},
          {2, false, true, null, 4, null},
          {2, false, false, null, 4, 9000.0}},
         {12, 50}, // 8,000 ms over the 4 s since the last busy reading, 4 cores
         {},
         2},
        {"a falling counter counts 0 and a sample at the same instant adds no rate but is kept",
         {{0, false, true, 1000, 4, null},
          {2, false, true, 400, 4, null},
          {0, false, true, 600, 4, null},
          {2, false, true, 1600, 4, null}},
         {12, 12, 12, 12},
         {0, 500},
         0},
        {"no core count means one core, zero cores no point, and never above 100",
         {{0, false, false, null, null, 0.0},
          {1, false, false, null, null, 500.0},
          {1, false, false, null, 0, 900.0},
          {1, false, false, null, 1, 5000.0}},
         {50, 100},
         {},
         4},
        {"a failed overview adds nothing and a failed busy read keeps the last reading",
         {{0, false, false, 1000, 2, 1000.0},
          {2, true},
          {2, false, false, 3000, 2, QVariant()},
          {4, false, false, 5000, 2, 5000.0}},
         {25}, // 4,000 ms over the 8 s since the first reading, 2 cores
         {500, 500},
         3},
        {"rates are measured by the monotonic clock, whatever the wall clock does meanwhile",
         {{0, false, false, 1000, 2, 1000.0},
          {2, false, false, 1600, 2, 2000.0, -30},
          {2, false, false, 2200, 2, 3000.0, 40}},
         {25, 25}, // 1,000 ms over 2 s, 2 cores
         {300, 300},
         3},
    };
    for (const OverviewCase& c : cases) {
        SCOPED_TRACE(c.name);
        *samples = c.samples;
        *current = -1;
        server->clearRules();
        serveSamples();
        const int busyBefore = requestsMatching(u"orvek:am-cpubusy"_s);
        auto model = makeModel();
        for (const OverviewSample& s : c.samples) {
            clock = clock.addSecs(s.advanceSeconds + s.wallStep);
            monotonic += double(s.advanceSeconds);
            wait(model->refresh());
            EXPECT_EQ(model->status(OverviewSection::overview),
                      s.overviewFails
                          ? OverviewStatus::failed(u"SQL Server error 1222: Lock request time out "
                                                   u"period exceeded."_s)
                          : OverviewStatus::ok());
            EXPECT_EQ(model->status(OverviewSection::processes), OverviewStatus::ok());
        }
        EXPECT_EQ(values(model->cpu()), c.cpu);
        EXPECT_EQ(values(model->batchRequests()), c.batches);
        EXPECT_EQ(requestsMatching(u"orvek:am-cpubusy"_s) - busyBefore, c.busyQueries);
        wait(model->stop());
    }
}

TEST_F(MonitorOverviewTest, AFailedSessionsReadKeepsTheChainsAndASecondRefreshWaitsForNone) {
    auto failing = std::make_shared<std::atomic<bool>>(false);
    respond(u"orvek:am-processes"_s, [failing](const TdsStatement&) -> std::optional<std::vector<TdsAction>> {
        if (!*failing) return std::nullopt; // the monitor's own answer
        return std::vector<TdsAction>{error(1222, u"Lock request time out period exceeded."_s)};
    });
    serveMonitor(overviewRecord);
    addSessions({{55}, {57, u"app"_s, u"SalesApp"_s, 55}});
    auto model = makeModel();
    wait(model->refresh());
    const auto processes = model->processes();
    const auto tree = model->blockingTree();
    ASSERT_EQ(model->headBlockers(), QSet<int>{55});

    *failing = true;
    addSessions({{60}, {61, u"etl"_s, u"ETL"_s, 60}});
    clock = clock.addSecs(2);
    wait(model->refresh());
    EXPECT_EQ(model->status(OverviewSection::processes),
              OverviewStatus::failed(u"SQL Server error 1222: Lock request time out period exceeded."_s));
    EXPECT_EQ(model->processes(), processes);
    EXPECT_EQ(model->blockingTree(), tree);
    EXPECT_EQ(model->headBlockers(), QSet<int>{55});
    EXPECT_EQ(model->status(OverviewSection::waits), OverviewStatus::ok()); // the others go on

    // A refresh asked for while one runs returns at once and reads nothing.
    const int before = requestsMatching(u"orvek:am-overview"_s);
    auto first = model->refresh();
    EXPECT_TRUE(model->isRefreshing());
    auto second = model->refresh();
    EXPECT_TRUE(second.isReady());
    wait(std::move(first));
    EXPECT_FALSE(model->isRefreshing());
    EXPECT_EQ(requestsMatching(u"orvek:am-overview"_s) - before, 1);
    wait(model->stop());
}

} // namespace
