// A query tab of the composed window runs a query that answers with 100,000 rows of a name and a
// number; once they are in, the grid's header is clicked on the text column twice (ascending, then
// descending) and on the number column once, each click waited out until the grid shows the rows in
// that order. Goal: every turn under 50 ms.
#include "Cases.h"
#include "ComposedWindow.h"
#include "ServerProgram.h"
#include "TurnWatch.h"

#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "StudioUI/Results/ResultGridModel.h"
#include "StudioUI/Results/ResultGridView.h"
#include "StudioUI/Results/ResultTableView.h"
#include "StudioUI/Results/ResultsPane.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace orvek::bench {

namespace {

constexpr int sortedRows = 100'000;

const char* const surnames[] = {"Lindqvist",  "\u00C5berg", "O'Neill",  "van der Berg", "M\u00FCller",
                                "\u00C9lise", "zhang",      "Nakamura", "d'Artois",     "Quintero"};

double clickSorted(TurnWatch& watch, ResultGridView& grid, int column, const char* what) {
    QHeaderView* header = grid.table()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    const std::int64_t firstBefore = grid.model()->sourceRow(0);
    QElapsedTimer whole;
    whole.start();
    watch.start();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    // Until the grid shows the new order (its first row moved) and the sort is over.
    const bool sorted =
        turnUntil([&] { return !grid.isSorting() && grid.model()->sourceRow(0) != firstBefore; }, 60);
    settle(10);
    const double longest = watch.stop();
    std::printf("%s: shown in %.0f ms, longest turn %.1f ms%s\n", what, msSince(whole), longest,
                sorted ? "" : " (did not sort)");
    return sorted ? longest : -1;
}

} // namespace

double composedSortLargeResult(TurnWatch& watch) {
    const QString query = QStringLiteral("SELECT Name, Amount FROM dbo.Customers");
    std::optional<ServerProgram> server;
    {
        QJsonArray rows;
        for (int i = 0; i < sortedRows; ++i) {
            const int n = int((qint64(i) * 7919) % sortedRows);
            const QString name = QString::fromUtf8(surnames[n % 10]) + QStringLiteral(", customer ") +
                                 QString::number(n) + QStringLiteral(" of row") + QString::number(i % 97);
            rows.append(QJsonArray{name, (n * 31) % 100'003});
        }
        const QJsonArray columns{QJsonObject{{QStringLiteral("name"), QStringLiteral("Name")},
                                             {QStringLiteral("type"), QStringLiteral("nvarchar")},
                                             {QStringLiteral("length"), 200}},
                                 QJsonObject{{QStringLiteral("name"), QStringLiteral("Amount")},
                                             {QStringLiteral("type"), QStringLiteral("int")}}};
        const QJsonArray actions{
            QJsonObject{{QStringLiteral("resultSet"),
                         QJsonObject{{QStringLiteral("columns"), columns}, {QStringLiteral("rows"), rows}}}}};
        server.emplace(QJsonArray{
            QJsonObject{{QStringLiteral("pattern"), query}, {QStringLiteral("actions"), actions}}});
    }
    if (!server->port()) return -1;
    ComposedWindow app;
    const SavedConnection saved = app.addServer(server->port(), server->options());
    app.start();
    EditorTabView* view = app.queryTab(saved, query);
    if (!view) return -1;
    QueryRunModel& run = *view->tab()->runModel();
    app.pressRun(*view);
    if (!turnUntil([&] { return run.isRunning(); }, 60) || !turnUntil([&] { return !run.isRunning(); }))
        return -1;
    settle(20);
    auto* pane = qobject_cast<ResultsPane*>(view->results());
    ResultGridView* grid = pane ? pane->grid() : nullptr;
    if (!grid || grid->model()->displayedRows() != sortedRows) {
        std::printf("the grid did not show the %d rows (%lld shown)\n", sortedRows,
                    grid ? qlonglong(grid->model()->displayedRows()) : -1LL);
        for (const RunMessage& m : run.messages())
            std::printf("  %s\n", qPrintable(m.text));
        return -1;
    }
    const double byName = clickSorted(watch, *grid, 0, "100,000 rows sorted by their name");
    const double byNameDown = clickSorted(watch, *grid, 0, "the same, descending");
    const double byAmount = clickSorted(watch, *grid, 1, "100,000 rows sorted by their number");
    if (byName < 0 || byNameDown < 0 || byAmount < 0) return -1;
    const double longest = std::max({byName, byNameDown, byAmount});
    std::printf("sorting 100,000 rows by a header click: longest turn ms: %.1f\n", longest);
    return longest;
}

} // namespace orvek::bench
