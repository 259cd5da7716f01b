// Private to the effects: the two-lane scale of a single pixel and of a run of pixels, shared by
// the colour arithmetic, the mosaic and the scanline bars.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "shared.h"

// Red-and-blue and green each take one 32-bit multiply; the products wrap and the shift is logical.
inline PackedColor scalePixel(PackedColor c, uint32_t f) {
    const uint32_t redBlue = (((c & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    const uint32_t greenLane = (((c & 0x0000FF00u) * f) >> 8) & 0x0000FF00u;
    return redBlue + greenLane;
}

// scalePixel over count pixels in place. The mosaic and the bars scale every pixel of the frame
// each frame, so factors of 0..255 (the only ones they use in the show) go four pixels at a time:
// there no product leaves its lane, and each lane's (ch * f) >> 8 is the high half of
// ch * (f << 8) in 16 bits, which is the same result bit for bit.
inline void scaleSpan(PackedColor* pixels, int32_t count, uint32_t f) {
    int32_t i = 0;
#if defined(__SSE2__)
    if (f <= 255) {
        const __m128i factor = _mm_set1_epi16(static_cast<short>(f << 8));
        const __m128i redBlueMask = _mm_set1_epi32(0x00FF00FF);
        const __m128i greenMask = _mm_set1_epi32(0x0000FF00);
        for (; i + 4 <= count; i += 4) {
            __m128i* at = reinterpret_cast<__m128i*>(pixels + i);
            const __m128i c = _mm_loadu_si128(at);
            const __m128i redBlue = _mm_mulhi_epu16(_mm_and_si128(c, redBlueMask), factor);
            const __m128i green = _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(c, greenMask), factor), greenMask);
            _mm_storeu_si128(at, _mm_or_si128(redBlue, green));
        }
    }
#endif
    for (; i < count; ++i) {
        pixels[i] = scalePixel(pixels[i], f);
    }
}
