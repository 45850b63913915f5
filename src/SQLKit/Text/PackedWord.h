#pragma once
#include <QtGlobal>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace orvek {

// Up to twelve UTF-16 units in three machine words, sixteen bits each, the first in the low bits as
// a load puts it, and their count: the key of a word table that one multiply hashes and, mostly, one
// compare matches, read from the text without a copy or a loop over its letters.
struct PackedWord {
    static constexpr qsizetype longest = 12;
    std::uint64_t units[3] = {0, 0, 0};
    std::uint64_t length = 0;

    // The `n` units at `s` as written, 0 < n <= longest. The last partial word is read as the four
    // units that end the text, shifted down past those already read.
    [[gnu::always_inline]] static PackedWord load(const char16_t* s, qsizetype n) {
        // Read into locals, which stay in registers, rather than into the key's array.
        std::uint64_t w0 = 0, w1 = 0, w2 = 0;
        if (n >= 4) {
            std::memcpy(&w0, s, sizeof w0);
            if (n >= 8) std::memcpy(&w1, s + 4, sizeof w1);
            if (n == 12) std::memcpy(&w2, s + 8, sizeof w2);
            if (const qsizetype rest = n % 4) {
                std::uint64_t last;
                std::memcpy(&last, s + n - 4, sizeof last);
                last >>= 16 * (4 - rest);
                (n < 8 ? w1 : w2) = last;
            }
        } else {
            w0 = s[0];
            if (n > 1) w0 |= std::uint64_t(s[1]) << 16;
            if (n > 2) w0 |= std::uint64_t(s[2]) << 32;
        }
        return {{w0, w1, w2}, std::uint64_t(n)};
    }
    // An upper-case ASCII spelling of up to twelve characters.
    static PackedWord of(std::string_view upper) {
        PackedWord k;
        k.length = upper.size();
        for (size_t i = 0; i < upper.size(); ++i)
            k.units[i / 4] |= std::uint64_t(std::uint8_t(upper[i])) << (16 * (i % 4));
        return k;
    }

    // Whether every unit lies below U+0080.
    bool isAscii() const { return ((units[0] | units[1] | units[2]) & 0xFF80FF80FF80FF80ull) == 0; }
    // The ASCII units upper-cased; meaningful only when `isAscii`.
    PackedWord upperCased() const { return {{upper(units[0]), upper(units[1]), upper(units[2])}, length}; }
    // All at once: a defaulted `==` may branch after each part.
    bool equals(const PackedWord& k) const {
        return ((units[0] ^ k.units[0]) | (units[1] ^ k.units[1]) | (units[2] ^ k.units[2]) |
                (length ^ k.length)) == 0;
    }
    // A table of a power of two slots takes the hash's low bits.
    size_t hash() const {
        const std::uint64_t h = (units[0] * 0x9E3779B97F4A7C15ull) ^ (units[1] * 0xC2B2AE3D27D4EB4Full) ^
                                (units[2] * 0x165667B19E3779F9ull) ^ (length << 7);
        return size_t(h >> 40);
    }

private:
    static_assert(std::endian::native == std::endian::little, "keys are read from text by loads");
    // The four ASCII units of `x` upper-cased, each lane on its own: a lane holds a lower-case letter
    // when adding 0x1F reaches 0x80 and adding 0x05 does not.
    static std::uint64_t upper(std::uint64_t x) {
        const std::uint64_t lower =
            (x + 0x001F001F001F001Full) & ~(x + 0x0005000500050005ull) & 0x0080008000800080ull;
        return x - (lower >> 2);
    }
};

} // namespace orvek
