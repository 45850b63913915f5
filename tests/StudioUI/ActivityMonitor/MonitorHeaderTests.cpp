// The monitor's header row and overview charts in a bare host over a real model refreshed against
// the test server: the last-refresh line, the production mark, the interval, pause and refresh
// controls, and the four sparklines with their values, plots and permission notes.

#include "../../AppLogic/ActivityMonitor/MonitorServer.h"
#include "../GrabPalette.h"
#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "StudioUI/ActivityMonitor/MonitorHeader.h"
#include "StudioUI/ActivityMonitor/MonitorViewState.h"
#include "StudioUI/ActivityMonitor/OverviewCharts.h"
#include "StudioUI/ActivityMonitor/Sparkline.h"
#include "TextKit/ManualTimeSource.h"
#include "TextKit/NumberText.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace orvek;
using namespace orvek::testing;

namespace {

// Idle 60 would leave 40 in use, but the chart is expected to show 37%: the figure is
// ProcessUtilization, not 100 minus the idle share.
const QString headerCPURecord =
    u"<Record id=\"9\" type=\"RING_BUFFER_SCHEDULER_MONITOR\"><SchedulerMonitorEvent><SystemHealth>"
    u"<SystemIdle>60</SystemIdle><ProcessUtilization>37</ProcessUtilization>"
    u"</SystemHealth></SchedulerMonitorEvent></Record>"_s;

// A test first sets what the server answers, if it needs data, then calls build and then
// refreshes. Nothing is built in advance because the production mark is fixed when the model is
// made.
class MonitorHeaderTest : public MonitorServerTest {
protected:
    // The model's only idea of time. It stands still until refreshAfter moves it, so times and
    // rates come out the same on every run.
    QDateTime clock = QDateTime(QDate(2026, 12, 14), QTime(9, 41, 7), Qt::UTC);
    std::unique_ptr<ActivityMonitorModel> model;
    std::unique_ptr<MonitorViewState> state = std::make_unique<MonitorViewState>(QUuid::createUuid());
    std::unique_ptr<QWidget> host;
    // Both widgets belong to the host as their Qt parent; these pointers are no longer valid once
    // the host is gone.
    MonitorHeader* header = nullptr;
    OverviewCharts* charts = nullptr;

    void TearDown() override {
        // The order matters. The widgets were built on references to the model, so they go first;
        // the model is then stopped and waited for before it is destroyed, and the base class
        // finishes last. A test that never got as far as build has no model to stop.
        host.reset();
        if (model) wait(model->stop());
        model.reset();
        MonitorServerTest::TearDown();
    }

    void build(bool production = false) {
        // Both functions of the time source read the same clock, one as a date and one in seconds,
        // so they can't disagree. A step of 150 is 150 seconds to the model without any real
        // waiting.
        model = std::make_unique<ActivityMonitorModel>(
            u"Sales (db1,1433)"_s, production, u"Orvek Riva Dovero 42"_s, opener(),
            std::make_shared<orvek::testing::WallClockSource>(
                [this] { return clock; }, [this] { return double(clock.toMSecsSinceEpoch()) / 1000; }));
        host = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(host.get());
        header = new MonitorHeader(*model, *state, host.get());
        charts = new OverviewCharts(*model, *state, host.get());
        column->addWidget(header);
        column->addWidget(charts);
        // A fixed size keeps the charts equally wide on each run, which the pixel counts rely on.
        host->resize(1100, 190);
        host->show();
        QTest::qWait(10);
    }

    // One refresh pass, `seconds` of the model's clock after the last.
    void refreshAfter(int seconds) {
        // The clock moves before the refresh, so the new sample carries the new time. A step of 0
        // takes the first sample at the starting time.
        clock = clock.addSecs(seconds);
        wait(model->refresh());
        // Lets the event loop run, so that labels and charts have caught up before a test reads
        // them.
        QTest::qWait(5);
    }

    QStringList values() const {
        QStringList out;
        for (Sparkline* chart : charts->charts())
            out << chart->valueLabel()->text();
        return out;
    }

    // Whether a pixel of the chart's plot is close to the accent colour.
    static int accentPixels(Sparkline* chart, QRect area) {
        // The area is given in the widget's coordinates and used directly as pixel positions in
        // the image, which takes a device pixel ratio of 1.
        const QImage image = chart->grab().toImage();
        const QColor accent = chart->palette().color(QPalette::Highlight);
        int n = 0;
        // QRect's bottom and right are the last row and column inside the rectangle, hence <= in
        // both loops.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The differences of the three channels are added up, and less than 60 of a
                // possible 765 counts as close. Blended pixels at the edge of a line may therefore
                // fall out.
                if (std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) +
                        std::abs(c.blue() - accent.blue()) <
                    60)
                    ++n;
            }
        return n;
    }
};

TEST_F(MonitorHeaderTest, BeforeTheFirstRefreshNothingIsClaimed) {
    build();
    EXPECT_EQ(header->serverLabel()->text(), u"Sales (db1,1433)"_s);
    EXPECT_EQ(header->lastRefreshedLabel()->text(), u"Not refreshed yet"_s);
    EXPECT_EQ(header->productionBadge(), nullptr);
    EXPECT_FALSE(header->spinner()->isVisible());
    // Four dashes, not zeros: a 0 would claim a measurement that nobody has made.
    EXPECT_EQ(values(), (QStringList{u"\u2013"_s, u"\u2013"_s, u"\u2013"_s, u"\u2013"_s}));
    for (Sparkline* chart : charts->charts()) {
        EXPECT_EQ(accentPixels(chart, chart->plotRect()), 0) << chart->title().toStdString();
        EXPECT_EQ(chart->toolTip(), chart->title() + u", last 5 minutes"_s);
    }
    // Paused before any data: still nothing to say about a time.
    header->pauseButton()->click();
    EXPECT_TRUE(model->isPaused());
    EXPECT_EQ(header->lastRefreshedLabel()->text(), u"Not refreshed yet"_s);
}

TEST_F(MonitorHeaderTest, RefreshesFillTheLineAndTheCharts) {
    serveMonitor(headerCPURecord);
    build();
    refreshAfter(0);
    // The second sample makes the rates possible; they are worked out over these two seconds.
    refreshAfter(2);
    ASSERT_TRUE(model->lastRefreshed());
    // The clock began at 09:41:07 and has moved by two seconds, which gives the 41 and the 09
    // looked for below.
    const QString time = MonitorHeader::lastRefreshedText(clock, false);
    EXPECT_TRUE(time.startsWith(u"Last refreshed "_s)) << time.toStdString();
    // The time of day keeps its seconds.
    EXPECT_TRUE(time.contains(u":09"_s) && time.contains(u"41"_s)) << time.toStdString();
    EXPECT_EQ(header->lastRefreshedLabel()->text(), time);

    // These three stop the test when a sample is missing, so a wrong text below is a matter of
    // display and not of absent data.
    ASSERT_TRUE(model->cpu().latest());
    ASSERT_TRUE(model->batchRequests().latest());
    ASSERT_TRUE(model->ioMBPerSecond().latest());
    EXPECT_EQ(values(), (QStringList{u"37%"_s, u"3"_s, u"0.50 MB/s"_s, u"250"_s}));

    // Pause and resume: text, help and the line's suffix move together.
    QPushButton* pause = header->pauseButton();
    EXPECT_EQ(pause->text(), u"Pause"_s);
    EXPECT_EQ(pause->toolTip(), u"Pause refreshing"_s);
    pause->click();
    EXPECT_EQ(pause->text(), u"Resume"_s);
    EXPECT_EQ(pause->toolTip(), u"Resume refreshing"_s);
    EXPECT_EQ(header->lastRefreshedLabel()->text(), time + u" \u00B7 paused"_s);
    pause->click();
    EXPECT_FALSE(model->isPaused());
    EXPECT_EQ(pause->text(), u"Pause"_s);
    EXPECT_EQ(header->lastRefreshedLabel()->text(), time);

    // Half a window later the processor chart draws its line and area across half its width.
    Sparkline* cpu = charts->charts()[0];
    // The two samples lie 2 seconds apart in a window of 300, so the line covers less than a
    // hundredth of the width. After 150 more seconds it covers 152 of 300, about half.
    EXPECT_LT(accentPixels(cpu, cpu->plotRect()), 20);
    refreshAfter(150);
    EXPECT_GT(accentPixels(cpu, cpu->plotRect()), 40);
}

TEST_F(MonitorHeaderTest, IntervalPauseAndRefreshNowDriveTheModel) {
    serveMonitor(headerCPURecord);
    build();
    QComboBox* interval = header->intervalPicker();
    QStringList items;
    for (int i = 0; i < interval->count(); ++i)
        items << interval->itemText(i);
    EXPECT_EQ(items, (QStringList{u"Off"_s, u"2 s"_s, u"5 s"_s, u"10 s"_s, u"30 s"_s}));
    EXPECT_EQ(interval->currentText(), u"5 s"_s);
    EXPECT_EQ(interval->toolTip(), u"How often the sections refresh"_s);
    interval->setCurrentIndex(0);
    // setCurrentIndex called from code doesn't emit activated, which Qt keeps for a choice made by
    // the user, so the test emits it to stand for that choice.
    Q_EMIT interval->activated(0);
    EXPECT_EQ(model->interval(), ActivityMonitorModel::Interval::off);
    // The other direction: a change made in the model has to show in the picker.
    model->setInterval(ActivityMonitorModel::Interval::thirty);
    EXPECT_EQ(interval->currentText(), u"30 s"_s);
    // With the interval off no timed refresh can slip in, so the request counts below come from
    // the button and the shortcut alone.
    model->setInterval(ActivityMonitorModel::Interval::off);
    header->pauseButton()->click();

    // Paused with the interval off, the button and Ctrl+R still refresh.
    EXPECT_EQ(header->refreshButton()->toolTip(), u"Refresh now (Ctrl+R)"_s);
    header->refreshButton()->click();
    EXPECT_TRUE(header->spinner()->isVisible());
    // Waits for the end of the pass as well as for its time, because the spinner is visible for as
    // long as the model is refreshing.
    ASSERT_TRUE(waitUntil([&] { return model->lastRefreshed() && !model->isRefreshing(); }));
    EXPECT_FALSE(header->spinner()->isVisible());
    EXPECT_EQ(requestsMatching(u"orvek:am-overview"_s), 1);
    host->activateWindow();
    // Qt delivers shortcuts only in the active window, so the key press would do nothing before
    // this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    header->refreshButton()->setFocus();
    QTest::keyClick(host.get(), Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(
        waitUntil([&] { return requestsMatching(u"orvek:am-overview"_s) == 2 && !model->isRefreshing(); }));
    // Refreshing by hand must not lift the pause.
    EXPECT_TRUE(header->lastRefreshedLabel()->text().endsWith(u" \u00B7 paused"_s));
}

TEST_F(MonitorHeaderTest, AProductionServerIsMarkedInRed) {
    build(true);
    QLabel* badge = header->productionBadge();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->text(), u"PRODUCTION"_s);
    EXPECT_TRUE(badge->isVisible());
    const QImage image = badge->grab().toImage();
    // Taken for the badge's own palette, as the shade depends on it, and compared exactly further
    // down.
    const QColor red = ExplorerColors::hue(ExplorerColors::Hue::red, badge->palette());
    // The capsule's tint at the edge, the red of the text somewhere inside.
    const QColor edge = image.pixelColor(image.width() / 2, 1);
    EXPECT_GT(edge.red(), edge.blue());
    bool text = false;
    // Stops at the first exact match. The edges of letters are blended with the tint, so only the
    // inside of a stroke has the pure red.
    for (int x = 0; x < image.width() && !text; ++x)
        for (int y = 0; y < image.height() && !text; ++y)
            text = image.pixelColor(x, y) == red;
    EXPECT_TRUE(text);
}

TEST_F(MonitorHeaderTest, AMissingPermissionReplacesTheValuesOfItsCharts) {
    // Set before the usual answers, so that the overview query meets this refusal while the other
    // queries are served as normal.
    answer(u"orvek:am-overview"_s,
           {error(300, u"VIEW SERVER STATE permission was denied on object 'server', database 'master'."_s,
                  14)});
    serveMonitor();
    build();
    refreshAfter(0);
    refreshAfter(2);
    ASSERT_EQ(model->status(ActivityMonitorModel::Section::overview).kind,
              ActivityMonitorModel::SectionStatus::Kind::needsPermission);
    const QString needs = u"Needs VIEW SERVER STATE"_s;
    // The I/O chart keeps its value because its figures don't come from the refused query; the
    // other three show the note in place of a number.
    EXPECT_EQ(values(), (QStringList{needs, needs, u"0.50 MB/s"_s, needs}));
}

TEST(Sparkline, PointsFollowTheWindowAndTheScale) {
    const QDateTime t0(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);
    struct Case {
        const char* name;
        std::vector<std::pair<int, double>> points; // seconds after t0, value
        // A least height for the scale, not a cut: with 100 given, a reading of 130 lifts the top
        // to 130. Without one the top is still at least 1, so a series of zeros never divides by
        // zero.
        std::optional<double> ceiling;
        std::vector<QPointF> expected; // in a 300 x 100 plot
    };
    // The newest point sits on the right edge and older ones lie to its left by their age; y runs
    // downwards from the top of the scale. For 65 and 130 ten seconds apart, x is 300 - 10 = 290
    // and y is 100 - 65 / 130 * 100 = 50.
    const Case cases[] = {
        {"empty", {}, 100.0, {}},
        {"one point on the right edge", {{0, 50}}, 100.0, {{300, 50}}},
        {"all zeros lie on the bottom", {{0, 0}, {150, 0}}, std::nullopt, {{150, 100}, {300, 100}}},
        {"processor 20 and 40 under the ceiling", {{0, 20}, {300, 40}}, 100.0, {{0, 80}, {300, 60}}},
        {"a reading over the ceiling raises the top", {{0, 65}, {10, 130}}, 100.0, {{290, 50}, {300, 0}}},
        {"values below 1 keep the top at 1", {{0, 0}, {2, 0.4}}, std::nullopt, {{298, 100}, {300, 60}}},
    };
    for (const Case& c : cases) {
        // 300 seconds on a plot 300 wide, so one second is one unit of x.
        MetricHistory history(300);
        for (const auto& [seconds, value] : c.points)
            history.append(value, t0.addSecs(seconds));
        const std::vector<QPointF> got = Sparkline::points(history, c.ceiling, QSizeF(300, 100));
        // Must hold before the loop, which uses the same index for both lists.
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x(), c.expected[i].x(), 1e-9) << c.name << " #" << i;
            EXPECT_NEAR(got[i].y(), c.expected[i].y(), 1e-9) << c.name << " #" << i;
        }
    }
}

TEST(Sparkline, DrawsALineOverItsAreaOnlyFromTwoPoints) {
    const QDateTime t0(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);
    // The scale's top at twice the values, so a flat series runs across the middle.
    Sparkline chart(
        u"Database I/O"_s, [](double v) { return NumberText::fixed(v, 2) + u" MB/s"_s; }, 2469.0);
    chart.resize(260, 96);
    chart.show();
    QTest::qWait(10);
    MetricHistory history(300);
    history.append(1234.5, t0);
    chart.setSeries(history, std::nullopt);
    // One point is enough for the value, though not for a line.
    EXPECT_EQ(chart.valueLabel()->text(), u"1234.50 MB/s"_s);
    const QColor accent = chart.palette().color(QPalette::Highlight);
    auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    auto near = [&](const QColor& c, const QColor& want) { return distance(c, want) < 60; };
    QImage image = chart.grab().toImage();
    const QRect plot = chart.plotRect();
    // 1234.5 is half of 2469, so a line would run along this middle row; every seventh pixel of it
    // is looked at.
    for (int x = plot.left(); x < plot.right(); x += 7)
        EXPECT_FALSE(near(image.pixelColor(x, plot.center().y()), accent)) << "one point draws nothing";

    // A flat series at half the scale: the line across the middle, tint below, the card above.
    history.append(1234.5, t0.addSecs(300));
    chart.setSeries(history, std::nullopt);
    EXPECT_EQ(chart.valueLabel()->text(), u"1234.50 MB/s"_s);
    image = chart.grab().toImage();
    const int mid = plot.center().x();
    const int lineY = plot.top() + plot.height() / 2;
    // The 1.5-pixel stroke straddles two rows, each mostly accent.
    bool line = false;
    // Tries the row above and the row below too, with twice the usual tolerance, because neither
    // row of the stroke need be pure accent.
    for (int dy = -1; dy <= 1 && !line; ++dy)
        line = distance(image.pixelColor(mid, lineY + dy), accent) < 120;
    EXPECT_TRUE(line);
    const QColor card = chart.palette().color(QPalette::Base);
    // Three pixels in from the edge keeps both samples inside the plot and well away from the
    // line.
    const QColor below = image.pixelColor(mid, plot.bottom() - 3);
    const QColor above = image.pixelColor(mid, plot.top() + 3);
    EXPECT_EQ(above, card);
    EXPECT_NE(below, card);
    // The fill is a mix of card and accent, so it is only asked to be nearer to the accent than
    // the bare card is.
    EXPECT_LT(distance(below, accent), distance(card, accent));
}

// Checks nothing itself; it keeps a picture of the same widgets in each palette.
TEST_F(MonitorHeaderTest, GrabLightAndDark) {
    GrabPairs grabs;
    serveMonitor(headerCPURecord);
    build(true);
    // One sample at the start and five more 20 seconds apart, so the lines span 100 of the 300
    // seconds.
    for (int i = 0; i < 6; ++i)
        refreshAfter(i == 0 ? 0 : 20);
    grabs.keep(host->grab(), u"monitor-header-light"_s);
    // Qt passes the palette on to the child widgets, so the same charts are drawn again in dark
    // without being rebuilt.
    host->setPalette(grabDarkPalette());
    QTest::qWait(20);
    grabs.keep(host->grab(), u"monitor-header-dark"_s);
}

} // namespace
