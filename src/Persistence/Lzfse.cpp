#include "Persistence/Lzfse.h"

#include "Persistence/LzfseEntropy.h"
#include "Persistence/Lzvn.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace orvek::Lzfse {

namespace {

// Stored and LZVN blocks are cut at this size so no block is longer than a reader may hold at once.
constexpr qsizetype blockSize = qsizetype(1) << 20;

quint32 load32(const std::uint8_t* p) {
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

void append32(QByteArray& out, quint32 v) {
    const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.append(bytes, 4);
}

void put32(QByteArray& out, qsizetype at, quint32 v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = char(v >> (8 * i));
}

LzfseError failure(const std::string& what, qsizetype offset) {
    return {
        u"The compressed data is damaged: %1 (at byte %2)."_s.arg(QString::fromStdString(what)).arg(offset),
        offset};
}

// The decoded size the block headers claim, walking them without decoding; none where the walk fails.
// It lets a decode make its output once instead of growing it block by block.
std::optional<std::size_t> walkClaimedSize(const std::uint8_t* src, std::size_t length) {
    std::size_t at = 0;
    std::size_t total = 0;
    while (length - at >= 4) {
        const std::size_t left = length - at;
        switch (load32(src + at)) {
        case endMagic:
            return total;
        case storedMagic:
            if (left < 8 || left - 8 < load32(src + at + 4)) return std::nullopt;
            total += load32(src + at + 4);
            at += 8 + std::size_t(load32(src + at + 4));
            break;
        case lzvnMagic:
            if (left < 12 || left - 12 < load32(src + at + 8)) return std::nullopt;
            total += load32(src + at + 4);
            at += 12 + std::size_t(load32(src + at + 8));
            break;
        case entropyV1Magic:
        case entropyV2Magic: {
            LzfseEntropy::BlockHeader header;
            std::size_t headerSize = 0;
            const bool v1 = load32(src + at) == entropyV1Magic;
            if (!(v1 ? LzfseEntropy::readV1(src + at, left, header, headerSize)
                     : LzfseEntropy::readV2(src + at, left, header, headerSize))
                     .empty())
                return std::nullopt;
            const std::size_t payload = std::size_t(header.literalPayloadBytes) + header.lmdPayloadBytes;
            if (left - headerSize < payload) return std::nullopt;
            total += header.rawBytes;
            at += headerSize + payload;
            break;
        }
        default:
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The blocks of a stream decoded in turn, each where `room` puts it: `room(rawBytes)` gives the
// buffer and the offset in it the block's bytes go to, every byte before that offset being output
// a match may reach back into; `done(rawBytes)` learns the block is there and returns false to end
// the decode. The limit is checked before room is asked for.
template <typename Room, typename Done>
std::expected<void, LzfseError> decodeEach(QByteArrayView stream, qsizetype outputLimit, Room&& room,
                                           Done&& done) {
    const auto* src = reinterpret_cast<const std::uint8_t*>(stream.data());
    const std::size_t length = std::size_t(stream.size());
    std::size_t at = 0;
    const auto tooLarge = [&] {
        return LzfseError{u"The compressed data decodes to more than %1 bytes."_s.arg(outputLimit),
                          qsizetype(at)};
    };
    // A stream claiming more than the limit is refused before anything is made: the claim is
    // exactly what a successful decode produces.
    if (const auto claimed = walkClaimedSize(src, length); claimed && *claimed > std::size_t(outputLimit))
        return std::unexpected(tooLarge());
    std::size_t produced = 0;
    const auto fits = [&](std::uint32_t rawBytes) {
        return qsizetype(rawBytes) <= outputLimit - qsizetype(produced);
    };
    const auto finish = [&](std::uint32_t rawBytes) {
        produced += rawBytes;
        return done(rawBytes);
    };
    for (;;) {
        if (length - at < 4) return std::unexpected(failure("it ends without its end marker", qsizetype(at)));
        const quint32 magic = load32(src + at);
        const std::size_t left = length - at;
        switch (magic) {
        case endMagic:
            return {};
        case storedMagic: {
            if (left < 8) return std::unexpected(failure("a block header is cut short", qsizetype(at)));
            const quint32 raw = load32(src + at + 4);
            if (left - 8 < raw)
                return std::unexpected(failure("a stored block runs past the input", qsizetype(at)));
            if (!fits(raw)) return std::unexpected(tooLarge());
            const auto [base, start] = room(raw);
            if (raw) std::memcpy(base + start, src + at + 8, raw);
            at += 8 + std::size_t(raw);
            if (!finish(raw)) return {};
            break;
        }
        case lzvnMagic: {
            if (left < 12) return std::unexpected(failure("a block header is cut short", qsizetype(at)));
            const quint32 raw = load32(src + at + 4);
            const quint32 payload = load32(src + at + 8);
            if (left - 12 < payload)
                return std::unexpected(failure("an LZVN block runs past the input", qsizetype(at)));
            if (!fits(raw)) return std::unexpected(tooLarge());
            const auto [base, start] = room(raw);
            const std::string fault = Lzvn::decode(src + at + 12, payload, base, start, start + raw);
            if (!fault.empty()) return std::unexpected(failure(fault, qsizetype(at)));
            at += 12 + std::size_t(payload);
            if (!finish(raw)) return {};
            break;
        }
        case entropyV1Magic:
        case entropyV2Magic: {
            LzfseEntropy::BlockHeader header;
            std::size_t headerSize = 0;
            const std::string fault = magic == entropyV1Magic
                                          ? LzfseEntropy::readV1(src + at, left, header, headerSize)
                                          : LzfseEntropy::readV2(src + at, left, header, headerSize);
            if (!fault.empty()) return std::unexpected(failure(fault, qsizetype(at)));
            const std::size_t payload = std::size_t(header.literalPayloadBytes) + header.lmdPayloadBytes;
            if (left - headerSize < payload)
                return std::unexpected(failure("an LZFSE block runs past the input", qsizetype(at)));
            if (!fits(header.rawBytes)) return std::unexpected(tooLarge());
            const auto [base, start] = room(header.rawBytes);
            const std::string bad =
                LzfseEntropy::decodePayload(header, src + at + headerSize, payload, base, start);
            if (!bad.empty()) return std::unexpected(failure(bad, qsizetype(at)));
            at += headerSize + payload;
            if (!finish(header.rawBytes)) return {};
            break;
        }
        default:
            return std::unexpected(failure("a block has an unknown kind", qsizetype(at)));
        }
    }
}

} // namespace

std::expected<QByteArray, LzfseError> decode(QByteArrayView stream, qsizetype outputLimit) {
    QByteArray out;
    if (auto done = decodeInto(stream, out, outputLimit); !done) return std::unexpected(done.error());
    return out;
}

std::expected<void, LzfseError> decodeInto(QByteArrayView stream, QByteArray& out, qsizetype outputLimit) {
    out.resize(0);
    // Within the limit, the output is made once: the claim is what a successful decode produces.
    if (const qint64 claimed = claimedSize(stream); claimed > 0 && claimed <= outputLimit)
        out.reserve(qsizetype(claimed));
    std::size_t produced = 0;
    // Grows the output for a block about to decode; the block goes after everything decoded so far.
    const auto room = [&](std::uint32_t rawBytes) {
        const std::size_t need = produced + rawBytes;
        if (need > std::size_t(out.size())) {
            if (need > std::size_t(out.capacity())) {
                const qsizetype grown = std::min<qsizetype>(
                    outputLimit, std::max<qsizetype>(qsizetype(need), out.capacity() * 2));
                out.reserve(grown);
            }
            out.resize(qsizetype(need));
        }
        return std::pair{reinterpret_cast<std::uint8_t*>(out.data()), produced};
    };
    const auto done = [&](std::uint32_t rawBytes) {
        produced += rawBytes;
        return true;
    };
    auto decoded = decodeEach(stream, outputLimit, room, done);
    if (decoded) out.resize(qsizetype(produced));
    return decoded;
}

std::expected<void, LzfseError> decodeBlocks(QByteArrayView stream, const BlockSink& take,
                                             qsizetype outputLimit) {
    // The block in hand decodes after the last `historyBytes` of output before it, all a match may
    // reach back into; older output is let go, so what is held never grows with the stream.
    QByteArray window;
    std::size_t kept = 0;
    const auto room = [&](std::uint32_t rawBytes) {
        window.resize(qsizetype(kept + rawBytes));
        return std::pair{reinterpret_cast<std::uint8_t*>(window.data()), kept};
    };
    const auto done = [&](std::uint32_t rawBytes) {
        if (!take(QByteArrayView(window.constData() + kept, qsizetype(rawBytes)))) return false;
        const std::size_t held = kept + rawBytes;
        const std::size_t keep = std::min<std::size_t>(held, historyBytes);
        if (keep < held) std::memmove(window.data(), window.constData() + (held - keep), keep);
        kept = keep;
        return true;
    };
    return decodeEach(stream, outputLimit, room, done);
}

qint64 claimedSize(QByteArrayView stream) {
    const auto claimed =
        walkClaimedSize(reinterpret_cast<const std::uint8_t*>(stream.data()), std::size_t(stream.size()));
    return claimed ? qint64(*claimed) : -1;
}

QByteArray encode(QByteArrayView data, Method method) {
    Encoder encoder(method);
    encoder.add(data);
    return encoder.finish();
}

void Encoder::add(QByteArrayView data) {
    if (!m_pending.isEmpty()) {
        const qsizetype n = std::min(blockSize - m_pending.size(), data.size());
        m_pending.append(data.first(n));
        data = data.sliced(n);
        if (m_pending.size() < blockSize) return;
        block(m_pending);
        m_pending.clear();
    }
    // Whole blocks straight from the data; only a last short one waits for more.
    for (; data.size() >= blockSize; data = data.sliced(blockSize))
        block(data.first(blockSize));
    if (!data.isEmpty()) {
        m_pending.reserve(blockSize);
        m_pending.append(data);
    }
}

QByteArray Encoder::finish() {
    if (!m_pending.isEmpty()) block(m_pending);
    m_pending = QByteArray();
    append32(m_out, endMagic);
    return std::exchange(m_out, QByteArray());
}

void Encoder::block(QByteArrayView data) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data.data());
    const qsizetype n = data.size();
    if (m_method == Method::lzvn) {
        const qsizetype header = m_out.size();
        append32(m_out, lzvnMagic);
        append32(m_out, quint32(n));
        append32(m_out, 0);
        Lzvn::encode(bytes, std::size_t(n), m_out);
        const qsizetype payload = m_out.size() - header - 12;
        if (payload + 4 < n) {
            put32(m_out, header + 8, quint32(payload));
            return;
        }
        m_out.truncate(header); // it did not shrink: store it instead
    }
    append32(m_out, storedMagic);
    append32(m_out, quint32(n));
    m_out.append(data);
}

} // namespace orvek::Lzfse
