// The read-only grid's source over a 1,000,000 x 10 result: nanoseconds per cell for a 50-row window
// at the top, the middle and the end (a view asks for just those cells), the memory the model adds,
// a sort by a text column, then copying 100,000 x 10 cells as tab-separated text and as HTML.
// The last line is "copy 100k ms: X", both copy forms together.
#include "result_rows.h"

#include "AppLogic/Results/ResultCopy.h"
#include "AppLogic/Results/ResultTableModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMimeData>

#include <cstdio>
#include <ctime>

using namespace orvek;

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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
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
    std::printf("copy 100k ms: %lld\n", static_cast<long long>(bothMs));
    return mime->text().isEmpty() ? 1 : 0;
}
