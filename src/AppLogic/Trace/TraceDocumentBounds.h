#pragma once
// How much of a trace document a window opens: the largest decoded text and the most events. This
// computer's bounds follow its memory, so a small file that decodes to millions of events can't
// take more of it than a window should.

#include "ProfilerCore/TraceEvent.h"
#include "ProfilerCore/TraceFile.h"

namespace orvek {

struct TraceDocumentBounds {
    qint64 maxPlainBytes = TraceFile::defaultMaxPlainBytes;
    qint64 maxEvents = TraceFile::noEventLimit;

    // The memory an opened event takes in its window, without its texts: its slot in the store, the
    // noise tag, group and view entry the store keeps beside it (at most 16 bytes), and its row in
    // the grid's header (8).
    static constexpr qint64 storeBytesPerEvent = qint64(sizeof(TraceEvent)) + 16 + 8;
    // The highest row limit of Settings.
    static constexpr qint64 mostEvents = 5'000'000;

    // This computer's: the decoded text at most 2 GB and at most a quarter of the memory; at most
    // 5,000,000 events, fewer where a quarter of the memory can't hold them in the event store.
    static TraceDocumentBounds forThisComputer();
    bool operator==(const TraceDocumentBounds&) const = default;
};

} // namespace orvek
