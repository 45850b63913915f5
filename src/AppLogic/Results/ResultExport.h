#pragma once
// Export files of result sets: CSV (UTF-8 with a byte-order mark) and JSON of the first set, or an
// XLSX workbook with one worksheet per set.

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
// Writes the file atomically: nothing replaces an earlier file unless the whole export succeeded.
// Blocking; `write` runs it away from the main thread.
std::expected<void, XLSXFailure> writeNow(Format format, const std::vector<ResultSheet>& sheets,
                                          const QString& path);
// The sheets' rows are read while the task runs: the caller keeps them unchanged until it ends.
QCoro::Task<std::expected<void, XLSXFailure>> write(Format format, std::vector<ResultSheet> sheets,
                                                    QString path);
} // namespace ResultExport

} // namespace orvek
