#include "AppLogic/Trace/TraceDocumentBounds.h"

#include <unistd.h>

#include <algorithm>

namespace orvek {

TraceDocumentBounds TraceDocumentBounds::forThisComputer() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    TraceDocumentBounds bounds;
    bounds.maxEvents = mostEvents;
    if (pages <= 0 || pageSize <= 0) return bounds;
    const qint64 quarter = qint64(pages) * qint64(pageSize) / 4;
    bounds.maxPlainBytes = std::min(TraceFile::defaultMaxPlainBytes, quarter);
    bounds.maxEvents = std::clamp<qint64>(quarter / storeBytesPerEvent, 1000, mostEvents);
    return bounds;
}

} // namespace orvek
