/*
 * Converts a frame of 0x00RRGGBB pixels into a luma plane with one byte per pixel and two chroma
 * planes with one byte per 2 x 2 block. frameToYuv420 walks the frame two rows at a time and
 * passes each row pair to rowPair. In SIMD builds, rowPair converts sixteen pixels per step with
 * SSE2 and hands any remaining columns to rowPairPlain; otherwise rowPairPlain does the whole row.
 * Both paths use the same integer weights, rounding and shifts.
 */
#include "yuv.h"

#include <cstddef>

#include "shared.h"

#if OMBIX_X86_SIMD
#include <emmintrin.h>
#endif

namespace {

// Shift 16 gives red, 8 gives green and 0 gives blue, each in 0..255.
constexpr int32_t channel(uint32_t p, int shift) { return static_cast<int32_t>((p >> shift) & 0xFF); }

uint8_t lumaOf(uint32_t p) {
    // White gives (220 * 255 + 128) >> 8 = 219, plus 16 is 235; black gives 0 + 16 = 16.
    return static_cast<uint8_t>(((66 * channel(p, 16) + 129 * channel(p, 8) + 25 * channel(p, 0) + 128) >> 8) + 16);
}

// From the sums of a block's four pixels.
uint8_t blueDifference(int32_t red, int32_t green, int32_t blue) {
    // The sums are four times a pixel's value, so the shift is by 10 rather than 8, and 512
    // rounds. A white block gives 0 * 1020 + 512 >> 10 = 0, plus 128 is 128.
    return static_cast<uint8_t>(((-38 * red - 74 * green + 112 * blue + 512) >> 10) + 128);
}

uint8_t redDifference(int32_t red, int32_t green, int32_t blue) {
    // A pure red block (red sum 1020) gives (114240 + 512) >> 10 = 112, plus 128 is 240.
    return static_cast<uint8_t>(((112 * red - 94 * green - 18 * blue + 512) >> 10) + 128);
}

// Pixels x0.. of two rows, two at a time.
void rowPairPlain(const uint32_t* upper, const uint32_t* lower, int x0, uint8_t* lumaUpper, uint8_t* lumaLower,
                  uint8_t* u, uint8_t* v) {
    // Each step is one block: pixels x and x + 1 of both rows, with chroma at index x / 2.
    for (int x = x0; x < frameWidth; x += 2) {
        const uint32_t block[4] = {upper[x], upper[x + 1], lower[x], lower[x + 1]};
        lumaUpper[x] = lumaOf(block[0]);
        lumaUpper[x + 1] = lumaOf(block[1]);
        lumaLower[x] = lumaOf(block[2]);
        lumaLower[x + 1] = lumaOf(block[3]);
        // Each sum is at most 4 * 255 = 1020.
        int32_t sums[3] = {0, 0, 0};
        for (const uint32_t p : block) {
            sums[0] += channel(p, 16);
            sums[1] += channel(p, 8);
            sums[2] += channel(p, 0);
        }
        u[x / 2] = blueDifference(sums[0], sums[1], sums[2]);
        v[x / 2] = redDifference(sums[0], sums[1], sums[2]);
    }
}

#if OMBIX_X86_SIMD

// One channel of eight pixels as 16-bit lanes.
__m128i channel8(__m128i first, __m128i second, int shift) {
    // Each value is at most 255 after the mask, so the saturating pack to 16 bits never clips.
    // Lanes 0..3 come from `first` and lanes 4..7 from `second`.
    const __m128i byte = _mm_set1_epi32(0xFF);
    return _mm_packs_epi32(_mm_and_si128(_mm_srli_epi32(first, shift), byte),
                           _mm_and_si128(_mm_srli_epi32(second, shift), byte));
}

// Luma of eight pixels, as 16-bit lanes: the products stay below 65,536, so wrapping 16-bit
// arithmetic and a logical shift give the exact result.
__m128i luma8(__m128i red, __m128i green, __m128i blue) {
    const __m128i sum = _mm_add_epi16(
        _mm_add_epi16(_mm_mullo_epi16(red, _mm_set1_epi16(66)), _mm_mullo_epi16(green, _mm_set1_epi16(129))),
        _mm_add_epi16(_mm_mullo_epi16(blue, _mm_set1_epi16(25)), _mm_set1_epi16(128)));
    return _mm_add_epi16(_mm_srli_epi16(sum, 8), _mm_set1_epi16(16));
}

// One chroma value of four blocks from their sums (32-bit lanes, at most 1,020), as 32-bit lanes.
__m128i chroma4(__m128i red, __m128i green, __m128i blue, int16_t cr, int16_t cg, int16_t cb) {
    const __m128i redGreen = _mm_packs_epi32(red, green);  // r0..r3 g0..g3
    // The high half of green is moved down and interleaved with red, giving r0 g0 r1 g1 and so on.
    // One madd then gives cr * r + cg * g per 32-bit lane.
    const __m128i pairs = _mm_unpacklo_epi16(redGreen, _mm_unpackhi_epi64(redGreen, redGreen));
    // Blue is interleaved with 512, so the madd with (cb, 1) adds the rounding term as well.
    const __m128i blueRound = _mm_unpacklo_epi16(_mm_packs_epi32(blue, blue), _mm_set1_epi16(512));
    const __m128i sum = _mm_add_epi32(_mm_madd_epi16(pairs, _mm_set_epi16(cg, cr, cg, cr, cg, cr, cg, cr)),
                                      _mm_madd_epi16(blueRound, _mm_set_epi16(1, cb, 1, cb, 1, cb, 1, cb)));
    // The arithmetic shift floors negative sums the same way `>>` does on an int32_t in the plain
    // path.
    return _mm_add_epi32(_mm_srai_epi32(sum, 10), _mm_set1_epi32(128));
}

// Sixteen pixels of two rows at a time; the rest (none at this width) by the plain loop.
void rowPair(const uint32_t* upper, const uint32_t* lower, uint8_t* lumaUpper, uint8_t* lumaLower, uint8_t* u,
             uint8_t* v) {
    const __m128i ones = _mm_set1_epi16(1);
    int x = 0;
    // Pixels x..x+7 and x+8..x+15 of each row are handled as two halves of eight.
    for (; x + 16 <= frameWidth; x += 16) {
        __m128i lumaOut[2][2];
        __m128i sums[3][2];  // per channel, the vertical pair sums of pixels x..x+7 and x+8..x+15
        for (int half = 0; half < 2; ++half) {
            const __m128i* top = reinterpret_cast<const __m128i*>(upper + x + 8 * half);
            const __m128i* bottom = reinterpret_cast<const __m128i*>(lower + x + 8 * half);
            const __m128i t0 = _mm_loadu_si128(top);
            const __m128i t1 = _mm_loadu_si128(top + 1);
            const __m128i b0 = _mm_loadu_si128(bottom);
            const __m128i b1 = _mm_loadu_si128(bottom + 1);
            const __m128i topChannels[3] = {channel8(t0, t1, 16), channel8(t0, t1, 8), channel8(t0, t1, 0)};
            const __m128i bottomChannels[3] = {channel8(b0, b1, 16), channel8(b0, b1, 8), channel8(b0, b1, 0)};
            lumaOut[0][half] = luma8(topChannels[0], topChannels[1], topChannels[2]);
            lumaOut[1][half] = luma8(bottomChannels[0], bottomChannels[1], bottomChannels[2]);
            // Vertical sums are at most 510, so they fit in 16-bit lanes.
            for (int c = 0; c < 3; ++c) sums[c][half] = _mm_add_epi16(topChannels[c], bottomChannels[c]);
        }
        // The unsigned pack to bytes keeps luma values 16..235 unchanged.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lumaUpper + x), _mm_packus_epi16(lumaOut[0][0], lumaOut[0][1]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lumaLower + x), _mm_packus_epi16(lumaOut[1][0], lumaOut[1][1]));
        __m128i us[2];
        __m128i vs[2];
        for (int half = 0; half < 2; ++half) {
            // Adjacent vertical sums added: the block sums of four blocks, 32-bit lanes.
            const __m128i red = _mm_madd_epi16(sums[0][half], ones);
            // Multiplying by ones and adding adjacent lanes joins horizontal neighbours into 2 x 2
            // block sums.
            const __m128i green = _mm_madd_epi16(sums[1][half], ones);
            const __m128i blue = _mm_madd_epi16(sums[2][half], ones);
            us[half] = chroma4(red, green, blue, -38, -74, 112);
            vs[half] = chroma4(red, green, blue, 112, -94, -18);
        }
        const __m128i u16 = _mm_packs_epi32(us[0], us[1]);
        const __m128i v16 = _mm_packs_epi32(vs[0], vs[1]);
        // Sixteen pixels give eight blocks, so only the low 8 bytes are stored.
        _mm_storel_epi64(reinterpret_cast<__m128i*>(u + x / 2), _mm_packus_epi16(u16, u16));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(v + x / 2), _mm_packus_epi16(v16, v16));
    }
    // This resumes at the first column the SIMD loop did not reach.
    rowPairPlain(upper, lower, x, lumaUpper, lumaLower, u, v);
}

#else

void rowPair(const uint32_t* upper, const uint32_t* lower, uint8_t* lumaUpper, uint8_t* lumaLower, uint8_t* u,
             uint8_t* v) {
    rowPairPlain(upper, lower, 0, lumaUpper, lumaLower, u, v);
}

#endif

}  // namespace

void frameToYuv420(const uint32_t* pixels, uint8_t* luma, int lumaStride, uint8_t* u, uint8_t* v, int chromaStride) {
    for (int y = 0; y < frameHeight; y += 2) {
        // Offsets are computed in ptrdiff_t, so the row product is not formed in int. Chroma row y
        // / 2 serves both luma rows y and y + 1.
        const uint32_t* upper = pixels + static_cast<ptrdiff_t>(y) * frameWidth;
        uint8_t* lumaUpper = luma + static_cast<ptrdiff_t>(y) * lumaStride;
        const ptrdiff_t chromaRow = static_cast<ptrdiff_t>(y / 2) * chromaStride;
        rowPair(upper, upper + frameWidth, lumaUpper, lumaUpper + lumaStride, u + chromaRow, v + chromaRow);
    }
}
