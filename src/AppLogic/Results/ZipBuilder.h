#pragma once
// A ZIP archive written as it is built, into memory or straight into a file, in the simplest form
// spreadsheet applications read: one disk, no data descriptors, no comments, and a fixed 1980-01-01
// timestamp. Whole entries are stored or compressed with raw DEFLATE, whichever is smaller; a streamed
// entry goes through the deflater into the sink as it comes, and its header is written back once its
// sizes are known. Sizes, offsets and counts too large for the classic fields take ZIP64 records.

#include "Persistence/ExportSink.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace orvek {

// A size or offset from `size` on, or an entry count from `count` on, is written as ZIP64. The
// classic fields' own maxima are the markers, so they count as too large themselves. Tests lower the
// limits to see the records on small archives.
struct ZipLimits {
    std::uint64_t size = 0xFFFF'FFFF;
    std::uint64_t count = 0xFFFF;
};

class ZipBuilder {
public:
    using Limits = ZipLimits;
    enum class Failure { sink, tooLarge };

    // In memory: finish() hands the bytes back.
    ZipBuilder();
    // Into `sink`, which outlives the builder.
    explicit ZipBuilder(ExportSink& sink, Limits limits = {});
    ~ZipBuilder();
    ZipBuilder(const ZipBuilder&) = delete;
    ZipBuilder& operator=(const ZipBuilder&) = delete;

    // Appends one whole entry.
    void add(std::string_view name, QByteArrayView bytes);
    // A streamed entry: begin, write its bytes in pieces, end. `sizeBound` is at least its
    // uncompressed size; an entry that may reach the size limit keeps room for 64-bit sizes in its
    // local header.
    void begin(std::string_view name, std::uint64_t sizeBound);
    void write(QByteArrayView bytes);
    void end();

    // Writes the central directory and the end records; false when anything failed.
    bool close();
    std::optional<Failure> failure() const { return m_failure; }
    // In memory: the archive's bytes; none when it failed. Called once, after the last entry.
    std::optional<QByteArray> finish();

    // The raw DEFLATE form, or none when it is not worth storing (64 bytes or fewer, or no smaller).
    static std::optional<QByteArray> deflate(QByteArrayView bytes);
    // The CRC-32 of ZIP (ISO 3309).
    static std::uint32_t checksum(QByteArrayView bytes);

private:
    struct Entry {
        QByteArray name;
        std::uint32_t crc = 0;
        std::uint32_t method = 0;
        std::uint64_t compressed = 0;
        std::uint64_t size = 0;
        std::uint64_t offset = 0;
        bool zip64Sizes = false; // the local header holds the ZIP64 extra field
    };
    struct Stream;

    void localHeader(const Entry& entry);
    bool put(QByteArrayView bytes);
    void fail(Failure failure);
    bool drain(int flush);

    std::unique_ptr<ExportBuffer> m_buffer; // in memory
    ExportSink* m_sink = nullptr;
    Limits m_limits;
    std::vector<Entry> m_entries;
    std::unique_ptr<Stream> m_stream; // the entry being streamed
    std::optional<Failure> m_failure;
};

} // namespace orvek
