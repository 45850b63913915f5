// The sidebar over the explorer bench's server (20,000 tables, their Columns folders reopened by
// the restore), offscreen. A 5 ms main-thread timer records the longest gap while the rows land in
// the tree view; then filter keystrokes are typed into the explorer's filter field over the
// 200,000-odd visible rows, each measured until the tree has taken the new rows and repainted.
// Last line "explorer view keystroke ms: X" (the slowest keystroke; goal <= 50, no stall over 100).
#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Layout/PaneLayout.h"
#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "Persistence/ConnectionStore.h"
#include "Persistence/UserDefaults.h"
#include "SQLClient/FreeTDSConnection.h"
#include "SQLClient/FreeTDSEnvironment.h"
#include "StudioUI/Editor/EditorSidebar.h"
#include "StudioUI/Editor/EditorSidebarPane.h"
#include "StudioUI/Editor/ExplorerRowModel.h"
#include "StudioUI/Editor/ExplorerTreeView.h"
#include "StudioUI/Tools/StudioNavigator.h"
#include "support/TdsTestServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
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
    set.columns = {text("n"),         text("type"),  text("max_length"),
                   text("precision"), text("scale"), text("nullable")};
    for (int c = 0; c < columnCount; ++c)
        set.rows.push_back({QStringLiteral("Column%1").arg(c), QStringLiteral("nvarchar"),
                            QStringLiteral("100"), QStringLiteral("0"), QStringLiteral("0"),
                            QStringLiteral("1")});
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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    FreeTDSEnvironment::setUp(); // before any thread
    QApplication app(argc, argv);
    if (argc > 1) tableCount = std::max(1, QString::fromLocal8Bit(argv[1]).toInt());
    if (!FreeTDSEnvironment::libraryInitialized()) {
        std::fprintf(stderr, "FreeTDS failed to initialize\n");
        return 1;
    }
    TdsTestServer server;
    server.addRule(
        rule(QStringLiteral("CAST(SERVERPROPERTY('ProductVersion') AS nvarchar(128)) AS version"), probe()));
    server.addRule(rule(QStringLiteral("WHERE source_database_id IS NULL AND name NOT IN"), databases()));
    server.addRule(rule(QStringLiteral("FROM sys.tables o JOIN sys.schemas s"), tables()));
    server.addRule(rule(QStringLiteral("FROM sys.columns c WHERE c.object_id = OBJECT_ID("), columns()));
    if (!server.start()) {
        std::fprintf(stderr, "test server: %s\n", qPrintable(server.lastError()));
        return 1;
    }

    QTemporaryDir dir;
    SavedConnection saved(QUuid::createUuid(), QStringLiteral("Bench"), QStringLiteral("127.0.0.1"),
                          server.port(), server.options().user, std::nullopt, false, false);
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
    const QString bigID =
        ExplorerIds::item(databasesID, ExplorerItemKind::database, std::nullopt, QStringLiteral("Big"));
    const QString tablesID = ExplorerIds::folder(bigID, ExplorerFolder::tables);
    QStringList expanded{serverKey, databasesID, bigID, tablesID};
    std::vector<QString> columnFolders;
    for (int i = 0; i < tableCount; ++i) {
        const QString table =
            ExplorerIds::item(tablesID, ExplorerItemKind::table,
                              i % 10 == 0 ? QStringLiteral("sales") : QStringLiteral("dbo"), tableName(i));
        expanded << table;
        columnFolders.push_back(ExplorerIds::folder(table, ExplorerFolder::columns));
        expanded << columnFolders.back();
    }
    (void)store->save({saved.id});
    (void)store->saveExpanded(expanded);

    UserDefaults defaults(dir.path() + QStringLiteral("/defaults.json"));
    auto sharedDefaults =
        std::make_shared<UserDefaults>(dir.path() + QStringLiteral("/window-defaults.json"));
    PersistedToggle actualPlan{QStringLiteral("editorIncludeActualPlan"), nullptr, false};
    PersistedToggle statistics{QStringLiteral("editorStatisticsIOTime"), nullptr, false};
    EditorWindowServices services;
    services.env = env;
    services.defaults = sharedDefaults;
    services.actualPlan = &actualPlan;
    services.statistics = &statistics;
    EditorWindowModel editor(std::move(services));
    ConnectionsViewModel connections(env);
    ObjectExplorerModel model(env, store);
    StudioNavigator navigator;
    PaneLayout panes(&defaults);
    EditorSidebarPane pane(&defaults);
    EditorSidebarContext context;
    context.explorer.editor = &editor;
    context.explorer.explorer = &model;
    context.explorer.connections = &connections;
    context.explorer.navigator = &navigator;
    context.panes = &panes;
    context.pane = &pane;
    EditorSidebar sidebar(context);
    sidebar.resize(320, 900);
    sidebar.show();
    ObjectExplorerView* view = sidebar.explorerView();
    ExplorerTreeView* tree = view->tree();
    int synced = 0;
    QObject::connect(tree->rows(), &ExplorerRowModel::synced, [&] { ++synced; });

    Stall stall;
    stall.clock.start();
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] { stall.tick(); });
    ticker.start();

    QElapsedTimer clock;
    clock.start();
    model.restore();
    const auto allColumns = [&] {
        if (!model.states().value(tablesID).isLoaded()) return false;
        for (auto it = columnFolders.rbegin(); it != columnFolders.rend(); ++it)
            if (!model.states().value(*it).isLoaded()) return false;
        return true;
    };
    if (!waitFor(allColumns, 600'000)) {
        std::fprintf(stderr, "the last columns never came: %s\n",
                     qPrintable(model.lastError().value_or(QString())));
        return 1;
    }
    waitFor([&] { return false; }, 300); // the last rows land
    std::printf("rows in the tree: %d after %d updates, %lld ms\n", tree->rows()->rowCount(), synced,
                static_cast<long long>(clock.elapsed()));
    std::printf("explorer view max stall ms while loading: %lld\n", static_cast<long long>(stall.worst));
    std::fflush(stdout);

    stall.reset();
    qint64 slowest = 0;
    QLineEdit* field = view->filterField();
    field->setFocus();
    const QString typed = QStringLiteral("column7");
    for (QChar c : typed) {
        waitFor([&] { return false; }, 120); // a typist's pace, past the model's change interval
        const int before = synced;
        const int rowsBefore = tree->rows()->rowCount();
        QElapsedTimer key;
        key.start();
        QTest::keyClick(field, c.toLatin1());
        waitFor([&] { return synced > before; }, 10'000);
        tree->viewport()->repaint();
        const qint64 ms = key.elapsed();
        slowest = std::max(slowest, ms);
        std::printf("keystroke '%c': %d -> %d rows in %lld ms\n", c.toLatin1(), rowsBefore,
                    tree->rows()->rowCount(), static_cast<long long>(ms));
    }
    for (int i = 0; i < int(typed.size()); ++i) {
        waitFor([&] { return false; }, 120);
        const int before = synced;
        QElapsedTimer key;
        key.start();
        QTest::keyClick(field, Qt::Key_Backspace);
        waitFor([&] { return synced > before; }, 10'000);
        tree->viewport()->repaint();
        slowest = std::max(slowest, key.elapsed());
    }
    std::printf("rows after clearing the filter: %d\n", tree->rows()->rowCount());
    std::printf("explorer view max stall ms while typing: %lld\n", static_cast<long long>(stall.worst));
    std::printf("explorer view keystroke ms: %lld\n", static_cast<long long>(slowest));
    return 0;
}
