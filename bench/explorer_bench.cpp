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
#include "support/TdsTestServer.h"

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

namespace {

int tableCount = 20'000; // a first argument gives another count, for a quick look
constexpr int columnCount = 10;

TdsColumn text(const char* name) {
    return TdsColumn{QString::fromLatin1(name), TdsType::NVarChar, 256, 0, 0, true};
}

TdsRule rule(const QString& fragment, TdsResultSet set) {
    TdsRule r;
    r.pattern = QRegularExpression::escape(fragment);
    r.regex = true;
    r.actions = {std::move(set)};
    return r;
}

TdsResultSet probe() {
    TdsResultSet set;
    for (const char* c : {"version", "edition", "engine", "agent", "ssisdb", "distributor", "login"})
        set.columns.push_back(text(c));
    set.rows = {{QStringLiteral("16.0.1000.6"), QStringLiteral("Developer Edition"), QStringLiteral("3"),
                 QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("orvek")}};
    return set;
}

TdsResultSet databases() {
    TdsResultSet set;
    set.columns = {text("n"), text("state")};
    set.rows = {{QStringLiteral("Big"), QStringLiteral("ONLINE")}};
    return set;
}

QString tableName(int i) {
    return QStringLiteral("Table%1").arg(i, 5, 10, QLatin1Char('0'));
}

TdsResultSet tables() {
    TdsResultSet set;
    set.columns = {text("s"), text("n"), text("type"), text("object_id"), text("created")};
    for (int i = 0; i < tableCount; ++i)
        set.rows.push_back({i % 10 == 0 ? QStringLiteral("sales") : QStringLiteral("dbo"), tableName(i),
                            QStringLiteral("USER_TABLE"), QString::number(1000 + i),
                            QStringLiteral("2026-01-01 00:00:00")});
    return set;
}

TdsResultSet columns() {
    TdsResultSet set;
    set.columns = {text("n"), text("type"), text("max_length"), text("precision"), text("scale"), text("nullable")};
    for (int c = 0; c < columnCount; ++c)
        set.rows.push_back({QStringLiteral("Column%1").arg(c), QStringLiteral("nvarchar"), QStringLiteral("100"),
                            QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1")});
    return set;
}

// The saved connection's password, as the keyring would give it.
class OnePassword final : public PasswordStore {
public:
    explicit OnePassword(QString password)
        : m_password(std::move(password)) {}
    std::expected<void, StoreError> setPassword(const QString&, const QUuid&) override { return {}; }
    std::expected<std::optional<QString>, StoreError> password(const QUuid&) override {
        return std::optional<QString>(m_password);
    }
    std::expected<void, StoreError> deletePassword(const QUuid&) override { return {}; }

private:
    QString m_password;
};

struct Stall {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    void tick() {
        const qint64 now = clock.elapsed();
        worst = std::max(worst, now - last);
        last = now;
    }
    void reset() {
        last = clock.elapsed();
        worst = 0;
    }
};

template <typename F>
bool waitFor(F condition, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    FreeTDSEnvironment::setUp(); // before any thread
    QCoreApplication app(argc, argv);
    if (argc > 1) tableCount = std::max(1, QString::fromLocal8Bit(argv[1]).toInt());
    if (!FreeTDSEnvironment::libraryInitialized()) {
        std::fprintf(stderr, "FreeTDS failed to initialize\n");
        return 1;
    }
    TdsTestServer server;
    server.addRule(rule(QStringLiteral("CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)) AS version"), probe()));
    server.addRule(rule(QStringLiteral("WHERE source_database_id IS NULL AND name NOT IN"), databases()));
    server.addRule(rule(QStringLiteral("FROM sys.tables o JOIN sys.schemas s"), tables()));
    server.addRule(rule(QStringLiteral("FROM sys.columns c WHERE c.object_id = OBJECT_ID("), columns()));
    if (!server.start()) {
        std::fprintf(stderr, "test server: %s\n", qPrintable(server.lastError()));
        return 1;
    }

    QTemporaryDir dir;
    SavedConnection saved(QUuid::createUuid(), QStringLiteral("Bench"), QStringLiteral("127.0.0.1"), server.port(),
                          server.options().user, std::nullopt, false, false);
    AppEnvironment env;
    env.connect = FreeTDSConnection::connectFunction();
    env.installID = QStringLiteral("BENCH");
    env.connectionStore = std::make_shared<ConnectionStore>(dir.path());
    (void)env.connectionStore->save({saved});
    env.passwords = std::make_shared<OnePassword>(server.options().password);
    auto store = std::make_shared<ConnectedServersStore>(dir.path());

    // What a previous run left open: the Tables folder and the Columns folder of every table.
    const QString serverKey = ExplorerIds::server(saved.id);
    const QString databasesID = ExplorerIds::folder(serverKey, ExplorerFolder::databases);
    const QString bigID = ExplorerIds::item(databasesID, ExplorerItemKind::database, std::nullopt, QStringLiteral("Big"));
    const QString tablesID = ExplorerIds::folder(bigID, ExplorerFolder::tables);
    QStringList expanded{serverKey, databasesID, bigID, tablesID};
    std::vector<QString> columnFolders;
    for (int i = 0; i < tableCount; ++i) {
        const QString table = ExplorerIds::item(tablesID, ExplorerItemKind::table,
                                                i % 10 == 0 ? QStringLiteral("sales") : QStringLiteral("dbo"),
                                                tableName(i));
        expanded << table;
        columnFolders.push_back(ExplorerIds::folder(table, ExplorerFolder::columns));
        expanded << columnFolders.back();
    }
    (void)store->save({saved.id});
    (void)store->saveExpanded(expanded);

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
        std::fprintf(stderr, "the tables never came: %s\n", qPrintable(model.lastError().value_or(QString())));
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
