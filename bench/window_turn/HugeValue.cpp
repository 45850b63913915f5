// A query tab of the composed window selects one nvarchar(max) value of 60 MB (as UTF-16: 31.5
// million characters on lines of a hundred, a few accented): the run chord pressed in its editor,
// the value streamed from the TDS test server in PLP chunks, until the run has ended and the grid
// has drawn it. The peak is counted above the memory before the run, less the value's UTF-16 size.
#include "Cases.h"
#include "ComposedWindow.h"
#include "TurnWatch.h"

#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Results/ResultGridView.h"
#include "StudioUI/Results/ResultTableView.h"
#include "StudioUI/Results/ResultsPane.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QTest>

#include <cstdio>

namespace orvek::bench {

namespace {

QString hugeText(qsizetype units) {
    const QString line = QStringLiteral(
        "Le café de la rue du Faubourg ouvre à sept heures; the quick brown fox jumps over it.\n");
    QString text;
    text.reserve(units);
    while (text.size() + line.size() <= units)
        text += line;
    text += QString(units - text.size(), u'x');
    return text;
}

} // namespace

double composedHugeValue(TurnWatch& watch) {
    constexpr qsizetype units = 30 * 1024 * 1024; // 60 MB as UTF-16
    const double inputMB = double(units) * 2 / (1024 * 1024);
    test::TdsTestServer server;
    ComposedWindow::answerVersionProbe(server);
    test::TdsResultSet set;
    set.columns = {{QStringLiteral("Body"), test::TdsType::NVarChar, -1}};
    set.rows = {{QVariant(hugeText(units))}};
    const QString query = QStringLiteral("SELECT Body FROM dbo.Documents WHERE Id = 1");
    server.addRule({query, false, {std::move(set)}});
    if (!server.start()) {
        std::fprintf(stderr, "test server: %s\n", qPrintable(server.lastError()));
        return -1;
    }
    ComposedWindow app;
    const SavedConnection saved = app.addServer(server);
    app.start();
    EditorTabView* view = app.queryTab(saved, query);
    if (!view) return -1;
    QueryRunModel& run = *view->tab()->runModel();
    const double before = PeakMemory::resetMB();
    QElapsedTimer whole;
    whole.start();
    watch.start();
    app.pressRun(*view);
    ResultGridView* grid = nullptr;
    const bool finished =
        turnUntil([&] { return run.isRunning(); }, 60) && turnUntil([&] { return !run.isRunning(); }) &&
        turnUntil(
            [&] {
                grid = view->results() ? view->results()->findChild<ResultGridView*>() : nullptr;
                return grid && grid->model()->rowCount() == 1;
            },
            60);
    if (!finished) {
        std::fprintf(stderr, "results %zu, rows %zu\n", run.results().size(),
                     run.results().empty() ? size_t(0) : run.results().front().rows.size());
        for (const RunMessage& m : run.messages())
            std::fprintf(stderr, "message: %s\n", qPrintable(m.text.left(300)));
    }
    settle(20);
    // Drawn: the grid paints its cell now, as the screen would.
    if (grid) grid->table()->viewport()->repaint();
    settle(5);
    const double longest = watch.stop();
    const double peak = PeakMemory::peakMB() - before;
    const QString shown = grid ? grid->model()->data(grid->model()->index(0, 0)).toString() : QString();
    std::printf(
        "one nvarchar(max) value of %.0f MB in the composed window: in %.0f ms, longest turn %.1f ms, "
        "cell shows %lld characters%s\n",
        inputMB, msSince(whole), longest, static_cast<long long>(shown.size()),
        finished ? "" : " (did not finish)");
    std::printf("value: peak MB above input: %.0f\n", peak - inputMB);
    return finished ? longest : -1;
}

} // namespace orvek::bench
