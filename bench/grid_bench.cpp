// The read-only grid's source over a 1,000,000 x 10 result: nanoseconds per cell for a 50-row window
// at the top, the middle and the end (a view asks for just those cells), the memory the model adds,
// a sort by a text column, then copying 100,000 x 10 cells as tab-separated text and as HTML.
// Then the editor window's main thread while a 100,000-row result arrives from the TDS test server
// into a query tab: its longest turn (the longest the window does not answer), on the tab's first
// run and on the two runs after it. Goal: no turn over 50 ms. ORVEK_BENCH_TURNS_ONLY=1 runs only
// this part, for a profiler's run.
// The last line is "copy 100k ms: X", both copy forms together.
#include "quiet_desktop.h"
#include "result_rows.h"

#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Results/ResultCopy.h"
#include "AppLogic/Results/ResultTableModel.h"
#include "AppLogic/Settings/AppSettings.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "Persistence/ConnectionStore.h"
#include "Persistence/PasswordStore.h"
#include "Persistence/UserDefaults.h"
#include "SQLClient/FreeTDSConnection.h"
#include "SQLClient/FreeTDSEnvironment.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Window/EditorWindow.h"
#include "TextKit/TimeSource.h"
#include "support/TdsCatalog.h"
#include "support/TdsTestServer.h"
#include "throwaway_home.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace orvek;
using namespace orvek::test;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr std::int64_t rowCount = 1'000'000;
constexpr int window = 50;

double nsPerCell(const ResultTableModel& model, int top) {
    const int columns = model.columnCount();
    const int rounds = 400;
    qsizetype sink = 0;
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < rounds; ++round)
        for (int r = top; r < top + window; ++r)
            for (int c = 0; c < columns; ++c)
                sink += model.data(model.index(r, c)).toString().size();
    const double ns = double(timer.nsecsElapsed()) / (double(rounds) * window * columns);
    if (sink == 0) std::puts("");
    return ns;
}

// With ORVEK_BENCH_SLOWEST set: which deliveries of the main thread took longest, outermost only,
// for finding what a long turn spent its time on.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    struct Delivery {
        double ms;
        QString what;
    };
    std::vector<Delivery> slowest;
    bool notify(QObject* receiver, QEvent* event) override {
        if (m_depth > 0 || !m_timing) return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer t;
        t.start();
        const int type = int(event->type());
        const QString name = QString::fromLatin1(receiver->metaObject()->className());
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (ms > 15) slowest.push_back({ms, name + u" event "_s + QString::number(type)});
        return result;
    }
    void setTiming(bool on) { m_timing = on; }

private:
    int m_depth = 0;
    bool m_timing = false;
};

struct Password : PasswordStore {
    QString stored;
    std::expected<void, StoreError> setPassword(const QString& p, const QUuid&) override {
        stored = p;
        return {};
    }
    std::expected<std::optional<QString>, StoreError> password(const QUuid&) override { return stored; }
    std::expected<void, StoreError> deletePassword(const QUuid&) override { return {}; }
};

// The longest turns of the main thread while each of `runs` runs of the query brings its rows into
// a shown editor window: a timer that fires on every turn notes the longest gap between two firings.
// `editable`: the rows come from a table with a key, so the grid that shows them can edit them.
std::vector<double> longestTurns(int runs, bool editable) {
    QTemporaryDir dir;
    TdsTestServer server;
    TdsResultSet rows;
    rows.columns = {{u"id"_s, TdsType::Int},
                    {u"customer"_s, TdsType::NVarChar, 60},
                    {u"city"_s, TdsType::NVarChar, 40},
                    {u"total"_s, TdsType::Float},
                    {u"quantity"_s, TdsType::Int},
                    {u"status"_s, TdsType::VarChar, 20},
                    {u"note"_s, TdsType::NVarChar, 200},
                    {u"region"_s, TdsType::Int},
                    {u"code"_s, TdsType::VarChar, 12},
                    {u"score"_s, TdsType::Float}};
    rows.rows = {{QVariant(1), QVariant(u"Ada Lovelace"_s), QVariant(u"London"_s), QVariant(1234.5),
                  QVariant(3), QVariant(u"shipped"_s), QVariant(u"left at the door, signed by a neighbour"_s),
                  QVariant(7), QVariant(u"AX-1022"_s), QVariant(0.75)},
                 {QVariant(2), QVariant(u"Grace Brewster Murray Hopper"_s), QVariant(u"Arlington"_s),
                  QVariant(99.95), QVariant(12), QVariant(u"open"_s), QVariant(u""_s), QVariant(2),
                  QVariant(u"BQ-7"_s), QVariant(0.5)}};
    rows.generatedRowCount = 100000;
    server.addRule({u"SELECT * FROM orders"_s, false, {rows}});
    TdsResultSet customers;
    customers.columns = {{u"Id"_s, TdsType::Int, 0, 0, 0, false},
                         {u"Name"_s, TdsType::NVarChar, 200},
                         {u"Email"_s, TdsType::VarChar, 200}};
    customers.rows = {{QVariant(1), QVariant(u"Ada Lovelace"_s), QVariant(u"ada@example.org"_s)},
                      {QVariant(2), QVariant(u"Grace Hopper"_s), QVariant(u"grace@example.org"_s)}};
    customers.generatedRowCount = 100000;
    server.addRule({u"SELECT Id, Name, Email FROM dbo.Customers"_s, false, {customers}});
    server.addRule(TdsCatalog::sample().rule());
    const QString query =
        editable ? u"SELECT Id, Name, Email FROM dbo.Customers"_s : u"SELECT * FROM orders"_s;
    if (!server.start()) {
        std::fprintf(stderr, "server: %s\n", qPrintable(server.lastError()));
        return {};
    }
    auto store = std::make_shared<ConnectionStore>(dir.path(), TimeSource::live());
    auto passwords = std::make_shared<Password>();
    passwords->stored = server.options().password;
    const SavedConnection saved(QUuid::createUuid(), u"Bench"_s, u"127.0.0.1"_s, server.port(),
                                server.options().user, std::nullopt, false, false);
    (void)store->save({saved});
    auto defaults = std::make_shared<UserDefaults>(dir.path() + u"/defaults.json"_s, TimeSource::live());
    PersistedToggle actualPlan(AppSettings::includeActualPlanKey(), nullptr, false);
    PersistedToggle statistics(u"editorStatisticsIOTime"_s, nullptr, false);
    EditorWindowServices s{.env = {.time = TimeSource::live()}};
    s.env.connect = FreeTDSConnection::connectFunction();
    s.env.installID = u"BENCH"_s;
    s.env.passwords = passwords;
    s.env.connectionStore = store;
    s.defaults = defaults;
    s.actualPlan = &actualPlan;
    s.statistics = &statistics;
    EditorWindowModel model(std::move(s));
    KeymapStore keys(nullptr);
    bench::QuietDesktop desktop;
    bench::QuietWindows windows;
    bench::QuietAnalyses analyses;
    bench::QuietNavigation navigation;
    bench::QuietSidebar sidebar;
    EditorHub hub(model, desktop, windows, analyses, navigation, sidebar, defaults, &keys);
    hub.controllers().delays = EditorDelays{0, 0};
    EditorTabModel* tab =
        model.newTab(saved.id, editable ? std::optional<QString>(u"Shop"_s) : std::nullopt, query);
    EditorWindow window(hub);
    window.resize(1280, 820);
    window.show();
    // The offscreen platform exposes a shown window at once: the wait only lets its first paint settle.
    (void)QTest::qWaitForWindowExposed(&window);
    QApplication::processEvents();
    // The first run is the tab's first: it logs in as a user's first run does.

    std::vector<double> turns;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer sinceLast;
        double longest = 0;
        QTimer beat;
        beat.setInterval(0);
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longest = std::max(longest, double(sinceLast.nsecsElapsed()) / 1e6);
            sinceLast.restart();
        });
        sinceLast.start();
        beat.start();
        QCoro::waitFor(tab->runModel()->run(query, std::nullopt, 0, RunMode::script));
        // What the end of the run sets off (the grid's last refresh, the editable check) counts too.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 300)
            QApplication::processEvents();
        beat.stop();
        const auto& results = tab->runModel()->results();
        if (results.empty() || results.front().rows.size() != 100000)
            std::fprintf(stderr, "run %d: %zu rows\n", i,
                         results.empty() ? size_t(0) : results.front().rows.size());
        if (editable && tab->runModel()->resultEditors().value(0).kind != ResultEditorState::Kind::editable)
            std::fprintf(stderr, "run %d: the result is not editable (%s)\n", i,
                         qPrintable(tab->runModel()->resultEditors().value(0).reason));
        if (auto* timed = dynamic_cast<TimedApplication*>(qApp)) {
            for (const auto& d : timed->slowest)
                std::fprintf(stderr, "  run %d%s: %.1f ms in %s\n", i, editable ? " (editable)" : "", d.ms,
                             qPrintable(d.what));
            timed->slowest.clear();
        }
        turns.push_back(longest);
    }
    window.close();
    return turns;
}

} // namespace

int main(int argc, char** argv) {
    // First, before anything reads them: the program never sees the user's own folders.
    const orvek::bench::ThrowawayHome ownHome;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    FreeTDSEnvironment::setUp();
    TimedApplication app(argc, argv);
    app.setTiming(qEnvironmentVariableIsSet("ORVEK_BENCH_SLOWEST"));
    if (qEnvironmentVariableIsSet("ORVEK_BENCH_TURNS_ONLY")) {
        // The window part alone, for a profiler's run.
        for (bool editable : {false, true})
            for (double turn : longestTurns(3, editable))
                std::printf("longest turn ms%s: %.1f\n", editable ? " (editable)" : "", turn);
        return 0;
    }
    const ResultSetModel result = bench::wideResult(rowCount);
    const double before = bench::statusMB("VmRSS");
    ResultTableModel model;
    model.setSource([&] { return &result; });
    const double top = nsPerCell(model, 0);
    const double middle = nsPerCell(model, int(rowCount / 2));
    const double end = nsPerCell(model, int(rowCount - window));
    const double added = bench::statusMB("VmRSS") - before;
    std::printf("window of %d rows x %d columns, ns per cell: top %.1f, middle %.1f, end %.1f\n", window,
                model.columnCount(), top, middle, end);
    std::printf("model adds %.2f MB over a %lld-row result (no sort)\n", added,
                static_cast<long long>(rowCount));

    QElapsedTimer sortTimer;
    sortTimer.start();
    if (!qEnvironmentVariableIsSet("NOSORT")) model.sort(4, Qt::AscendingOrder);
    const qint64 sortMs = sortTimer.elapsed();
    std::printf("sort 1M rows by a text column: %lld ms, the permutation holds %.1f MB; sorted window %.1f "
                "ns per cell\n",
                static_cast<long long>(sortMs), rowCount * 8.0 / (1024 * 1024),
                nsPerCell(model, int(rowCount / 2)));
    model.clearSort();

    GridCellSelection selection(model.rowCount(), model.columnCount());
    selection.click({0, 0}, false, false);
    selection.click({99'999, 9}, true, false);
    QElapsedTimer timer;
    timer.start();
    const ResultBlock block = model.block(selection);
    const qint64 blockMs = timer.restart();
    const QString tsv = ResultCopy::tsv(block.columns, block.rows, true);
    const qint64 tsvMs = timer.restart();
    const QString html = ResultCopy::html(block.columns, block.rows, true);
    const qint64 htmlMs = timer.restart();
    std::printf("copy 100,000 x 10: block %lld ms, TSV %lld ms (%.1f MB of text), HTML %lld ms (%.1f MB)\n",
                static_cast<long long>(blockMs), static_cast<long long>(tsvMs),
                tsv.size() * 2.0 / (1024 * 1024), static_cast<long long>(htmlMs),
                html.size() * 2.0 / (1024 * 1024));
    timer.restart();
    const std::clock_t cpuStart = std::clock();
    const auto mime = model.copy(selection, true);
    const qint64 bothMs = timer.elapsed();
    // The machine may be shared: the processor time shows what the copy itself costs.
    std::printf("copy both forms: %lld ms wall, %.0f ms processor\n", static_cast<long long>(bothMs),
                double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC);
    std::printf("peak RSS %.1f MB\n", bench::statusMB("VmHWM"));
    for (bool editable : {false, true}) {
        const std::vector<double> turns = longestTurns(3, editable);
        if (turns.size() == 3)
            std::printf("longest main-thread turn ms while a 100,000-row result arrives%s: first run %.1f, "
                        "then %.1f and %.1f\n",
                        editable ? " (editable, from a table with a key)" : "", turns[0], turns[1], turns[2]);
    }
    std::printf("copy 100k ms: %lld\n", static_cast<long long>(bothMs));
    return mime->text().isEmpty() ? 1 : 0;
}
