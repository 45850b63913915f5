#pragma once
// Reading a trace document file: read and decoded off the main thread; the caller resumes on its
// own thread with the document or the error (the file system's, or the document's own).

#include "AppLogic/Environment/AppError.h"
#include "ProfilerCore/TraceFile.h"

#include <qcoro/qcorotask.h>

#include <expected>

namespace orvek::TraceDocumentLoader {

QCoro::Task<std::expected<TraceDocument, AppError>> load(QString path);

} // namespace orvek::TraceDocumentLoader
