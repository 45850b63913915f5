// A trace document of 1,000,000 events (mixed kinds, 200-character statements) encoded and written,
// then read and decoded. Prints first, as anchor, zlib raw DEFLATE of the same plain text; then save
// seconds, open seconds, file size and peak resident memory of the open; the last line is
// "trace doc 1M open s: X". Goal: both complete, and the open's peak no more than the compressed
// bytes, the plain text and the events held once each.
#include "Persistence/Lzfse.h"
#include "ProfilerCore/TraceFile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int eventCount = 1'000'000;

QString statement(QRandomGenerator& random, int n) {
    static const char* const tables[] = {"Sales.Orders", "dbo.Customers", "Production.Product",
                                         "HR.Employees"};
    QString text = u"SELECT o.OrderID, o.CustomerID, o.Total FROM "_s +
                   QString::fromLatin1(tables[random.bounded(4)]) + u" AS o WHERE o.OrderID = "_s +
                   QString::number(n) + u" AND o.Placed >= '2024-01-01' /* job "_s +
                   QString::number(random.bounded(1000)) + u" */ ORDER BY o.Total DESC"_s;
    while (text.size() < 200)
        text += u" -- padding"_s;
    return text.left(200);
}

std::vector<TraceEvent> events() {
    static const EventKind kinds[] = {
        EventKind::sql_batch_completed, EventKind::rpc_completed, EventKind::sql_statement_completed,
        EventKind::error_reported,      EventKind::login,         EventKind::sp_statement_starting};
    QRandomGenerator random(2026);
    std::vector<TraceEvent> all;
    all.reserve(eventCount);
    double stamp = 1765541109.123;
    for (int i = 0; i < eventCount; ++i) {
        TraceEvent e;
        e.id = i + 1;
        e.kind = kinds[i % 6];
        stamp += 0.000731;
        e.timestamp = stamp;
        e.startTime = stamp - 0.0123;
        e.spid = 51 + random.bounded(40);
        e.applicationName = u"Orvek Riva Dovero - Query"_s;
        e.databaseName = u"Shop"_s;
        e.loginName = u"ORVEK\\ada"_s;
        e.hostName = u"WS01"_s;
        if (e.kind == EventKind::error_reported) {
            e.errorNumber = 547;
            e.severity = 16;
            e.message = u"The INSERT statement conflicted with the FOREIGN KEY constraint."_s;
        } else if (e.kind != EventKind::login) {
            e.text = statement(random, i);
            if (i % 6 < 3) {
                e.endTime = stamp;
                e.durationMicros = random.bounded(1, 500000);
                e.cpuMicros = random.bounded(1, 100000);
                e.reads = random.bounded(0, 10000);
                e.writes = random.bounded(0, 100);
                e.rowCount = random.bounded(0, 1000);
            }
        }
        all.push_back(std::move(e));
    }
    return all;
}

qint64 statusKB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stoll(line.substr(std::string(key).size()));
    return -1;
}

void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5"; // VmHWM starts again from the current resident size
}

qsizetype rawDeflate(const QByteArray& plain) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> out(deflateBound(&z, uLong(plain.size())));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = uInt(plain.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    const qsizetype size = qsizetype(z.total_out);
    deflateEnd(&z);
    return size;
}

double seconds(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

// Processor time of this thread: on a shared, busy machine the wall clock also counts the waits for
// a core, which this does not.
double cpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString path = folder.path() + u"/bench.orvektrace"_s;
    qsizetype fileSize = 0;
    qsizetype plainSize = 0;
    {
        TraceDocument document;
        document.events = events();
        document.header = {TraceFile::format,
                           TraceFile::version,
                           1765541109.5,
                           u"Local"_s,
                           u"orvek_0a1b2c3d_00ff00ff"_s,
                           TraceSetup::defaultSetup(),
                           qint64(document.events.size())};

        QElapsedTimer timer;
        timer.start();
        const double saveCPU = cpuSeconds();
        const QByteArray bytes = TraceFile::encode(document);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return 1;
        file.close();
        const double save = seconds(timer);
        const double saveCPUSeconds = cpuSeconds() - saveCPU;
        fileSize = bytes.size();

        const QByteArray plain = *Lzfse::decode(bytes, qsizetype(1) << 31);
        plainSize = plain.size();
        timer.restart();
        const double deflateCPU = cpuSeconds();
        const qsizetype deflated = rawDeflate(plain);
        std::printf("anchor zlib raw deflate: %.1f MB plain -> %.1f MB in %.2f s (cpu %.2f s)\n",
                    double(plainSize) / 1e6, double(deflated) / 1e6, seconds(timer),
                    cpuSeconds() - deflateCPU);
        std::printf("trace doc 1M save s: %.2f (cpu %.2f s)\n", save, saveCPUSeconds);
    }

    const qint64 before = statusKB("VmRSS:");
    resetPeak();
    QElapsedTimer timer;
    timer.start();
    const double openCPU = cpuSeconds();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 1;
    auto document = TraceFile::decode(file.readAll());
    const double open = seconds(timer);
    const double openCPUSeconds = cpuSeconds() - openCPU;
    if (!document || document->events.size() != std::size_t(eventCount)) {
        std::printf("open FAILED\n");
        return 1;
    }
    const qint64 peak = statusKB("VmHWM:");
    const qint64 after = statusKB("VmRSS:");
    std::printf("file size: %.1f MB (plain text %.1f MB)\n", double(fileSize) / 1e6, double(plainSize) / 1e6);
    std::printf("open peak resident: %.1f MB above the %.1f MB before it; events held after it: %.1f MB; "
                "budget (compressed + plain + events): %.1f MB\n",
                double(peak - before) / 1e3, double(before) / 1e3, double(after - before) / 1e3,
                double(fileSize) / 1e6 + double(plainSize) / 1e6 + double(after - before) / 1e3);
    std::printf("open cpu s: %.2f\n", openCPUSeconds);
    std::printf("trace doc 1M open s: %.2f\n", open);
    return 0;
}
