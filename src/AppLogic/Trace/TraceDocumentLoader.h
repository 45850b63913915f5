#pragma once
// Reading a trace document file: read and decoded off the main thread; the caller resumes on its
// own thread with the document or the error (the file system's, or the document's own). What a
// document may cost is known before it is read: the decoded size from the compressed stream's block
// headers and the event count from its header line. A file decoding to more than the bound is
// refused, naming both sizes; a file of more events than the bound gives its first events only.

#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Trace/TraceDocumentBounds.h"
#include "ProfilerCore/EventStore.h"
#include "ProfilerCore/TraceFile.h"

#include <qcoro/qcorotask.h>

#include <expected>
#include <memory>
#include <optional>

namespace orvek {
class ReadProgress;
}

namespace orvek::TraceDocumentLoader {

using Bounds = TraceDocumentBounds;

// A document ready for its window: the header and the reader's marks, its events in their store.
struct PreparedDocument {
    TraceDocument document; // events moved into the store
    std::shared_ptr<EventStore> store;
};

// The refusal of a file whose stream claims a decoded text over the bound, naming both sizes; none
// for a file within it (which may still fail as it decodes).
std::optional<AppError> refusal(const QByteArray& bytes, const Bounds& bounds);

// The bytes of the file behind the path, only when it is an ordinary file (never a device, pipe or
// folder) no larger than a stream within the bound can be: its compressed form is never much
// larger than its text. Blocks: off the main thread.
// With a progress, the bytes are told as they are read, and a cancel stops the read at its next
// slice.
std::expected<QByteArray, AppError> readFile(const QString& path, const Bounds& bounds,
                                             ReadProgress* progress = nullptr);

// This computer's bounds.
QCoro::Task<std::expected<TraceDocument, AppError>> load(QString path);
QCoro::Task<std::expected<TraceDocument, AppError>> load(QString path, Bounds bounds);
// Reads, decodes and builds the window's store (holding at least `maxRows`) off the main thread.
QCoro::Task<std::expected<PreparedDocument, AppError>> loadForWindow(QString path, Bounds bounds,
                                                                     qsizetype maxRows);

} // namespace orvek::TraceDocumentLoader
