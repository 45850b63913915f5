#include "AppLogic/Results/ResultExport.h"

#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <memory>

namespace orvek {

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

std::expected<QByteArray, XLSXFailure> ResultExport::data(Format format,
                                                          const std::vector<ResultSheet>& sheets) {
    if (format == Format::xlsx) return XLSXWriter::data(sheets);
    if (sheets.empty()) return std::unexpected(XLSXFailure{XLSXFailure::Kind::noSheets, {}, 0, {}});
    const ResultSheet& first = sheets.front();
    if (format == Format::json) return ResultCopy::json(first.columns, first.rows).toUtf8();
    QByteArray out("\xEF\xBB\xBF");
    ResultCopy::appendCsvUtf8(first.columns, first.rows, out);
    return out;
}

std::expected<void, XLSXFailure> ResultExport::writeNow(Format format, const std::vector<ResultSheet>& sheets,
                                                        const QString& path) {
    auto bytes = data(format, sheets);
    if (!bytes) return std::unexpected(bytes.error());
    // QSaveFile writes beside the target and renames onto it, giving the new file the permissions of
    // the one it replaces.
    QSaveFile file(path);
    const auto failed = [&] {
        return std::unexpected(XLSXFailure{XLSXFailure::Kind::file, {}, 0, file.errorString()});
    };
    if (!file.open(QIODevice::WriteOnly)) return failed();
    if (file.write(*bytes) != bytes->size()) {
        file.cancelWriting();
        return failed();
    }
    if (!file.commit()) return failed();
    return {};
}

QCoro::Task<std::expected<void, XLSXFailure>>
ResultExport::write(Format format, std::vector<ResultSheet> sheets, QString path) {
    auto future = QtConcurrent::run([format, sheets = std::move(sheets), path = std::move(path)] {
        return std::make_shared<std::expected<void, XLSXFailure>>(writeNow(format, sheets, path));
    });
    const std::shared_ptr<std::expected<void, XLSXFailure>> result = co_await future;
    co_return *result;
}

} // namespace orvek
