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

#endif

}  // namespace

const ScaleKernels plainScaleKernels{scaleScalar, blockRowPlain};

#if OMBIX_X86_SIMD
const ScaleKernels sse2ScaleKernels{spanSse2, blockRowSse2};
const ScaleKernels avx2ScaleKernels{spanAvx2, blockRowAvx2};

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
