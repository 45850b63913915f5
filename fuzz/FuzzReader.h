#pragma once
// What the fuzz targets share: stopping a run on a broken property, and reading the input bytes as
// UTF-16.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace orvek::fuzz {

// Ends the run with the target's name and the broken property on stderr.
[[noreturn]] inline void stop(const char* target, const char* what) {
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

// Bytes to UTF-16: ASCII as is, other bytes as one of the target's special units (those that
// trouble its code), 0xFF followed by two bytes as any unit at all.
struct Reader {
    const std::uint8_t* data;
    size_t size;
    std::span<const char16_t> special;
    size_t pos = 0;

    bool atEnd() const { return pos >= size; }
    std::uint8_t byte() { return pos < size ? data[pos++] : 0; }

    char16_t unit() {
        const std::uint8_t b = byte();
        if (b < 0x80) return b;
        if (b == 0xFF) {
            const std::uint8_t hi = byte();
            return char16_t(hi << 8 | byte());
        }
        return special[b % special.size()];
    }
};

} // namespace orvek::fuzz
