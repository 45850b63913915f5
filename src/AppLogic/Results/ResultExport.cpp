/*
 * Sends every export through one function, `stream`, which pushes bytes into an ExportSink. The
 * callers differ in the sink they supply: `data` collects into memory, `writeNow` opens a file and
 * commits it last, and `write` runs `writeNow` on a pool thread. XLSX goes to its own writer,
 * while CSV and JSON share a buffered loop over the first sheet. Failures of every format, the
 * text ones too, come back as XLSXFailure.
 */
#include "AppLogic/Results/ResultExport.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace orvek {

namespace {

constexpr qsizetype exportFlushAt = 256 * 1024;

// Cancellation wins over an error text. A stop with no error text also counts as canceled, so the
// file kind always carries a message.
std::expected<void, XLSXFailure> sinkFailure(const ExportSink& sink) {
    if (sink.cancelled() || sink.errorText().isEmpty())
        return std::unexpected(XLSXFailure{XLSXFailure::Kind::canceled, {}, 0, {}});
    return std::unexpected(XLSXFailure{XLSXFailure::Kind::file, {}, 0, sink.errorText()});
}

// CSV or JSON of the first sheet, handed to the sink a few hundred kilobytes at a time.
std::expected<void, XLSXFailure> streamText(ResultExport::Format format, const ResultSheet& sheet,
                                            ExportSink& sink) {
    const bool json = format == ResultExport::Format::json;
    QByteArray out;
    // The size is checked only after a batch of rows is appended, so the extra 64 KB takes the
    // overrun without a reallocation.
    out.reserve(exportFlushAt + 64 * 1024);
    std::vector<QByteArray> keys;
    if (json) {
        keys = ResultCopy::jsonKeys(sheet.columns);
        out += '[';
    } else {
        out += "\xEF\xBB\xBF";
        ResultCopy::appendCsvHeaderUtf8(sheet.columns, out);
    }
    const std::int64_t count = sheet.rowCount();
    for (std::int64_t from = 0; from < count;) {
        const std::span<const ResultRow> chunk = sheet.rowsFrom(from);
        // An empty chunk before `count` is reached would leave `from` where it is and loop
        // forever, so it ends the export as a failure.
        if (chunk.empty() || sink.cancelled()) return sinkFailure(sink);
        // A few rows at a time, so a chunk of wide rows never grows the buffer far past its mark.
        for (size_t at = 0; at < chunk.size(); at += 256) {
            const std::span<const ResultRow> rows =
                chunk.subspan(at, std::min<size_t>(256, chunk.size() - at));
            if (json)
                for (size_t i = 0; i < rows.size(); ++i)
                    ResultCopy::appendJsonRowUtf8(out, keys, rows[i], from + std::int64_t(at + i) == 0);
            else
                ResultCopy::appendCsvRowsUtf8(rows, out);
            if (out.size() >= exportFlushAt) {
                if (!sink.append(out)) return sinkFailure(sink);
                // Resizing to zero keeps the reserved capacity for the next batch, which `clear()`
                // would release.
                out.resize(0);
            }
        }
        from += std::int64_t(chunk.size());
    }
    if (json) out += "\n]";
    // Sends what is below the flush mark; a sheet without rows still gets its CSV header or its
    // JSON brackets here.
    if (!sink.append(out)) return sinkFailure(sink);
    return {};
}

} // namespace

QString ResultExport::fileExtension(Format format) {
    switch (format) {
    case Format::csv:
        return QStringLiteral("csv");
    case Format::json:
        return QStringLiteral("json");
    case Format::xlsx:
        return QStringLiteral("xlsx");
    }
    return {};
}

std::expected<void, XLSXFailure> ResultExport::stream(Format format, const std::vector<ResultSheet>& sheets,
                                                      ExportSink& sink, ZipBuilder::Limits limits) {
    if (format == Format::xlsx) return XLSXWriter::write(sheets, sink, limits);
    // `data` arrives here without a check of its own, and `front()` on an empty vector is
    // undefined.
    if (sheets.empty()) return std::unexpected(XLSXFailure{XLSXFailure::Kind::noSheets, {}, 0, {}});
    return streamText(format, sheets.front(), sink);
}

std::expected<QByteArray, XLSXFailure> ResultExport::data(Format format,
                                                          const std::vector<ResultSheet>& sheets) {
    ExportBuffer buffer;
    if (auto made = stream(format, sheets, buffer); !made) return std::unexpected(made.error());
    return buffer.take();
}

std::expected<void, XLSXFailure> ResultExport::writeNow(Format format, const std::vector<ResultSheet>& sheets,
                                                        const QString& path, ExportFileOptions options) {
    // Refusals that need no file come first, so a refused export leaves no trace.
    if (sheets.empty()) return std::unexpected(XLSXFailure{XLSXFailure::Kind::noSheets, {}, 0, {}});
    auto file = ExportFile::open(path, std::move(options));
    if (!file) return std::unexpected(XLSXFailure{XLSXFailure::Kind::file, {}, 0, file.error()});
    // Returning here skips `commit`, the step that makes the new file count.
    if (auto made = stream(format, sheets, **file); !made) return std::unexpected(made.error());
    if (auto committed = (*file)->commit(); !committed)
        return std::unexpected(XLSXFailure{XLSXFailure::Kind::file, {}, 0, committed.error()});
    return {};
}

QCoro::Task<std::expected<void, XLSXFailure>>
ResultExport::write(Format format, std::vector<ResultSheet> sheets, QString path) {
    // The task owns the moved vector and path, so they outlive the caller's arguments.
    auto future = QtConcurrent::run([format, sheets = std::move(sheets), path = std::move(path)] {
        return std::make_shared<std::expected<void, XLSXFailure>>(writeNow(format, sheets, path));
    });
    const std::shared_ptr<std::expected<void, XLSXFailure>> result = co_await future;
    co_return *result;
}

} // namespace orvek
