// Finding line ends in received bytes, shared by the connection's reader and
// the benchmark that measures it against a bare receive loop.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmo {

// The first CR or LF in [p, end), or end. Lines are short, and a library
// search per character would look at every line twice, so both are sought in
// one pass: sixteen bytes at a time where the processor compares them at once
// (SSE2, on every x86-64), then eight at a time, where XOR turns a CR or LF
// into a zero byte that the classic "has a zero byte" test finds (its lowest
// hit is always a true one, and on a little-endian machine the lowest byte is
// the first in memory).
inline const char *FindLineEnd(const char *p, const char *const end) {
#if defined(__SSE2__)
    const __m128i crs16 = _mm_set1_epi8('\r');
    const __m128i lfs16 = _mm_set1_epi8('\n');
    while (end - p >= 16) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
        const unsigned hit = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(w, crs16), _mm_cmpeq_epi8(w, lfs16))));
        if (hit != 0)
            return p + std::countr_zero(hit);
        p += 16;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        constexpr uint64_t ones = 0x0101010101010101ull;
        constexpr uint64_t highs = 0x8080808080808080ull;
        constexpr uint64_t crs = ones * '\r';
        constexpr uint64_t lfs = ones * '\n';
        while (end - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, sizeof w);
            const uint64_t a = w ^ crs;
            const uint64_t b = w ^ lfs;
            const uint64_t hit = (((a - ones) & ~a) | ((b - ones) & ~b)) & highs;
            if (hit != 0)
                return p + (std::countr_zero(hit) >> 3);
            p += 8;
        }
    }
    while (p != end && *p != '\r' && *p != '\n')
        ++p;
    return p;
}

} // namespace velmo
