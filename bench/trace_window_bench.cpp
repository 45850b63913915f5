// The event grid of a trace window at a million events, offscreen: a live trace model of capacity
// 1,000,000 filled to the brim, then, as the anchor, the store's own re-filter for a search (the
// model alone, no grid); the resident bytes per event without the grid and what the grid adds per
// row (goal: no more than its row header's few bytes); a search keystroke on 1,000,000 events to the
// repainted grid (goal < 200 ms); then 50,000 events/s for 10 s in batches of 500, made on another
// thread as a capture's reader makes them, while the grid follows the bottom and a 5 ms main-thread
// timer records the longest gap (goal < 50 ms). Last line "trace window stall ms: X".
// A first argument gives another capacity, for a quick look.
#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Trace/HighlightRules.h"
#include "AppLogic/Trace/TraceViewModel.h"
#include "Persistence/SavedConnection.h"
#include "StudioUI/Trace/EventTableModel.h"
#include "StudioUI/Trace/EventTableView.h"
#include "TextKit/TimeSource.h"
#include "throwaway_home.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kBatch = 500;
constexpr int kRatePerSecond = 50'000;
constexpr double kStreamSeconds = 10;

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// The main thread's own processor time: on a busy machine a gap in wall time may be another
// process's turn, not work of ours.
double threadMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double residentBytes() {
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ')[0].toDouble() * 1024.0;
    return 0;
}

// A live capture's mix: completed batches and procedure calls with their session values and a
// statement of about 200 characters of their own, one error in twenty, now and then an attention.
TraceEvent traceWindowEvent(qint64 n) {
    static const QString apps[] = {u"Core Microsoft SqlClient Data Provider"_s, u"Orders API"_s,
                                   u"Microsoft SQL Server Management Studio - Query"_s, u"Billing Service"_s};
    static const QString databases[] = {u"Sales"_s, u"Billing"_s, u"master"_s, u"Warehouse"_s};
    TraceEvent e;
    const int roll = int(n % 100);
    e.kind = roll < 5    ? EventKind::error_reported
             : roll == 5 ? EventKind::attention
             : roll < 50 ? EventKind::rpc_completed
                         : EventKind::sql_batch_completed;
    e.startTime = 1'800'000'000.0 + double(n) / 50'000.0;
    e.durationMicros = (n * 7919) % 2'000'000;
    e.timestamp = e.startTime + double(*e.durationMicros) / 1e6;
    e.endTime = e.timestamp;
    e.cpuMicros = *e.durationMicros / 3;
    e.reads = (n * 104'729) % 20'000;
    e.writes = n % 10;
    e.rowCount = n % 100;
    e.spid = 51 + n % 200;
    e.applicationName = apps[n % 4];
    e.databaseName = databases[(n / 4) % 4];
    e.loginName = u"app_user"_s;
    e.hostName = u"web-"_s + QString::number(n % 12);
    e.clientProcessID = 1000 + n % 60'000;
    e.text = u"SELECT o.OrderID, o.CustomerID, o.OrderDate, o.Status, c.Name FROM dbo.Orders AS o INNER JOIN "
             u"dbo.Customers AS c ON c.CustomerID = o.CustomerID WHERE o.OrderID = "_s +
             QString::number(n) + u" AND o.Status <> N'Cancelled' ORDER BY o.OrderDate DESC"_s;
    if (e.kind == EventKind::error_reported) {
        e.errorNumber = 2627;
        e.severity = 14;
        e.message = u"Violation of PRIMARY KEY constraint 'PK_Orders'. Cannot insert duplicate key in object "
                    u"'dbo.Orders'. The duplicate key value is ("_s +
                    QString::number(n) + u")."_s;
    }
    return e;
}

std::vector<TraceEvent> traceWindowBatch(qint64 first, int count) {
    std::vector<TraceEvent> events;
    events.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        events.push_back(traceWindowEvent(first + i));
    return events;
}

// Batches made on a thread of their own, as a capture's reader parses them, a few ahead.
class TraceWindowProducer {
public:
    explicit TraceWindowProducer(qint64 first)
        : m_thread([this, first] { run(first); }) {}
    ~TraceWindowProducer() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }
    std::vector<TraceEvent> take() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return !m_ready.empty(); });
        std::vector<TraceEvent> batch = std::move(m_ready.front());
        m_ready.pop_front();
        m_changed.notify_all();
        return batch;
    }

private:
    void run(qint64 next) {
        for (;;) {
            std::vector<TraceEvent> batch = traceWindowBatch(next, kBatch);
            next += kBatch;
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stop || m_ready.size() < 40; });
            if (m_stop) return;
            m_ready.push_back(std::move(batch));
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<TraceEvent>> m_ready;
    bool m_stop = false;
    std::thread m_thread;
};

} // namespace

int main(int argc, char** argv) {
    // First, before anything reads them: the program never sees the user's own folders.
    const orvek::bench::ThrowawayHome ownHome;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qsizetype capacity = argc > 1 ? std::max(1000, QString::fromLocal8Bit(argv[1]).toInt()) : 1'000'000;

    SavedConnection connection(QUuid::createUuid(), u"Sales (production)"_s, u"127.0.0.1"_s, 1433,
                               u"app_user"_s, std::nullopt, false, false);
    const double rssEmpty = residentBytes();
    TraceViewModel model(AppEnvironment{.time = TimeSource::live()}, connection, QString(), capacity, 0.25);
    QElapsedTimer fill;
    fill.start();
    for (qsizetype n = 0; n < capacity; n += kBatch)
        model.appendEvents(traceWindowBatch(n, int(std::min<qsizetype>(kBatch, capacity - n))));
    app.processEvents();
    const double rssFilled = residentBytes();
    std::printf("filled %lld events in %.0f ms; %.0f resident bytes per event without the window\n",
                static_cast<long long>(model.store().count()), ms(fill),
                (rssFilled - rssEmpty) / double(model.store().count()));

    // The anchor: the store re-filters for a search and back, with no grid listening.
    {
        QElapsedTimer t;
        t.start();
        model.setSearchText(u"OrderID = 4711"_s);
        const double narrow = ms(t);
        const qsizetype found = model.store().visibleCount();
        t.restart();
        model.setSearchText(QString());
        std::printf("store re-filter (anchor): search %.1f ms (%lld rows), cleared %.1f ms\n", narrow,
                    static_cast<long long>(found), ms(t));
    }

    // A first small grid, so the grid below is charged only for what it keeps per row, not for the
    // fonts and style every first widget loads.
    {
        TraceViewModel small(AppEnvironment{.time = TimeSource::live()}, connection, QString(), 10, 0.25);
        small.appendEvents(traceWindowBatch(0, 10));
        app.processEvents();
        EventTableView warm(small, HighlightRulesNotifier::shared());
        warm.resize(1200, 700);
        warm.show();
        app.processEvents();
        warm.viewport()->repaint();
    }
    app.processEvents();

    // The grid's own share of each revision: from a slot before the grid's to one after it.
    QElapsedTimer reloadClock;
    double reloadBusyStart = 0;
    QObject::connect(&model, &TraceViewModel::revisionChanged, [&] {
        reloadClock.start();
        reloadBusyStart = threadMs();
    });

    // The window's grid over the full store.
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    const double rssBeforeGrid = residentBytes();
    QElapsedTimer opened;
    opened.start();
    auto* table = new EventTableView(model, HighlightRulesNotifier::shared(), &window);
    column->addWidget(table);
    window.resize(1200, 700);
    window.show();
    app.processEvents();
    {
        QImage canvas(table->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        table->viewport()->render(&canvas);
    }
    const double openMs = ms(opened);
    const double rssWithGrid = residentBytes();
    std::printf("grid opened and painted in %.1f ms at the end of %d rows; the grid adds %.1f resident bytes "
                "per row (goal: its row header's few bytes)\n",
                openMs, table->rows()->rowCount(),
                (rssWithGrid - rssBeforeGrid) / double(model.store().count()));

    // A search keystroke to the repainted grid, and the cleared search back.
    {
        const QString typed[] = {u"O"_s, u"OrderID = 47"_s, u"OrderID = 4711"_s, QString()};
        double worst = 0;
        for (const QString& text : typed) {
            QElapsedTimer t;
            t.start();
            model.setSearchText(text);
            QImage canvas(table->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
            table->viewport()->render(&canvas);
            const double took = ms(t);
            const double grid = ms(reloadClock);
            worst = std::max(worst, took);
            std::printf(
                "search \"%s\" to the repainted grid: %.1f ms, of which the grid's reload and paint %.1f ms "
                "(%d rows)\n",
                qPrintable(text), took, grid, table->rows()->rowCount());
        }
        std::printf("slowest search keystroke: %.1f ms (goal < 200)\n", worst);
    }

    // Streaming at 50,000 events/s in batches of 500, the grid following the bottom.
    const QScrollBar* bar = table->verticalScrollBar();
    double longestGap = 0;
    double longestGapBusy = 0; // the main thread's own time in the longest gap
    double longestBusyGap = 0; // the most main-thread time between two ticks
    double longestAppend = 0;
    std::vector<double> appendTimes;
    double longestAppendBusy = 0;
    double longestReload = 0;
    double longestReloadBusy = 0;
    qint64 appended = 0;
    int reloads = 0;
    int notAtBottom = 0;
    QObject::connect(&model, &TraceViewModel::revisionChanged, table, [&] {
        longestReload = std::max(longestReload, ms(reloadClock));
        longestReloadBusy = std::max(longestReloadBusy, threadMs() - reloadBusyStart);
        ++reloads;
        if (bar->value() != bar->maximum()) ++notAtBottom;
    });
    {
        TraceWindowProducer producer(capacity);
        QElapsedTimer clock;
        QElapsedTimer sinceTick;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(5);
        double busyAtTick = threadMs();
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const double gap = ms(sinceTick);
            const double busy = threadMs() - busyAtTick;
            if (gap > longestGap) {
                longestGap = gap;
                longestGapBusy = busy;
            }
            longestBusyGap = std::max(longestBusyGap, busy);
            sinceTick.restart();
            busyAtTick = threadMs();
        });
        QTimer feed;
        feed.setTimerType(Qt::PreciseTimer);
        feed.setInterval(2);
        QObject::connect(&feed, &QTimer::timeout, [&] {
            // One batch a turn, as a capture hands each batch to the main thread on its own; a late
            // start catches up over the next turns.
            const qint64 due = qint64(double(clock.nsecsElapsed()) / 1e9 * kRatePerSecond);
            if (appended + kBatch <= due) {
                std::vector<TraceEvent> batch = producer.take();
                QElapsedTimer t;
                t.start();
                const double busy = threadMs();
                model.appendEvents(std::move(batch));
                longestAppend = std::max(longestAppend, ms(t));
                appendTimes.push_back(ms(t));
                longestAppendBusy = std::max(longestAppendBusy, threadMs() - busy);
                appended += kBatch;
            }
            if (clock.nsecsElapsed() >= qint64(kStreamSeconds * 1e9)) app.quit();
        });
        clock.start();
        sinceTick.start();
        busyAtTick = threadMs();
        tick.start();
        feed.start();
        app.exec();
    }
    std::printf(
        "streamed %lld events in %.0f s: %d grid reloads, %d not at the bottom after; %d rows shown\n",
        static_cast<long long>(appended), kStreamSeconds, reloads, notAtBottom, table->rows()->rowCount());
    if (!appendTimes.empty()) {
        std::sort(appendTimes.begin(), appendTimes.end());
        std::printf("batches into the store: median %.1f ms, 90th percentile %.1f ms, 99th %.1f ms\n",
                    appendTimes[appendTimes.size() / 2], appendTimes[appendTimes.size() * 9 / 10],
                    appendTimes[appendTimes.size() * 99 / 100]);
    }
    std::printf("longest batch into the store %.1f ms (%.1f ms of it on the main thread); longest grid "
                "reload %.1f ms "
                "(%.1f ms)\n",
                longestAppend, longestAppendBusy, longestReload, longestReloadBusy);
    {
        std::vector<double> paints;
        QImage canvas(table->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < 21; ++i) {
            QElapsedTimer t;
            t.start();
            table->viewport()->render(&canvas);
            paints.push_back(ms(t));
        }
        std::sort(paints.begin(), paints.end());
        std::printf("grid repaint at the end: median %.1f ms, slowest %.1f ms\n", paints[paints.size() / 2],
                    paints.back());
    }
    std::printf(
        "longest main-thread gap while streaming: %.1f ms, %.1f ms of it the main thread's own work; the "
        "most work between two ticks %.1f ms (goal < 50)\n",
        longestGap, longestGapBusy, longestBusyGap);
    std::printf("trace window stall ms: %.1f\n", longestGap);
    return 0;
}
