// The editable grid at scale, offscreen: 1,000,000 × 10 rows painted at the top, the middle and the
// end (ns per visible cell, equal within 20%); an edit under the grid's own sort repainted (only
// rows whose sort value changed are re-placed; checked against a full re-sort), goal < 50 ms; a
// 1,000-row page landed to painted, goal < 50 ms.

#include "AppLogic/Results/GridEditModel.h"
#include "AppLogic/Results/ResultSort.h"
#include "StudioUI/Results/EditableGridTable.h"
#include "StudioUI/Results/EditableGridView.h"
#include "throwaway_home.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int columnCount = 10;

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

EditTarget target() {
    EditTarget t;
    t.schema = u"dbo"_s;
    t.table = u"Big"_s;
    for (int c = 0; c < columnCount; ++c)
        t.columns.push_back({u"c"_s + QString::number(c), c % 5 == 1 ? u"nvarchar(40)"_s : u"int"_s, c != 0});
    t.key = {u"c0"_s};
    return t;
}

std::vector<ResultColumn> columns() {
    std::vector<ResultColumn> out;
    for (int c = 0; c < columnCount; ++c)
        out.push_back({u"c"_s + QString::number(c), c % 5 == 1 ? u"nvarchar"_s : u"int"_s});
    return out;
}

GridRows rows(int count) {
    GridRows out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        std::vector<SQLValue> row;
        row.reserve(columnCount);
        for (int c = 0; c < columnCount; ++c)
            // Every row's texts have the same width (nine-digit numbers, seven-digit names), so the
            // top, the middle and the end differ only by where they are, not by how much text they draw.
            row.push_back(c % 5 == 1 ? SQLValue::fromString(
                                           u"customer "_s +
                                           QString::number((i * 7919) % 1000003).rightJustified(7, u'0'))
                                     : SQLValue::fromInt(100000000 + std::int64_t(i) * 31 + c));
        out.push_back(std::move(row));
    }
    return out;
}

std::unique_ptr<GridEditModel> model(int count) {
    std::vector<std::optional<QString>> map;
    for (int c = 0; c < columnCount; ++c)
        map.push_back(u"c"_s + QString::number(c));
    auto m = std::make_unique<GridEditModel>(target(), map, std::nullopt, GridConnect{});
    m->load(columns(), rows(count), true);
    return m;
}

// Paints the visible cells `rounds` times; ns per visible cell.
double cellCost(EditableGridView& grid, int row, int rounds) {
    EditableGridTable* table = grid.table();
    table->scrollTo(table->model()->index(row, 0), QAbstractItemView::PositionAtCenter);
    QCoreApplication::processEvents();
    const int rowsShown = table->viewport()->height() / table->verticalHeader()->defaultSectionSize();
    int columnsShown = 0;
    for (int c = 0; c < columnCount; ++c)
        if (table->columnViewportPosition(c) < table->viewport()->width()) ++columnsShown;
    // The median round: the machine is shared, and one descheduled round would skew a mean.
    std::vector<double> each;
    QElapsedTimer t;
    for (int i = 0; i < rounds; ++i) {
        t.restart();
        table->viewport()->repaint();
        each.push_back(double(t.nsecsElapsed()));
    }
    return median(std::move(each)) / double(std::max(1, rowsShown * columnsShown));
}

} // namespace

int main(int argc, char** argv) {
    // First, before anything reads them: the program never sees the user's own folders.
    const orvek::bench::ThrowawayHome ownHome;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    auto big = model(1000000);
    EditableGridView grid;
    grid.resize(1100, 700);
    grid.show();
    grid.setEditor(big.get());
    QCoreApplication::processEvents();
    const double top = cellCost(grid, 0, 60);
    const double middle = cellCost(grid, 500000, 60);
    const double end = cellCost(grid, 999999, 60);
    const double worst = std::max({top, middle, end});
    const double best = std::min({top, middle, end});
    std::printf(
        "1,000,000 x 10: ns per visible cell: top %.0f, middle %.0f, end %.0f (spread %.0f%%, goal < 20%%)\n",
        top, middle, end, 100.0 * (worst - best) / best);

    // The grid's own sort on a text column, then edits that move one row each.
    QElapsedTimer t;
    t.start();
    grid.sortBy(1);
    QCoreApplication::processEvents();
    std::printf("first own sort of 1,000,000 rows: %.1f ms\n", ms(t));
    std::vector<double> edits;
    bool matches = true;
    for (int round = 0; round < 5; ++round) {
        const int row = 1000 + round * 98765;
        t.restart();
        const auto set = big->setText(u"aaa "_s + QString::number(round), GridRowID::existing(row), 1);
        QCoreApplication::processEvents();
        grid.table()->viewport()->repaint();
        edits.push_back(ms(t));
        if (!set || grid.lastSortMoves() != 1) matches = false;
    }
    // Against a full re-sort of the values as they now stand.
    ResultRows values;
    values.reserve(1000000);
    for (int r = 0; r < 1000000; ++r)
        values.push_back({big->value(GridRowID::existing(r), 1)});
    const std::vector<std::int64_t> full = ResultSort::order(values, 0, true);
    for (size_t i = 0; i < full.size() && matches; ++i)
        if (grid.order()[i] != int(full[i])) matches = false;
    std::printf("edit under the own sort repainted: median %.2f ms (goal < 50); same as a full re-sort: %s\n",
                median(edits), matches ? "yes" : "NO");

    // A 1,000-row page landing in a grid that shows the previous page.
    auto page = model(1000);
    EditableGridView pageGrid;
    pageGrid.resize(1100, 700);
    pageGrid.show();
    pageGrid.setEditor(page.get());
    QCoreApplication::processEvents();
    std::vector<double> lands;
    for (int round = 0; round < 5; ++round) {
        GridRows next = rows(1000);
        t.restart();
        page->load(columns(), std::move(next), true);
        QCoreApplication::processEvents();
        pageGrid.table()->viewport()->repaint();
        lands.push_back(ms(t));
    }
    std::printf("1,000-row page landed to painted: median %.2f ms (goal < 50)\n", median(lands));
    std::printf("grid visible cell ns: %.0f\n", worst);
    return 0;
}
