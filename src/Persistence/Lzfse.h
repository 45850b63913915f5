#pragma once
// LZFSE streams: a sequence of blocks, each opened by a four-byte magic ("bvx-" stored, "bvxn"
// LZVN, "bvx1"/"bvx2" entropy-coded), closed by "bvx$". The decoder reads every block kind; the
// encoder writes LZVN blocks, or stored blocks where LZVN would not shrink the data.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <expected>
#include <functional>

namespace orvek {

struct LzfseError {
    QString text;
    qsizetype offset = 0; // input offset of the block where the fault was found
    bool operator==(const LzfseError&) const = default;
};

namespace Lzfse {

// The most a decode will produce unless told otherwise: a stream may claim any size in its block
// headers, so output grows only as blocks really decode, up to this bound.
inline constexpr qsizetype defaultOutputLimit = qsizetype(1) << 30;

enum class Method { stored, lzvn };

std::expected<QByteArray, LzfseError> decode(QByteArrayView stream,
                                             qsizetype outputLimit = defaultOutputLimit);
// The same into `out`, reusing its capacity: for callers that decode many streams in turn. On a
// failure `out` holds what decoded before the fault.
std::expected<void, LzfseError> decodeInto(QByteArrayView stream, QByteArray& out,
                                           qsizetype outputLimit = defaultOutputLimit);
// The farthest back a match of either block kind reaches (an LZFSE distance is at most 262,139
// bytes, an LZVN one 65,535): the output a block-by-block decode keeps behind the block in hand.
inline constexpr std::size_t historyBytes = std::size_t(1) << 18;
// Takes each block's output as it decodes; returns false to end the decode there, successfully.
using BlockSink = std::function<bool(QByteArrayView)>;
// The same decode, block by block: `take` gets each block's bytes in turn, valid until it returns,
// and no more than the history and the block in hand are held at once, however long the stream.
// The checks and errors are those of `decode`, found in the same order; output handed on before a
// fault is not taken back, so a caller keeps nothing from a failed decode.
std::expected<void, LzfseError> decodeBlocks(QByteArrayView stream, const BlockSink& take,
                                             qsizetype outputLimit = defaultOutputLimit);
QByteArray encode(QByteArrayView data, Method method = Method::lzvn);
// The same stream made from data given a piece at a time, block by block as the pieces fill them:
// only a block's worth of the input is held, however long it is, and the stream is byte for byte
// `encode` of the pieces joined.
class Encoder {
public:
    explicit Encoder(Method method = Method::lzvn)
        : m_method(method) {}
    void add(QByteArrayView data);
    // The stream so far, whole blocks only: what the data given so far costs compressed, short of a
    // block.
    qsizetype size() const { return m_out.size(); }
    // Ends the stream (the last short block, the end marker) and hands it over.
    QByteArray finish();

private:
    void block(QByteArrayView data);

    Method m_method;
    QByteArray m_pending; // the start of the next block
    QByteArray m_out;
};
// The decoded size the block headers claim, read without decoding anything; -1 when the headers
// can't be walked to the end marker. A stream that decodes produces exactly this many bytes, so a
// caller can refuse a stream larger than it may hold before any output is made.
qint64 claimedSize(QByteArrayView stream);

// Block magics, as the little-endian words that open each block.
inline constexpr quint32 endMagic = 0x24787662;       // "bvx$"
inline constexpr quint32 storedMagic = 0x2d787662;    // "bvx-"
inline constexpr quint32 entropyV1Magic = 0x31787662; // "bvx1"
inline constexpr quint32 entropyV2Magic = 0x32787662; // "bvx2"
inline constexpr quint32 lzvnMagic = 0x6e787662;      // "bvxn"

} // namespace Lzfse

} // namespace orvek
