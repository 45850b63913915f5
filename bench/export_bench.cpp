// Export of a 1,000,000 x 10 result: CSV bytes per second, and XLSX through ResultExport beside a
// bare libxlsxwriter constant-memory loop writing the same values in the same run, with the peak
// resident memory of the XLSX export at 100,000 and at 1,000,000 rows. The last line is
// "xlsx ratio: X", ours over bare in cells per second.
#include "result_rows.h"

#include "AppLogic/Results/ResultExport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>

using namespace orvek;

namespace {

double bareCellsPerSecond(const ResultSetModel& result, const QString& folder) {
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/bare.xlsx"));
    QByteArray tmp = QFile::encodeName(folder);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmp.data();
    QElapsedTimer timer;
    timer.start();
    lxw_workbook* book = workbook_new_opt(path.constData(), &options);
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Result");
    std::int64_t cells = 0;
    for (size_t c = 0; c < result.columns.size(); ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), result.columns[c].name.toUtf8().constData(), nullptr);
    lxw_row_t r = 1;
    for (const auto& row : result.rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            const SQLValue& v = row[c];
            switch (v.kind()) {
            case SQLValue::Kind::int_:
                worksheet_write_number(sheet, r, lxw_col_t(c), double(v.toInt()), nullptr);
                break;
            case SQLValue::Kind::double_:
                worksheet_write_number(sheet, r, lxw_col_t(c), v.toDouble(), nullptr);
                break;
            case SQLValue::Kind::string:
                worksheet_write_string(sheet, r, lxw_col_t(c), v.toString().toUtf8().constData(), nullptr);
                break;
            default:
                continue;
            }
            ++cells;
        }
        ++r;
    }
    workbook_close(book);
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("bare libxlsxwriter: %.2f s, %.0f cells/s, %.1f MB file\n", seconds, cells / seconds,
                QFileInfo(QString::fromLocal8Bit(path)).size() / (1024.0 * 1024));
    return cells / seconds;
}

struct XlsxRun {
    double cellsPerSecond = 0;
    double peakMB = 0;
};

XlsxRun ours(const ResultSetModel& result, std::int64_t rows, const QString& folder) {
    std::int64_t cells = 0;
    for (std::int64_t i = 0; i < rows; ++i)
        for (const SQLValue& v : result.rows[size_t(i)])
            cells += !v.isNull();
    const std::vector<ResultSheet> sheets = {{QStringLiteral("Result"), result.columns,
                                              std::span<const ResultRow>(result.rows.data(), size_t(rows))}};
    const QString path = folder + QStringLiteral("/ours.xlsx");
    const double baseline = bench::statusMB("VmRSS");
    bench::resetPeak();
    QElapsedTimer timer;
    timer.start();
    const auto written = ResultExport::writeNow(ResultExport::Format::xlsx, sheets, path);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!written) std::fprintf(stderr, "export failed: %s\n", qPrintable(written.error().text()));
    XlsxRun run{cells / seconds, bench::statusMB("VmHWM") - baseline};
    std::printf(
        "ResultExport xlsx, %lld rows: %.2f s, %.0f cells/s, peak RSS %.1f MB above the rows, %.1f MB file\n",
        static_cast<long long>(rows), seconds, run.cellsPerSecond, run.peakMB,
        QFileInfo(path).size() / (1024.0 * 1024));
    return run;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const ResultSetModel result = bench::wideResult(1'000'000);
    // On disk beside the build, as a real export is, not in a memory-backed temporary folder.
    QTemporaryDir folder(QDir::currentPath() + QStringLiteral("/export_bench-XXXXXX"));

    const std::vector<ResultSheet> sheets = {{QStringLiteral("Result"), result.columns, result.rows}};
    QElapsedTimer timer;
    timer.start();
    const auto csv = ResultExport::data(ResultExport::Format::csv, sheets);
    const double csvSeconds = timer.nsecsElapsed() / 1e9;
    const double csvMB = csv ? csv->size() / (1024.0 * 1024) : 0;
    std::printf("csv: %.1f MB in %.2f s\n", csvMB, csvSeconds);
    std::printf("csv MB/s: %.0f\n", csvMB / csvSeconds);

    const XlsxRun small = ours(result, 100'000, folder.path());
    // Interleaved and best of two, so a busy moment on a shared machine does not decide the ratio.
    double bare = bareCellsPerSecond(result, folder.path());
    XlsxRun large = ours(result, 1'000'000, folder.path());
    bare = std::max(bare, bareCellsPerSecond(result, folder.path()));
    const XlsxRun again = ours(result, 1'000'000, folder.path());
    if (again.cellsPerSecond > large.cellsPerSecond) large.cellsPerSecond = again.cellsPerSecond;
    large.peakMB = std::max(large.peakMB, again.peakMB);
    std::printf("xlsx peak memory MB: 100k rows %.1f, 1M rows %.1f\n", small.peakMB, large.peakMB);
    std::printf("xlsx ratio: %.2f\n", large.cellsPerSecond / bare);
    return 0;
}
