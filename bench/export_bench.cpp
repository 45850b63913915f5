// Export of a 1,000,000 x 10 result: CSV bytes per second, and XLSX through ResultExport beside a
// bare libxlsxwriter constant-memory loop writing the same values in the same run, with the peak
// resident memory of the XLSX export at 100,000 and at 1,000,000 rows, and of the XLSX export with
// the rows handed over in chunks as the export dialog hands them. The last lines are
// "xlsx ratio: X" (ours over bare in cells per second, at least 1 when ours is no slower), then
// "xlsx export MB above data: N" and "json export MB above data: N": the peak resident memory of
// each export beyond the rows it reads, which stays flat however many rows there are.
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

XlsxRun ours(const ResultSetModel& result, std::int64_t rows, const QString& folder,
             ResultExport::Format format = ResultExport::Format::xlsx, bool chunked = false) {
    std::int64_t cells = 0;
    for (std::int64_t i = 0; i < rows; ++i)
        for (const SQLValue& v : result.rows[size_t(i)])
            cells += !v.isNull();
    const std::span<const ResultRow> all(result.rows.data(), size_t(rows));
    std::vector<ResultSheet> sheets = {{QStringLiteral("Result"), result.columns, all}};
    // As the export dialog does: each chunk of rows copied from where they are kept, the previous
    // chunk let go.
    auto chunk = std::make_shared<ResultRows>();
    if (chunked)
        sheets = {{QStringLiteral("Result"), result.columns, rows, [all, chunk](std::int64_t from) {
                       const auto n = std::min<std::int64_t>(2048, std::int64_t(all.size()) - from);
                       chunk->assign(all.begin() + from, all.begin() + from + n);
                       return std::span<const ResultRow>(*chunk);
                   }}};
    const QString path = folder + QStringLiteral("/ours.") + ResultExport::fileExtension(format);
    const double baseline = bench::statusMB("VmRSS");
    bench::resetPeak();
    QElapsedTimer timer;
    timer.start();
    const auto written = ResultExport::writeNow(format, sheets, path);
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (!written) std::fprintf(stderr, "export failed: %s\n", qPrintable(written.error().text()));
    XlsxRun run{cells / seconds, bench::statusMB("VmHWM") - baseline};
    std::printf(
        "ResultExport %s%s, %lld rows: %.2f s, %.0f cells/s, peak RSS %.1f MB above the rows, %.1f MB "
        "file\n",
        qPrintable(ResultExport::fileExtension(format)), chunked ? " in chunks" : "",
        static_cast<long long>(rows), seconds, run.cellsPerSecond, run.peakMB,
        QFileInfo(path).size() / (1024.0 * 1024));
    QFile::remove(path);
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
    const XlsxRun chunked = ours(result, 1'000'000, folder.path(), ResultExport::Format::xlsx, true);
    const XlsxRun json = ours(result, 1'000'000, folder.path(), ResultExport::Format::json);
    std::printf("xlsx peak memory MB: 100k rows %.1f, 1M rows %.1f, 1M rows in chunks %.1f\n", small.peakMB,
                large.peakMB, chunked.peakMB);
    std::printf("xlsx ratio: %.2f\n", large.cellsPerSecond / bare);
    std::printf("xlsx export MB above data: %.0f\n", std::max(large.peakMB, chunked.peakMB));
    std::printf("json export MB above data: %.0f\n", json.peakMB);
    return 0;
}
