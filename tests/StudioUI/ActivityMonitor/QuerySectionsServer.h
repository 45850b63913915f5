#pragma once
// The activity monitor's waits, file, expensive-statement and running-request sections over a real
// model refreshed against the TDS test server. The server's counters move at every refresh the way
// SQL Server's do, and the test clock moves two seconds between refreshes, so the second refresh has
// rates.

#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"
#include "StudioUI/ActivityMonitor/MonitorRowTable.h"
#include "StudioUI/ActivityMonitor/MonitorViewState.h"

#include "../../AppLogic/ActivityMonitor/MonitorServer.h"
#include "../GrabPalette.h"
#include "TextKit/ManualTimeSource.h"
#include "support/EventLoopWait.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <atomic>
#include <memory>

namespace orvek::testing {

using namespace Qt::Literals::StringLiterals;

class QuerySectionsServerTest : public MonitorQueryServer {
protected:
    static inline const QString cachedHandle =
        u"0x0600050011AA22BB33CC44DD55EE66FF7700000000000000000000000000000000"_s;
    static inline const QString reportHandle =
        u"0x06000700ABCDEF0123456789ABCDEF012345000000000000000000000000000000"_s;
    static inline const QString requestHandle =
        u"0x0600090077665544332211000000000000000000000000000000000000000000"_s;

    QDateTime clock = QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);
    std::unique_ptr<ActivityMonitorModel> model;
    std::unique_ptr<MonitorViewState> state;
    std::unique_ptr<QWidget> host;
    // How many times each monitor query has been answered.
    std::shared_ptr<std::atomic<int>> waitReads = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> fileReads = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::atomic<int>> activeReads = std::make_shared<std::atomic<int>>(0);
    // While false, the running-request query answers no rows.
    std::shared_ptr<std::atomic<bool>> requestsRunning = std::make_shared<std::atomic<bool>>(true);

    void SetUp() override {
        MonitorQueryServer::SetUp();
        serveWaits();
        serveFiles();
        serveExpensive();
        serveActive();
        serveTheRest();
        model = std::make_unique<ActivityMonitorModel>(
            u"Sales (db1,1433)"_s, false, u"Orvek Riva Dovero 42"_s, opener(),
            std::make_shared<orvek::testing::WallClockSource>(
                [this] { return clock; }, [this] { return double(clock.toMSecsSinceEpoch()) / 1000; }));
        state = std::make_unique<MonitorViewState>(QUuid(u"6F9619FF-8B86-D011-B42D-00C04FC964FF"_s));
    }

    void TearDown() override {
        host.reset();
        if (model) wait(model->stop());
        model.reset();
        MonitorQueryServer::TearDown();
    }

    ActivityMonitorModel::Open opener() {
        ConnectionConfig c = config();
        c.queryTimeout = 5;
        return [c]() -> QCoro::Task<ConnectResult> { return FreeTDSConnection::connectFunction()(c); };
    }

    static void wait(QCoro::Task<>&& task) { QCoro::waitFor(std::move(task)); }

    // The section alone in a bare window, as the monitor window's frame would hold it.
    template <typename Section>
    Section& showSection(int width = 1100) {
        host = std::make_unique<QWidget>();
        auto* column = new QVBoxLayout(host.get());
        column->setContentsMargins(12, 12, 12, 12);
        auto* section = new Section(*model, *state, host.get());
        column->addWidget(section);
        column->addStretch(1);
        host->resize(width, 420);
        host->show();
        QApplication::processEvents();
        return *section;
    }

    void refresh() {
        wait(model->refresh());
        clock = clock.addSecs(2);
        QApplication::processEvents();
    }

    static QStringList column(const MonitorRowTable& table, int column) {
        QStringList out;
        for (int r = 0; r < table.rows().rowCount(); ++r)
            out << table.rows().cellText(r, column);
        return out;
    }
    static QStringList rowTexts(const MonitorRowTable& table, int row) {
        QStringList out;
        for (int c = 0; c < table.rows().columnCount(); ++c)
            out << table.rows().cellText(row, c);
        return out;
    }

    static void clickHeader(MonitorRowTable& table, int column) {
        QHeaderView* header = table.horizontalHeader();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }

    static QPoint rowPoint(const MonitorRowTable& table, int row) {
        return table.visualRect(table.rows().index(row, 1)).center();
    }

    static void clickRow(MonitorRowTable& table, int row) {
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, rowPoint(table, row));
    }

    // Right-clicks the row (or, with -1, below the last row) and returns the menu that opened.
    static QMenu* rightClick(MonitorRowTable& table, int row) {
        const QPoint at = row >= 0 ? rowPoint(table, row) : QPoint(20, table.viewport()->height() - 4);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, table.viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(table.viewport(), &event);
        QMenu* menu = table.contextMenu();
        if (menu) menu->hide();
        return menu;
    }

    static QStringList menuItems(QMenu* menu) {
        QStringList out;
        if (!menu) return out;
        for (QAction* a : menu->actions())
            out << (a->isSeparator() ? u"-"_s : a->text() + (a->isEnabled() ? QString() : u" (off)"_s));
        return out;
    }

    static void choose(QMenu* menu, const QString& title) {
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (a->text() == title) {
                a->trigger();
                return;
            }
        FAIL() << "no item " << title.toStdString();
    }

    // Grabs the host in the light and the dark palette; saved when ORVEK_GRAB_DIR names a folder.
    std::vector<QImage> grabBoth(const QString& name) {
        std::vector<QImage> out;
        const QString folder = qEnvironmentVariable("ORVEK_GRAB_DIR");
        for (const bool dark : {false, true}) {
            host->setPalette(dark ? grabDarkPalette() : QPalette());
            QApplication::processEvents();
            QImage image = host->grab().toImage();
            if (!folder.isEmpty())
                image.save(folder + u'/' + name + (dark ? u"-dark"_s : u"-light"_s) + u".png"_s);
            out.push_back(std::move(image));
        }
        host->setPalette(QPalette());
        return out;
    }

private:
    // The sections these tests don't look at: no sessions, an overview without the scheduler record.
    void serveTheRest() {
        TdsResultSet sessions;
        sessions.columns = {{u"session_id"_s, TdsType::SmallInt, 0, 0, 0, false},
                            text(u"login_name"_s),
                            {u"is_user_process"_s, TdsType::Int}};
        answer(u"orvek:am-processes"_s, {sessions});
        TdsResultSet overview;
        overview.columns = overviewColumns();
        overview.rows = {{QVariant(), 3, qlonglong(1000), 4}};
        answer(u"orvek:am-overview"_s, {overview});
        TdsResultSet busy;
        busy.columns = cpuBusyColumns();
        busy.rows = {{1000.0}};
        answer(u"orvek:am-cpubusy"_s, {busy});
    }

    // Cumulative wait counters that grow by a fixed step per read: between two refreshes two seconds
    // apart, CPU waits 5000 ms, locks 2500 ms (LCK_M_S the larger), buffer I/O 301 ms, latches 20 ms and
    // the network 1 ms; the sleeping task is background noise and left out.
    void serveWaits() {
        auto reads = waitReads;
        respond(u"orvek:am-waits"_s, [reads](const TdsStatement&) -> std::optional<std::vector<TdsAction>> {
            const qint64 n = (*reads)++;
            TdsResultSet set;
            set.columns = waitColumns();
            set.rows = {{u"SOS_SCHEDULER_YIELD"_s, 100 + 30 * n, 9000 + 5000 * n, 9000 + 5000 * n},
                        {u"LCK_M_X"_s, 10 + 4 * n, 2000 + 1000 * n, 0},
                        {u"LCK_M_S"_s, 5 + 1 * n, 100 + 1500 * n, 0},
                        {u"PAGEIOLATCH_SH"_s, 40 + 2 * n, 7000 + 301 * n, 12},
                        {u"LATCH_EX"_s, 3 + 1 * n, 50 + 20 * n, 0},
                        {u"ASYNC_NETWORK_IO"_s, 8, 400 + 1 * n, 0},
                        {u"SLEEP_TASK"_s, 900 + 50 * n, 90000 + 60000 * n, 0}};
            return std::vector<TdsAction>{set};
        });
    }

    // Five database files as sys.dm_io_virtual_file_stats reads them, ordered by database name under
    // the server's case-insensitive collation; a sixth appears from the second read on.
    void serveFiles() {
        auto reads = fileReads;
        respond(u"orvek:am-files"_s, [reads](const TdsStatement&) -> std::optional<std::vector<TdsAction>> {
            const qint64 n = (*reads)++;
            TdsResultSet set;
            set.columns = fileColumns();
            const qint64 mb = 1048576;
            // alpha: 1.00 MB/s read, nothing written (write latency unknown), 5.0 ms a read.
            set.rows.push_back({u"alpha"_s, 1, u"alpha"_s, u"/var/opt/mssql/data/alpha.mdf"_s, 0, 10 + 10 * n,
                                0, mb * (1 + 2 * n), 0, 40 + 50 * n, 0});
            if (n > 0)
                set.rows.push_back({u"Archive"_s, 1, u"Archive"_s, u"/srv/archive/Archive.mdf"_s, 0, 4, 1,
                                    65536, 8192, 12, 3});
            // Sales: 8389 bytes in two seconds read, 0.004 MB/s; 0.25 ms a log write.
            set.rows.push_back({u"Sales"_s, 1, u"Sales"_s, u"/var/opt/mssql/data/Sales.mdf"_s, 0, 100 + 3 * n,
                                10 + 2 * n, 8388608 + 8389 * n, mb + 2 * mb * n, 500 + 9 * n, 30 + 7 * n});
            set.rows.push_back({u"Sales"_s, 2, u"Sales_log"_s, u"/var/opt/mssql/data/Sales_log.ldf"_s, 1, 0,
                                400 + 4 * n, 0, 10 * mb * (1 + n), 0, 100 + 1 * n});
            set.rows.push_back({u"tempdb"_s, 1, u"tempdev"_s, u"/var/opt/mssql/data/tempdb.mdf"_s, 0,
                                50 + 5 * n, 50 + 5 * n, 3 * mb * (1 + n), mb * (1 + n), 200 + 10 * n,
                                250 + 11 * n});
            set.rows.push_back({u"Zeta"_s, 1, u"Zeta"_s, u"/srv/zeta/Zeta.mdf"_s, 0, 20 + 2 * n, 0,
                                mb * (4 + n), 0, 60 + 3 * n, 0});
            return std::vector<TdsAction>{set};
        });
    }

    // Three cached statements, in the order of the measure the statement asks for.
    void serveExpensive() {
        respond(u"orvek:am-expensive"_s, [](const TdsStatement& s) -> std::optional<std::vector<TdsAction>> {
            TdsResultSet set;
            set.columns = expensiveColumns();
            // execution_count, cpu, duration, reads
            struct Row {
                qint64 executions, cpu, duration, reads;
                QVariant handle;
                QString text;
                QVariant database;
            };
            std::vector<Row> rows = {
                {7, 100, 900, 50, cachedHandle,
                 u"SELECT c.Name, c.City\nFROM dbo.Customers AS c\nWHERE c.CustomerID = @id;"_s, u"Sales"_s},
                {0, 250, 300, 90000, QVariant(), u"UPDATE dbo.Stock SET Qty = Qty - 1 WHERE SKU = N'A-17';"_s,
                 QVariant()},
                {1200, 50, 5000, 200000, reportHandle, u"EXEC dbo.ReportDaily @day = '2026-12-14';"_s,
                 u"Reports"_s}};
            const auto by = [&](auto field) {
                std::stable_sort(rows.begin(), rows.end(),
                                 [&](const Row& a, const Row& b) { return field(a) > field(b); });
            };
            if (s.text.contains(u"ORDER BY qs.total_logical_reads DESC"_s))
                by([](const Row& r) { return r.reads; });
            else if (s.text.contains(u"ORDER BY qs.total_elapsed_time DESC"_s))
                by([](const Row& r) { return r.duration; });
            else if (s.text.contains(u"ORDER BY qs.execution_count DESC"_s))
                by([](const Row& r) { return r.executions; });
            else
                by([](const Row& r) { return r.cpu; });
            for (const Row& r : rows)
                set.rows.push_back({r.executions, r.cpu, r.duration, r.reads, 0, u"2026-12-14 09:58:31"_s, 0,
                                    -1, r.handle, r.text, r.database});
            return std::vector<TdsAction>{set};
        });
    }

    // Requests running longer than a second: 61 waits on 58, which waits on 57. At the second read
    // every request has run two seconds longer, 58 has ended and 64 has started.
    void serveActive() {
        auto reads = activeReads;
        auto running = requestsRunning;
        respond(
            u"orvek:am-active"_s,
            [reads, running](const TdsStatement&) -> std::optional<std::vector<TdsAction>> {
                const qint64 n = (*reads)++;
                TdsResultSet set;
                set.columns = activeColumns();
                if (!*running) return std::vector<TdsAction>{set};
                const qint64 later = 2000 * n;
                set.rows.push_back({57, u"running"_s, u"UPDATE"_s, 4200 + later, 3900, 120000, QVariant(), 0,
                                    u"Sales"_s, u"etl"_s, u"SSIS"_s, 0, -1, requestHandle,
                                    u"UPDATE dbo.Orders\nSET Total = Total * 1.1\nWHERE Region = 'EU';"_s});
                if (n == 0)
                    set.rows.push_back({58, u"suspended"_s, u"SELECT"_s, 1500, 15, 300, u"LCK_M_S"_s, 57,
                                        u"Sales"_s, u"app"_s, u"SalesApp"_s, 0, -1, QVariant(),
                                        u"SELECT * FROM dbo.Orders WHERE OrderID = 7;"_s});
                set.rows.push_back({61, u"suspended"_s, u"DELETE"_s, 9000 + later, 40, 2200, u"LCK_M_X"_s,
                                    n == 0 ? 58 : 57, u"Archive"_s, u"Admin"_s, u"sqlcmd"_s, 0, -1,
                                    QVariant(), u"DELETE FROM dbo.Orders WHERE Created < '2020-01-01';"_s});
                if (n > 0)
                    set.rows.push_back({64, u"running"_s, u"SELECT"_s, 1100, 900, 50000, u"CXPACKET"_s, 0,
                                        u"Reports"_s, u"report"_s, u"Reporting"_s, 0, -1, QVariant(),
                                        u"SELECT COUNT(*) FROM dbo.Big;"_s});
                return std::vector<TdsAction>{set};
            });
    }
};

} // namespace orvek::testing
