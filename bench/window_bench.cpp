// The editor window at scale, offscreen: 30 query tabs of 5,000-line scripts, five of them holding
// 100,000-row results, switched by clicking their chips until painted, then split and unsplit.
// Goals: the median tab switch under 10 ms, the worst under 100 ms. Beside them, the dialect
// sniffer on one of the scripts, skipping markers and searching for every one. With
// --sniff-on-main-thread, tabs are sniffed on the main thread as they were before: the anchor for the
// switch figures.
// Last line: "tab switch ms: X" (median). ORVEK_BENCH_EACH=1 prints every switch; ORVEK_BENCH_TABS=n
// opens only the first n tabs, for a profiler's run.

#include "AppLogic/Dialect/TabDialect.h"
#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Query/QueryRunModel.h"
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
#include "SQLKit/Dialect/SQLDialectSniffer.h"
#include "StudioUI/Hubs/DialectSniffing.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/TabStrip.h"
#include "StudioUI/Window/EditorWindow.h"
#include "TextKit/TimeSource.h"
#include "TextKit/Unicode.h"
#include "quiet_desktop.h"
#include "support/TdsTestServer.h"
#include "throwaway_home.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFuture>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace orvek;
using namespace orvek::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Holds a single password in memory and ignores the connection id, so every lookup returns the
// same string and a delete reports success without clearing it. That is enough here, where just
// one connection is saved.
struct Password : PasswordStore {
    QString stored;
    std::expected<void, StoreError> setPassword(const QString& p, const QUuid&) override {
        stored = p;
        return {};
    }
    std::expected<std::optional<QString>, StoreError> password(const QUuid&) override { return stored; }
    std::expected<void, StoreError> deletePassword(const QUuid&) override { return {}; }
};

QString script(int tab) {
    QString text;
    text.reserve(5000 * 60);
    for (int line = 0; line < 5000; ++line) {
        if (line % 25 == 0)
            text +=
                u"-- section "_s + QString::number(line / 25) + u" of tab "_s + QString::number(tab) + u'\n';
        else if (line % 25 == 24)
            text += u"GO\n"_s;
        else
            text +=
                u"SELECT o.id, o.total, c.name FROM dbo.Orders AS o JOIN dbo.Customers AS c ON c.id = o.customer_id WHERE o.id = "_s +
                QString::number(line) + u";\n"_s;
    }
    return text;
}

// Read from nanoseconds to keep the fraction: elapsed() gives whole milliseconds, too coarse for
// the goals here.
double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// Sniffs a long text at once on the main thread, for comparison with the hub's check pool.
struct SniffAtOnce final : DialectSniffing {
    // Ignores the pool and finishes detection before returning, so the future is already complete
    // and the cost falls on the calling thread.
    QFuture<DialectGuess> sniff(QThreadPool&, QString text) override {
        return QtFuture::makeReadyFuture(SQLDialectSniffer::detect(TabDialect::judgedPart(text)));
    }
};

} // namespace

int main(int argc, char** argv) {
    // First, before anything reads them: the program never sees the user's own folders.
    const orvek::bench::ThrowawayHome ownHome;
    // Has to come before QApplication is constructed, which is when Qt picks its platform plugin.
    // A platform already named in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Looks at the first argument alone, and before QApplication takes out of argv the options it
    // recognises.
    const bool sniffOnMainThread = argc > 1 && std::strcmp(argv[1], "--sniff-on-main-thread") == 0;
    FreeTDSEnvironment::setUp();
    QApplication app(argc, argv);
    QTemporaryDir dir;

    TdsTestServer server;
    TdsResultSet big;
    big.columns = {{u"id"_s, TdsType::Int}, {u"name"_s, TdsType::NVarChar, 50}};
    big.rows = {{QVariant(1), QVariant(u"customer"_s)}, {QVariant(2), QVariant(u"another customer"_s)}};
    big.generatedRowCount = 100000;
    server.addRule({u"SELECT id, name FROM big"_s, false, {big}});
    // Started before the connection is saved below, because that connection records the server's
    // port.
    if (!server.start()) {
        std::fprintf(stderr, "server: %s\n", qPrintable(server.lastError()));
        return 1;
    }
    auto store = std::make_shared<ConnectionStore>(dir.path(), TimeSource::live());
    auto passwords = std::make_shared<Password>();
    // The test server's own password, in place before any tab logs in with it.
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
    // The services hold plain pointers to the two toggles, so these are declared ahead of the
    // model and outlive it.
    s.actualPlan = &actualPlan;
    s.statistics = &statistics;
    EditorWindowModel model(std::move(s));
    KeymapStore keys(nullptr);
    bench::QuietDesktop desktop;
    bench::QuietWindows windows;
    bench::QuietAnalyses analyses;
    bench::QuietNavigation navigation;
    bench::QuietSidebar sidebar;
    SniffAtOnce atOnce;
    EditorHubServices hubServices;
    // Without the flag the field keeps its default and the hub sniffs in its own way. The hub gets
    // a bare pointer, so atOnce must be declared before it.
    if (sniffOnMainThread) hubServices.dialectSniffing = &atOnce;
    EditorHub hub(model, desktop, windows, analyses, navigation, sidebar, defaults, &keys,
                  std::move(hubServices));
    hub.controllers().delays = EditorDelays{0, 0};

    // Clamping guarantees at least one tab, which the split further down relies on: 0 or text that
    // is not a number gives 1, and 50 gives 30.
    const int tabCount = qEnvironmentVariableIsSet("ORVEK_BENCH_TABS")
                             ? std::clamp(qEnvironmentVariableIntValue("ORVEK_BENCH_TABS"), 1, 30)
                             : 30;
    std::vector<EditorTabModel*> tabs;
    for (int i = 0; i < tabCount; ++i)
        tabs.push_back(model.newTab(saved.id, std::nullopt, script(i)));
    // Picks every sixth tab: 0, 6, 12, 18 and 24 out of 30. Each run is waited for before the next
    // starts, so no query is still executing when the switches are timed.
    for (int i = 0; i * 6 < tabCount; ++i) {
        QueryRunModel* run = tabs[size_t(i * 6)]->runModel();
        QCoro::waitFor(run->run(u"SELECT id, name FROM big"_s, std::nullopt, 0, RunMode::script));
    }
    EditorWindow window(hub);
    window.resize(1280, 820);
    window.show();
    // The offscreen platform exposes a shown window at once: the wait only lets its first paint settle.
    (void)QTest::qWaitForWindowExposed(&window);
    QApplication::processEvents();

    std::vector<double> switches;
    std::vector<double> firstShows;
    // With 30 tabs, three rounds give up to 90 switches. The first round pays for whatever a tab
    // sets up when first shown, so its times are also kept apart; the later two rounds revisit,
    // and so weigh more in the overall median.
    for (int round = 0; round < 3; ++round) {
        for (size_t index = 0; index < tabs.size(); ++index) {
            EditorTabModel* tab = tabs[index];
            TabStrip* strip = window.groupsArea()->groupView(0)->strip();
            QToolButton* chip = strip->chip(tab->id());
            if (!chip) continue;
            // Started after the chip is looked up, so the lookup is not part of the figure.
            QElapsedTimer t;
            t.start();
            QTest::mouseClick(chip, Qt::LeftButton);
            // The click is delivered synchronously, this runs the events it left queued, and
            // repaint() then paints at once instead of scheduling a paint. Without these two steps
            // the time would stop before the new tab is drawn.
            QApplication::processEvents();
            window.repaint();
            switches.push_back(ms(t));
            if (round == 0) firstShows.push_back(switches.back());
            if (qEnvironmentVariableIsSet("ORVEK_BENCH_EACH"))
                std::printf("round %d tab %zu: %.1f\n", round, index, switches.back());
        }
    }
    QElapsedTimer t;
    t.start();
    model.split(*model.selectedTab(), SplitOrientation::right);
    QApplication::processEvents();
    window.repaint();
    const double split = ms(t);
    // The timer is reused, so the split time has to be read before this restart.
    t.restart();
    model.unsplit();
    QApplication::processEvents();
    window.repaint();
    const double unsplit = ms(t);

    // What a tab's first show spends judging its script's dialect, and what it spent before markers
    // were skipped.
    const QString sniffed = script(0);
    // Cut outside both timings, and on a grapheme boundary so that no character is split. Both
    // searches below judge this same stretch, so their guesses can be compared.
    const QStringView judged = Unicode::graphemePrefix(sniffed, TabDialect::sniffLimit);
    t.restart();
    const DialectGuess skipping = SQLDialectSniffer::detect(judged);
    const double skippingMs = ms(t);
    t.restart();
    const DialectGuess every = SQLDialectSniffer::detectWithEveryMarker(judged);
    const double everyMs = ms(t);

    // The median and worst figures are read by position, so both lists must be sorted first. For
    // an even count the median is the upper of the two middle values: of 90 switches, index 45.
    std::sort(switches.begin(), switches.end());
    std::sort(firstShows.begin(), firstShows.end());
    const double median = switches[switches.size() / 2];
    // The count of tabs with results rounds up to match the loop that ran the queries: 30 tabs
    // give 35 / 6 = 5, and 7 tabs give 12 / 6 = 2 (tabs 0 and 6).
    std::printf("tabs: %d (%d with 100,000-row results), switches: %zu, sniffed %s\n", tabCount,
                (tabCount + 5) / 6, switches.size(),
                sniffOnMainThread ? "on the main thread" : "off the main thread");
    std::printf("split ms: %.1f, unsplit ms: %.1f\n", split, unsplit);
    std::printf("dialect sniff ms (%lld units): %.1f, searching for every marker: %.1f%s\n",
                static_cast<long long>(judged.size()), skippingMs, everyMs,
                skipping == every ? "" : " (judgements differ!)");
    if (!firstShows.empty())
        std::printf("first shows ms: median %.1f, worst %.1f\n", firstShows[firstShows.size() / 2],
                    firstShows.back());
    std::printf("worst tab switch ms: %.1f\n", switches.back());
    std::printf("tab switch ms: %.1f\n", median);
    window.close();
    // The goals are not enforced by the exit status: slow switches or differing judgements show in
    // the printed lines alone, while a server that cannot start returns 1.
    return 0;
}
