#pragma once
// Searches over UTF-16 units, eight at a time where the machine has SSE2 (every x86-64), two mask
// bits a unit as `_mm_movemask_epi8` gives them: the searches for a closing quote, a comment's end
// or the end of a run of blanks take one compare and one bit count instead of a branch per unit, and
// the branch at the end, which no predictor guesses, comes once rather than once a unit. The lexer
// and the formatter's meaning check read text with them.

#include <QtGlobal>

#include <bit>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace orvek::UnitScan {

#if defined(__x86_64__)
inline __m128i load8(const char16_t* s) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
}
inline unsigned maskOf(__m128i lanes) {
    return unsigned(_mm_movemask_epi8(lanes));
}
inline __m128i units8(char16_t c) {
    return _mm_set1_epi16(short(c));
}
#endif

// The first `a` or `b` at or after `p`, or `n`.
[[gnu::always_inline]] inline qsizetype findEither(const char16_t* s, qsizetype n, qsizetype p, char16_t a,
                                                   char16_t b) {
#if defined(__x86_64__)
    const __m128i va = units8(a);
    const __m128i vb = units8(b);
    for (; p + 8 <= n; p += 8) {
        const __m128i v = load8(s + p);
        const unsigned m = maskOf(_mm_or_si128(_mm_cmpeq_epi16(v, va), _mm_cmpeq_epi16(v, vb)));
        if (m != 0) return p + std::countr_zero(m) / 2;
    }
#endif
    for (; p < n; ++p)
        if (s[p] == a || s[p] == b) return p;
    return n;
}

// The first `c` at or after `p`, or `n`.
[[gnu::always_inline]] inline qsizetype findUnit(const char16_t* s, qsizetype n, qsizetype p, char16_t c) {
#if defined(__x86_64__)
    const __m128i vc = units8(c);
    for (; p + 8 <= n; p += 8) {
        const unsigned m = maskOf(_mm_cmpeq_epi16(load8(s + p), vc));
        if (m != 0) return p + std::countr_zero(m) / 2;
    }
#endif
    for (; p < n; ++p)
        if (s[p] == c) return p;
    return n;
}

// The first unit at or after `p` that is not `c`, or `n`.
[[gnu::always_inline]] inline qsizetype skipUnit(const char16_t* s, qsizetype n, qsizetype p, char16_t c) {
#if defined(__x86_64__)
    const __m128i vc = units8(c);
    for (; p + 8 <= n; p += 8) {
        const unsigned m = maskOf(_mm_cmpeq_epi16(load8(s + p), vc));
        if (m != 0xFFFF) return p + std::countr_one(m) / 2;
    }
#endif
    for (; p < n; ++p)
        if (s[p] != c) return p;
    return n;
}

} // namespace orvek::UnitScan
