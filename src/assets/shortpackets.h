// Private to the decoders (and their tests): the short packets of a word delta written in place.
// A packet of n (0..16) bytes at `to` rewrites all 16 bytes there, the n new ones and the 16 - n
// old ones as they were, so one path serves every length; `to` must have 16 bytes to spare and a
// copy's `from` 16 bytes to read. The plain flavour is built for every target, the SSE2 one where
// OMBIX_X86_SIMD is set; both leave the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "shared.h"

#if OMBIX_X86_SIMD
#include <emmintrin.h>
#endif

inline void copyShortPlain(uint8_t* to, const uint8_t* from, size_t n) { std::memcpy(to, from, n); }

// `pair` holds the first byte of each pair in its low half.
inline void fillShortPlain(uint8_t* to, uint16_t pair, size_t n) {
    for (size_t i = 0; i < n; ++i) to[i] = static_cast<uint8_t>(pair >> (8 * (i & 1)));
}

#if OMBIX_X86_SIMD

// The first n (0..16) of 16 bytes, as a byte mask.
inline __m128i firstBytes(size_t n) {
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_cmplt_epi8(index, _mm_set1_epi8(static_cast<char>(n)));
}

inline void blend16(uint8_t* to, __m128i bytes, size_t n) {
    const __m128i mask = firstBytes(n);
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_or_si128(_mm_and_si128(mask, bytes), _mm_andnot_si128(mask, old)));
}

inline void copyShortSse2(uint8_t* to, const uint8_t* from, size_t n) {
    blend16(to, _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), n);
}

inline void fillShortSse2(uint8_t* to, uint16_t pair, size_t n) {
    blend16(to, _mm_set1_epi16(static_cast<short>(pair)), n);
}

inline void copyShort(uint8_t* to, const uint8_t* from, size_t n) { copyShortSse2(to, from, n); }
inline void fillShort(uint8_t* to, uint16_t pair, size_t n) { fillShortSse2(to, pair, n); }

#else

inline void copyShort(uint8_t* to, const uint8_t* from, size_t n) { copyShortPlain(to, from, n); }
inline void fillShort(uint8_t* to, uint16_t pair, size_t n) { fillShortPlain(to, pair, n); }

#endif
