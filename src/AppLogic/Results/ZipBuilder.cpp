#include "AppLogic/Results/ZipBuilder.h"

#include <zlib.h>

#include <limits>

namespace orvek {

namespace {

constexpr std::int64_t zipLimit = std::int64_t(1) << 32;
constexpr std::uint16_t zipMsdosDate = 33; // 1980-01-01

void zipLe16(QByteArray& out, std::uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
void zipLe32(QByteArray& out, std::uint32_t v) {
    zipLe16(out, v & 0xFFFF);
    zipLe16(out, v >> 16);
}

} // namespace

std::uint32_t ZipBuilder::checksum(QByteArrayView bytes) {
    // zlib's CRC-32 is the same checksum, computed several bytes at a time.
    uLong crc = crc32_z(0L, Z_NULL, 0);
    return std::uint32_t(crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), z_size_t(bytes.size())));
}

std::optional<QByteArray> ZipBuilder::deflate(QByteArrayView bytes) {
    if (bytes.size() <= 64) return std::nullopt;
    z_stream z{};
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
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
        rc = ::deflate(&z, inLeft == qsizetype(inChunk) ? Z_FINISH : Z_NO_FLUSH);
        inLeft -= inChunk - z.avail_in;
        outLeft -= outChunk - z.avail_out;
    }
    deflateEnd(&z);
    if (rc != Z_STREAM_END || outLeft == 0) return std::nullopt;
    out.truncate(out.size() - outLeft);
    return out;
}

void ZipBuilder::add(std::string_view name, QByteArrayView bytes) {
    const std::uint32_t crc = checksum(bytes);
    const std::optional<QByteArray> deflated = deflate(bytes);
    const QByteArrayView data = deflated ? QByteArrayView(*deflated) : bytes;
    const std::uint32_t method = deflated ? 8 : 0;
    if (bytes.size() >= zipLimit || data.size() >= zipLimit || m_output.size() >= zipLimit) {
        m_tooLarge = true;
        return;
    }
    const std::uint32_t offset = std::uint32_t(m_output.size());
    const auto common = [&](QByteArray& out) {
        zipLe16(out, 20); // version needed to extract
        zipLe16(out, 0);  // flags
        zipLe16(out, method);
        zipLe16(out, 0); // 00:00:00
        zipLe16(out, zipMsdosDate);
        zipLe32(out, crc);
        zipLe32(out, std::uint32_t(data.size()));
        zipLe32(out, std::uint32_t(bytes.size()));
        zipLe16(out, std::uint32_t(name.size()));
        zipLe16(out, 0); // extra field length
    };
    m_output.append("PK\x03\x04", 4);
    common(m_output);
    m_output.append(name.data(), qsizetype(name.size()));
    m_output.append(data);

    m_directory.append("PK\x01\x02", 4);
    zipLe16(m_directory, 20); // version made by
    common(m_directory);
    zipLe16(m_directory, 0); // comment length
    zipLe16(m_directory, 0); // disk number start
    zipLe16(m_directory, 0); // internal attributes
    zipLe32(m_directory, 0); // external attributes
    zipLe32(m_directory, offset);
    m_directory.append(name.data(), qsizetype(name.size()));
    ++m_count;
}

std::optional<QByteArray> ZipBuilder::finish() {
    if (m_tooLarge || m_output.size() + m_directory.size() > std::int64_t(0xFFFFFFFF) || m_count >= 65'536)
        return std::nullopt;
    QByteArray out;
    out.reserve(m_output.size() + m_directory.size() + 22);
    out.append(m_output);
    out.append(m_directory);
    out.append("PK\x05\x06", 4);
    zipLe16(out, 0); // this disk
    zipLe16(out, 0); // the directory's disk
    zipLe16(out, std::uint32_t(m_count));
    zipLe16(out, std::uint32_t(m_count));
    zipLe32(out, std::uint32_t(m_directory.size()));
    zipLe32(out, std::uint32_t(m_output.size()));
    zipLe16(out, 0); // comment length
    m_output.clear();
    m_directory.clear();
    return out;
}

} // namespace orvek
