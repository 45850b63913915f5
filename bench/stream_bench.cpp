// Streams a 1,000,000-row result from the TDS test server through streamSync, then the same result
// through FreeTDS's bsqldb, and prints both rates; the last line is "stream ratio: X" (ours / bsqldb).
// Also measures how long a cancel takes to stop a batch, through both stopping paths, and through
// the whole connection in the clear and through TLS (cancelRoads).
// --no-cancel leaves the cancel out; --cancel-only measures only the cancel; --ours-only reads only
// the compared query, through streamSync.
#include "SQLClient/FreeTDSBatch.h"
#include "SQLClient/FreeTDSConnection.h"
#include "SQLClient/FreeTDSEnvironment.h"
#include "support/TdsTestServer.h"
#include "support/TestCertificates.h"
#include "throwaway_home.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <sybdb.h>
#include <sys/resource.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

using namespace orvek;
using namespace orvek::test;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr std::int64_t rowCount = 1'000'000;
const QString bigQuery = QStringLiteral("SELECT id, name, amount, created FROM big");
// bsqldb of FreeTDS 1.3.17 cannot print datetime2 ("type 42 not supported"), so the comparison runs
// on the same rows with a datetime column; ours is also timed on the datetime2 shape.
const QString datetimeQuery = QStringLiteral("SELECT id, name, amount, created FROM big_datetime");

QString number(double value) {
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 0);
    return QString::fromLatin1(buffer, r.ptr - buffer);
}

TdsResultSet bigResult(TdsType timeType = TdsType::DateTime2) {
    TdsResultSet set;
    set.columns = {{QStringLiteral("id"), TdsType::Int},
                   {QStringLiteral("name"), TdsType::NVarChar, 80},
                   {QStringLiteral("amount"), TdsType::Float},
                   {QStringLiteral("created"), timeType, 0, 0, 7}};
    const QDateTime base(QDate(2026, 12, 13), QTime(18, 0, 0, 123));
    for (int i = 0; i < 7; ++i) {
        if (i == 6) {
            set.rows.push_back(TdsRow(4)); // every 7th row is NULL
            continue;
        }
        set.rows.push_back({qlonglong(100000 + i), QStringLiteral("customer name number %1 \u00e9").arg(i),
                            1234.5 + i, base.addSecs(i * 3600)});
    }
    set.generatedRowCount = rowCount;
    return set;
}

void addSessionRules(TdsTestServer& server) {
    server.addRule({QStringLiteral("^SET ANSI_NULLS ON;"), true, {}});
    TdsResultSet spid;
    spid.columns = {{QStringLiteral("spid"), TdsType::SmallInt}};
    spid.rows = {{QVariant(qlonglong(51))}};
    server.addRule({QStringLiteral("SELECT @@SPID AS spid"), false, {spid}});
}

ConnectionConfig configFor(const TdsTestServer& server) {
    return ConnectionConfig(QStringLiteral("127.0.0.1"), server.port(), server.options().user,
                            server.options().password, std::nullopt, false, false,
                            QStringLiteral("stream_bench"));
}

double oursRowsPerSecond(const TdsTestServer& server, const QString& query) {
    auto cancels = std::make_shared<CancelGeneration>();
    auto opened = FreeTDSConnection::openSync(configFor(server), cancels);
    if (!opened) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(opened.error().description()));
        return 0;
    }
    std::int64_t rows = 0;
    std::int64_t nulls = 0;
    // The reading thread's own CPU time steadies the figure on a busy machine, where the wall time
    // also counts the time the thread waited for a core.
    const auto threadCpuSeconds = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + ts.tv_nsec / 1e9;
    };
    const double cpuBefore = threadCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    auto result =
        FreeTDSBatch::streamSync(opened->proc, query, cancels->count(), 1000, [&](const StreamEvent& e) {
            if (auto chunk = std::get_if<StreamEvents::Rows>(&e)) {
                rows += std::int64_t(chunk->rows.size());
                for (const auto& row : chunk->rows)
                    nulls += row[0].isNull();
            }
        });
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double cpuSeconds = threadCpuSeconds() - cpuBefore;
    FreeTDSConnection::closeProc(opened->proc);
    if (!result || rows != rowCount) {
        std::fprintf(stderr, "stream failed after %lld rows: %s\n", static_cast<long long>(rows),
                     result ? "" : qPrintable(result.error().description()));
        return 0;
    }
    std::printf("ours:   reading thread CPU %.3f s, %s\n", cpuSeconds, qPrintable(query));
    std::printf("ours:   %lld rows (%lld NULL rows) in %.3f s, %s\n", static_cast<long long>(rows),
                static_cast<long long>(nulls), seconds, qPrintable(query));
    return double(rows) / seconds;
}

double bsqldbRowsPerSecond(const TdsTestServer& server) {
    QTemporaryDir dir;
    const QString conf = dir.filePath(QStringLiteral("bench.conf"));
    QFile file(conf);
    if (!file.open(QIODevice::WriteOnly)) return 0;
    // The same settings our own opens use.
    file.write(
        FreeTDSEnvironment::confEntry(QStringLiteral("benchserver"), configFor(server), QString()).toUtf8());
    file.close();
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FREETDSCONF"), conf);
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QStringLiteral("/dev/null"));
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("bsqldb"),
                  {QStringLiteral("-S"), QStringLiteral("benchserver"), QStringLiteral("-U"),
                   server.options().user, QStringLiteral("-P"), server.options().password});
    if (!process.waitForStarted()) {
        std::fprintf(stderr, "bsqldb did not start\n");
        return 0;
    }
    process.write((datetimeQuery + QStringLiteral("\ngo\n")).toUtf8());
    process.closeWriteChannel();
    process.waitForFinished(-1);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "bsqldb failed: %s\n", process.readAllStandardError().constData());
        return 0;
    }
    std::printf("bsqldb: %lld rows in %.3f s (login and process start included), %s\n",
                static_cast<long long>(rowCount), seconds, qPrintable(datetimeQuery));
    return double(rowCount) / seconds;
}

// Milliseconds from a cancel to the runner's return: a batch waiting on a silent server (the
// library's interrupt check), and a stream (the check between chunks).
void cancelLatency(TdsTestServer& server) {
    server.addRule({QStringLiteral("silent"), false, {TdsDelay{std::chrono::seconds(20)}}});
    TdsResultSet endless = bigResult();
    endless.generatedRowCount = 100'000'000;
    server.addRule({QStringLiteral("endless"), false, {endless}});
    for (const char* sql : {"silent", "endless"}) {
        double worst = 0;
        double total = 0;
        const int runs = 5;
        for (int i = 0; i < runs; ++i) {
            auto cancels = std::make_shared<CancelGeneration>();
            auto opened = FreeTDSConnection::openSync(configFor(server), cancels);
            if (!opened) return;
            std::atomic<std::int64_t> cancelledAt{0};
            std::int64_t returnedAt = 0;
            std::thread runner([&] {
                FreeTDSBatch::streamSync(opened->proc, QString::fromUtf8(sql), cancels->count(), 100,
                                         [](const StreamEvent&) {});
                returnedAt = FreeTDSHandlers::bootTimeNow();
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(300 + 137 * i));
            cancelledAt = FreeTDSHandlers::bootTimeNow();
            cancels->raise();
            runner.join();
            FreeTDSConnection::closeProc(opened->proc);
            const double ms = (returnedAt - cancelledAt) / 1e6;
            worst = std::max(worst, ms);
            total += ms;
        }
        std::printf("cancel latency (%s): mean %.1f ms, worst %.1f ms over %d runs\n",
                    std::strcmp(sql, "silent") == 0 ? "server silent, interrupt check"
                                                    : "streaming, chunk check",
                    total / runs, worst, runs);
    }
}

// Peak resident memory since the last reset, in MB (VmHWM, reset through clear_refs).
double peakResidentMB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}
void resetPeakResident() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

// Through the whole connection (its watchdog included), in the clear and through TLS: milliseconds
// from a cancel to the stream's return for an answer that never pauses (one value that never ends)
// and one the server holds, with the session kept or not; then, without a cancel, how long a value
// that never ends takes to be stopped at the default longest row, and the peak resident memory
// meanwhile.
void cancelRoads() {
    const TestCertificate ca = makeTestCa();
    const TestCertificate certificate = makeServerCertificate(ca);
    TdsServerOptions options;
    options.tls = TdsTlsOptions{certificate.certificatePem, certificate.privateKeyPem, false};
    TdsServerOptions demanding = options;
    demanding.tls->required = true;
    TdsTestServer offering(options);
    TdsTestServer requiring(demanding);
    for (TdsTestServer* server : {&offering, &requiring}) {
        addSessionRules(*server);
        server->addRule(
            {QStringLiteral("endless value"), false, {TdsEndless{TdsEndless::Kind::value, true}}});
        server->addRule({QStringLiteral("held"), false, {TdsDelay{std::chrono::seconds(20)}}});
        if (!server->start()) {
            std::fprintf(stderr, "test server: %s\n", qPrintable(server->lastError()));
            return;
        }
    }
    const struct {
        const char* name;
        TdsTestServer* server;
        bool encrypt;
    } roads[] = {
        {"plain", &offering, false}, {"TLS", &offering, true}, {"TLS the server demands", &requiring, false}};
    for (const auto& road : roads) {
        ConnectionConfig config = configFor(*road.server);
        config.encrypt = road.encrypt;
        config.trustServerCertificate = true;
        for (const char* sql : {"endless value", "held"}) {
            double worst = 0;
            double total = 0;
            int kept = 0;
            const int runs = 5;
            auto connected = QCoro::waitFor(FreeTDSConnection::connect(config));
            if (!connected) {
                std::fprintf(stderr, "connect: %s\n", qPrintable(connected.error().description()));
                return;
            }
            FreeTDSConnection& connection = *connected->pointer;
            for (int i = 0; i < runs; ++i) {
                const int session = connection.sessionID();
                std::atomic<std::int64_t> cancelledAt{0};
                std::thread canceller([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(300 + 137 * i));
                    cancelledAt = FreeTDSHandlers::bootTimeNow();
                    connection.cancel();
                });
                (void)QCoro::waitFor(connection.stream(QString::fromUtf8(sql), 100, [](StreamEvent&&) {}));
                const std::int64_t returnedAt = FreeTDSHandlers::bootTimeNow();
                canceller.join();
                const double ms = (returnedAt - cancelledAt) / 1e6;
                worst = std::max(worst, ms);
                total += ms;
                (void)QCoro::waitFor(connection.query(QStringLiteral("SELECT @@SPID AS spid")));
                kept += connection.sessionID() == session && connection.resetCount() == 0;
            }
            std::printf("cancel through the connection (%s, %s): mean %.1f ms, worst %.1f ms over %d runs, "
                        "session kept %d of %d\n",
                        road.name, sql, total / runs, worst, runs, kept, runs);
        }
        auto connected = QCoro::waitFor(FreeTDSConnection::connect(config));
        if (!connected) return;
        resetPeakResident();
        const double before = peakResidentMB();
        QElapsedTimer clock;
        clock.start();
        const auto stopped = QCoro::waitFor(
            connected->pointer->stream(QStringLiteral("endless value"), 100, [](StreamEvent&&) {}));
        std::printf("endless value without a cancel (%s): stopped after %.2f s (%s), peak resident %.0f MB "
                    "(%.0f MB before)\n",
                    road.name, clock.elapsed() / 1000.0,
                    stopped ? "not stopped" : qPrintable(std::get<SQLError>(stopped.error()).message),
                    peakResidentMB(), before);
    }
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
    addSessionRules(server);
    server.addRule({bigQuery, false, {bigResult()}});
    server.addRule({datetimeQuery, false, {bigResult(TdsType::DateTime)}});
    if (!server.start()) {
        std::fprintf(stderr, "test server: %s\n", qPrintable(server.lastError()));
        return 1;
    }
    const bool withCancel = !app.arguments().contains(QStringLiteral("--no-cancel"));
    if (withCancel) cancelLatency(server);
    if (withCancel) cancelRoads();
    if (app.arguments().contains(u"--cancel-only"_s)) return 0;
    // Only our reading of the compared query, for a profiler run on the reading thread (callgrind's
    // --toggle-collect on streamSync), with nothing else in the process to wait for.
    if (app.arguments().contains(u"--ours-only"_s))
        return oursRowsPerSecond(server, datetimeQuery) > 0 ? 0 : 1;
    const double oursDatetime2 = oursRowsPerSecond(server, bigQuery);
    // CPU times beside the rates, steadier than wall times on a busy machine: this thread's for ours
    // (its open and close included), the finished bsqldb process's for theirs (its start and login
    // included, as in its rate).
    const auto threadCpu = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + ts.tv_nsec / 1e9;
    };
    const auto childrenCpu = [] {
        rusage usage{};
        getrusage(RUSAGE_CHILDREN, &usage);
        return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    };
    const double oursCpuBefore = threadCpu();
    const double ours = oursRowsPerSecond(server, datetimeQuery);
    const double oursCpu = threadCpu() - oursCpuBefore;
    const double theirsCpuBefore = childrenCpu();
    const double theirs = bsqldbRowsPerSecond(server);
    const double theirsCpu = childrenCpu() - theirsCpuBefore;
    std::printf("ours (datetime2):   %s rows/s\n", qPrintable(number(oursDatetime2)));
    std::printf("ours (datetime):    %s rows/s\n", qPrintable(number(ours)));
    std::printf("bsqldb (datetime):  %s rows/s\n", qPrintable(number(theirs)));
    if (ours <= 0 || theirs <= 0) return 1;
    if (oursCpu > 0 && theirsCpu > 0) {
        char cpuRatio[32];
        auto c = std::to_chars(cpuRatio, cpuRatio + sizeof cpuRatio, theirsCpu / oursCpu,
                               std::chars_format::fixed, 2);
        std::printf("stream CPU ratio (bsqldb process %.3f s / our reading thread %.3f s): %.*s\n", theirsCpu,
                    oursCpu, int(c.ptr - cpuRatio), cpuRatio);
    }
    char ratio[32];
    auto r = std::to_chars(ratio, ratio + sizeof ratio, ours / theirs, std::chars_format::fixed, 2);
    std::printf("stream ratio: %.*s\n", int(r.ptr - ratio), ratio);
    return 0;
}
