#include "AppLogic/Trace/TraceDocumentLoader.h"

#include "AppLogic/Async/OffMainThread.h"

#include <QFile>

#include <new>

using namespace Qt::Literals::StringLiterals;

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

// Runs on a pool thread, where an escaping exception would end the process and every window with
// it: a file too large for this computer's memory is refused as too large.
std::expected<TraceDocument, AppError> readAndDecodeGuarded(const QString& path) {
    try {
        return readAndDecode(path);
    } catch (const std::bad_alloc&) {
        return std::unexpected(AppError(TraceFileError::tooLarge()));
    } catch (...) {
        return std::unexpected(AppError(TraceFileError::corrupt(u"it can't be read"_s)));
    }
}

} // namespace

QCoro::Task<std::expected<TraceDocument, AppError>> load(QString path) {
    auto reading = offMainThread([path] { return readAndDecodeGuarded(path); });
    co_return co_await reading;
}

} // namespace orvek::TraceDocumentLoader
