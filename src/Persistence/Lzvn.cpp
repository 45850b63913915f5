#include "Persistence/Lzvn.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace orvek::Lzvn {

namespace {

// The largest match part an opcode of the form LLMMMDDD may carry, by its literal count: the rows
// 0x70-0x7F and 0xD0-0xDF are undefined and 0xA0-0xBF, 0xE0-0xFF are other opcodes.
constexpr int shortMatchCap[4] = {10, 8, 6, 4};

void copyMatch(std::uint8_t* out, std::size_t at, std::size_t distance, std::size_t length) {
    std::uint8_t* to = out + at;
    const std::uint8_t* from = to - distance;
    if (distance >= length) {
        std::memcpy(to, from, length);
        return;
    }
    if (distance >= 8) {
        while (length >= 8) {
            std::memcpy(to, from, 8);
            to += 8;
            from += 8;
            length -= 8;
        }
    }
    while (length--)
        *to++ = *from++;
}

} // namespace

std::string decode(const std::uint8_t* src, std::size_t srcLength, std::uint8_t* out, std::size_t start,
                   std::size_t end) {
    std::size_t s = 0;
    std::size_t d = start;
    std::size_t distance = 0;
    for (;;) {
        if (s >= srcLength) return "the LZVN code ends without its end opcode";
        const unsigned op = src[s];
        std::size_t literals = 0;
        std::size_t match = 0;
        if (op >= 0xF0) { // match at the previous distance
            if (op == 0xF0) {
                if (srcLength - s < 2) return "an LZVN opcode is cut short";
                match = std::size_t(src[s + 1]) + 16;
                s += 2;
            } else {
                match = op & 15;
                s += 1;
            }
        } else if (op >= 0xE0) { // literals only
            if (op == 0xE0) {
                if (srcLength - s < 2) return "an LZVN opcode is cut short";
                literals = std::size_t(src[s + 1]) + 16;
                s += 2;
            } else {
                literals = op & 15;
                s += 1;
            }
        } else if ((op & 0xF0) == 0x70 || (op & 0xF0) == 0xD0) {
            return "an LZVN opcode is undefined";
        } else if ((op & 0xE0) == 0xA0) { // 101LLMMM DDDDDDMM DDDDDDDD
            if (srcLength - s < 3) return "an LZVN opcode is cut short";
            const unsigned word = unsigned(src[s + 1]) | unsigned(src[s + 2]) << 8;
            literals = (op >> 3) & 3;
            match = (((op & 7) << 2) | (word & 3)) + 3;
            distance = word >> 2;
            s += 3;
        } else { // LLMMMDDD with a distance that is short, long or the previous one
            literals = op >> 6;
            match = ((op >> 3) & 7) + 3;
            switch (op & 7) {
            case 6:
                if (literals == 0) {
                    if (op == 0x06) {
                        if (d != end) return "the LZVN code ends before its block is complete";
                        return {};
                    }
                    if (op == 0x0E || op == 0x16) {
                        s += 1;
                        continue;
                    }
                    return "an LZVN opcode is undefined";
                }
                s += 1;
                break;
            case 7:
                if (srcLength - s < 3) return "an LZVN opcode is cut short";
                distance = std::size_t(src[s + 1]) | std::size_t(src[s + 2]) << 8;
                s += 3;
                break;
            default:
                if (srcLength - s < 2) return "an LZVN opcode is cut short";
                distance = std::size_t(op & 7) << 8 | src[s + 1];
                s += 2;
                break;
            }
        }
        if (literals) {
            if (srcLength - s < literals) return "LZVN literals run past the block";
            if (end - d < literals) return "LZVN output runs past the block's size";
            std::memcpy(out + d, src + s, literals);
            s += literals;
            d += literals;
        }
        if (match) {
            if (distance == 0 || distance > d) return "an LZVN match reaches before the start of the output";
            if (end - d < match) return "LZVN output runs past the block's size";
            copyMatch(out, d, distance, match);
            d += match;
        }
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
