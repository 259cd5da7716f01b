// The row routines of presentation: plain C++ for every target, and the same four or eight pixels
// at a time with SSE2 (part of every x86-64).
#include "pixelrows.h"

#include <algorithm>
#include <cstring>

#if OMBIX_X86_SIMD
#include <emmintrin.h>
#endif

namespace {

void convert32Plain(uint32_t* out, const PackedColor* in, int32_t count, TcChannel r, TcChannel g, TcChannel b) {
    for (int32_t x = 0; x < count; ++x) out[x] = tcConvertPixel(in[x], r, g, b);
}

void convert16Plain(uint16_t* out, const PackedColor* in, int32_t count, TcChannel r, TcChannel g, TcChannel b) {
    for (int32_t x = 0; x < count; ++x) out[x] = static_cast<uint16_t>(tcConvertPixel(in[x], r, g, b));
}

void pack565Plain(uint8_t* out, const PackedColor* in, int32_t pairs) {
    for (int32_t i = 0; i < pairs; ++i) {
        const uint32_t word = tcPack565Pixel(in[2 * i]) | tcPack565Pixel(in[2 * i + 1]) << 16;
        std::memcpy(out + 4 * i, &word, 4);
    }
}

#if OMBIX_X86_SIMD

struct ChannelVector {
    __m128i mask;
    __m128i shift;
};

ChannelVector vectorOf(TcChannel c) {
    return {_mm_set1_epi32(static_cast<int>(c.mask)), _mm_cvtsi32_si128(static_cast<int>(c.shift))};
}

inline __m128i convertPixels(__m128i p, const ChannelVector& r, const ChannelVector& g, const ChannelVector& b) {
    const __m128i red = _mm_and_si128(_mm_srl_epi32(_mm_slli_epi32(p, 8), r.shift), r.mask);
    const __m128i green = _mm_and_si128(_mm_srl_epi32(_mm_slli_epi32(p, 16), g.shift), g.mask);
    const __m128i blue = _mm_and_si128(_mm_srl_epi32(_mm_slli_epi32(p, 24), b.shift), b.mask);
    return _mm_add_epi32(_mm_add_epi32(red, green), blue);
}

// For 16-bit screens only the low half of a converted pixel is kept, so the wide steps make it in
// the high half instead, where an arithmetic shift then sign-extends it for the saturating pack.
// A component lifted by `lift` and moved down by the mask's shift, then up by 16, is one net shift
// left or right; the bits either way loses lie outside the mask moved up by 16.
struct HighChannel {
    __m128i left;
    __m128i right;
    __m128i mask;
};

HighChannel highChannelOf(TcChannel c, int lift) {
    const int net = lift + 16 - static_cast<int>(c.shift);
    return {_mm_cvtsi32_si128(std::max(net, 0)), _mm_cvtsi32_si128(std::max(-net, 0)),
            _mm_set1_epi32(static_cast<int>(c.mask << 16))};
}

inline __m128i convertPixelsHigh(__m128i p, const HighChannel& r, const HighChannel& g, const HighChannel& b) {
    const __m128i red = _mm_and_si128(_mm_srl_epi32(_mm_sll_epi32(p, r.left), r.right), r.mask);
    const __m128i green = _mm_and_si128(_mm_srl_epi32(_mm_sll_epi32(p, g.left), g.right), g.mask);
    const __m128i blue = _mm_and_si128(_mm_srl_epi32(_mm_sll_epi32(p, b.left), b.right), b.mask);
    return _mm_srai_epi32(_mm_add_epi32(_mm_add_epi32(red, green), blue), 16);
}

// Four pixels in 5:6:5, each value sign-extended from its 16 bits so that a saturating pack keeps
// it whole. Red and blue take one multiply-add: their top five bits kept, blue sits at bits 3..7 of
// each pixel's low 16-bit half and red at bits 3..7 of the high half, and blue + 2^11 x red puts red
// eleven bits above blue. Moved up by 13 and with green beside them, the 5:6:5 value fills bits
// 16..31, and the arithmetic shift brings it down.
inline __m128i pack565Pixels(__m128i p) {
    const __m128i redBlue = _mm_madd_epi16(_mm_and_si128(p, _mm_set1_epi32(0x00F800F8)), _mm_set1_epi32(0x08000001));
    const __m128i green = _mm_and_si128(_mm_slli_epi32(p, 11), _mm_set1_epi32(0x07E00000));
    return _mm_srai_epi32(_mm_or_si128(_mm_slli_epi32(redBlue, 13), green), 16);
}

inline __m128i load(const PackedColor* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

inline void store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

void convert32Sse2(uint32_t* out, const PackedColor* in, int32_t count, TcChannel r, TcChannel g, TcChannel b) {
    const ChannelVector rv = vectorOf(r);
    const ChannelVector gv = vectorOf(g);
    const ChannelVector bv = vectorOf(b);
    int32_t x = 0;
    for (; x + 4 <= count; x += 4) store(out + x, convertPixels(load(in + x), rv, gv, bv));
    convert32Plain(out + x, in + x, count - x, r, g, b);
}

void convert16Sse2(uint16_t* out, const PackedColor* in, int32_t count, TcChannel r, TcChannel g, TcChannel b) {
    const HighChannel rh = highChannelOf(r, 8);
    const HighChannel gh = highChannelOf(g, 16);
    const HighChannel bh = highChannelOf(b, 24);
    int32_t x = 0;
    for (; x + 8 <= count; x += 8) {
        store(out + x, _mm_packs_epi32(convertPixelsHigh(load(in + x), rh, gh, bh),
                                       convertPixelsHigh(load(in + x + 4), rh, gh, bh)));
    }
    convert16Plain(out + x, in + x, count - x, r, g, b);
}

void pack565Sse2(uint8_t* out, const PackedColor* in, int32_t pairs) {
    int32_t i = 0;
    for (; i + 4 <= pairs; i += 4) {
        store(out + 4 * i, _mm_packs_epi32(pack565Pixels(load(in + 2 * i)), pack565Pixels(load(in + 2 * i + 4))));
    }
    pack565Plain(out + 4 * i, in + 2 * i, pairs - i);
}

#endif

}  // namespace

const TcRowKernels tcPlainRows{convert32Plain, convert16Plain, pack565Plain};

#if OMBIX_X86_SIMD
const TcRowKernels tcSse2Rows{convert32Sse2, convert16Sse2, pack565Sse2};

const TcRowKernels& tcRows() { return tcSse2Rows; }
#else
const TcRowKernels& tcRows() { return tcPlainRows; }
#endif
