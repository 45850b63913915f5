// The object explorer over a database of 20,000 tables with ten columns each, served by the TDS test
// server: a fresh model restores a server whose Tables folder and the Columns folders of all 20,000
// tables were open, so it lists the tables and then reopens every Columns folder one statement after
// another; then a tree filter is set. A stand-in view reads `rows` at every change notification and
// a 5 ms main-thread timer records the longest gap between its ticks. Prints the time to the first
// tables and to the last columns, the rebuilds, and last "explorer max stall ms: X" (goal <= 100).
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "Persistence/ConnectionStore.h"
#include "SQLClient/FreeTDSConnection.h"
#include "SQLClient/FreeTDSEnvironment.h"
#include "explorer_catalog.h"
#include "support/TdsTestServer.h"
#include "throwaway_home.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

using namespace orvek;
using namespace orvek::test;
using namespace orvek::bench;

int main(int argc, char** argv) {
    // First, before anything reads them: the program never sees the user's own folders.
    const orvek::bench::ThrowawayHome ownHome;
    FreeTDSEnvironment::setUp(); // before any thread
    QCoreApplication app(argc, argv);
    // A first argument gives another count of tables, for a quick look.
    const int tableCount = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 20'000;
    if (!FreeTDSEnvironment::libraryInitialized()) {
        std::fprintf(stderr, "FreeTDS failed to initialize\n");
        return 1;
    }
    TdsTestServer server;
    addBigCatalog(server, tableCount);
    if (!server.start()) {
        std::fprintf(stderr, "test server: %s\n", qPrintable(server.lastError()));
        return 1;
    }

    QTemporaryDir dir;
    BigServer big(server, dir.path(), tableCount);
    AppEnvironment& env = big.env;
    const auto& store = big.store;
    const QString& tablesID = big.tablesID;
    const std::vector<QString>& columnFolders = big.columnFolders;

    ObjectExplorerModel model(env, store);
    std::size_t shownRows = 0;
    int rebuilds = 0;
    qint64 slowestRebuild = 0;
    QObject::connect(&model, &ObjectExplorerModel::changed, [&] {
        QElapsedTimer t;
        t.start();
        shownRows = model.rows().size();
        slowestRebuild = std::max(slowestRebuild, t.elapsed());
        ++rebuilds;
    });
    Stall stall;
    stall.clock.start();
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] { stall.tick(); });
    ticker.start();

    QElapsedTimer clock;
    clock.start();
    model.restore();
    if (!waitFor([&] { return model.states().value(tablesID).isLoaded(); }, 120'000)) {
        std::fprintf(stderr, "the tables never came: %s\n",
                     qPrintable(model.lastError().value_or(QString())));
        return 1;
    }
    const qint64 firstTables = clock.elapsed();
    std::printf("explorer first tables ms: %lld\n", static_cast<long long>(firstTables));
    std::fflush(stdout);
    const auto allColumns = [&] {
        for (auto it = columnFolders.rbegin(); it != columnFolders.rend(); ++it)
            if (!model.states().value(*it).isLoaded()) return false;
        return true;
    };
    if (!waitFor(allColumns, 600'000)) {
        std::fprintf(stderr, "the last columns never came\n");
        return 1;
    }
    const qint64 lastColumns = clock.elapsed();
    waitFor([&] { return false; }, 300); // the last rebuild
    std::printf("rows shown: %zu after %d rebuilds (slowest %lld ms)\n", shownRows, rebuilds,
                static_cast<long long>(slowestRebuild));
    std::printf("explorer last columns ms: %lld\n", static_cast<long long>(lastColumns));

    {
        QElapsedTimer t;
        t.start();
        std::size_t n = 0;
        for (int i = 0; i < 5; ++i)
            n += model.rows().size();
        std::printf("one rebuild of %zu rows: %.1f ms\n", n / 5, double(t.elapsed()) / 5);
    }
    QElapsedTimer filtering;
    filtering.start();
    const int before = rebuilds;
    model.setFilter(QStringLiteral("column7"));
    waitFor([&] { return rebuilds > before; }, 10'000);
    std::printf("filter rows: %zu in %lld ms\n", shownRows, static_cast<long long>(filtering.elapsed()));
    waitFor([&] { return false; }, 100);
    std::printf("explorer max stall ms: %lld\n", static_cast<long long>(stall.worst));
    return 0;
}
