#pragma once
// Export files of result sets: CSV (UTF-8 with a byte-order mark) and JSON of the first set, or an
// XLSX workbook with one worksheet per set. Every format is written as its rows are read, into
// memory or straight into the file, so an export holds no copy of the rows and no whole file.

#include "Persistence/ExportFile.h"
#include "Persistence/ExportSink.h"
#include "AppLogic/Results/XLSXWriter.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <vector>

namespace orvek {

namespace ResultExport {
enum class Format { csv, json, xlsx };
QString fileExtension(Format format);

// The file's bytes.
std::expected<QByteArray, XLSXFailure> data(Format format, const std::vector<ResultSheet>& sheets);
// The file's bytes written into `sink` as they are made.
std::expected<void, XLSXFailure> stream(Format format, const std::vector<ResultSheet>& sheets,
                                        ExportSink& sink, ZipBuilder::Limits limits = {});
// Writes the file through ExportFile: nothing replaces an earlier file unless the whole export
// succeeded, and the file keeps its mode. Blocking; `write` runs it away from the main thread.
std::expected<void, XLSXFailure> writeNow(Format format, const std::vector<ResultSheet>& sheets,
                                          const QString& path, ExportFileOptions options = {});
// The sheets' rows are read while the task runs: the caller keeps them unchanged until it ends.
QCoro::Task<std::expected<void, XLSXFailure>> write(Format format, std::vector<ResultSheet> sheets,
                                                    QString path);
} // namespace ResultExport

} // namespace orvek
