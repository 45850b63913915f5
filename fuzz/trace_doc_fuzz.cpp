// Feeds arbitrary bytes to the trace document reader, as a file chosen by the user would. Checks that
// reading never crashes or waits, that a refusal is one of the reader's own errors, and that a document
// it reads writes out and reads back the same.
#include "Persistence/Lzfse.h"
#include "ProfilerCore/TraceFile.h"

#include "FuzzReader.h"

#include <cstdint>

using namespace orvek;

namespace {

void check(bool ok, const char* what) {
    if (!ok) fuzz::stop("trace_doc_fuzz", what);
}

// Small enough that the size check runs on short inputs too.
constexpr qint64 limit = 1 << 16;

void readBack(const QByteArray& bytes) {
    const auto read = TraceFile::decode(bytes, limit);
    if (!read) {
        const auto kind = read.error().kind;
        check(kind == TraceFileError::Kind::corrupt || kind == TraceFileError::Kind::notATrace ||
                  kind == TraceFileError::Kind::newerVersion || kind == TraceFileError::Kind::tooLarge,
              "a refusal of an unknown kind");
        check(kind == TraceFileError::Kind::corrupt || read.error().detail.isEmpty(),
              "a detail on a plain refusal");
        return;
    }
    check(qint64(read->events.size()) == read->header.eventCount, "event count differs from the header");
    check(read->skippedEvents == 0 && !read->truncated, "a file read reports skipped or truncated events");
    const auto again = TraceFile::decode(TraceFile::encode(*read), qint64(1) << 30);
    check(bool(again), "a document read does not read back");
    check(again->header == read->header && again->events == read->events,
          "a document changes on a round trip");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    readBack(bytes);
    // The same bytes as the plain text of a stream reach the line reader.
    readBack(Lzfse::encode(bytes));
    return 0;
}
