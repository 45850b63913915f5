#pragma once
// A ZIP archive built in memory, in the simplest form spreadsheet applications read: one disk, no
// ZIP64, no data descriptors, no comments or extra fields, and a fixed 1980-01-01 timestamp. Entries
// are stored or compressed with raw DEFLATE, whichever is smaller.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <string_view>

namespace orvek {

class ZipBuilder {
public:
    // Appends one entry; an entry whose sizes or offset would not fit 32 bits marks the archive too
    // large instead.
    void add(std::string_view name, QByteArrayView bytes);
    // The archive's bytes; none when it would be too large for 32-bit sizes and offsets or 16-bit
    // entry counts. Called once, after the last add.
    std::optional<QByteArray> finish();

    // The raw DEFLATE form, or none when it is not worth storing (64 bytes or fewer, or no smaller).
    static std::optional<QByteArray> deflate(QByteArrayView bytes);
    // The CRC-32 of ZIP (ISO 3309).
    static std::uint32_t checksum(QByteArrayView bytes);

private:
    QByteArray m_output;
    QByteArray m_directory;
    std::int64_t m_count = 0;
    bool m_tooLarge = false;
};

} // namespace orvek
