// The window's views driven directly: 2,000 one-row result sets arriving from the TDS test server in
// a query tab's results pane; a 9 MB plan file of 50,000 operators read and parsed on the pool, then
// shown as the plan tab shows it; a 10 MB script on one line opened in the editor (word wrap on, the
// window's default), shown, and read to its end and back, once in ASCII and once with accented notes.
// Stage timings of the plan (parse, layout, first paint) are printed beside it.
#include "../large_inputs.h"
#include "Cases.h"
#include "TurnWatch.h"

#include "AppLogic/Async/OffMainThread.h"
#include "AppLogic/PlanFiles/PlanFiles.h"
#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/AppSettings.h"
#include "OrvekUI/Editor/LongLineView.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Plans/PlanDiagramArea.h"
#include "OrvekUI/Plans/PlanView.h"
#include "SQLClient/FreeTDSConnection.h"
#include "SQLClient/FreeTDSEnvironment.h"
#include "SQLKit/Plans/PlanLayout.h"
#include "StudioUI/Results/ResultsPane.h"
#include "TextKit/TimeSource.h"
#include "support/TdsTestServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;
using namespace orvek;
using namespace orvek::test;

namespace orvek::bench {

double viewResultSets(TurnWatch& watch) {
    TdsTestServer server;
    server.addRule({QStringLiteral("^SET ANSI_NULLS ON;"), true, {}});
    TdsResultSet spid;
    spid.columns = {{QStringLiteral("spid"), TdsType::SmallInt}};
    spid.rows = {{QVariant(qlonglong(51))}};
    server.addRule({QStringLiteral("SELECT @@SPID AS spid"), false, {spid}});
    std::vector<TdsAction> sets;
    for (int i = 0; i < 2000; ++i) {
        TdsResultSet one;
        one.columns = {{QStringLiteral("n"), TdsType::Int}};
        one.rows = {{QVariant(qlonglong(i))}};
        sets.push_back(std::move(one));
    }
    const QString query = QStringLiteral("EXEC dbo.EveryCheck");
    server.addRule({query, false, std::move(sets)});
    if (!server.start()) {
        std::fprintf(stderr, "test server: %s\n", qPrintable(server.lastError()));
        return -1;
    }
    PersistedToggle actualPlan(AppSettings::includeActualPlanKey(), nullptr, false,
                               PersistedToggle::Reading::lenient);
    PersistedToggle statistics(QStringLiteral("editorStatisticsIOTime"), nullptr, false);
    PersistedToggle dataBars(QStringLiteral("resultsDataBars"), nullptr, false);
    const ConnectionConfig config(QStringLiteral("127.0.0.1"), server.port(), server.options().user,
                                  server.options().password, std::nullopt, false, false,
                                  QStringLiteral("window_turn_bench"));
    // Every field named: the benchmarks build without the tests' leave to skip some.
    QueryRunModel model(
        QueryRunServices{.connect = [config]() { return FreeTDSConnection::connectFunction()(config); },
                         .connectionName = QStringLiteral("bench"),
                         .database = std::nullopt,
                         .isProduction = false,
                         .environment = std::nullopt,
                         .rowCap = 100000,
                         .history = nullptr,
                         .confirm = [](QString) -> QCoro::Task<bool> { co_return true; },
                         .confirmDestructive = {},
                         .dmlGuard = [] { return DMLGuard::off; },
                         .guardLevels = {},
                         .actualPlan = &actualPlan,
                         .statistics = &statistics,
                         .time = TimeSource::live()});
    QCoro::waitFor(model.ensureConnection());
    ResultsPaneInputs inputs;
    inputs.run = &model;
    inputs.dataBars = &dataBars;
    ResultsPane pane(std::move(inputs));
    pane.resize(1280, 420);
    pane.show();
    settle(5);
    QElapsedTimer whole;
    whole.start();
    watch.start();
    QCoro::waitFor(model.run(query, std::nullopt, 0, RunMode::script));
    settle(5);
    const double longest = watch.stop();
    const bool shown = model.results().size() == 2000 &&
                       pane.tabStrip()->title(1999) == QStringLiteral("Result 2000") && pane.tab() == 0 &&
                       pane.tabStrip()->current() == 0;
    std::printf("2,000 one-row result sets: in %.0f ms, longest turn %.1f ms, every tab shown: %s\n",
                msSince(whole), longest, shown ? "yes" : "NO");
    return longest;
}

double viewLargePlan(TurnWatch& watch) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/report.sqlplan");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return -1;
        // ORVEK_PLAN_SHAPE=branches,joins: another shape of plan, for a profiler's run.
        const QList<QByteArray> shape = qgetenv("ORVEK_PLAN_SHAPE").split(',');
        file.write(QByteArray::fromStdString(shape.size() == 2
                                                 ? LargeInputs::plan(shape[0].toInt(), shape[1].toInt())
                                                 : LargeInputs::largePlan()));
    }
    QElapsedTimer t;
    t.start();
    const auto read = PlanFiles::read(path);
    const double parse = msSince(t);
    if (!read) {
        std::fprintf(stderr, "plan: %s\n", qPrintable(read.error().message));
        return -1;
    }
    t.restart();
    const PlanDiagram diagram = PlanLayout::layout(*read->statements[0].nodes);
    const double layout = msSince(t);
    std::printf(
        "plan of %.1f MB, %zu operators laid out: read and parse %.0f ms (on the pool), layout %.1f ms\n",
        double(QFileInfo(path).size()) / 1e6, diagram.nodes.size(), parse, layout);

    QElapsedTimer whole;
    whole.start();
    watch.start();
    // As the window opens a plan file: read and parsed on the pool, then shown.
    auto opening = [](QString file) -> QCoro::Task<std::expected<PlanDocument, PlanFileError>> {
        auto reading = offMainThread([file] { return PlanFiles::read(file); });
        co_return co_await reading;
    };
    auto document = QCoro::waitFor(opening(path));
    if (!document) return -1;
    PlanView::Inputs inputs;
    inputs.documents = {std::move(*document)};
    t.restart();
    PlanView pane(std::move(inputs));
    pane.resize(1280, 860);
    pane.show();
    settle(5);
    // A long plan is laid out on the pool: shown means its diagram is drawn.
    while (pane.diagramArea()->sections().front().shaping)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    settle(5);
    pane.repaint();
    const double shown = msSince(t);
    settle(5);
    const double longest = watch.stop();
    std::printf("50,000-operator plan: opened and painted in %.0f ms (shown %.0f ms), longest turn %.1f ms\n",
                msSince(whole), shown, longest);
    return longest;
}

// `accented`: its notes in French, so that no position on the line is one byte a unit.
namespace {

double oneLineScript(TurnWatch& watch, bool accented) {
    QString text = QString::fromStdString(LargeInputs::oneLineScript(180000));
    if (accented) text.replace(u"a note about"_s, u"une note \u00e0 propos de l'\u00e9v\u00e9nement"_s);
    SQLEditorControllerPrivate editor;
    editor.setWordWrap(true);
    editor.textView()->resize(900, 700);
    editor.textView()->show();
    settle(5);
    QElapsedTimer whole;
    whole.start();
    watch.start();
    editor.setText(text);
    while (editor.isLoading())
        QApplication::processEvents();
    settle(5);
    editor.textView()->repaint();
    settle(5);
    // Then to its end and back, as a reader would: only the rows on screen are drawn.
    QWidget* shown = editor.longLineView() ? static_cast<QWidget*>(editor.longLineView()) : editor.textView();
    QTest::keyClick(shown, Qt::Key_End, Qt::ControlModifier);
    editor.textView()->repaint();
    QTest::keyClick(shown, Qt::Key_Home, Qt::ControlModifier);
    editor.textView()->repaint();
    settle(5);
    const double longest = watch.stop();
    std::printf(
        "%.1f MB script on one line: opened and painted in %.0f ms, longest turn %.1f ms, text whole: "
        "%s, in the long-line view: %s\n",
        double(text.size()) / 1e6, msSince(whole), longest, editor.text() == text ? "yes" : "NO",
        editor.longLineView() ? "yes" : "no");
    return longest;
}

} // namespace

double viewScripts(TurnWatch& watch) {
    return std::max(oneLineScript(watch, false), oneLineScript(watch, true));
}

} // namespace orvek::bench
