// A query tab of the composed window selects a value a hostile server never ends (an nvarchar(max)
// whose chunks keep coming, the attention taken no notice of): the run chord, the first row of a
// set before it, then the cancel chord, until the run has ended within the connection's cancel
// time-out. The peak is counted above the memory before the run: what the library gathered of the
// value until the connection was closed.
#include "Cases.h"
#include "ComposedWindow.h"
#include "TurnWatch.h"

#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QTest>

#include <cstdio>

namespace orvek::bench {

double composedEndlessValue(TurnWatch& watch) {
    test::TdsTestServer server;
    ComposedWindow::answerVersionProbe(server);
    test::TdsResultSet started;
    started.columns = {{QStringLiteral("state"), test::TdsType::NVarChar, 40}};
    started.rows = {{QVariant(QStringLiteral("started"))}};
    const QString query = QStringLiteral("SELECT Body FROM dbo.Endless");
    server.addRule(
        {query, false, {std::move(started), test::TdsEndless{test::TdsEndless::Kind::value, false}}});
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
    const bool begun =
        turnUntil([&] { return !run.results().empty() && run.results().front().totalRows == 1; }, 60);
    QElapsedTimer cancelled;
    cancelled.start();
    if (begun) {
        const auto chord = app.window()->hub().keys().chord(KeyCommand::cancelQuery);
        const auto keys = chord->qtKeyCombination();
        SQLTextView* editor = qobject_cast<SQLTextView*>(view->controller().view());
        editor->setFocus();
        QTest::keyClick(editor, keys->key(), keys->keyboardModifiers());
    }
    const bool finished = begun && turnUntil([&] { return !run.isRunning(); }, 60);
    if (!finished) {
        std::fprintf(stderr, "running %d, results %zu, first set's rows %lld\n", int(run.isRunning()),
                     run.results().size(),
                     run.results().empty() ? -1LL : static_cast<long long>(run.results().front().totalRows));
        for (const RunMessage& m : run.messages())
            std::fprintf(stderr, "message: %s\n", qPrintable(m.text.left(300)));
    }
    settle(5);
    const double longest = watch.stop();
    const double peak = PeakMemory::peakMB() - before;
    bool told = false;
    for (const RunMessage& m : run.messages())
        told = told || m.text.contains(QStringLiteral("so the connection was closed"));
    std::printf("an endless nvarchar(max) value cancelled in the composed window: ended %.0f ms after the "
                "cancel (%.0f ms in all), longest turn %.1f ms%s%s\n",
                msSince(cancelled), msSince(whole), longest, told ? ", the user told" : ", the user not told",
                finished ? "" : " (did not finish)");
    std::printf("endless value: peak MB above input: %.0f\n", peak);
    return finished ? longest : -1;
}

} // namespace orvek::bench
