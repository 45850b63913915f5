#include "Persistence/Lzvn.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace orvek::Lzvn {

namespace {

// The largest match part an opcode of the form LLMMMDDD may carry, by its literal count: the rows
// 0x70-0x7F and 0xD0-0xDF are undefined and 0xA0-0xBF, 0xE0-0xFF are other opcodes.
constexpr int shortMatchCap[4] = {10, 8, 6, 4};

// What an opcode byte is, so the decoder dispatches with one table load and one jump.
enum Kind : std::uint8_t {
    smallDistance,    // LLMMMDDD DDDDDDDD
    mediumDistance,   // 101LLMMM DDDDDDMM DDDDDDDD
    largeDistance,    // LLMMM111 DDDDDDDD DDDDDDDD
    previousDistance, // LLMMM110, LL > 0
    shortLiterals,    // 1110LLLL
    longLiterals,     // 11100000 LLLLLLLL
    shortMatch,       // 1111MMMM
    longMatch,        // 11110000 MMMMMMMM
    noOperation,      // 0x0E, 0x16
    endOfStream,      // 0x06
    undefinedOpcode,
};

constexpr std::array<Kind, 256> kinds = [] {
    std::array<Kind, 256> k{};
    for (unsigned op = 0; op < 256; ++op) {
        Kind kind = smallDistance;
        if (op == 0xF0)
            kind = longMatch;
        else if (op > 0xF0)
            kind = shortMatch;
        else if (op == 0xE0)
            kind = longLiterals;
        else if (op > 0xE0)
            kind = shortLiterals;
        else if ((op & 0xF0) == 0x70 || (op & 0xF0) == 0xD0)
            kind = undefinedOpcode;
        else if ((op & 0xE0) == 0xA0)
            kind = mediumDistance;
        else if ((op & 7) == 7)
            kind = largeDistance;
        else if ((op & 7) == 6)
            kind = op == 0x06                 ? endOfStream
                   : op == 0x0E || op == 0x16 ? noOperation
                   : op >> 6                  ? previousDistance
                                              : undefinedOpcode;
        k[op] = kind;
    }
    return k;
}();

// How an opcode that carries a match (and at most three literals) reads from the little-endian word
// that starts with it, so the decoder takes its fields without branching on its kind:
//   literals = `literals`, match = `matchBase` + (word >> 8 & `matchMask`),
//   distance = (word >> `distanceShift` & `distanceMask`) | `distanceHigh`, or the previous one.
// Opcodes without a match (literals only, no-op, end, undefined) have `size` 0.
struct MatchOpcode {
    std::uint16_t distanceMask = 0;
    std::uint16_t distanceHigh = 0;
    std::uint8_t distanceShift = 0;
    std::uint8_t keepsDistance = 0; // 1 where the match is at the previous distance
    std::uint8_t matchBase = 0;
    std::uint8_t matchMask = 0;
    std::uint8_t literals = 0;
    std::uint8_t size = 0; // bytes of the opcode itself
};

constexpr std::array<MatchOpcode, 256> matchOpcodes = [] {
    std::array<MatchOpcode, 256> table{};
    for (unsigned op = 0; op < 256; ++op) {
        MatchOpcode& m = table[op];
        const auto shortForm = [&](std::uint8_t size) {
            m.literals = std::uint8_t(op >> 6);
            m.matchBase = std::uint8_t(((op >> 3) & 7) + 3);
            m.size = size;
        };
        switch (kinds[op]) {
        case smallDistance:
            shortForm(2);
            m.distanceShift = 8;
            m.distanceMask = 0xFF;
            m.distanceHigh = std::uint16_t((op & 7) << 8);
            break;
        case mediumDistance:
            m.literals = std::uint8_t((op >> 3) & 3);
            m.matchBase = std::uint8_t(((op & 7) << 2) + 3);
            m.matchMask = 3;
            m.distanceShift = 10;
            m.distanceMask = 0x3FFF;
            m.size = 3;
            break;
        case largeDistance:
            shortForm(3);
            m.distanceShift = 8;
            m.distanceMask = 0xFFFF;
            break;
        case previousDistance:
            shortForm(1);
            m.keepsDistance = 1;
            break;
        case shortMatch:
            m.matchBase = std::uint8_t(op & 15);
            m.keepsDistance = 1;
            m.size = 1;
            break;
        case longMatch:
            m.matchBase = 16;
            m.matchMask = 0xFF;
            m.keepsDistance = 1;
            m.size = 2;
            break;
        default:
            break;
        }
    }
    return table;
}();

// Room the table-driven path needs: a whole word, three literals read as eight bytes, after the
// opcode; the longest match (271) and its chunks past the end in the output.
constexpr std::size_t inputRoom = 3 + 8;
constexpr std::size_t outputRoom = 3 + 271 + 32;

inline std::uint32_t loadWord(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v; // the format is little-endian, like every machine this builds for
}

inline void copy8(std::uint8_t* to, const std::uint8_t* from) {
    std::uint64_t v;
    std::memcpy(&v, from, 8);
    std::memcpy(to, &v, 8);
}

inline void copy16(std::uint8_t* to, const std::uint8_t* from) {
    std::uint8_t v[16];
    std::memcpy(v, from, 16);
    std::memcpy(to, v, 16);
}

// Copies in whole 16-byte chunks: writes up to 15 bytes past to + length, reads as far past from.
inline void copyChunks(std::uint8_t* to, const std::uint8_t* from, std::size_t length) {
    std::uint8_t* const stop = to + length;
    do {
        copy16(to, from);
        to += 16;
        from += 16;
    } while (to < stop);
}

// The match byte by byte as the format defines it: for the last bytes of a block, where there is no
// room to write past its end.
void copyMatchExactly(std::uint8_t* to, std::size_t distance, std::size_t length) {
    const std::uint8_t* from = to - distance;
    if (distance >= length) {
        std::memcpy(to, from, length);
        return;
    }
    while (length--)
        *to++ = *from++;
}

// The match where at least length + 32 bytes of room follow `to`: whole chunks may run past the match,
// since the bytes after it are written again by what follows. Most matches are 32 bytes or shorter and
// take two chunks without a loop. A distance under a chunk's size overlaps the chunk with itself, so
// the first bytes go one by one and the rest copy at a multiple of the distance, which repeats the
// same pattern.
inline void copyMatchWithRoom(std::uint8_t* to, std::size_t distance, std::size_t length) {
    const std::uint8_t* from = to - distance;
    if (distance >= 16) {
        copy16(to, from);
        copy16(to + 16, from + 16);
        if (length > 32) copyChunks(to + 32, from + 32, length - 32);
        return;
    }
    std::uint8_t* const stop = to + length;
    if (distance < 8) {
        for (int i = 0; i < 8; ++i)
            to[i] = from[i];
        to += 8;
        from = to - distance * ((8 + distance - 1) / distance);
    }
    while (to < stop) {
        copy8(to, from);
        to += 8;
        from += 8;
    }
}

} // namespace

std::string decode(const std::uint8_t* src, std::size_t srcLength, std::uint8_t* out, std::size_t start,
                   std::size_t end) {
    std::size_t s = 0;
    std::size_t d = start;
    std::size_t distance = 0;
    for (;;) {
        // With room on both sides, an opcode carrying a match decodes from its table row alone, and
        // its literals and match copy in whole chunks.
        if (srcLength - s >= inputRoom && end - d >= outputRoom) {
            const std::uint32_t word = loadWord(src + s);
            const MatchOpcode& m = matchOpcodes[word & 0xFF];
            if (m.size) {
                const std::size_t literals = m.literals;
                const std::size_t match = m.matchBase + (word >> 8 & m.matchMask);
                distance = (distance & (std::size_t(0) - m.keepsDistance)) |
                           (word >> m.distanceShift & m.distanceMask) | m.distanceHigh;
                s += m.size;
                copy8(out + d, src + s);
                s += literals;
                d += literals;
                if (distance == 0 || distance > d)
                    return "an LZVN match reaches before the start of the output";
                copyMatchWithRoom(out + d, distance, match);
                d += match;
                continue;
            }
        }
        if (s >= srcLength) return "the LZVN code ends without its end opcode";
        const unsigned op = src[s];
        std::size_t literals = 0;
        std::size_t match = 0;
        switch (kinds[op]) {
        case smallDistance:
            if (srcLength - s < 2) return "an LZVN opcode is cut short";
            literals = op >> 6;
            match = ((op >> 3) & 7) + 3;
            distance = std::size_t(op & 7) << 8 | src[s + 1];
            s += 2;
            break;
        case mediumDistance: {
            if (srcLength - s < 3) return "an LZVN opcode is cut short";
            const unsigned word = unsigned(src[s + 1]) | unsigned(src[s + 2]) << 8;
            literals = (op >> 3) & 3;
            match = (((op & 7) << 2) | (word & 3)) + 3;
            distance = word >> 2;
            s += 3;
            break;
        }
        case largeDistance:
            if (srcLength - s < 3) return "an LZVN opcode is cut short";
            literals = op >> 6;
            match = ((op >> 3) & 7) + 3;
            distance = std::size_t(src[s + 1]) | std::size_t(src[s + 2]) << 8;
            s += 3;
            break;
        case previousDistance:
            literals = op >> 6;
            match = ((op >> 3) & 7) + 3;
            s += 1;
            break;
        case shortLiterals:
        case longLiterals: {
            if (op == 0xE0) {
                if (srcLength - s < 2) return "an LZVN opcode is cut short";
                literals = std::size_t(src[s + 1]) + 16;
                s += 2;
            } else {
                literals = op & 15;
                s += 1;
            }
            if (srcLength - s < literals) return "LZVN literals run past the block";
            if (end - d < literals) return "LZVN output runs past the block's size";
            if (srcLength - s >= literals + 16 && end - d >= literals + 16) {
                copy16(out + d, src + s);
                if (literals > 16) copyChunks(out + d + 16, src + s + 16, literals - 16);
            } else {
                std::memcpy(out + d, src + s, literals);
            }
            s += literals;
            d += literals;
            continue;
        }
        case shortMatch:
            match = op & 15;
            s += 1;
            break;
        case longMatch:
            if (srcLength - s < 2) return "an LZVN opcode is cut short";
            match = std::size_t(src[s + 1]) + 16;
            s += 2;
            break;
        case noOperation:
            s += 1;
            continue;
        case endOfStream:
            if (d != end) return "the LZVN code ends before its block is complete";
            return {};
        case undefinedOpcode:
            return "an LZVN opcode is undefined";
        default:
            __builtin_unreachable(); // the table holds only the kinds above
        }
        // At most three literals, then a match. Where the input and the block have room for whole
        // chunks past both, they copy without looking at their lengths.
        if (srcLength - s >= 8 && end - d >= literals + match + 32) {
            copy8(out + d, src + s);
            s += literals;
            d += literals;
            if (distance == 0 || distance > d) return "an LZVN match reaches before the start of the output";
            copyMatchWithRoom(out + d, distance, match);
            d += match;
            continue;
        }
        if (literals) {
            if (srcLength - s < literals) return "LZVN literals run past the block";
            if (end - d < literals) return "LZVN output runs past the block's size";
            std::memcpy(out + d, src + s, literals);
            s += literals;
            d += literals;
        }
        if (distance == 0 || distance > d) return "an LZVN match reaches before the start of the output";
        if (end - d < match) return "LZVN output runs past the block's size";
        copyMatchExactly(out + d, distance, match);
        d += match;
    }
}

namespace {

class Writer {
public:
    explicit Writer(QByteArray& sink)
        : m_sink(sink) {}

    void literals(const std::uint8_t* from, std::size_t count) {
        while (count > 0) {
            const std::size_t chunk = std::min<std::size_t>(count, 271);
            if (chunk >= 16) {
                byte(0xE0);
                byte(std::uint8_t(chunk - 16));
            } else {
                byte(std::uint8_t(0xE0 | chunk));
            }
            append(from, chunk);
            from += chunk;
            count -= chunk;
        }
    }

    // `count` literals (at most three) then a match of `length` (at least three) at `distance`.
    void match(const std::uint8_t* lits, std::size_t count, std::size_t length, std::size_t distance) {
        std::size_t first = 0;
        const unsigned l = unsigned(count);
        if (distance == m_previous && count > 0) { // LLMMM110
            first = std::min<std::size_t>(length, shortMatchCap[l]);
            byte(std::uint8_t(l << 6 | (first - 3) << 3 | 6));
            append(lits, count);
        } else if (distance == m_previous) {
            first = 0; // the match opcodes below reuse the distance
        } else if (distance < 0x600 && length <= std::size_t(shortMatchCap[l])) { // LLMMMDDD DDDDDDDD
            first = length;
            byte(std::uint8_t(l << 6 | (first - 3) << 3 | (distance >> 8)));
            byte(std::uint8_t(distance));
            append(lits, count);
        } else if (distance < 0x4000) { // 101LLMMM DDDDDDMM DDDDDDDD
            first = std::min<std::size_t>(length, 34);
            const unsigned m = unsigned(first - 3);
            byte(std::uint8_t(0xA0 | l << 3 | m >> 2));
            const unsigned word = unsigned(distance) << 2 | (m & 3);
            byte(std::uint8_t(word));
            byte(std::uint8_t(word >> 8));
            append(lits, count);
        } else { // LLMMM111 DDDDDDDD DDDDDDDD
            first = std::min<std::size_t>(length, shortMatchCap[l]);
            byte(std::uint8_t(l << 6 | (first - 3) << 3 | 7));
            byte(std::uint8_t(distance));
            byte(std::uint8_t(distance >> 8));
            append(lits, count);
        }
        m_previous = distance;
        std::size_t rest = length - first;
        while (rest > 0) {
            const std::size_t chunk = std::min<std::size_t>(rest, 271);
            if (chunk >= 16) {
                byte(0xF0);
                byte(std::uint8_t(chunk - 16));
            } else {
                byte(std::uint8_t(0xF0 | chunk));
            }
            rest -= chunk;
        }
    }

    void finish() {
        static constexpr char end[8] = {0x06, 0, 0, 0, 0, 0, 0, 0};
        m_sink.append(end, 8);
    }

private:
    void byte(std::uint8_t b) { m_sink.append(char(b)); }
    void append(const std::uint8_t* from, std::size_t count) {
        if (count) m_sink.append(reinterpret_cast<const char*>(from), qsizetype(count));
    }

    QByteArray& m_sink;
    std::size_t m_previous = 0;
};

inline std::uint32_t load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

constexpr int hashBits = 15;

inline std::uint32_t hashOf(std::uint32_t v) {
    return (v * 2654435761u) >> (32 - hashBits);
}

} // namespace

void encode(const std::uint8_t* data, std::size_t length, QByteArray& sink) {
    Writer writer(sink);
    std::size_t anchor = 0;
    if (length >= 8) {
        std::vector<std::uint32_t> table(std::size_t(1) << hashBits, 0);
        std::size_t i = 1;
        const std::size_t last = length - 4; // the last position a four-byte load may start
        std::size_t misses = 0;
        while (i <= last) {
            const std::uint32_t v = load32(data + i);
            const std::uint32_t h = hashOf(v);
            const std::size_t candidate = table[h];
            table[h] = std::uint32_t(i);
            const std::size_t distance = i - candidate;
            if (candidate == 0 || distance > 0xFFFF || load32(data + candidate) != v) {
                // Skip faster through text that does not compress.
                i += 1 + (misses++ >> 5);
                continue;
            }
            misses = 0;
            std::size_t start = i;
            std::size_t from = candidate;
            while (start > anchor && from > 0 && data[start - 1] == data[from - 1]) {
                --start;
                --from;
            }
            std::size_t end = i + 4;
            while (end < length && data[end] == data[end - distance])
                ++end;
            std::size_t pending = start - anchor;
            const std::size_t keep = pending & 3 ? pending & 3 : (pending ? 3 : 0);
            writer.literals(data + anchor, pending - keep);
            writer.match(data + start - keep, keep, end - start, distance);
            anchor = end;
            if (end - 2 > i && end - 2 <= last)
                table[hashOf(load32(data + end - 2))] = std::uint32_t(end - 2);
            i = end;
        }
    }
    writer.literals(data + anchor, length - anchor);
    writer.finish();
}

} // namespace orvek::Lzvn
