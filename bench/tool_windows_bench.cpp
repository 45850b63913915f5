// The tool windows, offscreen: a schema compare tab of 5,000 objects (one in ten different, identical
// ones listed too) taking filter keystrokes, each measured until the list has the new rows and the
// tab has repainted; then a SQL search showing 5,000 hits, and the preview of a 20,000-line
// definition holding 2,000 matches. The search reads a client-side catalog: no server is involved.
// Then, when the TDS test server is built, a run on 4 loopback servers of 10 user databases each,
// 5,000 rows a database, through the Run on Several Servers window: the whole run, and the merged
// grid shown (publish to painted; goal < 200 ms).
// Last line "compare filter keystroke ms: X" (the slowest keystroke; goal <= 50; preview goal < 100).
#include "AppLogic/Tools/SQLSearchModel.h"
#include "AppLogic/Tools/SchemaCompareModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "OrvekUI/Editor/CompareEditors.h"
#include "SQLKit/Search/SQLSearch.h"
#include "StudioUI/Tools/HighlightedTextView.h"
#include "StudioUI/Tools/SQLSearchView.h"
#include "StudioUI/Tools/SchemaCompareTabView.h"
#include "throwaway_home.h"

#ifdef ORVEK_BENCH_TDS
#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/MultiServer/MultiServerQueryModel.h"
#include "AppLogic/MultiServer/MultiServerScope.h"
#include "Persistence/PasswordStore.h"
#include "Persistence/UserDefaults.h"
#include "SQLClient/FreeTDSConnection.h"
#include "StudioUI/Shell/EditorDoors.h"
#include "StudioUI/Shell/SavedConnectionSource.h"
#include "StudioUI/Tools/MultiServerWindow.h"
#include "TextKit/TimeSource.h"
#include "support/TdsTestServer.h"

#include <QHash>
#include <QTemporaryDir>
#endif

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

double msSince(const QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

void drain() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::vector<CompareObject> compareSide(int count, bool changed) {
    std::vector<CompareObject> out;
    out.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const QString name = u"Object%1"_s.arg(i, 5, 10, QChar(u'0'));
        const bool differs = changed && i % 10 == 0;
        const QString body = u"CREATE VIEW [dbo].["_s + name + u"] AS SELECT "_s +
                             QString::number(differs ? i + 1 : i) + u" AS n, 'text' AS label"_s;
        out.push_back(CompareObject::make(i % 2 ? CompareObjectType::view : CompareObjectType::procedure,
                                          u"dbo"_s, name, body));
    }
    return out;
}

double compareKeystrokes(int count) {
    EditorWindowModel editor(EditorWindowServices{.env = {.time = TimeSource::live()}});
    const auto source = compareSide(count, false);
    const auto target = compareSide(count, true);
    SchemaCompareModel::Reader reader = [&](DatabaseEndpoint endpoint, SchemaCompareModel::Progress,
                                            std::stop_token) -> QCoro::Task<SchemaCompareModel::ReadResult> {
        co_return endpoint.database == u"A" ? source : target;
    };
    SchemaCompareModel compare(DatabaseEndpoint{QUuid::createUuid(), u"alpha"_s, u"A"_s},
                               DatabaseEndpoint{QUuid::createUuid(), u"beta"_s, u"B"_s}, reader);
    CompareEditorsController editors;
    QCoro::waitFor(compare.start());
    SchemaCompareTabView view(editor, compare, editors);
    view.resize(1280, 800);
    view.show();
    view.showSame()->setChecked(true);
    drain();
    view.repaint();
    std::fprintf(stdout, "compare: %d objects, %d different, listed %d kinds\n", count,
                 compare.comparison() ? compare.comparison()->changedCount() : 0,
                 int(compare.groups().size()));

    double slowest = 0;
    auto stroke = [&](auto press) {
        QElapsedTimer timer;
        timer.start();
        press();
        drain();
        view.repaint();
        slowest = std::max(slowest, msSince(timer));
    };
    for (const QChar c : u"object0"_s)
        stroke([&] { QTest::keyClick(view.filterField(), c.toLatin1()); });
    for (int i = 0; i < 7; ++i)
        stroke([&] { QTest::keyClick(view.filterField(), Qt::Key_Backspace); });
    return slowest;
}

// A catalog of one database: `tables` tables named after orders and one procedure whose text has
// `lines` lines, every tenth naming an order.
SQLSearchModel::Query searchCatalog(int tables, int lines) {
    QString definition;
    definition.reserve(lines * 40);
    definition += u"CREATE PROCEDURE dbo.usp_Big\nAS\n"_s;
    for (int i = 0; i < lines; ++i)
        definition += i % 10 == 0 ? u"SELECT * FROM dbo.Orders WHERE id = %1;\n"_s.arg(i)
                                  : u"-- line %1 of the nightly procedure\n"_s.arg(i);
    return [tables, definition](QString sql) -> QCoro::Task<RowsResult> {
        std::vector<SQLRow> rows;
        auto one = [](QStringList columns, std::vector<SQLValue> values) { return SQLRow(columns, values); };
        if (sql == SQLSearch::databasesQuery()) {
            rows.push_back(one({u"name"_s}, {SQLValue::fromString(u"Sales"_s)}));
        } else if (sql == SQLSearch::jobsStampQuery() || sql.startsWith(u"SELECT CAST(COUNT_BIG"_s)) {
            rows.push_back(one({u"stamp"_s}, {SQLValue::fromString(u"1|2026-12-01T10:00:00"_s)}));
        } else if (sql == SQLSearch::jobsIndexQuery()) {
        } else {
            const QStringList columns{u"k"_s, u"s"_s, u"n"_s, u"t"_s, u"c"_s, u"ct"_s, u"d"_s};
            auto text = [](const QString& s) { return SQLValue::fromString(s); };
            for (int i = 0; i < tables; ++i)
                rows.push_back(one(
                    columns,
                    {text(u"o"_s), text(u"dbo"_s), text(u"Orders%1"_s.arg(i)), text(u"U"_s), {}, {}, {}}));
            rows.push_back(
                one(columns, {text(u"o"_s), text(u"dbo"_s), text(u"usp_Big"_s), text(u"P"_s), {}, {}, {}}));
            rows.push_back(one(
                columns,
                {text(u"m"_s), text(u"dbo"_s), text(u"usp_Big"_s), text(u"P"_s), {}, {}, text(definition)}));
        }
        co_return rows;
    };
}

#ifdef ORVEK_BENCH_TDS
class BenchPasswords final : public PasswordStore {
public:
    std::expected<void, StoreError> setPassword(const QString& password, const QUuid& id) override {
        m_passwords.insert(id, password);
        return {};
    }
    std::expected<std::optional<QString>, StoreError> password(const QUuid& id) override {
        if (!m_passwords.contains(id)) return std::optional<QString>();
        return std::optional<QString>(m_passwords.value(id));
    }
    std::expected<void, StoreError> deletePassword(const QUuid& id) override {
        m_passwords.remove(id);
        return {};
    }

private:
    QHash<QUuid, QString> m_passwords;
};

// The servers of the run, as the window reads its saved connections.
class BenchConnections final : public SavedConnectionSource {
public:
    explicit BenchConnections(std::vector<SavedConnection> list)
        : m_list(std::move(list)) {}
    std::vector<SavedConnection> savedConnections() override { return m_list; }

private:
    std::vector<SavedConnection> m_list;
};

// The editor window behind the measured one: nothing opens in it.
class QuietEditor final : public EditorDoors {
public:
    void openQuery(std::optional<QUuid>, const QString&, const QString&) override {}
    void openText(const QString&, EditorLanguage, const QString&) override {}
    void chooseFiles() override {}
    void chooseFolder() override {}
};

// 4 servers x 10 databases x 5,000 rows: the run's time, and the merged grid's publish to painted.
void mergedRun() {
    using namespace orvek::test;
    constexpr int serverCount = 4, databaseCount = 10, rowCount = 5'000;
    const QString script = u"SELECT OrderID, CustomerName, Total, OrderedAt FROM dbo.Orders"_s;
    TdsResultSet rows;
    rows.columns = {{u"OrderID"_s, TdsType::Int, 4},
                    {u"CustomerName"_s, TdsType::NVarChar, 200},
                    {u"Total"_s, TdsType::Float, 8},
                    {u"OrderedAt"_s, TdsType::NVarChar, 60}};
    for (int i = 0; i < rowCount; ++i)
        rows.rows.push_back({QVariant(qlonglong(i + 1)), QVariant(u"Customer %1"_s.arg(i % 977)),
                             QVariant(i * 1.25),
                             QVariant(u"2026-12-%1 10:00:00"_s.arg(1 + i % 28, 2, 10, QChar(u'0')))});
    TdsResultSet databases;
    databases.columns = {{u"name"_s, TdsType::NVarChar, 128}};
    for (int d = 0; d < databaseCount; ++d)
        databases.rows.push_back({QVariant(u"Shop%1"_s.arg(d, 2, 10, QChar(u'0')))});

    std::vector<std::unique_ptr<TdsTestServer>> servers;
    std::vector<SavedConnection> saved;
    auto passwords = std::make_shared<BenchPasswords>();
    for (int s = 0; s < serverCount; ++s) {
        auto server = std::make_unique<TdsTestServer>();
        if (!server->start()) {
            std::fprintf(stdout, "merged run: the test server didn't start\n");
            return;
        }
        TdsRule list;
        list.pattern = QString::fromUtf16(MultiServerScopeRules::userDatabasesQuery);
        list.actions = {databases};
        server->addRule(list);
        TdsRule answer;
        answer.pattern = script;
        answer.actions = {rows};
        server->addRule(answer);
        SavedConnection c(QUuid::createUuid(), u"Server %1"_s.arg(s + 1), u"127.0.0.1"_s, server->port(),
                          server->options().user, std::nullopt, false, false, std::nullopt,
                          ConnectionColorTag::none);
        (void)passwords->setPassword(server->options().password, c.id);
        saved.push_back(c);
        servers.push_back(std::move(server));
    }
    AppEnvironment env{.time = TimeSource::live()};
    env.connect = FreeTDSConnection::connectFunction();
    env.installID = u"BENCH"_s;
    env.passwords = passwords;

    QPointer<MultiServerWindow> window;
    BenchConnections connections(saved);
    QuietEditor editor;
    // The standard guard levels, from defaults of the bench's own.
    QTemporaryDir defaultsDir;
    UserDefaults defaults(defaultsDir.path() + u"/defaults.json"_s, TimeSource::live());
    window = new MultiServerWindow(
        MultiServerWindow::liveModel(env, defaults, [&window] { return window.data(); }),
        {.connections = connections, .editor = editor});
    window->resize(MultiServerWindow::defaultSize);
    window->show();
    drain();
    MultiServerQueryModel& model = window->model();
    model.setServers(saved);
    model.setScope(MultiServerScopes::EveryUserDatabase{});

    // Every publication is timed to the window's repaint; the last one carries the whole grid.
    double lastShown = 0, slowestShown = 0;
    QObject::connect(&model, &MultiServerQueryModel::outcomesChanged, window, [&] {
        QElapsedTimer shown;
        shown.start();
        drain();
        window->repaint();
        lastShown = msSince(shown);
        slowestShown = std::max(slowestShown, lastShown);
    });
    QElapsedTimer run;
    run.start();
    QCoro::waitFor(model.run(script));
    const double runMs = msSince(run);
    QElapsedTimer last;
    last.start();
    drain();
    window->repaint();
    std::fprintf(
        stdout,
        "merged run: %d servers x %d databases x %d rows, %zu outcome lines, %zu rows kept: run %.0f "
        "ms, last publish shown in %.1f ms (slowest %.1f; goal < 200)\n",
        serverCount, databaseCount, rowCount, model.outcomes().size(), model.rows().size(), runMs,
        std::max(lastShown, msSince(last)), slowestShown);
    delete window.data();
}
#endif

} // namespace

int main(int argc, char** argv) {
    // First, before anything reads them: the program never sees the user's own folders.
    const orvek::bench::ThrowawayHome ownHome;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int objects = argc > 1 ? std::max(10, QString::fromLocal8Bit(argv[1]).toInt()) : 5'000;

    // --- SQL search: 5,000 hits, then the big definition's preview.
    SQLSearchModel search(u"alpha"_s, searchCatalog(objects - 1, 20'000));
    SQLSearchView view(search, QUuid::createUuid(), {}, {}, {}, std::chrono::milliseconds(250));
    view.resize(980, 680);
    view.show();
    drain();
    search.setTerm(u"Orders"_s);
    QElapsedTimer shown;
    bool timing = false;
    double hitsMs = 0;
    QObject::connect(&search, &SQLSearchModel::hitsChanged, [&] {
        shown.start();
        timing = true;
    });
    QCoro::waitFor(search.start());
    drain();
    view.repaint();
    if (timing) hitsMs = msSince(shown);
    std::fprintf(stdout, "search: %zu hits shown in %.1f ms (%s)\n", search.hits().size(), hitsMs,
                 qPrintable(search.status()));

    int big = -1;
    for (std::size_t i = 0; i < search.hits().size(); ++i)
        if (search.hits()[i].name == u"usp_Big" && search.hits()[i].matchDescription() == u"Definition")
            big = int(i);
    double previewMs = -1;
    if (big >= 0) {
        QElapsedTimer timer;
        timer.start();
        view.table()->setCurrentIndex(view.table()->model()->index(big, 0));
        drain();
        view.repaint();
        previewMs = msSince(timer);
        std::fprintf(stdout, "preview: %zu marks over %d lines in %.1f ms (goal < 100)\n",
                     view.previewText()->marks().size(), view.previewText()->blockCount(), previewMs);
    } else {
        std::fprintf(stdout, "preview: the definition hit is missing\n");
    }

#ifdef ORVEK_BENCH_TDS
    // --- Run on several servers.
    mergedRun();
#endif

    // --- Schema compare.
    const double keystroke = compareKeystrokes(objects);
    std::fprintf(stdout, "compare filter keystroke ms: %.1f\n", keystroke);
    return 0;
}
