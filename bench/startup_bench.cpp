// From process start to the editor window shown with its session restored and the event loop
// idle, for the built `orvek` program (offscreen): 200 saved connections, a session of 30 tabs of
// up to 5,000 lines, 5 remembered servers on a loopback listener that accepts and never answers.
// Ten runs, each a fresh process on the same folders; the last line is "startup ms: X", the median.

#include "AppLogic/Explorer/ConnectedServersStore.h"
#include "AppLogic/Workspace/EditorSessionStore.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "Persistence/ConnectionStore.h"
#include "TextKit/TimeSource.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace orvek;

namespace {

// Each pass of the loop adds two lines of text below the one header line, so 2500 passes give
// 5,001 lines.
QString script(int lines, int tab) {
    QString text = u"-- report "_s + QString::number(tab) + u"\n"_s;
    for (int i = 0; i < lines; ++i)
        text += u"SELECT o.OrderID, o.CustomerID, SUM(d.Quantity * d.UnitPrice) AS total -- line "_s +
                QString::number(i) + u"\nFROM Sales.Orders AS o JOIN Sales.OrderLines AS d ON d.OrderID = o.OrderID\n"_s;
    return text;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    for (const char* sub : {"run", "config", "data", "cache", "support"})
        QDir(home.path()).mkpath(QString::fromLatin1(sub));
    const QString support = home.filePath(u"support"_s);

    // A listener that accepts and never answers.
    QTcpServer silent;
    // Port 0 lets the system pick a free port, so the listener must be up before its number goes
    // into the saved connections.
    silent.listen(QHostAddress::LocalHost, 0);
    std::vector<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        // Taking each socket off the pending queue matters because Qt stops accepting once that
        // queue is full. This runs only while an event loop does, here the one in each run's
        // loop.exec().
        while (QTcpSocket* socket = silent.nextPendingConnection())
            held.push_back(socket);
    });

    std::vector<SavedConnection> saved;
    // Servers 0 to 4 point at the silent listener, and the same five are remembered below.
    for (int i = 0; i < 200; ++i)
        saved.push_back(SavedConnection(QUuid::createUuid(), u"Server "_s + QString::number(i),
                                        u"127.0.0.1"_s, i < 5 ? silent.serverPort() : 1433, u"sa"_s,
                                        std::nullopt, false, false));
    (void)ConnectionStore(support, TimeSource::live()).save(saved);
    std::vector<QUuid> remembered;
    for (int i = 0; i < 5; ++i)
        remembered.push_back(saved[size_t(i)].id);
    (void)ConnectedServersStore(support).save(remembered);
    {
        // The block ends the model's life before the first process starts on the same folder.
        EditorWindowServices services{.env = {.time = TimeSource::live()}};
        services.sessionStore = std::make_shared<EditorSessionStore>(support);
        EditorWindowModel model(std::move(services));
        // Tab 0 is the 5,001-line one. The others grow with their number: tab 1 gets 70 passes
        // (141 lines), tab 29 gets 630 (1,261 lines).
        for (int tab = 0; tab < 30; ++tab)
            model.newTab(std::nullopt, std::nullopt, script(tab == 0 ? 2500 : 50 + tab * 20, tab));
        (void)model.saveSession();
    }

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"HOME"_s, home.path());
    env.insert(u"XDG_RUNTIME_DIR"_s, home.filePath(u"run"_s));
    env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
    env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
    env.insert(u"XDG_CACHE_HOME"_s, home.filePath(u"cache"_s));
    env.insert(u"ORVEK_SUPPORT_DIR"_s, support);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"ORVEK_STARTUP_PROBE"_s, u"1"_s);

    std::vector<double> runs;
    // The runs share the home folder, so what one leaves there is what the next starts from.
    for (int run = 0; run < 10; ++run) {
        QProcess process;
        process.setProcessEnvironment(env);
        QElapsedTimer clock;
        QEventLoop loop;
        QString output;
        // Negative means the idle marker has not been seen.
        double ms = -1;
        // Output is gathered across reads because the marker may arrive in pieces. The check on ms
        // keeps the first time if more output follows.
        QObject::connect(&process, &QProcess::readyReadStandardError, [&] {
            output += QString::fromUtf8(process.readAllStandardError());
            if (output.contains(u"orvek-startup-idle"_s) && ms < 0) {
                ms = double(clock.nsecsElapsed()) / 1e6;
                loop.quit();
            }
        });
        // A process that exits before the marker ends the wait at once, with ms still negative.
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        // Having the loop as context drops the timer with it, so it cannot fire into a later run.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        // Started before the process, so that creating it counts too.
        clock.start();
        process.start(QString::fromUtf8(ORVEK_BINARY), {});
        loop.exec();
        process.kill();
        // Waits for the killed process to be gone, so that it does not overlap the next run.
        process.waitForFinished(10000);
        // One run without the marker ends the benchmark with no median.
        if (ms < 0) {
            std::fprintf(stderr, "run %d: no start-up line\n%s\n", run + 1, qPrintable(output));
            return 1;
        }
        std::printf("run %d: %.1f ms\n", run + 1, ms);
        runs.push_back(ms);
    }
    std::sort(runs.begin(), runs.end());
    // With ten sorted times the median is the mean of the fifth and sixth, so these indexes depend
    // on the run count.
    const double median = (runs[4] + runs[5]) / 2;
    std::printf("startup ms: %.0f\n", median);
    return 0;
}
