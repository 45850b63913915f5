#include "AppLogic/Trace/TraceDocumentLoader.h"

#include "AppLogic/Async/OffMainThread.h"
#include "AppLogic/FileOperations/OrdinaryFile.h"
#include "AppLogic/FileOperations/ReadProgress.h"
#include "AppLogic/Trace/TraceViewModel.h"
#include "Persistence/Lzfse.h"
#include "TextKit/NumberText.h"

#include <algorithm>
#include <new>

using namespace Qt::Literals::StringLiterals;

namespace orvek::TraceDocumentLoader {

namespace {

// Bytes, kilobytes or megabytes, rounded up, so a size just over the bound never reads as equal to it.
QString sizeText(qint64 bytes) {
    constexpr qint64 kb = 1024;
    constexpr qint64 mb = kb * kb;
    if (bytes < 10 * kb) return NumberText::grouped(bytes) + u" bytes"_s;
    if (bytes < 10 * mb) return NumberText::grouped((bytes + kb - 1) / kb) + u" KB"_s;
    return NumberText::grouped((bytes + mb - 1) / mb) + u" MB"_s;
}

std::expected<TraceDocument, AppError> readAndDecode(const QString& path, const Bounds& bounds) {
    auto read = readFile(path, bounds);
    if (!read) return std::unexpected(std::move(read.error()));
    const QByteArray bytes = std::move(*read);
    if (auto refused = refusal(bytes, bounds)) return std::unexpected(std::move(*refused));
    auto document = TraceFile::decode(bytes, bounds.maxPlainBytes, bounds.maxEvents);
    if (!document) return std::unexpected(AppError(document.error()));
    return std::move(*document);
}

// Runs on a pool thread, where an escaping exception would end the process and every window with
// it: a file too large for this computer's memory is refused as too large.
template <typename Work>
auto guarded(Work work) -> decltype(work()) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return std::unexpected(AppError(TraceFileError::tooLarge()));
    } catch (...) {
        return std::unexpected(AppError(TraceFileError::corrupt(u"it can't be read"_s)));
    }
}

} // namespace

std::expected<QByteArray, AppError> readFile(const QString& path, const Bounds& bounds,
                                             ReadProgress* progress) {
    // A stream's blocks may be stored as they are, each with a header of its own: a little past the
    // text's size, never more.
    const qint64 plain = std::max<qint64>(bounds.maxPlainBytes, 0);
    const qint64 slack = plain / 64 + 64 * 1024;
    OrdinaryFile::Options options;
    options.limit = plain > OrdinaryFile::noLimit - slack ? OrdinaryFile::noLimit : plain + slack;
    // Every block of the stream opens with "bvx": a file that does not (hundreds of megabytes of NUL
    // bytes) is no trace, told from its start before the rest is read. A shorter one is the
    // decoder's to judge.
    options.headIsItsKind = [](QByteArrayView head) { return head.size() < 3 || head.startsWith("bvx"); };
    options.progress = progress;
    auto bytes = OrdinaryFile::read(path, options);
    if (bytes) return std::move(*bytes);
    const OrdinaryFileRefusal& refused = bytes.error();
    if (refused.kind == OrdinaryFileRefusal::Kind::notItsKind)
        return std::unexpected(AppError(TraceFileError::notATrace()));
    if (refused.kind == OrdinaryFileRefusal::Kind::tooLarge)
        return std::unexpected(AppError(TraceFileError::tooLarge(
            u"It is "_s + sizeText(refused.size) + u"; traces of up to "_s + sizeText(bounds.maxPlainBytes) +
            u" of events open on this computer."_s)));
    return std::unexpected(AppError(ForeignError{refused.text}));
}

std::optional<AppError> refusal(const QByteArray& bytes, const Bounds& bounds) {
    // The stream's block headers give its decoded size before anything is decoded: a file larger
    // than the bound is refused without making room for it, and the user learns both sizes.
    const qint64 claimed = Lzfse::claimedSize(bytes);
    if (claimed <= bounds.maxPlainBytes) return std::nullopt;
    return AppError(TraceFileError::tooLarge(u"It holds "_s + sizeText(claimed) +
                                             u" of events; traces of up to "_s +
                                             sizeText(bounds.maxPlainBytes) + u" open on this computer."_s));
}

QCoro::Task<std::expected<TraceDocument, AppError>> load(QString path) {
    auto loading = load(std::move(path), Bounds::forThisComputer());
    co_return co_await std::move(loading);
}

QCoro::Task<std::expected<TraceDocument, AppError>> load(QString path, Bounds bounds) {
    auto reading =
        offMainThread([path, bounds] { return guarded([&] { return readAndDecode(path, bounds); }); });
    co_return co_await reading;
}

QCoro::Task<std::expected<PreparedDocument, AppError>> loadForWindow(QString path, Bounds bounds,
                                                                     qsizetype maxRows) {
    // Tagging, grouping and filtering millions of events takes long: the store is made here too,
    // so the window only takes it.
    auto reading = offMainThread([path, bounds, maxRows] {
        return guarded([&]() -> std::expected<PreparedDocument, AppError> {
            auto document = readAndDecode(path, bounds);
            if (!document) return std::unexpected(std::move(document.error()));
            PreparedDocument prepared;
            prepared.store = std::make_shared<EventStore>(
                TraceViewModel::documentStore(std::move(document->events), document->header, maxRows));
            document->events = {};
            prepared.document = std::move(*document);
            return prepared;
        });
    });
    co_return co_await reading;
}

} // namespace orvek::TraceDocumentLoader
