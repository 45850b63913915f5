/*
 * Finds the end record from the back of the bytes, walks the central directory it points at, and
 * follows each directory entry to its local header and data. unzip drives this: le and le64 decode
 * the little-endian fields, and inflateRaw unpacks entries of method 8. Nothing is kept between
 * calls, and an archive without an end record gives an empty map.
 */
#pragma once
// Reads the entries of a ZIP archive back (stored or raw DEFLATE), to check written workbooks.

#include <QByteArray>
#include <QMap>
#include <QString>

#include <zlib.h>

namespace orvek::testing {

// Takes the highest byte first, so bytes 01 02 read as 0x0201 = 513. size is at most 4, the width
// of the result.
inline quint32 le(const QByteArray& b, qsizetype at, int size) {
    quint32 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | uchar(b[at + i]);
    return v;
}

inline QByteArray inflateRaw(const QByteArray& data, qsizetype size) {
    QByteArray out(size, '\0');
    z_stream z{};
    // Negative window bits make zlib expect bare DEFLATE without its own header and trailer, which
    // is how ZIP stores it.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : QByteArray();
}

inline quint64 le64(const QByteArray& b, qsizetype at) {
    return quint64(le(b, at, 4)) | (quint64(le(b, at + 4, 4)) << 32);
}

// Entry name -> contents, read through the central directory, ZIP64 records included.
inline QMap<QString, QByteArray> unzip(const QByteArray& zip) {
    QMap<QString, QByteArray> out;
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0) return out;
    quint64 count = le(zip, end + 10, 2);
    quint64 at = le(zip, end + 16, 4);
    // The 20-byte locator, if there is one, sits directly before the end record.
    if (end >= 20 && zip.mid(end - 20, 4) == QByteArray("PK\x06\x07", 4)) {
        const qsizetype record = qsizetype(le64(zip, end - 20 + 8));
        if (zip.mid(record, 4) != QByteArray("PK\x06\x06", 4)) return out;
        count = le64(zip, record + 32);
        at = le64(zip, record + 48);
    }
    for (quint64 i = 0; i < count; ++i) {
        const qsizetype c = qsizetype(at);
        const quint32 method = le(zip, c + 10, 2);
        quint64 compressed = le(zip, c + 20, 4), size = le(zip, c + 24, 4);
        const quint32 nameLength = le(zip, c + 28, 2), extra = le(zip, c + 30, 2),
                      comment = le(zip, c + 32, 2);
        quint64 local = le(zip, c + 42, 4);
        // The ZIP64 extra field holds, in order, each of the three that is marked in its place.
        for (qsizetype e = c + 46 + nameLength; e + 4 <= c + 46 + nameLength + extra;) {
            const quint32 id = le(zip, e, 2), length = le(zip, e + 2, 2);
            qsizetype field = e + 4;
            if (id == 1) {
                // field moves on only past values that are present: with just the offset marked,
                // it is the first 8 bytes.
                if (size == 0xFFFFFFFF) size = le64(zip, field), field += 8;
                if (compressed == 0xFFFFFFFF) compressed = le64(zip, field), field += 8;
                if (local == 0xFFFFFFFF) local = le64(zip, field), field += 8;
            }
            e += 4 + length;
        }
        const QString name = QString::fromUtf8(zip.mid(c + 46, nameLength));
        const qsizetype l = qsizetype(local);
        // The local header's own lengths count here, because its extra field can differ from the
        // directory's.
        const qsizetype dataAt = l + 30 + le(zip, l + 26, 2) + le(zip, l + 28, 2);
        const QByteArray data = zip.mid(dataAt, qsizetype(compressed));
        out.insert(name, method == 8 ? inflateRaw(data, qsizetype(size)) : data);
        at += 46 + nameLength + extra + comment;
    }
    return out;
}

} // namespace orvek::testing
