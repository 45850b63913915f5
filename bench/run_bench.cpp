// Runs a 1,000,000-row x 10-column SELECT from the TDS test server through a query tab's run model,
// once with the default row cap (100,000 kept, every row counted) and once keeping all rows, and
// prints wall time, rows/s and peak resident memory for each beside the connection layer's own
// streaming rate on the same rows. The connection layer and the default-capped run are each taken as
// the best of three rounds, taken turn about, so that load from other processes on the machine weighs
// on both alike. The last line is "run 100k rows MB: X": resident memory above the process baseline
// while the default-capped result is held.
#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/AppSettings.h"
#include "SQLClient/FreeTDSBatch.h"
#include "SQLClient/FreeTDSConnection.h"
#include "SQLClient/FreeTDSEnvironment.h"
#include "TextKit/TimeSource.h"
#include "support/TdsTestServer.h"
#include "throwaway_home.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

using namespace orvek;
using namespace orvek::test;

namespace {

constexpr std::int64_t rowCount = 1'000'000;
const QString query =
    QStringLiteral("SELECT id, qty, name, city, created, changed, amount, price, note, flag FROM wide");

TdsResultSet wideResult() {
    TdsResultSet set;
    set.columns = {{QStringLiteral("id"), TdsType::Int},
                   {QStringLiteral("qty"), TdsType::BigInt},
                   {QStringLiteral("name"), TdsType::NVarChar, 100},
                   {QStringLiteral("city"), TdsType::NVarChar, 100},
                   {QStringLiteral("created"), TdsType::DateTime2, 0, 0, 7},
                   {QStringLiteral("changed"), TdsType::DateTime2, 0, 0, 7},
                   {QStringLiteral("amount"), TdsType::Decimal, 0, 18, 2},
                   {QStringLiteral("price"), TdsType::Decimal, 0, 18, 4},
                   {QStringLiteral("note"), TdsType::NVarChar, 100},
                   {QStringLiteral("flag"), TdsType::Int}};
    const QDateTime base(QDate(2026, 12, 13), QTime(18, 0, 0, 123));
    for (int i = 0; i < 8; ++i) {
        TdsRow row{qlonglong(100000 + i),
                   qlonglong(7 * i),
                   QStringLiteral("customer name number %1").arg(i),
                   QStringLiteral("Zürich %1").arg(i),
                   base.addSecs(i * 3600),
                   base.addDays(i),
                   QStringLiteral("%1.25").arg(1000 + i),
                   QStringLiteral("%1.1250").arg(10 + i),
                   QVariant(),
                   QVariant()};
        if (i % 4 == 3) row[2] = QVariant(); // some NULL texts
        set.rows.push_back(std::move(row));
    }
    set.generatedRowCount = rowCount;
    return set;
}

ConnectionConfig configFor(const TdsTestServer& server) {
    return ConnectionConfig(QStringLiteral("127.0.0.1"), server.port(), server.options().user,
                            server.options().password, std::nullopt, false, false,
                            QStringLiteral("run_bench"));
}

double statusMB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

// The connection layer alone: the same rows streamed in blocks of 500 and dropped.
double connectionRowsPerSecond(const TdsTestServer& server) {
    auto cancels = std::make_shared<CancelGeneration>();
    auto opened = FreeTDSConnection::openSync(configFor(server), cancels);
    if (!opened) return 0;
    std::int64_t rows = 0;
    QElapsedTimer timer;
    timer.start();
    auto result = FreeTDSBatch::streamSync(opened->proc, query, cancels->count(),
                                           QueryRunModel::streamBlockRows, [&](const StreamEvent& e) {
                                               if (auto chunk = std::get_if<StreamEvents::Rows>(&e))
                                                   rows += std::int64_t(chunk->rows.size());
                                           });
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    FreeTDSConnection::closeProc(opened->proc);
    if (!result || rows != rowCount) return 0;
    std::printf("connection layer: %lld rows in %.3f s, %.0f rows/s\n", static_cast<long long>(rows), seconds,
                double(rows) / seconds);
    return double(rows) / seconds;
}

struct RunFigures {
    double seconds = 0;
    double rowsPerSecond = 0;
    double heldMB = 0;
};

RunFigures runThroughModel(const TdsTestServer& server, int rowCap, double baselineMB) {
    PersistedToggle actualPlan(AppSettings::includeActualPlanKey(), nullptr, false,
                               PersistedToggle::Reading::lenient);
    PersistedToggle statistics(QStringLiteral("editorStatisticsIOTime"), nullptr, false);
    const ConnectionConfig config = configFor(server);
    // Every field named: the benchmarks build without the tests' leave to skip some.
    QueryRunModel model(
        QueryRunServices{.connect = [config]() { return FreeTDSConnection::connectFunction()(config); },
                         .connectionName = QStringLiteral("bench"),
                         .database = std::nullopt,
                         .isProduction = false,
                         .environment = std::nullopt,
                         .rowCap = rowCap,
                         .history = nullptr,
                         .confirm = [](QString) -> QCoro::Task<bool> { co_return true; },
                         .confirmDestructive = {},
                         .dmlGuard = [] { return DMLGuard::off; },
                         .guardLevels = {},
                         .actualPlan = &actualPlan,
                         .statistics = &statistics,
                         .time = TimeSource::live()});
    // Open the session first so that only the run is timed.
    QCoro::waitFor(model.ensureConnection());
    QElapsedTimer timer;
    timer.start();
    QCoro::waitFor(model.run(query, std::nullopt, 0, RunMode::script));
    RunFigures f;
    f.seconds = double(timer.nsecsElapsed()) / 1e9;
    const auto& results = model.results();
    const std::int64_t total = results.empty() ? 0 : results[0].totalRows;
    const std::size_t kept = results.empty() ? 0 : results[0].rows.size();
    f.rowsPerSecond = double(total) / f.seconds;
    f.heldMB = statusMB("VmRSS") - baselineMB;
    std::printf("run model, cap %d: %lld rows counted, %zu kept in %.3f s, %.0f rows/s, peak RSS %.1f MB, "
                "held %.1f MB above baseline\n",
                rowCap, static_cast<long long>(total), kept, f.seconds, f.rowsPerSecond, statusMB("VmHWM"),
                f.heldMB);
    if (total != rowCount) std::fprintf(stderr, "run lost rows: %lld\n", static_cast<long long>(total));
    return f;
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
    server.addRule({QStringLiteral("^SET ANSI_NULLS ON;"), true, {}});
    TdsResultSet spid;
    spid.columns = {{QStringLiteral("spid"), TdsType::SmallInt}};
    spid.rows = {{QVariant(qlonglong(51))}};
    server.addRule({QStringLiteral("SELECT @@SPID AS spid"), false, {spid}});
    server.addRule({query, false, {wideResult()}});
    if (!server.start()) {
        std::fprintf(stderr, "test server: %s\n", qPrintable(server.lastError()));
        return 1;
    }
    double streaming = 0;
    RunFigures capped;
    const double baseline = statusMB("VmRSS");
    std::printf("baseline RSS %.1f MB\n", baseline);
    double cappedHeldMB = 0; // from the first round: later ones start on memory the allocator kept
    for (int round = 0; round < 3; ++round) {
        streaming = std::max(streaming, connectionRowsPerSecond(server));
        const RunFigures figures = runThroughModel(server, 100'000, baseline);
        if (round == 0) cappedHeldMB = figures.heldMB;
        if (figures.rowsPerSecond > capped.rowsPerSecond) capped = figures;
    }
    std::printf("best of 3: connection layer %.0f rows/s, run model cap 100000 %.0f rows/s\n", streaming,
                capped.rowsPerSecond);
    const RunFigures all = runThroughModel(server, 1'000'000, baseline);
    if (streaming > 0) {
        std::printf("run/stream rate, cap 100000: %.2f\n", capped.rowsPerSecond / streaming);
        std::printf("run/stream rate, cap 1000000: %.2f\n", all.rowsPerSecond / streaming);
    }
    std::printf("run 100k rows MB: %.1f\n", cappedHeldMB);
    return 0;
}
