#include "pixelspan.h"

#if OMBIX_X86_SIMD
#include <immintrin.h>
#endif

namespace {

constexpr int blockWidth = 20;
constexpr int blocksPerRow = 32;
constexpr uint8_t blackCell = 10;

void scaleScalar(PackedColor* pixels, int32_t count, uint32_t f) {
    for (int32_t i = 0; i < count; ++i) {
        pixels[i] = scalePixel(pixels[i], f);
    }
}

void blockRowPlain(PackedColor* row, const uint8_t* cells) {
    for (int c = 0; c < blocksPerRow; ++c, row += blockWidth) {
        if (cells[c] <= blackCell) {
            for (int i = 0; i < blockWidth; ++i) row[i] = 0;
        } else {
            scaleScalar(row, blockWidth, cells[c]);
        }
    }
}

void doubledRowPlain(PackedColor* row, const PackedColor* source, const PackedColor* mask,
                     int32_t count, uint32_t keepAbove, uint32_t f) {
    for (int32_t i = 0; i < count; ++i) {
        const PackedColor c = source[i];
        const PackedColor v = (mask[i] & 0xFF) > keepAbove ? c : scalePixel(c, f);
        row[2 * i] = v;
        row[2 * i + 1] = v;
    }
}

void fillPlain(PackedColor* first, int32_t cols, int32_t rows, PackedColor colour) {
    for (int32_t r = 0; r < rows; ++r, first += frameWidth) {
        for (int32_t i = 0; i < cols; ++i) first[i] = colour;
    }
}

void glowRunsPlain(PackedColor* base, const int32_t* starts, int32_t runCount, int32_t runLength,
                   int32_t stride, PackedColor colour, const int32_t* factors) {
    for (int32_t r = 0; r < runCount; ++r) {
        PackedColor* pixel = base + starts[r];
        for (int32_t j = 0; j < runLength; ++j, pixel += stride) {
            *pixel = scaleColor(averageColor(*pixel, colour), factors[j]);
        }
    }
}

// The vector flavours multiply 16-bit lanes, which holds for the factors the glow uses (0..256)
// and runs at least one vector long; anything else takes the plain loop.
bool vectorGlow(int32_t runLength, const int32_t* factors, int32_t lanes) {
    if (runLength < lanes) return false;
    for (int32_t j = 0; j < runLength; ++j) {
        if (factors[j] < 0 || factors[j] > 256) return false;
    }
    return true;
}

#if OMBIX_X86_SIMD

// For factors of 0..255 no product leaves its 16-bit lane, and each lane's (ch * f) >> 8 is the
// high half of ch * (f << 8): one high-half multiply for red and blue, one for green. Factors of 256
// and above keep the scalar formula, whose products can wrap and carry between channels.
__m128i scale4(__m128i c, __m128i factor) {
    const __m128i redBlue = _mm_mulhi_epu16(_mm_and_si128(c, _mm_set1_epi32(0x00FF00FF)), factor);
    const __m128i greenMask = _mm_set1_epi32(0x0000FF00);
    const __m128i green = _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(c, greenMask), factor), greenMask);
    return _mm_or_si128(redBlue, green);
}

void scale4At(PackedColor* p, __m128i factor) {
    __m128i* at = reinterpret_cast<__m128i*>(p);
    _mm_storeu_si128(at, scale4(_mm_loadu_si128(at), factor));
}

__m128i factor4(uint32_t f) { return _mm_set1_epi16(static_cast<short>(f << 8)); }

void spanSse2(PackedColor* pixels, int32_t count, uint32_t f) {
    if (f > 255) {
        scaleScalar(pixels, count, f);
        return;
    }
    const __m128i factor = factor4(f);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        scale4At(pixels + i, factor);
    }
    scaleScalar(pixels + i, count - i, f);
}

// averageColor(p, colour) with the colour's halves taken once: (colour & 0xFEFEFE) >> 1 and
// colour & 0x010101. No channel sum exceeds 255, so 32-bit adds stay within their channels.
__m128i average4(__m128i p, __m128i colourHalf, __m128i colourLow) {
    const __m128i half = _mm_srli_epi32(_mm_and_si128(p, _mm_set1_epi32(0x00FEFEFE)), 1);
    return _mm_add_epi32(_mm_add_epi32(half, colourHalf), _mm_and_si128(p, colourLow));
}

// scaleColor of a colour whose top byte is zero by factors of 0..256, each 32-bit lane's factor in
// both of its 16-bit halves: every channel times a factor fits 16 bits, and the green product's
// high byte is green's result in place.
__m128i scaleUpTo256x4(__m128i c, __m128i f) {
    const __m128i redBlue =
        _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(c, _mm_set1_epi32(0x00FF00FF)), f), 8);
    const __m128i green =
        _mm_and_si128(_mm_mullo_epi16(_mm_srli_epi16(c, 8), f), _mm_set1_epi32(0x0000FF00));
    return _mm_or_si128(redBlue, green);
}

__m128i pairedFactors4(const int32_t* factors) {
    const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(factors));
    return _mm_or_si128(f, _mm_slli_epi32(f, 16));
}

struct GlowColour4 {
    __m128i half;
    __m128i low;
};

GlowColour4 glowColour4(PackedColor colour) {
    return {_mm_set1_epi32(static_cast<int>((colour & 0x00FEFEFEu) >> 1)),
            _mm_set1_epi32(static_cast<int>(colour & 0x00010101u))};
}

__m128i glow4(__m128i p, const GlowColour4& c, __m128i f) {
    return scaleUpTo256x4(average4(p, c.half, c.low), f);
}

// A run is covered by whole vectors from its start and, when its length is not a multiple of the
// vector, one more that ends with the run and overlaps the one before. That last one is loaded
// before anything of the run is stored, so its overlapping pixels are worked out from the same
// old values and stored with the same results.
// Columns stay with the plain loop: SSE2 has no gather.
void glowRunsSse2(PackedColor* base, const int32_t* starts, int32_t runCount, int32_t runLength,
                  int32_t stride, PackedColor colour, const int32_t* factors) {
    constexpr int32_t maxVectors = 16;
    if (stride != 1 || runLength > 4 * maxVectors || !vectorGlow(runLength, factors, 4)) {
        glowRunsPlain(base, starts, runCount, runLength, stride, colour, factors);
        return;
    }
    const GlowColour4 c = glowColour4(colour);
    const int32_t whole = runLength / 4;
    const int32_t tail = runLength - 4;
    const bool ragged = runLength % 4 != 0;
    __m128i f[maxVectors];
    for (int32_t v = 0; v < whole; ++v) f[v] = pairedFactors4(factors + 4 * v);
    const __m128i fTail = pairedFactors4(factors + tail);
    for (int32_t r = 0; r < runCount; ++r) {
        __m128i* run = reinterpret_cast<__m128i*>(base + starts[r]);
        __m128i* last = reinterpret_cast<__m128i*>(base + starts[r] + tail);
        const __m128i old = _mm_loadu_si128(last);
        for (int32_t v = 0; v < whole; ++v) {
            _mm_storeu_si128(run + v, glow4(_mm_loadu_si128(run + v), c, f[v]));
        }
        if (ragged) _mm_storeu_si128(last, glow4(old, c, fTail));
    }
}

// Whole vectors from a row's start and one more ending with the row, overlapping the one before.
void fillSse2(PackedColor* first, int32_t cols, int32_t rows, PackedColor colour) {
    if (cols < 4) {
        fillPlain(first, cols, rows, colour);
        return;
    }
    const __m128i c = _mm_set1_epi32(static_cast<int>(colour));
    for (int32_t r = 0; r < rows; ++r, first += frameWidth) {
        for (int32_t i = 0; i + 4 < cols; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(first + i), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(first + cols - 4), c);
    }
}

// Four source pixels, each written twice.
void doubled4(PackedColor* row, const PackedColor* source, const PackedColor* mask,
              __m128i keepAbove, __m128i factor) {
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    const __m128i m = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(mask)),
                                    _mm_set1_epi32(0xFF));
    const __m128i keep = _mm_cmpgt_epi32(m, keepAbove);
    const __m128i v = _mm_or_si128(_mm_and_si128(keep, c), _mm_andnot_si128(keep, scale4(c, factor)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row), _mm_unpacklo_epi32(v, v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 4), _mm_unpackhi_epi32(v, v));
}

// The mask's blue is 0..255, so a threshold above 255 keeps nothing; the signed compare needs it
// inside 0..255, the high-half multiply a factor below 256.
bool vectorDoubled(uint32_t keepAbove, uint32_t f) { return keepAbove <= 255 && f <= 255; }

void doubledRowSse2(PackedColor* row, const PackedColor* source, const PackedColor* mask,
                    int32_t count, uint32_t keepAbove, uint32_t f) {
    if (!vectorDoubled(keepAbove, f)) {
        doubledRowPlain(row, source, mask, count, keepAbove, f);
        return;
    }
    const __m128i threshold = _mm_set1_epi32(static_cast<int>(keepAbove));
    const __m128i factor = factor4(f);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) doubled4(row + 2 * i, source + i, mask + i, threshold, factor);
    doubledRowPlain(row + 2 * i, source + i, mask + i, count - i, keepAbove, f);
}

void blockRowSse2(PackedColor* row, const uint8_t* cells) {
    for (int c = 0; c < blocksPerRow; ++c, row += blockWidth) {
        if (cells[c] <= blackCell) {
            for (int i = 0; i < blockWidth; i += 4) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_setzero_si128());
            }
            continue;
        }
        const __m128i factor = factor4(cells[c]);
        for (int i = 0; i < blockWidth; i += 4) {
            scale4At(row + i, factor);
        }
    }
}

// Before an AVX2 routine hands over to code built without AVX: the compiler leaves out the
// vzeroupper on a tail call, and SSE code after 256-bit code with dirty upper halves runs at a
// fraction of its speed (for the rest of the frame, not only in the callee).
__attribute__((target("avx2"))) void leaveAvx() { _mm256_zeroupper(); }

__attribute__((target("avx2"))) void scale8At(PackedColor* p, __m256i factor) {
    __m256i* at = reinterpret_cast<__m256i*>(p);
    const __m256i c = _mm256_loadu_si256(at);
    const __m256i redBlue = _mm256_mulhi_epu16(_mm256_and_si256(c, _mm256_set1_epi32(0x00FF00FF)), factor);
    const __m256i greenMask = _mm256_set1_epi32(0x0000FF00);
    const __m256i green =
        _mm256_and_si256(_mm256_mulhi_epu16(_mm256_and_si256(c, greenMask), factor), greenMask);
    _mm256_storeu_si256(at, _mm256_or_si256(redBlue, green));
}

__attribute__((target("avx2"))) __m256i factor8(uint32_t f) {
    return _mm256_set1_epi16(static_cast<short>(f << 8));
}

__attribute__((target("avx2"))) void spanAvx2(PackedColor* pixels, int32_t count, uint32_t f) {
    if (f > 255) {
        scaleScalar(pixels, count, f);
        return;
    }
    const __m256i factor = factor8(f);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        scale8At(pixels + i, factor);
    }
    leaveAvx();
    spanSse2(pixels + i, count - i, f);
}

// A block of 20 pixels is two runs of 8 and one of 4.
__attribute__((target("avx2"))) void blockRowAvx2(PackedColor* row, const uint8_t* cells) {
    for (int c = 0; c < blocksPerRow; ++c, row += blockWidth) {
        if (cells[c] <= blackCell) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), _mm256_setzero_si256());
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 8), _mm256_setzero_si256());
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + 16), _mm_setzero_si128());
            continue;
        }
        const __m256i factor = factor8(cells[c]);
        scale8At(row, factor);
        scale8At(row + 8, factor);
        scale4At(row + 16, _mm256_castsi256_si128(factor));
    }
}

__attribute__((target("avx2"))) __m256i glow8(__m256i p, __m256i colourHalf, __m256i colourLow,
                                             __m256i f) {
    const __m256i half = _mm256_srli_epi32(_mm256_and_si256(p, _mm256_set1_epi32(0x00FEFEFE)), 1);
    const __m256i average = _mm256_add_epi32(_mm256_add_epi32(half, colourHalf), _mm256_and_si256(p, colourLow));
    const __m256i redBlue = _mm256_srli_epi16(
        _mm256_mullo_epi16(_mm256_and_si256(average, _mm256_set1_epi32(0x00FF00FF)), f), 8);
    const __m256i green = _mm256_and_si256(_mm256_mullo_epi16(_mm256_srli_epi16(average, 8), f),
                                           _mm256_set1_epi32(0x0000FF00));
    return _mm256_or_si256(redBlue, green);
}

__attribute__((target("avx2"))) __m256i pairedFactors8(const int32_t* factors) {
    const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(factors));
    return _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
}

__attribute__((target("avx2"))) void fillAvx2(PackedColor* first, int32_t cols, int32_t rows,
                                              PackedColor colour) {
    if (cols < 8) {
        fillSse2(first, cols, rows, colour);
        return;
    }
    const __m256i c = _mm256_set1_epi32(static_cast<int>(colour));
    for (int32_t r = 0; r < rows; ++r, first += frameWidth) {
        for (int32_t i = 0; i + 8 < cols; i += 8) _mm256_storeu_si256(reinterpret_cast<__m256i*>(first + i), c);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(first + cols - 8), c);
    }
}

// Column runs: the pixels are gathered, and written back one by one.
__attribute__((target("avx2"))) void scatter4(PackedColor* pixel, int32_t stride, __m128i v) {
    alignas(16) PackedColor lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
    for (int k = 0; k < 4; ++k) pixel[k * stride] = lanes[k];
}

__attribute__((target("avx2"))) void scatter8(PackedColor* pixel, int32_t stride, __m256i v) {
    alignas(32) PackedColor lanes[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), v);
    for (int k = 0; k < 8; ++k) pixel[k * stride] = lanes[k];
}

__attribute__((target("avx2"))) __m128i gather4(const PackedColor* pixel, __m128i offsets) {
    return _mm_i32gather_epi32(reinterpret_cast<const int*>(pixel), offsets, 4);
}

__attribute__((target("avx2"))) __m256i gather8(const PackedColor* pixel, __m256i offsets) {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(pixel), offsets, 4);
}

// Eight pixels a vector, rows or columns; runs of four to seven take four-pixel vectors. As in
// glowRunsSse2, a run whose length is not a multiple of the vector ends with a vector that
// overlaps the one before, loaded before anything of the run is written.
__attribute__((target("avx2"))) void glowRunsAvx2(PackedColor* base, const int32_t* starts,
                                                  int32_t runCount, int32_t runLength, int32_t stride,
                                                  PackedColor colour, const int32_t* factors) {
    constexpr int32_t maxVectors = 8;
    if (runLength > 8 * maxVectors || !vectorGlow(runLength, factors, 4)) {
        glowRunsPlain(base, starts, runCount, runLength, stride, colour, factors);
        return;
    }
    if (runLength < 8) {
        if (stride == 1) {
            glowRunsSse2(base, starts, runCount, runLength, stride, colour, factors);
            return;
        }
        const GlowColour4 c = glowColour4(colour);
        const __m128i offsets = _mm_mullo_epi32(_mm_setr_epi32(0, 1, 2, 3), _mm_set1_epi32(stride));
        const int32_t tail = runLength - 4;
        const __m128i f = pairedFactors4(factors);
        const __m128i fTail = pairedFactors4(factors + tail);
        for (int32_t r = 0; r < runCount; ++r) {
            PackedColor* run = base + starts[r];
            const __m128i old = gather4(run + tail * stride, offsets);
            scatter4(run, stride, glow4(gather4(run, offsets), c, f));
            if (tail != 0) scatter4(run + tail * stride, stride, glow4(old, c, fTail));
        }
        return;
    }
    const __m256i colourHalf = _mm256_set1_epi32(static_cast<int>((colour & 0x00FEFEFEu) >> 1));
    const __m256i colourLow = _mm256_set1_epi32(static_cast<int>(colour & 0x00010101u));
    const __m256i offsets = _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(stride));
    const int32_t whole = runLength / 8;
    const int32_t tail = runLength - 8;
    const bool ragged = runLength % 8 != 0;
    __m256i f[maxVectors];
    for (int32_t v = 0; v < whole; ++v) f[v] = pairedFactors8(factors + 8 * v);
    const __m256i fTail = pairedFactors8(factors + tail);
    if (stride == 1) {
        for (int32_t r = 0; r < runCount; ++r) {
            if (r + 6 < runCount) {
                _mm_prefetch(reinterpret_cast<const char*>(base + starts[r + 6]), _MM_HINT_T0);
                _mm_prefetch(reinterpret_cast<const char*>(base + starts[r + 6] + runLength - 1), _MM_HINT_T0);
            }
            __m256i* run = reinterpret_cast<__m256i*>(base + starts[r]);
            __m256i* last = reinterpret_cast<__m256i*>(base + starts[r] + tail);
            const __m256i old = _mm256_loadu_si256(last);
            for (int32_t v = 0; v < whole; ++v) {
                _mm256_storeu_si256(run + v, glow8(_mm256_loadu_si256(run + v), colourHalf, colourLow, f[v]));
            }
            if (ragged) _mm256_storeu_si256(last, glow8(old, colourHalf, colourLow, fTail));
        }
        return;
    }
    for (int32_t r = 0; r < runCount; ++r) {
        PackedColor* run = base + starts[r];
        const __m256i old = gather8(run + tail * stride, offsets);
        for (int32_t v = 0; v < whole; ++v) {
            PackedColor* at = run + 8 * v * stride;
            scatter8(at, stride, glow8(gather8(at, offsets), colourHalf, colourLow, f[v]));
        }
        if (ragged) scatter8(run + tail * stride, stride, glow8(old, colourHalf, colourLow, fTail));
    }
}

// Eight source pixels, each written twice.
__attribute__((target("avx2"))) void doubledRowAvx2(PackedColor* row, const PackedColor* source,
                                                    const PackedColor* mask, int32_t count,
                                                    uint32_t keepAbove, uint32_t f) {
    if (!vectorDoubled(keepAbove, f)) {
        doubledRowPlain(row, source, mask, count, keepAbove, f);
        return;
    }
    const __m256i threshold = _mm256_set1_epi32(static_cast<int>(keepAbove));
    const __m256i factor = factor8(f);
    const __m256i redBlueMask = _mm256_set1_epi32(0x00FF00FF);
    const __m256i greenMask = _mm256_set1_epi32(0x0000FF00);
    const __m256i firstHalf = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i secondHalf = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + i));
        const __m256i m = _mm256_and_si256(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(mask + i)), _mm256_set1_epi32(0xFF));
        const __m256i keep = _mm256_cmpgt_epi32(m, threshold);
        const __m256i redBlue = _mm256_mulhi_epu16(_mm256_and_si256(c, redBlueMask), factor);
        const __m256i green =
            _mm256_and_si256(_mm256_mulhi_epu16(_mm256_and_si256(c, greenMask), factor), greenMask);
        const __m256i scaled = _mm256_or_si256(redBlue, green);
        const __m256i v = _mm256_blendv_epi8(scaled, c, keep);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 2 * i), _mm256_permutevar8x32_epi32(v, firstHalf));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + 2 * i + 8), _mm256_permutevar8x32_epi32(v, secondHalf));
    }
    leaveAvx();
    doubledRowSse2(row + 2 * i, source + i, mask + i, count - i, keepAbove, f);
}

#endif

}  // namespace

const ScaleKernels plainScaleKernels{scaleScalar, blockRowPlain, doubledRowPlain, fillPlain, glowRunsPlain};

#if OMBIX_X86_SIMD
const ScaleKernels sse2ScaleKernels{spanSse2, blockRowSse2, doubledRowSse2, fillSse2, glowRunsSse2};
const ScaleKernels avx2ScaleKernels{spanAvx2, blockRowAvx2, doubledRowAvx2, fillAvx2, glowRunsAvx2};

bool cpuHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

const ScaleKernels& scaleKernels() {
    static const ScaleKernels& chosen = cpuHasAvx2() ? avx2ScaleKernels : sse2ScaleKernels;
    return chosen;
}
#else
const ScaleKernels& scaleKernels() { return plainScaleKernels; }
#endif

void averageScaleRuns(PackedColor* base, const int32_t* starts, int32_t runCount, int32_t runLength,
                      int32_t stride, PackedColor colour, const int32_t* factors) {
    scaleKernels().glowRuns(base, starts, runCount, runLength, stride, colour, factors);
}

void fillBlock(PackedColor* first, int32_t cols, int32_t rows, PackedColor colour) {
    scaleKernels().fill(first, cols, rows, colour);
}

void stretchRowThroughMask(PackedColor* row, const PackedColor* source, const PackedColor* mask,
                           int32_t count, uint32_t keepAbove, int32_t factor) {
    scaleKernels().doubledRow(row, source, mask, count, keepAbove, static_cast<uint32_t>(factor));
}
