// One activity monitor refresh without the server: decoding prepared rows of 1,000 sessions (with a
// 100-session blocking chain and a circle), 2,000 wait types, 200 database files, 50 expensive
// statements and 200 active requests, and the model's update from them (blocking chains and head
// blockers, wait and file deltas against the previous sample, histories). Printed first, as the
// anchor, is the time FreeTDS takes to stream the same 1,000 session rows from the TDS test server.
// Each figure is the best of several rounds. The last line is "monitor refresh ms: X".
#include "AppLogic/ActivityMonitor/BlockingChain.h"
#include "AppLogic/ActivityMonitor/FileIODeltas.h"
#include "AppLogic/ActivityMonitor/MetricHistory.h"
#include "AppLogic/ActivityMonitor/MonitorQueries.h"
#include "AppLogic/ActivityMonitor/WaitDeltas.h"
#include "SQLClient/CancelGeneration.h"
#include "SQLClient/FreeTDSBatch.h"
#include "SQLClient/FreeTDSConnection.h"
#include "SQLClient/FreeTDSEnvironment.h"
#include "support/TdsTestServer.h"
#include "throwaway_home.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace orvek;
using namespace orvek::test;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int sessionCount = 1000;

QStringList sessionColumns() {
    return {u"session_id"_s,
            u"login_name"_s,
            u"host_name"_s,
            u"program_name"_s,
            u"database_name"_s,
            u"status"_s,
            u"command"_s,
            u"wait_type"_s,
            u"wait_time"_s,
            u"blocking_session_id"_s,
            u"cpu_time"_s,
            u"reads"_s,
            u"writes"_s,
            u"memory_kb"_s,
            u"open_transactions"_s,
            u"is_user_process"_s,
            u"client_address"_s,
            u"login_time_ms"_s,
            u"plan_handle"_s};
}

std::optional<int> blockerOf(int id) {
    if (id > 100 && id <= 200) return id - 1; // a chain of 100 headed by 100
    if (id == 300) return 301;                // a circle of two
    if (id == 301) return 300;
    return std::nullopt;
}

QString handle(int i) {
    return u"0x0600050%1"_s.arg(i, 8, 16, QChar(u'0')) + QString(64, u'A');
}

std::vector<SQLRow> sessionRows() {
    std::vector<SQLRow> rows;
    const QStringList columns = sessionColumns();
    for (int id = 1; id <= sessionCount; ++id) {
        const auto blocker = blockerOf(id);
        rows.push_back(
            SQLRow(columns, {SQLValue::fromInt(id), SQLValue::fromString(u"app_login"_s),
                             SQLValue::fromString(u"web01"_s), SQLValue::fromString(u"SalesApp"_s),
                             SQLValue::fromString(u"Sales"_s), SQLValue::fromString(u"running"_s),
                             SQLValue::fromString(u"SELECT"_s),
                             blocker ? SQLValue::fromString(u"LCK_M_X"_s) : SQLValue(), SQLValue::fromInt(12),
                             SQLValue::fromInt(blocker.value_or(0)), SQLValue::fromInt(1000 + id),
                             SQLValue::fromInt(50 * id), SQLValue::fromInt(id), SQLValue::fromInt(8 * id),
                             SQLValue::fromInt(id % 2), SQLValue::fromInt(id > 50 ? 1 : 0),
                             SQLValue::fromString(u"10.0.0.5"_s), SQLValue::fromInt(851'000'000'000 + id),
                             id % 3 ? SQLValue::fromString(handle(id)) : SQLValue()}));
    }
    return rows;
}

std::vector<SQLRow> waitRows(std::int64_t grow) {
    const QStringList columns = {u"wait_type"_s, u"waiting_tasks_count"_s, u"wait_time_ms"_s,
                                 u"signal_wait_time_ms"_s};
    const QString kinds[] = {u"LCK_M_"_s, u"PAGEIOLATCH_"_s, u"PAGELATCH_"_s, u"CUSTOM_WAIT_"_s,
                             u"SLEEP_TASK"_s};
    std::vector<SQLRow> rows;
    for (int i = 0; i < 2000; ++i)
        rows.push_back(SQLRow(columns, {SQLValue::fromString(kinds[i % 5] + QString::number(i)),
                                        SQLValue::fromInt(i + grow), SQLValue::fromInt(1000 * i + grow * i),
                                        SQLValue::fromInt(i)}));
    return rows;
}

std::vector<SQLRow> fileRows(std::int64_t grow) {
    const QStringList columns = {u"database_name"_s,
                                 u"file_id"_s,
                                 u"logical_name"_s,
                                 u"physical_name"_s,
                                 u"is_log"_s,
                                 u"num_of_reads"_s,
                                 u"num_of_writes"_s,
                                 u"num_of_bytes_read"_s,
                                 u"num_of_bytes_written"_s,
                                 u"io_stall_read_ms"_s,
                                 u"io_stall_write_ms"_s};
    std::vector<SQLRow> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back(SQLRow(
            columns, {SQLValue::fromString(u"db"_s + QString::number(i / 2)), SQLValue::fromInt(i % 2 + 1),
                      SQLValue::fromString(u"file"_s + QString::number(i)),
                      SQLValue::fromString(u"/var/opt/mssql/data/file"_s + QString::number(i) + u".mdf"_s),
                      SQLValue::fromInt(i % 2), SQLValue::fromInt(100 + grow), SQLValue::fromInt(50 + grow),
                      SQLValue::fromInt(8192 * (100 + grow)), SQLValue::fromInt(8192 * (50 + grow)),
                      SQLValue::fromInt(300 + grow), SQLValue::fromInt(200 + grow)}));
    return rows;
}

QString batchText(int i) {
    return u"-- report "_s + QString::number(i) +
           u"\nSET NOCOUNT ON;\nSELECT o.OrderID, o.Total, c.Name\n  FROM dbo.Orders AS o\n  JOIN dbo.Customers AS c ON c.CustomerID = o.CustomerID\n WHERE o.Status = @status;\n"_s;
}

std::vector<SQLRow> expensiveRows() {
    const QStringList columns = {u"execution_count"_s,
                                 u"cpu_ms"_s,
                                 u"duration_ms"_s,
                                 u"logical_reads"_s,
                                 u"logical_writes"_s,
                                 u"last_run"_s,
                                 u"statement_start_offset"_s,
                                 u"statement_end_offset"_s,
                                 u"plan_handle"_s,
                                 u"text"_s,
                                 u"database_name"_s};
    std::vector<SQLRow> rows;
    for (int i = 0; i < 50; ++i)
        rows.push_back(
            SQLRow(columns, {SQLValue::fromInt(10 + i), SQLValue::fromInt(5000 - i), SQLValue::fromInt(9000),
                             SQLValue::fromInt(100000), SQLValue::fromInt(0),
                             SQLValue::fromString(u"2026-12-14 10:00:00"_s), SQLValue::fromInt(64),
                             SQLValue::fromInt(-1), SQLValue::fromString(handle(i)),
                             SQLValue::fromString(batchText(i)), SQLValue::fromString(u"Sales"_s)}));
    return rows;
}

std::vector<SQLRow> activeRows() {
    const QStringList columns = {u"session_id"_s,
                                 u"status"_s,
                                 u"command"_s,
                                 u"elapsed_ms"_s,
                                 u"cpu_ms"_s,
                                 u"logical_reads"_s,
                                 u"wait_type"_s,
                                 u"blocking_session_id"_s,
                                 u"database_name"_s,
                                 u"login_name"_s,
                                 u"program_name"_s,
                                 u"statement_start_offset"_s,
                                 u"statement_end_offset"_s,
                                 u"plan_handle"_s,
                                 u"text"_s};
    std::vector<SQLRow> rows;
    for (int i = 0; i < 200; ++i)
        rows.push_back(SQLRow(
            columns, {SQLValue::fromInt(100 + i), SQLValue::fromString(u"suspended"_s),
                      SQLValue::fromString(u"SELECT"_s), SQLValue::fromInt(5000 - i), SQLValue::fromInt(40),
                      SQLValue::fromInt(900), SQLValue::fromString(u"LCK_M_S"_s), SQLValue::fromInt(99 + i),
                      SQLValue::fromString(u"Sales"_s), SQLValue::fromString(u"app_login"_s),
                      SQLValue::fromString(u"SalesApp"_s), SQLValue::fromInt(32), SQLValue::fromInt(-1),
                      SQLValue::fromString(handle(i)), SQLValue::fromString(batchText(i))}));
    return rows;
}

// What the model holds between refreshes.
struct ModelState {
    std::vector<MonitorProcess> processes;
    std::vector<BlockingNode> tree;
    QSet<int> heads;
    std::vector<WaitSample> previousWaits;
    std::vector<WaitCategoryRow> waits;
    std::vector<FileIOSample> previousFiles;
    std::vector<FileIORow> files;
    std::vector<ExpensiveQuery> expensive;
    std::vector<ActiveQuery> active;
    MetricHistory io{300};
};

template <typename T>
void assign(T& field, T value) {
    if (field == value) return; // the model compares before it notifies
    field = std::move(value);
}

void refresh(ModelState& m, const std::vector<SQLRow>& sessions, const std::vector<SQLRow>& waits,
             const std::vector<SQLRow>& files, const std::vector<SQLRow>& expensive,
             const std::vector<SQLRow>& active, const QDateTime& at) {
    std::vector<MonitorProcess> processes = MonitorQueries::processes(sessions);
    std::vector<BlockingChain::Pair> pairs;
    pairs.reserve(processes.size());
    for (const MonitorProcess& p : processes)
        pairs.push_back({p.sessionID, p.blockedBy});
    std::vector<BlockingNode> tree = BlockingChain::build(pairs);
    QSet<int> heads;
    for (const BlockingNode& root : tree)
        heads.insert(root.sessionID);
    for (MonitorProcess& p : processes)
        p.isHeadBlocker = heads.contains(p.sessionID);
    assign(m.tree, std::move(tree));
    assign(m.heads, std::move(heads));
    assign(m.processes, std::move(processes));

    std::vector<WaitSample> waitSamples = MonitorQueries::waits(waits);
    assign(m.waits, WaitDeltas::categories(m.previousWaits, waitSamples, 5));
    m.previousWaits = std::move(waitSamples);

    std::vector<FileIOSample> fileSamples = MonitorQueries::files(files);
    assign(m.files, FileIODeltas::rows(m.previousFiles, fileSamples, 5));
    if (const auto total = FileIODeltas::totalMBPerSecond(m.files)) m.io.append(*total, at);
    m.previousFiles = std::move(fileSamples);

    assign(m.expensive, MonitorQueries::expensive(expensive));
    assign(m.active, MonitorQueries::active(active));
}

TdsResultSet sessionSet() {
    TdsResultSet set;
    auto text = [](const QString& name, int chars) { return TdsColumn{name, TdsType::NVarChar, chars * 2}; };
    set.columns = {{u"session_id"_s, TdsType::SmallInt, 0, 0, 0, false},
                   text(u"login_name"_s, 128),
                   text(u"host_name"_s, 128),
                   text(u"program_name"_s, 128),
                   text(u"database_name"_s, 128),
                   text(u"status"_s, 30),
                   text(u"command"_s, 32),
                   text(u"wait_type"_s, 60),
                   {u"wait_time"_s, TdsType::Int, 0, 0, 0, false},
                   {u"blocking_session_id"_s, TdsType::SmallInt},
                   {u"cpu_time"_s, TdsType::BigInt},
                   {u"reads"_s, TdsType::BigInt},
                   {u"writes"_s, TdsType::BigInt},
                   {u"memory_kb"_s, TdsType::BigInt},
                   {u"open_transactions"_s, TdsType::BigInt},
                   {u"is_user_process"_s, TdsType::Int},
                   {u"client_address"_s, TdsType::VarChar, 48},
                   {u"login_time_ms"_s, TdsType::BigInt},
                   {u"plan_handle"_s, TdsType::VarChar, 130}};
    for (int id = 1; id <= sessionCount; ++id) {
        const auto blocker = blockerOf(id);
        set.rows.push_back({id, u"app_login"_s, u"web01"_s, u"SalesApp"_s, u"Sales"_s, u"running"_s,
                            u"SELECT"_s, blocker ? QVariant(u"LCK_M_X"_s) : QVariant(), 12,
                            blocker.value_or(0), qlonglong(1000 + id), qlonglong(50 * id), qlonglong(id),
                            qlonglong(8 * id), qlonglong(id % 2), id > 50 ? 1 : 0, u"10.0.0.5"_s,
                            qlonglong(851'000'000'000 + id), id % 3 ? QVariant(handle(id)) : QVariant()});
    }
    return set;
}

double streamMs(const TdsTestServer& server) {
    const ConnectionConfig config(u"127.0.0.1"_s, server.port(), server.options().user,
                                  server.options().password, std::nullopt, false, false, u"monitor_bench"_s);
    auto cancels = std::make_shared<CancelGeneration>();
    auto opened = FreeTDSConnection::openSync(config, cancels);
    if (!opened) {
        std::fprintf(stderr, "connect: %s\n", qPrintable(opened.error().description()));
        return -1;
    }
    double best = 1e99;
    for (int round = 0; round < 5; ++round) {
        std::size_t rows = 0;
        QElapsedTimer timer;
        timer.start();
        auto result = FreeTDSBatch::streamSync(opened->proc, MonitorQueries::processes(), cancels->count(),
                                               500, [&](const StreamEvent& e) {
                                                   if (auto chunk = std::get_if<StreamEvents::Rows>(&e))
                                                       rows += chunk->rows.size();
                                               });
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (result && rows == sessionCount) best = std::min(best, ms);
    }
    FreeTDSConnection::closeProc(opened->proc);
    return best;
}

} // namespace

int main(int argc, char** argv) {
    // First, before anything reads them: the program never sees the user's own folders.
    const orvek::bench::ThrowawayHome ownHome;
    FreeTDSEnvironment::setUp(); // before any thread
    QCoreApplication app(argc, argv);
    if (!FreeTDSEnvironment::libraryInitialized()) {
        std::fprintf(stderr, "FreeTDS failed to initialize\n");
        return 1;
    }
    TdsTestServer server;
    server.addRule({u"orvek:am-processes"_s, true, {sessionSet()}});
    if (!server.start()) {
        std::fprintf(stderr, "server: %s\n", qPrintable(server.lastError()));
        return 1;
    }
    std::printf("FreeTDS streams %d session rows: %.3f ms\n", sessionCount, streamMs(server));

    const auto sessions = sessionRows();
    const auto expensive = expensiveRows();
    const auto active = activeRows();
    const auto firstWaits = waitRows(0);
    const auto firstFiles = fileRows(0);
    double best = 1e99;
    for (int round = 0; round < 20; ++round) {
        ModelState model;
        const QDateTime start = QDateTime::currentDateTimeUtc();
        refresh(model, sessions, firstWaits, firstFiles, expensive, active, start); // the previous sample
        const auto waits = waitRows(round + 1);
        const auto files = fileRows(round + 1);
        QElapsedTimer timer;
        timer.start();
        refresh(model, sessions, waits, files, expensive, active, start.addSecs(5));
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        best = std::min(best, ms);
        if (model.tree.size() != 2 || model.tree.front().blockedCount() != 100 || model.waits.empty() ||
            model.files.size() != 200 || model.active.size() != 200 || model.expensive.size() != 50) {
            std::fprintf(stderr, "unexpected model state\n");
            return 1;
        }
    }
    std::printf(
        "decode and update (1,000 sessions, 2,000 waits, 200 files, 50 expensive, 200 active): %.3f ms\n",
        best);
    std::printf("monitor refresh ms: %.3f\n", best);
    return 0;
}
