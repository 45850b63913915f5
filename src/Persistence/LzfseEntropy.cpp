/*
 * Decodes the entropy-coded LZFSE blocks. A header reader, one for plain and one for packed
 * headers, fills a BlockHeader with counts, start states and symbol frequencies; decodePayload
 * then builds its decoding tables from those frequencies, unpacks all literals first, and runs the
 * matches that mix literals with copies of earlier output. Both payload parts are read backwards,
 * from their last byte to their first. Functions that return a string use an empty one for
 * success, and the header checks must have passed before the payload is decoded, since the start
 * states index the tables directly.
 */
#include "Persistence/LzfseEntropy.h"

#include <cstring>
#include <vector>

namespace orvek::LzfseEntropy {

// For each symbol, a value is its base plus the number in its extra bits. Literal length symbol 17
// has base 20 and 3 extra bits, so it covers 20 to 27, and symbol 18 goes on at 28. The last
// symbols set the maxima: 60 + 255 = 315 literals, 312 + 2047 = 2359 match bytes, and a distance
// of 229372 + 32767 = 262139.
const std::uint8_t lExtraBits[lSymbols] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 5, 8};
const std::uint32_t lBase[lSymbols] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 20, 28, 60};
const std::uint8_t mExtraBits[mSymbols] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 5, 8, 11};
const std::uint32_t mBase[mSymbols] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 24, 56, 312};
const std::uint8_t dExtraBits[dSymbols] = {0,  0,  0,  0,  1,  1,  1,  1,  2,  2,  2,  2,  3,  3,  3,  3,
                                           4,  4,  4,  4,  5,  5,  5,  5,  6,  6,  6,  6,  7,  7,  7,  7,
                                           8,  8,  8,  8,  9,  9,  9,  9,  10, 10, 10, 10, 11, 11, 11, 11,
                                           12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 14, 15, 15, 15, 15};
const std::uint32_t dBase[dSymbols] = {
    0,     1,     2,     3,     4,     6,     8,     10,     12,     16,     20,     24,    28,
    36,    44,    52,    60,    76,    92,    108,   124,    156,    188,    220,    252,   316,
    380,   444,   508,   636,   764,   892,   1020,  1276,   1532,   1788,   2044,   2556,  3068,
    3580,  4092,  5116,  6140,  7164,  8188,  10236, 12284,  14332,  16380,  20476,  24572, 28668,
    32764, 40956, 49148, 57340, 65532, 81916, 98300, 114684, 131068, 163836, 196604, 229372};

namespace {

std::uint32_t load32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}

std::uint16_t load16(const std::uint8_t* p) {
    return std::uint16_t(p[0] | p[1] << 8);
}

std::uint64_t load64(const std::uint8_t* p) {
    return std::uint64_t(load32(p)) | std::uint64_t(load32(p + 4)) << 32;
}

std::uint32_t field(std::uint64_t word, int at, int bits) {
    return std::uint32_t((word >> at) & ((1ull << bits) - 1));
}

// Bits of a payload read from its end towards its start: the payload is one little-endian number
// whose top bits come out first.
class BackwardBits {
public:
    // lastBits is zero or the negated number of unused top bits in the last byte: with -3 the low
    // 5 bits count, and a byte of 32 or more is refused. An empty payload is refused too, as there
    // is no last byte to start from.
    bool open(const std::uint8_t* begin, std::size_t length, int lastBits) {
        if (length == 0 || lastBits < -7 || lastBits > 0) return false;
        m_begin = begin;
        m_at = begin + length - 1;
        const int keep = 8 + lastBits;
        if (*m_at >> keep) return false; // the unused bits must be zero
        m_bits = *m_at;
        m_count = keep;
        refill();
        return true;
    }
    // Leaves at least 57 bits in hand unless the payload has run out. Loading stops above 56
    // because one more byte would not fit in the 64-bit word.
    void refill() {
        while (m_count <= 56 && m_at > m_begin) {
            m_bits = m_bits << 8 | *--m_at;
            m_count += 8;
        }
    }
    bool pull(int n, std::uint32_t& value) {
        // With 64 bits in hand, a zero-bit read would shift the word by 64, which is undefined, so
        // it is answered before any shift.
        if (n == 0) {
            value = 0;
            return true;
        }
        if (n > m_count) return false;
        m_count -= n;
        value = std::uint32_t(m_bits >> m_count);
        // Clearing the bits just handed out keeps everything above m_count zero; the next value is
        // taken by a shift alone and would otherwise carry them along.
        m_bits &= (std::uint64_t(1) << m_count) - 1;
        return true;
    }

private:
    const std::uint8_t* m_begin = nullptr;
    const std::uint8_t* m_at = nullptr;
    std::uint64_t m_bits = 0;
    int m_count = 0;
};

// Marks a state that no symbol owns, left over when the frequencies add up to less than the number
// of states. Reaching such a state means damaged data.
constexpr std::uint8_t unusedState = 0xFF;

struct LiteralEntry {
    std::uint8_t bits = unusedState;
    std::uint8_t symbol = 0;
    std::int16_t delta = 0;
};

struct ValueEntry {
    std::uint8_t totalBits = unusedState;
    std::uint8_t valueBits = 0;
    std::int16_t delta = 0;
    std::uint32_t base = 0;
};

// The builtin is undefined for zero, so frequencies of zero are skipped before this is called.
int leadingZeros(std::uint32_t v) {
    return __builtin_clz(v);
}

// Each symbol owns a run of states as long as its frequency; a state's bits give the next state.
template <typename Entry, typename Fill>
bool buildTable(int states, int symbols, const std::uint16_t* frequencies, std::vector<Entry>& table,
                Fill fill) {
    table.assign(std::size_t(states), Entry{});
    int total = 0;
    for (int s = 0; s < symbols; ++s)
        total += frequencies[s];
    // Checked before any entry is filled, since the loop below writes one entry per unit of
    // frequency and would run past the table.
    if (total > states) return false;
    int at = 0;
    for (int s = 0; s < symbols; ++s) {
        const int f = frequencies[s];
        if (f == 0) continue;
        // The first j0 states of a symbol read k bits and the rest k - 1, so that together their
        // next states cover the table once. With 64 states and f = 3, k is 30 - 25 = 5 and j0 is
        // (128 >> 5) - 3 = 1: the first state reads 5 bits and leads to 32-63, the other two read
        // 4 bits and lead to 0-15 and 16-31.
        const int k = leadingZeros(std::uint32_t(f)) - leadingZeros(std::uint32_t(states));
        const int j0 = ((2 * states) >> k) - f;
        for (int j = 0; j < f; ++j) {
            Entry& e = table[std::size_t(at++)];
            if (j < j0)
                fill(e, s, k, ((f + j) << k) - states);
            else
                fill(e, s, k - 1, (j - j0) << (k - 1));
        }
    }
    return true;
}

bool buildValues(int states, int symbols, const std::uint16_t* frequencies, const std::uint8_t* extra,
                 const std::uint32_t* base, std::vector<ValueEntry>& table) {
    return buildTable(states, symbols, frequencies, table, [&](ValueEntry& e, int s, int k, int delta) {
        e.totalBits = std::uint8_t(k + extra[s]);
        e.valueBits = extra[s];
        e.delta = std::int16_t(delta);
        e.base = base[s];
    });
}

// One pull serves both purposes: the high bits pick the next state and the low valueBits are added
// to the base. If the entry has base 20, 3 value bits and 5 bits in total, reading 10110 moves to
// delta + 2 and gives 20 + 6 = 26.
bool decodeValue(const std::vector<ValueEntry>& table, std::uint16_t& state, BackwardBits& in,
                 std::uint32_t& value) {
    const ValueEntry& e = table[state];
    if (e.totalBits == unusedState) return false;
    std::uint32_t bits;
    if (!in.pull(e.totalBits, bits)) return false;
    state = std::uint16_t(e.delta + (bits >> e.valueBits));
    value = e.base + (bits & ((1u << e.valueBits) - 1));
    return true;
}

std::string checkCounts(const BlockHeader& h) {
    // Twenty bits hold these counts in packed headers; plain headers are held to the same bounds.
    if (h.literals >= (1u << 20) || h.matches >= (1u << 20)) return "an LZFSE block claims too many symbols";
    if (h.literalBits < -7 || h.literalBits > 0 || h.lmdBits < -7 || h.lmdBits > 0)
        return "an LZFSE block's bit counts are out of range";
    // Start states come straight from the input and index the tables unchecked later. States
    // reached after them stay in range because of how buildTable sets the deltas.
    for (std::uint16_t s : h.literalState)
        if (s >= literalStates) return "an LZFSE block's literal state is out of range";
    if (h.lState >= lStates || h.mState >= mStates || h.dState >= dStates)
        return "an LZFSE block's match state is out of range";
    return {};
}

} // namespace

// Reads the plain header, whose fields sit at fixed offsets after the magic. The payload sizes are
// taken as claimed; whether the input holds that many bytes is for the caller and decodePayload to
// check.
std::string readV1(const std::uint8_t* src, std::size_t length, BlockHeader& h, std::size_t& size) {
    if (length < v1HeaderSize) return "an LZFSE block header is cut short";
    h.rawBytes = load32(src + 4);
    // src + 8 holds the payload size, which is the two payload sizes below added up.
    h.literals = load32(src + 12);
    h.matches = load32(src + 16);
    h.literalPayloadBytes = load32(src + 20);
    h.lmdPayloadBytes = load32(src + 24);
    h.literalBits = std::int32_t(load32(src + 28));
    for (int i = 0; i < 4; ++i)
        h.literalState[i] = load16(src + 32 + 2 * i);
    h.lmdBits = std::int32_t(load32(src + 40));
    h.lState = load16(src + 44);
    h.mState = load16(src + 46);
    h.dState = load16(src + 48);
    // One array holds the frequencies of all four alphabets in the order L, M, D, literals;
    // decodePayload splits it by the same order.
    for (int i = 0; i < frequencyCount; ++i)
        h.frequencies[i] = load16(src + 50 + 2 * i);
    size = v1HeaderSize;
    return checkCounts(h);
}

// Reads the packed header: three 64-bit words of bit fields, then the frequencies in a
// variable-length code. The size handed back is the header's own claim, which tells the caller
// where the payload begins.
std::string readV2(const std::uint8_t* src, std::size_t length, BlockHeader& h, std::size_t& size) {
    if (length < v2FixedSize) return "an LZFSE block header is cut short";
    h.rawBytes = load32(src + 4);
    const std::uint64_t f0 = load64(src + 8);
    const std::uint64_t f1 = load64(src + 16);
    const std::uint64_t f2 = load64(src + 24);
    h.literals = field(f0, 0, 20);
    h.literalPayloadBytes = field(f0, 20, 20);
    h.matches = field(f0, 40, 20);
    // Three bits hold the count plus seven, so a stored 4 means -3 and a stored 7 means that the
    // whole last byte is used.
    h.literalBits = int(field(f0, 60, 3)) - 7;
    for (int i = 0; i < 4; ++i)
        h.literalState[i] = std::uint16_t(field(f1, 10 * i, 10));
    h.lmdPayloadBytes = field(f1, 40, 20);
    h.lmdBits = int(field(f1, 60, 3)) - 7;
    const std::uint32_t headerSize = field(f2, 0, 32);
    h.lState = std::uint16_t(field(f2, 32, 10));
    h.mState = std::uint16_t(field(f2, 42, 10));
    h.dState = std::uint16_t(field(f2, 52, 10));
    // The loop below reads source bytes up to headerSize, so this bound is what keeps it inside
    // the input.
    if (headerSize < v2FixedSize || headerSize > length) return "an LZFSE block header is cut short";

    // The frequencies follow as a prefix code read from the low bits up: 00/10 are 0/1, x01 is 2-3,
    // xx011 is 4-7, xxxx0111 is 8-23 and a ten-bit value after 1111 is 24 and up.
    std::uint32_t bits = 0;
    int count = 0;
    std::size_t at = v2FixedSize;
    for (int i = 0; i < frequencyCount; ++i) {
        // Tops up to at least 25 bits while the table lasts, enough for the longest code of 14;
        // starting from at most 24, the count never passes the 32 bits of the word.
        while (count <= 24 && at < headerSize) {
            bits |= std::uint32_t(src[at++]) << count;
            count += 8;
        }
        int used;
        std::uint32_t value;
        // The tests go from the shortest code to the longest, and each relies on the ones before
        // having failed. The byte 0xE7 ends in 0111, so it is an eight-bit code with 1110 above
        // it: 8 + 14 = 22.
        if ((bits & 1) == 0) {
            used = 2;
            value = (bits >> 1) & 1;
        } else if ((bits & 3) == 1) {
            used = 3;
            value = 2 + ((bits >> 2) & 1);
        } else if ((bits & 7) == 3) {
            used = 5;
            value = 4 + ((bits >> 3) & 3);
        } else if ((bits & 15) == 7) {
            used = 8;
            value = 8 + ((bits >> 4) & 15);
        } else {
            used = 14;
            value = 24 + ((bits >> 4) & 0x3FF);
        }
        // Past the end of the table the word is filled with zeros, which look like valid codes for
        // 0, so only the bit count shows that the input ran out.
        if (used > count) return "an LZFSE block's frequency table is cut short";
        h.frequencies[i] = std::uint16_t(value);
        bits = used == 32 ? 0 : bits >> used;
        count -= used;
    }
    size = headerSize;
    return checkCounts(h);
}

// Writes the block at out + start, where the caller must have made room for rawBytes bytes.
// Everything before start has to be earlier output, since matches may copy from it. After an error
// the room may be partly written.
std::string decodePayload(const BlockHeader& h, const std::uint8_t* payload, std::size_t payloadLength,
                          std::uint8_t* out, std::size_t start) {
    if (std::size_t(h.literalPayloadBytes) + h.lmdPayloadBytes > payloadLength)
        return "an LZFSE block's payload runs past the input";
    const std::uint16_t* lFreq = h.frequencies;
    const std::uint16_t* mFreq = lFreq + lSymbols;
    const std::uint16_t* dFreq = mFreq + mSymbols;
    const std::uint16_t* litFreq = dFreq + dSymbols;

    // Literals: four interleaved states, in groups of four.
    std::vector<std::uint8_t> literals((h.literals + 3) & ~3u);
    // The literal count is rounded up to a multiple of four, so 5 literals decode as 8. The extra
    // ones are never used, because the matches are held to h.literals.
    if (!literals.empty()) {
        std::vector<LiteralEntry> table;
        const bool built = buildTable(literalStates, literalSymbols, litFreq, table,
                                      [](LiteralEntry& e, int s, int k, int delta) {
                                          e.bits = std::uint8_t(k);
                                          e.symbol = std::uint8_t(s);
                                          e.delta = std::int16_t(delta);
                                      });
        if (!built) return "an LZFSE block's literal frequencies exceed their states";
        BackwardBits in;
        if (!in.open(payload, h.literalPayloadBytes, h.literalBits))
            return "an LZFSE block's literals are malformed";
        std::uint16_t state[4] = {h.literalState[0], h.literalState[1], h.literalState[2], h.literalState[3]};
        for (std::size_t i = 0; i < literals.size(); i += 4) {
            // One refill serves the four symbols of a group; a payload that runs short makes pull
            // fail.
            in.refill();
            for (int j = 0; j < 4; ++j) {
                const LiteralEntry& e = table[state[j]];
                std::uint32_t bits;
                if (e.bits == unusedState || !in.pull(e.bits, bits))
                    return "an LZFSE block's literals are malformed";
                literals[i + std::size_t(j)] = e.symbol;
                state[j] = std::uint16_t(e.delta + int(bits));
            }
        }
    }

    std::vector<ValueEntry> lTable, mTable, dTable;
    if (!buildValues(lStates, lSymbols, lFreq, lExtraBits, lBase, lTable) ||
        !buildValues(mStates, mSymbols, mFreq, mExtraBits, mBase, mTable) ||
        !buildValues(dStates, dSymbols, dFreq, dExtraBits, dBase, dTable))
        return "an LZFSE block's match frequencies exceed their states";

    const std::size_t end = start + h.rawBytes;
    std::size_t d = start;
    std::size_t used = 0;
    std::size_t distance = 0;
    if (h.matches > 0) {
        BackwardBits in;
        if (!in.open(payload + h.literalPayloadBytes, h.lmdPayloadBytes, h.lmdBits))
            return "an LZFSE block's matches are malformed";
        std::uint16_t l = h.lState, m = h.mState, ds = h.dState;
        for (std::uint32_t i = 0; i < h.matches; ++i) {
            in.refill();
            std::uint32_t lv, mv, dv;
            // The three values share one bit stream, so they must be read in this order: literal
            // length, match length, distance.
            if (!decodeValue(lTable, l, in, lv) || !decodeValue(mTable, m, in, mv) ||
                !decodeValue(dTable, ds, in, dv))
                return "an LZFSE block's matches are malformed";
            // A zero distance repeats the previous one. The distance starts at zero in every
            // block, so the first match that copies something must bring its own.
            if (dv) distance = dv;
            // The used count never passes h.literals, so the subtraction can't wrap.
            if (lv > h.literals - used) return "an LZFSE block uses more literals than it holds";
            // Added as size_t, since the sum is compared with the room left; d never passes end,
            // which keeps that difference from wrapping.
            if (end - d < std::size_t(lv) + mv) return "an LZFSE block's output runs past its size";
            // A block may hold no literals at all: its empty list has no storage to copy from.
            if (lv) std::memcpy(out + d, literals.data() + used, lv);
            used += lv;
            d += lv;
            if (mv) {
                // The distance is measured against d, not the start of the block, so a match may
                // reach into the output of earlier blocks.
                if (distance == 0 || distance > d)
                    return "an LZFSE match reaches before the start of the output";
                const std::uint8_t* from = out + d - distance;
                std::uint8_t* to = out + d;
                // A distance shorter than the match makes the two ranges overlap, where memcpy is
                // undefined. Copying byte by byte repeats the pattern as it is written: distance 1
                // and length 5 write the last byte five more times.
                if (distance >= mv)
                    std::memcpy(to, from, mv);
                else
                    for (std::uint32_t k = 0; k < mv; ++k)
                        to[k] = from[k];
                d += mv;
            }
        }
    }
    // Writes past end were refused above, so a difference here means the matches produced too
    // little.
    if (d != end) return "an LZFSE block decodes to fewer bytes than it claims";
    return {};
}

} // namespace orvek::LzfseEntropy
