#include "AppLogic/Trace/TraceDocumentLoader.h"

#include "AppLogic/Workspace/OffMainThread.h"

#include <QFile>

namespace orvek::TraceDocumentLoader {

namespace {

std::expected<TraceDocument, AppError> readAndDecode(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::unexpected(AppError(ForeignError{file.errorString()}));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::unexpected(AppError(ForeignError{file.errorString()}));
    auto document = TraceFile::decode(bytes, TraceFile::defaultMaxPlainBytes);
    if (!document) return std::unexpected(AppError(document.error()));
    return std::move(*document);
}

} // namespace

QCoro::Task<std::expected<TraceDocument, AppError>> load(QString path) {
    auto reading = offMainThread([path] { return readAndDecode(path); });
    co_return co_await reading;
}

} // namespace orvek::TraceDocumentLoader
