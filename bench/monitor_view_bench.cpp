// The activity monitor window refreshing at scale, offscreen: a real model over the TDS test server
// answering prepared refreshes of 1,000 sessions (a 100-session blocking chain and a circle of two),
// 200 database files, 50 expensive statements and 200 active requests, with every counter moving
// between refreshes. The window shows them with a session filter, a sort, a selection and the other
// sections' filters set. Measured per refresh: the time the window spends on the model's publishing
// (every slot its parts run on the model's change signals) plus one synchronous repaint of the
// whole window; the server round trips are not counted. Median of 50 refreshes.
// Last line: "monitor view refresh ms: X".
#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"
#include "SQLClient/FreeTDSConnection.h"
#include "SQLClient/FreeTDSEnvironment.h"
#include "StudioUI/ActivityMonitor/ActivityMonitorView.h"
#include "StudioUI/ActivityMonitor/MonitorViewState.h"
#include "TextKit/ManualTimeSource.h"
#include "support/TdsTestServer.h"
#include "throwaway_home.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimeZone>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

using namespace orvek;
using namespace orvek::test;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int viewSessions = 1000;
constexpr int viewFiles = 200;
constexpr int viewExpensive = 50;
constexpr int viewActive = 200;
constexpr int viewRounds = 50;

TdsColumn wide(const QString& name, int chars = 128) {
    return {name, TdsType::NVarChar, chars * 2};
}
TdsColumn narrow(const QString& name, int chars) {
    return {name, TdsType::VarChar, chars};
}
QString planHandle(int id) {
    return u"0x0600050"_s + QString::number(100000 + id) + u"A2B3C4D5E6F70000000000000000000000000000"_s;
}

std::optional<int> blockerOf(int id) {
    if (id > 100 && id <= 200) return id - 1; // a chain of 100 headed by 100
    if (id == 300) return 301;                // a circle of two
    if (id == 301) return 300;
    return std::nullopt;
}

TdsResultSet sessions(int round) {
    TdsResultSet set;
    set.columns = {{u"session_id"_s, TdsType::SmallInt, 0, 0, 0, false},
                   wide(u"login_name"_s),
                   wide(u"host_name"_s),
                   wide(u"program_name"_s),
                   wide(u"database_name"_s),
                   wide(u"status"_s, 30),
                   wide(u"command"_s, 32),
                   wide(u"wait_type"_s, 60),
                   {u"wait_time"_s, TdsType::Int, 0, 0, 0, false},
                   {u"blocking_session_id"_s, TdsType::SmallInt},
                   {u"cpu_time"_s, TdsType::BigInt},
                   {u"reads"_s, TdsType::BigInt},
                   {u"writes"_s, TdsType::BigInt},
                   {u"memory_kb"_s, TdsType::BigInt},
                   {u"open_transactions"_s, TdsType::BigInt},
                   {u"is_user_process"_s, TdsType::Int},
                   narrow(u"client_address"_s, 48),
                   {u"login_time_ms"_s, TdsType::BigInt},
                   narrow(u"plan_handle"_s, 130)};
    for (int id = 1; id <= viewSessions; ++id) {
        const auto blocker = blockerOf(id);
        set.rows.push_back({id, id % 7 ? u"app_login"_s : u"etl_login"_s, u"web"_s + QString::number(id % 12),
                            id % 5 ? u"SalesApp"_s : u"Loader"_s, u"Sales"_s + QString::number(id % 4),
                            blocker ? u"suspended"_s : u"sleeping"_s, u"SELECT"_s,
                            blocker ? QVariant(u"LCK_M_X"_s) : QVariant(), blocker ? 40 * round : 0,
                            blocker.value_or(0), qlonglong(1000 + id + round * 7), qlonglong(50 * id + round),
                            qlonglong(id), qlonglong(8 * id), qlonglong(id % 2), id > 50 ? 1 : 0,
                            u"10.0.0.5"_s, qlonglong(851'000'000'000 + id),
                            id % 3 ? QVariant(planHandle(id)) : QVariant()});
    }
    return set;
}

TdsResultSet overview(int round) {
    TdsResultSet set;
    set.columns = {wide(u"cpu_record"_s, 4000),
                   {u"waiting_tasks"_s, TdsType::Int},
                   {u"batch_requests"_s, TdsType::BigInt},
                   {u"cores"_s, TdsType::Int}};
    set.rows = {{QVariant(), 3 + round % 5, qlonglong(1000 + 500 * round), 8}};
    return set;
}

TdsResultSet waits(int round) {
    TdsResultSet set;
    set.columns = {wide(u"wait_type"_s, 60),
                   {u"waiting_tasks_count"_s, TdsType::BigInt, 0, 0, 0, false},
                   {u"wait_time_ms"_s, TdsType::BigInt, 0, 0, 0, false},
                   {u"signal_wait_time_ms"_s, TdsType::BigInt, 0, 0, 0, false}};
    const QString kinds[] = {u"LCK_M_X"_s, u"PAGEIOLATCH_SH"_s, u"CXPACKET"_s, u"WRITELOG"_s,
                             u"SOS_SCHEDULER_YIELD"_s};
    for (int i = 0; i < 200; ++i)
        set.rows.push_back({kinds[i % 5] + (i < 5 ? QString() : QString::number(i)), qlonglong(4 + round),
                            qlonglong((i + 1) * 1000 * (round + 1)), qlonglong(i * round)});
    return set;
}

TdsResultSet files(int round) {
    TdsResultSet set;
    set.columns = {wide(u"database_name"_s),
                   {u"file_id"_s, TdsType::SmallInt, 0, 0, 0, false},
                   wide(u"logical_name"_s),
                   wide(u"physical_name"_s, 260),
                   {u"is_log"_s, TdsType::Int},
                   {u"num_of_reads"_s, TdsType::BigInt},
                   {u"num_of_writes"_s, TdsType::BigInt},
                   {u"num_of_bytes_read"_s, TdsType::BigInt},
                   {u"num_of_bytes_written"_s, TdsType::BigInt},
                   {u"io_stall_read_ms"_s, TdsType::BigInt},
                   {u"io_stall_write_ms"_s, TdsType::BigInt}};
    for (int i = 0; i < viewFiles; ++i) {
        const QString db = u"db"_s + QString::number(i / 2);
        set.rows.push_back({db, i % 2 + 1, db + (i % 2 ? u"_log"_s : QString()),
                            u"/var/opt/mssql/data/"_s + db + (i % 2 ? u".ldf"_s : u".mdf"_s), i % 2,
                            qlonglong(100 * (round + 1) + i), qlonglong(10 * (round + 1)),
                            qlonglong(8'388'608LL * (round + 1) + i), qlonglong(1'048'576LL * (round + 1)),
                            qlonglong(500 * (round + 1)), qlonglong(30 * (round + 1))});
    }
    return set;
}

TdsResultSet expensive(int round) {
    TdsResultSet set;
    set.columns = {{u"execution_count"_s, TdsType::BigInt, 0, 0, 0, false},
                   {u"cpu_ms"_s, TdsType::BigInt},
                   {u"duration_ms"_s, TdsType::BigInt},
                   {u"logical_reads"_s, TdsType::BigInt},
                   {u"logical_writes"_s, TdsType::BigInt},
                   narrow(u"last_run"_s, 19),
                   {u"statement_start_offset"_s, TdsType::Int},
                   {u"statement_end_offset"_s, TdsType::Int},
                   narrow(u"plan_handle"_s, 130),
                   wide(u"text"_s, -1),
                   wide(u"database_name"_s)};
    for (int i = 0; i < viewExpensive; ++i)
        set.rows.push_back({qlonglong(10 + i + round), qlonglong(5000 - i + round), qlonglong(9000),
                            qlonglong(90000 - i), qlonglong(0), u"2026-12-14 09:59:58"_s, 0, -1,
                            planHandle(i),
                            u"SELECT o.OrderID, o.Total FROM dbo.Orders AS o WHERE o.Status = "_s +
                                QString::number(i) + u";"_s,
                            u"Sales"_s + QString::number(i % 4)});
    return set;
}

TdsResultSet active(int round) {
    TdsResultSet set;
    set.columns = {{u"session_id"_s, TdsType::SmallInt, 0, 0, 0, false},
                   wide(u"status"_s, 30),
                   wide(u"command"_s, 32),
                   {u"elapsed_ms"_s, TdsType::BigInt},
                   {u"cpu_ms"_s, TdsType::BigInt},
                   {u"logical_reads"_s, TdsType::BigInt},
                   wide(u"wait_type"_s, 60),
                   {u"blocking_session_id"_s, TdsType::SmallInt},
                   wide(u"database_name"_s),
                   wide(u"login_name"_s),
                   wide(u"program_name"_s),
                   {u"statement_start_offset"_s, TdsType::Int},
                   {u"statement_end_offset"_s, TdsType::Int},
                   narrow(u"plan_handle"_s, 130),
                   wide(u"text"_s, -1)};
    for (int i = 0; i < viewActive; ++i) {
        const int id = 100 + i;
        const auto blocker = blockerOf(id);
        set.rows.push_back(
            {id, u"suspended"_s, u"UPDATE"_s, qlonglong(4200 + i + round * 1000), qlonglong(15 + i),
             qlonglong(300 + i), blocker ? QVariant(u"LCK_M_X"_s) : QVariant(), blocker.value_or(0),
             u"Sales"_s, u"app_login"_s, u"SalesApp"_s, 0, -1, QVariant(planHandle(id)),
             u"UPDATE dbo.Orders SET Total = 0 WHERE OrderID = "_s + QString::number(id) + u";"_s});
    }
    return set;
}

// Each tagged query answered from the current round.
void serveViewRounds(TdsTestServer& server, std::shared_ptr<std::atomic<int>> round) {
    server.addRule({u"^SET ANSI_NULLS ON;"_s, true, {}});
    TdsResultSet spid;
    spid.columns = {{u"spid"_s, TdsType::SmallInt}};
    spid.rows = {{QVariant(qlonglong(51))}};
    server.addRule({u"SELECT @@SPID AS spid"_s, false, {spid}});
    const auto serve = [&server, round](const QString& tag, TdsResultSet (*make)(int)) {
        TdsRule rule{tag, true, {}, -1};
        rule.respond = [round, make](const TdsStatement&) -> std::optional<std::vector<TdsAction>> {
            return std::vector<TdsAction>{make(round->load())};
        };
        server.addRule(std::move(rule));
    };
    serve(u"orvek:am-processes"_s, sessions);
    serve(u"orvek:am-overview"_s, overview);
    serve(u"orvek:am-waits"_s, waits);
    serve(u"orvek:am-files"_s, files);
    serve(u"orvek:am-expensive"_s, expensive);
    serve(u"orvek:am-active"_s, active);
}

double viewMedian(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    // First, before anything reads them: the program never sees the user's own folders.
    const orvek::bench::ThrowawayHome ownHome;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    FreeTDSEnvironment::setUp(); // before any thread
    QApplication app(argc, argv);
    if (!FreeTDSEnvironment::libraryInitialized()) {
        std::fprintf(stderr, "FreeTDS failed to initialize\n");
        return 1;
    }
    auto round = std::make_shared<std::atomic<int>>(0);
    TdsTestServer server;
    serveViewRounds(server, round);
    if (!server.start()) {
        std::fprintf(stderr, "server: %s\n", qPrintable(server.lastError()));
        return 1;
    }
    ConnectionConfig config(u"127.0.0.1"_s, server.port(), server.options().user, server.options().password,
                            std::nullopt, false, false, u"monitor_view_bench"_s);
    config.queryTimeout = 5;
    // The clock moves five seconds a refresh, as the default interval would.
    auto now = std::make_shared<QDateTime>(QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC));
    ActivityMonitorModel model(
        u"Bench (127.0.0.1,1433)"_s, false, u"Orvek Riva Dovero bench"_s,
        [config] { return FreeTDSConnection::connectFunction()(config); },
        std::make_shared<orvek::testing::WallClockSource>([now] { return *now; }));

    // The window's part of each publishing: a timer started before every slot of the window and
    // read after the last.
    QElapsedTimer inSlots;
    qint64 publishingNs = 0;
    QObject::connect(&model, &ActivityMonitorModel::changed, &app, [&] { inSlots.start(); });
    ActivityMonitorView view(model, QUuid::createUuid());
    QObject::connect(&model, &ActivityMonitorModel::changed, &app,
                     [&] { publishingNs += inSlots.nsecsElapsed(); });
    view.resize(1180, 860);
    view.show();
    MonitorViewState& state = view.state();
    state.processFilter = u"app"_s;
    state.processSort = {{u"cpuMs"_s, false}, {u"sessionID"_s, true}};
    state.selectedProcess = 150;
    state.fileFilter = u"db1"_s;
    state.expensiveFilter = u"Orders"_s;
    state.activeSort = {{u"elapsedMs"_s, false}};
    state.selectedActive = 120;
    state.touch();

    // The first sample sets the baselines of the rates.
    QCoro::waitFor(model.refresh());
    std::vector<double> ms;
    for (int i = 1; i <= viewRounds; ++i) {
        round->store(i);
        *now = now->addSecs(5);
        publishingNs = 0;
        QCoro::waitFor(model.refresh());
        QElapsedTimer paint;
        paint.start();
        view.repaint();
        ms.push_back(double(publishingNs + paint.nsecsElapsed()) / 1e6);
    }
    if (model.processes().size() != std::size_t(viewSessions) ||
        model.files().size() != std::size_t(viewFiles) ||
        model.expensive().size() != std::size_t(viewExpensive) ||
        model.active().size() != std::size_t(viewActive)) {
        std::fprintf(
            stderr, "the refreshes didn't arrive whole: %zu sessions, %zu files, %zu expensive, %zu active\n",
            model.processes().size(), model.files().size(), model.expensive().size(), model.active().size());
        return 1;
    }
    QCoro::waitFor(model.stop());
    std::printf("sessions %d, files %d, expensive %d, active %d; %d refreshes\n", viewSessions, viewFiles,
                viewExpensive, viewActive, viewRounds);
    std::printf("monitor view refresh ms: %.3f\n", viewMedian(ms));
    return 0;
}
