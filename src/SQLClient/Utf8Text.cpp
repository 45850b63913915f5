#include "SQLClient/Utf8Text.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace orvek::Utf8Text {

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xc0) == 0x80;
}

// The code points QString::fromUtf8 may treat otherwise than as themselves: the byte order mark it
// drops at the start, and the noncharacters.
bool leftToQt(char32_t c) {
    return c == 0xfeff || (c >= 0xfdd0 && c <= 0xfdef) || (c & 0xfffe) == 0xfffe;
}

} // namespace

char16_t* decodeWellFormed(const char* in, qsizetype length, char16_t* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(in);
    const unsigned char* const end = p + length;
    while (p < end) {
#ifdef __SSE2__
        // ASCII sixteen or eight bytes at a time: all of them widened, then as many kept as come
        // before the first other byte. The units past those are written over next; they fit, since
        // no byte gives more than one unit until a four-byte sequence gives two.
        const __m128i zero = _mm_setzero_si128();
        if (end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
            const unsigned others = unsigned(_mm_movemask_epi8(bytes));
            const int ascii = others ? __builtin_ctz(others) : 16;
            p += ascii;
            out += ascii;
            if (ascii == 16) continue;
        } else if (end - p >= 8) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
            const unsigned others = unsigned(_mm_movemask_epi8(bytes)) & 0xffu;
            const int ascii = others ? __builtin_ctz(others) : 8;
            p += ascii;
            out += ascii;
            if (ascii == 8) continue;
        }
#endif
        const unsigned char lead = *p;
        if (lead < 0x80) {
            *out++ = char16_t(lead);
            ++p;
            continue;
        }
        char32_t c;
        qsizetype size;
        if (lead >= 0xc2 && lead <= 0xdf) {
            size = 2;
            c = lead & 0x1f;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            size = 3;
            c = lead & 0x0f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            size = 4;
            c = lead & 0x07;
        } else {
            return nullptr;
        }
        if (end - p < size) return nullptr;
        for (qsizetype i = 1; i < size; ++i) {
            if (!isContinuation(p[i])) return nullptr;
            c = (c << 6) | (p[i] & 0x3f);
        }
        // Overlong forms, surrogates, values beyond the last code point, and those left to Qt.
        if ((size == 3 && c < 0x800) || (size == 4 && (c < 0x10000 || c > 0x10ffff)) ||
            (c >= 0xd800 && c <= 0xdfff) || leftToQt(c))
            return nullptr;
        if (c >= 0x10000) {
            *out++ = char16_t(0xd800 + ((c - 0x10000) >> 10));
            *out++ = char16_t(0xdc00 + ((c - 0x10000) & 0x3ff));
        } else {
            *out++ = char16_t(c);
        }
        p += size;
    }
    return out;
}

} // namespace orvek::Utf8Text
