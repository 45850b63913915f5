// A query tab of the composed window runs a procedure that answers with thousands of one-row result
// sets: the run chord pressed in its editor, the sets arriving from the TDS test server, until the
// run ends and the results pane has settled. The second case is a hostile server's hundred thousand.
#include "Cases.h"
#include "ComposedWindow.h"
#include "ServerProgram.h"
#include "TurnWatch.h"

#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Results/ResultsPane.h"
#include "StudioUI/Results/ResultsTabList.h"
#include "StudioUI/Results/ResultsTabStrip.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace orvek::bench {

namespace {

// `memory`: the peak of resident memory above what the process held once the window was up is
// printed too. The server runs in a process of its own, so its prepared sets and the packets it
// encodes are not counted with the window's.
double runSets(TurnWatch& watch, int count, bool memory) {
    const QString query = QStringLiteral("EXEC dbo.EveryCheck");
    std::optional<ServerProgram> server;
    {
        QJsonArray sets;
        const QJsonArray columns{QJsonObject{{QStringLiteral("name"), QStringLiteral("n")},
                                             {QStringLiteral("type"), QStringLiteral("int")}}};
        for (int i = 0; i < count; ++i)
            sets.append(QJsonObject{{QStringLiteral("resultSet"),
                                     QJsonObject{{QStringLiteral("columns"), columns},
                                                 {QStringLiteral("rows"), QJsonArray{QJsonArray{i}}}}}});
        server.emplace(
            QJsonArray{QJsonObject{{QStringLiteral("pattern"), query}, {QStringLiteral("actions"), sets}}});
    }
    if (!server->port()) return -1;
    ComposedWindow app;
    const SavedConnection saved = app.addServer(server->port(), server->options());
    app.start();
    EditorTabView* view = app.queryTab(saved, query);
    if (!view) return -1;
    QueryRunModel& run = *view->tab()->runModel();
    const double base = memory ? PeakMemory::resetMB() : 0;
    QElapsedTimer whole;
    whole.start();
    watch.start();
    app.pressRun(*view);
    const bool finished =
        turnUntil([&] { return run.isRunning(); }, 60) && turnUntil([&] { return !run.isRunning(); });
    settle(20);
    const double longest = watch.stop();
    auto* pane = qobject_cast<ResultsPane*>(view->results());
    std::printf("%d one-row result sets in the composed window: in %.0f ms, longest turn %.1f ms, sets "
                "received %zu, tabs %d%s\n",
                count, msSince(whole), longest, run.results().size(),
                pane ? pane->tabStrip()->resultCount() : -1, finished ? "" : " (did not finish)");
    if (memory) std::printf("peak MB above input: %.0f\n", PeakMemory::peakMB() - base);
    if (!finished || !pane) return -1;
    // End in the row of tabs goes to its last tab, past every set's: the row has to know where that
    // is.
    ResultsTabStrip* strip = pane->tabStrip();
    strip->setFocus();
    settle(5);
    watch.start();
    QTest::keyClick(strip, Qt::Key_End);
    settle(20);
    const double end = watch.stop();
    std::printf("End in the row of %d tabs: longest turn %.1f ms, tabs measured %d\n", strip->count(), end,
                strip->measuredCount());
    // Alt+Down lists every tab; a digit typed in its filter narrows the list.
    watch.start();
    QTest::keyClick(strip, Qt::Key_Down, Qt::AltModifier);
    settle(20);
    ResultsTabList* list = strip->openedList();
    if (list) {
        QTest::keyClick(list->filterField(), Qt::Key_7);
        settle(20);
    }
    const double listed = watch.stop();
    std::printf("The list of every tab, then \"7\" in its filter: longest turn %.1f ms, rows shown %lld\n",
                listed, list ? qlonglong(list->shownTitles().size()) : -1LL);
    return std::max({longest, end, listed});
}

} // namespace

double composedRunSets(TurnWatch& watch) {
    return runSets(watch, 2000, false);
}

double composedRunSets100k(TurnWatch& watch) {
    return runSets(watch, 100000, true);
}

} // namespace orvek::bench
