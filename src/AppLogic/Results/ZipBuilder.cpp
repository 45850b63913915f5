/*
 * Writes a ZIP archive front to back into an ExportSink, switching single fields to their ZIP64
 * form when a value reaches the limits. Small parts go through add, which compresses in memory;
 * large ones go through begin, write and end, which deflate piece by piece and patch the local
 * header afterwards. A streamed entry must be ended before another is added, since both append to
 * the same sink. Finished entries collect in m_entries, from which close writes the central
 * directory. The first failure sticks and turns the later calls into no-ops.
 */
#include "AppLogic/Results/ZipBuilder.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace orvek {

namespace {

// The day sits in the low five bits and the month above it, so January 1 is 1 * 32 + 1 = 33 with a
// year offset of 0. Being fixed, it keeps the time of export out of the bytes.
constexpr std::uint16_t zipMsdosDate = 33; // 1980-01-01
constexpr std::uint32_t zipClassic = 20;   // version needed without ZIP64
constexpr std::uint32_t zipVersion64 = 45;
// Serves both as the output buffer of a streamed entry and as the size at which close hands over
// the directory built so far.
constexpr qsizetype zipStreamChunk = 256 * 1024;

// Low byte first, as ZIP requires: 0x1234 becomes 34 12. Bits above the sixteenth are dropped, so
// callers must pass a value that fits.
void zipLe16(QByteArray& out, std::uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
void zipLe32(QByteArray& out, std::uint32_t v) {
    zipLe16(out, v & 0xFFFF);
    zipLe16(out, v >> 16);
}
void zipLe64(QByteArray& out, std::uint64_t v) {
    zipLe32(out, std::uint32_t(v & 0xFFFF'FFFF));
    zipLe32(out, std::uint32_t(v >> 32));
}

} // namespace

// State of the one entry being streamed. It lives on the heap because zlib's internal state points
// back at its z_stream, which therefore must not move. The destructor releases zlib's memory on
// success and failure alike.
struct ZipBuilder::Stream {
    z_stream z{};
    QByteArray out;
    Entry entry;
    std::uint64_t bound = 0;
    ~Stream() { deflateEnd(&z); }
};

// m_sink is taken from m_buffer, so m_buffer has to be declared before it in the class.
ZipBuilder::ZipBuilder()
    : m_buffer(std::make_unique<ExportBuffer>())
    , m_sink(m_buffer.get()) {}

// The sink is borrowed and must outlive the builder. m_buffer stays null here, which is why finish
// gives nothing for such a builder; call close instead.
ZipBuilder::ZipBuilder(ExportSink& sink, Limits limits)
    : m_sink(&sink)
    , m_limits(limits) {}

ZipBuilder::~ZipBuilder() = default;

std::uint32_t ZipBuilder::checksum(QByteArrayView bytes) {
    // zlib's CRC-32 is the same checksum, computed several bytes at a time.
    uLong crc = crc32_z(0L, Z_NULL, 0);
    return std::uint32_t(crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), z_size_t(bytes.size())));
}

// Returns nothing when the part should be stored as it is: 64 bytes or fewer, a zlib error, or a
// result no smaller than the input.
std::optional<QByteArray> ZipBuilder::deflate(QByteArrayView bytes) {
    if (bytes.size() <= 64) return std::nullopt;
    z_stream z{};
    // Negative window bits give raw deflate without zlib's header and trailer, the form ZIP
    // expects.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // The output gets only as much room as the input, so running out of it means compression
    // gained nothing.
    QByteArray out(bytes.size(), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    // zlib counts in 32 bits: feed and drain in pieces so parts over 4 GB are still read whole.
    qsizetype inLeft = bytes.size(), outLeft = out.size();
    int rc = Z_OK;
    while (rc == Z_OK) {
        const uInt inChunk = uInt(std::min<qsizetype>(inLeft, std::numeric_limits<uInt>::max()));
        const uInt outChunk = uInt(std::min<qsizetype>(outLeft, std::numeric_limits<uInt>::max()));
        if (outChunk == 0) break; // needs the whole buffer: not worth it
        z.avail_in = inChunk;
        z.avail_out = outChunk;
        // Z_FINISH may be passed only once the rest of the input fits in this piece; earlier
        // pieces must leave the stream open.
        rc = ::deflate(&z, inLeft == qsizetype(inChunk) ? Z_FINISH : Z_NO_FLUSH);
        inLeft -= inChunk - z.avail_in;
        outLeft -= outChunk - z.avail_out;
    }
    deflateEnd(&z);
    if (rc != Z_STREAM_END || outLeft == 0) return std::nullopt;
    out.truncate(out.size() - outLeft);
    return out;
}

// Keeps the first failure, so a later one that follows from it cannot hide the cause.
void ZipBuilder::fail(Failure failure) {
    if (!m_failure) m_failure = failure;
}

bool ZipBuilder::put(QByteArrayView bytes) {
    if (m_failure) return false;
    if (!m_sink->append(bytes)) fail(Failure::sink);
    return !m_failure;
}

// Bytes 14 to 25 hold the CRC, compressed size and size. For a streamed entry they are
// provisional, and end overwrites them, so the layout here and the offsets there must change
// together.
void ZipBuilder::localHeader(const Entry& e) {
    QByteArray out;
    out.append("PK\x03\x04", 4);
    zipLe16(out, e.zip64Sizes ? zipVersion64 : zipClassic);
    zipLe16(out, 0); // flags
    zipLe16(out, e.method);
    zipLe16(out, 0); // 00:00:00
    zipLe16(out, zipMsdosDate);
    zipLe32(out, e.crc);
    zipLe32(out, e.zip64Sizes ? 0xFFFF'FFFF : std::uint32_t(e.compressed));
    zipLe32(out, e.zip64Sizes ? 0xFFFF'FFFF : std::uint32_t(e.size));
    zipLe16(out, std::uint32_t(e.name.size()));
    zipLe16(out, e.zip64Sizes ? 20 : 0); // extra field length
    out.append(e.name);
    if (e.zip64Sizes) {
        zipLe16(out, 0x0001); // the ZIP64 extended information
        zipLe16(out, 16);
        // The ZIP64 field puts the uncompressed size first, the reverse of the 32-bit fields
        // above.
        zipLe64(out, e.size);
        zipLe64(out, e.compressed);
    }
    put(out);
}

void ZipBuilder::add(std::string_view name, QByteArrayView bytes) {
    if (m_failure) return;
    const std::optional<QByteArray> deflated = deflate(bytes);
    const QByteArrayView data = deflated ? QByteArrayView(*deflated) : bytes;
    Entry e;
    e.name = QByteArray(name.data(), qsizetype(name.size()));
    e.crc = checksum(bytes);
    e.method = deflated ? 8 : 0;
    e.compressed = std::uint64_t(data.size());
    e.size = std::uint64_t(bytes.size());
    // Taken before the header is written, because the directory must point at the header and not
    // at the data.
    e.offset = m_sink->size();
    e.zip64Sizes = e.size >= m_limits.size || e.compressed >= m_limits.size;
    localHeader(e);
    if (!put(data)) return;
    m_entries.push_back(std::move(e));
}

void ZipBuilder::begin(std::string_view name, std::uint64_t sizeBound) {
    if (m_failure) return;
    m_stream = std::make_unique<Stream>();
    if (deflateInit2(&m_stream->z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        fail(Failure::sink);
        return;
    }
    m_stream->out.resize(zipStreamChunk);
    Entry& e = m_stream->entry;
    e.name = QByteArray(name.data(), qsizetype(name.size()));
    e.method = 8;
    e.offset = m_sink->size();
    // Deflate may grow incompressible bytes a little: the bound covers its worst case.
    m_stream->bound = sizeBound + sizeBound / 1000 + 1024;
    // The header's length must be settled before the sizes are known, so the bound decides. A
    // sizeBound of 1,000,000 gives 1,000,000 + 1,000 + 1,024 = 1,002,024 to compare with the
    // limit.
    e.zip64Sizes = m_stream->bound >= m_limits.size;
    localHeader(e);
}

// Runs zlib until it has consumed the pending input or, with Z_FINISH, until the stream ends,
// passing each bufferful to the sink.
bool ZipBuilder::drain(int flush) {
    z_stream& z = m_stream->z;
    QByteArray& out = m_stream->out;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        const int rc = ::deflate(&z, flush);
        const qsizetype made = out.size() - qsizetype(z.avail_out);
        if (made > 0) {
            m_stream->entry.compressed += std::uint64_t(made);
            if (!put(QByteArrayView(out.constData(), made))) return false;
        }
        if (rc == Z_STREAM_END) return true;
        // Z_BUF_ERROR only means no progress was possible, as when the previous round filled the
        // buffer exactly and nothing was left over.
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            fail(Failure::sink);
            return false;
        }
        // Done when zlib took all the input and, finishing, had room left over.
        if (z.avail_in == 0 && z.avail_out != 0 && flush != Z_FINISH) return true;
    }
}

void ZipBuilder::write(QByteArrayView bytes) {
    if (m_failure || !m_stream || bytes.isEmpty()) return;
    Entry& e = m_stream->entry;
    // Continues the running CRC over the uncompressed bytes, so the result doesn't depend on how
    // the part is split across calls.
    e.crc =
        std::uint32_t(crc32_z(e.crc, reinterpret_cast<const Bytef*>(bytes.data()), z_size_t(bytes.size())));
    e.size += std::uint64_t(bytes.size());
    z_stream& z = m_stream->z;
    qsizetype at = 0;
    while (at < bytes.size() && !m_failure) {
        const uInt piece = uInt(std::min<qsizetype>(bytes.size() - at, std::numeric_limits<uInt>::max()));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + at));
        z.avail_in = piece;
        if (!drain(Z_NO_FLUSH)) return;
        at += piece;
    }
}

void ZipBuilder::end() {
    if (!m_stream) return;
    if (!m_failure) {
        m_stream->z.next_in = nullptr;
        m_stream->z.avail_in = 0;
        drain(Z_FINISH);
    }
    Entry e = std::move(m_stream->entry);
    m_stream.reset();
    if (m_failure) return;
    // A bound that was too small left no room for the sizes: the archive would not read back.
    if (!e.zip64Sizes && (e.size >= m_limits.size || e.compressed >= m_limits.size)) {
        fail(Failure::tooLarge);
        return;
    }
    QByteArray sizes;
    zipLe32(sizes, e.crc);
    if (!e.zip64Sizes) {
        zipLe32(sizes, std::uint32_t(e.compressed));
        zipLe32(sizes, std::uint32_t(e.size));
    }
    // Offset 14 skips the signature (4) and five 16-bit fields (10). With ZIP64 only the CRC is
    // replaced, leaving the 32-bit sizes at all ones to refer readers to the extra field.
    if (!m_sink->overwrite(e.offset + 14, sizes)) return fail(Failure::sink);
    if (e.zip64Sizes) {
        QByteArray wide;
        zipLe64(wide, e.size);
        zipLe64(wide, e.compressed);
        // Skips the 30 fixed bytes, the name, and the extra field's id and length (4).
        if (!m_sink->overwrite(e.offset + 30 + std::uint64_t(e.name.size()) + 4, wide))
            return fail(Failure::sink);
    }
    m_entries.push_back(std::move(e));
}

// Ends a stream still open, then writes the directory and end records. Call it once, after the
// last entry, since each successful call appends a directory.
bool ZipBuilder::close() {
    if (m_stream) end();
    if (m_failure) return false;
    const std::uint64_t directoryAt = m_sink->size();
    QByteArray directory;
    for (const Entry& e : m_entries) {
        const bool sizes64 = e.zip64Sizes || e.size >= m_limits.size || e.compressed >= m_limits.size;
        const bool offset64 = e.offset >= m_limits.size;
        // Holds just the values whose 32-bit fields are all ones, in the fixed order size,
        // compressed size, offset. An offset alone takes 8 bytes, all three 24; the id and length
        // add 4 to the field length below.
        QByteArray extra;
        if (sizes64) {
            zipLe64(extra, e.size);
            zipLe64(extra, e.compressed);
        }
        if (offset64) zipLe64(extra, e.offset);
        const std::uint32_t version = extra.isEmpty() ? zipClassic : zipVersion64;
        directory.append("PK\x01\x02", 4);
        zipLe16(directory, version); // made by
        zipLe16(directory, version); // needed to extract
        zipLe16(directory, 0);       // flags
        zipLe16(directory, e.method);
        zipLe16(directory, 0);
        zipLe16(directory, zipMsdosDate);
        zipLe32(directory, e.crc);
        zipLe32(directory, sizes64 ? 0xFFFF'FFFF : std::uint32_t(e.compressed));
        zipLe32(directory, sizes64 ? 0xFFFF'FFFF : std::uint32_t(e.size));
        zipLe16(directory, std::uint32_t(e.name.size()));
        zipLe16(directory, extra.isEmpty() ? 0 : std::uint32_t(extra.size() + 4));
        zipLe16(directory, 0); // comment length
        zipLe16(directory, 0); // disk number start
        zipLe16(directory, 0); // internal attributes
        zipLe32(directory, 0); // external attributes
        zipLe32(directory, offset64 ? 0xFFFF'FFFF : std::uint32_t(e.offset));
        directory.append(e.name);
        if (!extra.isEmpty()) {
            zipLe16(directory, 0x0001);
            zipLe16(directory, std::uint32_t(extra.size()));
            directory.append(extra);
        }
        if (directory.size() >= zipStreamChunk) {
            if (!put(directory)) return false;
            directory.clear();
        }
    }
    if (!put(directory)) return false;
    const std::uint64_t count = m_entries.size();
    // Measured from sink positions, because the directory may have gone out in several pieces.
    const std::uint64_t directorySize = m_sink->size() - directoryAt;
    const bool count64 = count >= m_limits.count;
    const bool size64 = directorySize >= m_limits.size;
    const bool at64 = directoryAt >= m_limits.size;
    QByteArray end;
    if (count64 || size64 || at64) {
        const std::uint64_t recordAt = m_sink->size();
        end.append("PK\x06\x06", 4);
        // Two versions (4), two disk numbers (8) and four 64-bit values (32) make 44.
        zipLe64(end, 44); // the record's size after this field
        zipLe16(end, zipVersion64);
        zipLe16(end, zipVersion64);
        zipLe32(end, 0); // this disk
        zipLe32(end, 0); // the directory's disk
        zipLe64(end, count);
        zipLe64(end, count);
        zipLe64(end, directorySize);
        zipLe64(end, directoryAt);
        end.append("PK\x06\x07", 4);
        zipLe32(end, 0); // the disk of the ZIP64 end record
        zipLe64(end, recordAt);
        zipLe32(end, 1); // disks
    }
    // The classic end record is written in either case, with all ones in just those fields that
    // the ZIP64 record has to supply.
    end.append("PK\x05\x06", 4);
    zipLe16(end, 0); // this disk
    zipLe16(end, 0); // the directory's disk
    zipLe16(end, count64 ? 0xFFFF : std::uint32_t(count));
    zipLe16(end, count64 ? 0xFFFF : std::uint32_t(count));
    zipLe32(end, size64 ? 0xFFFF'FFFF : std::uint32_t(directorySize));
    zipLe32(end, at64 ? 0xFFFF'FFFF : std::uint32_t(directoryAt));
    zipLe16(end, 0); // comment length
    return put(end);
}

std::optional<QByteArray> ZipBuilder::finish() {
    if (!m_buffer || !close()) return std::nullopt;
    return m_buffer->take();
}

} // namespace orvek
