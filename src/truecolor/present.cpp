// Presentation: the window path copies the bitmap to the window; the fullscreen path writes the
// frame straight into the visible primary surface, centred, in the screen's own pixel format.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>

#include "tcinternal.h"

namespace {

// One colour component's place in the screen format. A shift of 32 or more (an empty mask) moves
// every bit out, so the component contributes nothing.
struct Channel {
    uint32_t mask;
    uint32_t shift;
};

Channel channel(uint32_t mask, int32_t shift) {
    if (shift < 0 || shift > 31) return {0, 0};
    return {mask, static_cast<uint32_t>(shift)};
}

// Each component is lifted to the top of the word, then moved down onto its mask's top bit.
inline uint32_t convertPixel(uint32_t p, Channel r, Channel g, Channel b) {
    const uint32_t v = p << 8;
    return ((v >> r.shift) & r.mask) + (((v << 8) >> g.shift) & g.mask) + (((v << 16) >> b.shift) & b.mask);
}

inline uint32_t pack565(uint32_t p) {
    const uint32_t r = (p >> 16) & 0xFF;
    const uint32_t g = (p >> 8) & 0xFF;
    const uint32_t b = p & 0xFF;
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
}

// The same conversion four pixels at a time (SSE2 is part of every x86-64).
struct ChannelVector {
    __m128i mask;
    __m128i shift;
};

ChannelVector vectorOf(Channel c) {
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

HighChannel highChannelOf(Channel c, int lift) {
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

}  // namespace

void tcCopyRow(void* destination, const void* source, int32_t byteCount) {
    auto* d = static_cast<uint8_t*>(destination);
    const auto* s = static_cast<const uint8_t*>(source);
    for (int32_t blocks = byteCount / 32; blocks > 0; --blocks, d += 32, s += 32) {
        uint64_t q0, q1, q2, q3;
        std::memcpy(&q0, s, 8);
        std::memcpy(&q1, s + 8, 8);
        std::memcpy(&q2, s + 16, 8);
        std::memcpy(&q3, s + 24, 8);
        std::memcpy(d, &q0, 8);
        std::memcpy(d + 8, &q1, 8);
        std::memcpy(d + 16, &q2, 8);
        std::memcpy(d + 24, &q3, 8);
    }
    for (int32_t rest = byteCount % 32; rest > 0; --rest) *d++ = *s++;
}

void tcCopyRows32(void* destination, int32_t pitch) {
    const int32_t width = tcState.fbWidth;
    const int32_t height = tcState.fbHeight;
    auto* row = static_cast<uint8_t*>(destination);
    const PackedColor* source = framebuffer;
    for (int32_t y = 0; y < height; ++y, row += pitch, source += width) tcCopyRow(row, source, width * 4);
}

void tcConvert32(void* destination, int32_t pitch) {
    const TcState& s = tcState;
    const Channel r = channel(s.redMask, s.redShift);
    const Channel g = channel(s.greenMask, s.greenShift);
    const Channel b = channel(s.blueMask, s.blueShift);
    const ChannelVector rv = vectorOf(r);
    const ChannelVector gv = vectorOf(g);
    const ChannelVector bv = vectorOf(b);
    const int32_t width = s.fbWidth;
    const int32_t height = s.fbHeight;
    auto* row = static_cast<uint8_t*>(destination);
    const PackedColor* source = framebuffer;
    for (int32_t y = 0; y < height; ++y, row += pitch, source += width) {
        auto* out = reinterpret_cast<uint32_t*>(row);
        int32_t x = 0;
        for (; x + 4 <= width; x += 4) store(out + x, convertPixels(load(source + x), rv, gv, bv));
        for (; x < width; ++x) out[x] = convertPixel(source[x], r, g, b);
    }
}

void tcConvert16(void* destination, int32_t pitch) {
    const TcState& s = tcState;
    const Channel r = channel(s.redMask, s.redShift);
    const Channel g = channel(s.greenMask, s.greenShift);
    const Channel b = channel(s.blueMask, s.blueShift);
    const HighChannel rh = highChannelOf(r, 8);
    const HighChannel gh = highChannelOf(g, 16);
    const HighChannel bh = highChannelOf(b, 24);
    const int32_t width = s.fbWidth;
    const int32_t height = s.fbHeight;
    auto* row = static_cast<uint8_t*>(destination);
    const PackedColor* source = framebuffer;
    for (int32_t y = 0; y < height; ++y, row += pitch, source += width) {
        auto* out = reinterpret_cast<uint16_t*>(row);
        int32_t x = 0;
        for (; x + 8 <= width; x += 8) {
            store(out + x, _mm_packs_epi32(convertPixelsHigh(load(source + x), rh, gh, bh),
                                           convertPixelsHigh(load(source + x + 4), rh, gh, bh)));
        }
        for (; x < width; ++x) out[x] = static_cast<uint16_t>(convertPixel(source[x], r, g, b));
    }
}

void tcPack565(void* destination, int32_t pitch, int32_t width, int32_t height) {
    auto* row = static_cast<uint8_t*>(destination);
    const PackedColor* source = framebuffer;
    const int32_t pairs = width / 2;
    for (int32_t y = 0; y < height; ++y, row += pitch, source += 2 * pairs) {
        int32_t i = 0;
        for (; i + 4 <= pairs; i += 4) {
            store(row + 4 * i, _mm_packs_epi32(pack565Pixels(load(source + 2 * i)), pack565Pixels(load(source + 2 * i + 4))));
        }
        for (; i < pairs; ++i) {
            const uint32_t word = pack565(source[2 * i]) | pack565(source[2 * i + 1]) << 16;
            std::memcpy(row + 4 * i, &word, 4);
        }
    }
}

void tcPresent() {
    const DisplayServices& ds = tcServices();
    TcState& s = tcState;
    tcPumpMessage();
    if (s.fullscreen != 1) {
        ds.blitToWindow(s.mainWindow, s.memoryDC, s.fbWidth, s.fbHeight);
        ds.updateWindow(s.mainWindow);
        return;
    }

    uint32_t result = ds.lockSurface(s.primarySurface, &s.surfaceDesc);
    if (result == ddErrSurfaceLost) {
        ds.restoreSurface(s.primarySurface);
        s.needsClear = 1;
        result = ds.lockSurface(s.primarySurface, &s.surfaceDesc);
    }
    if (result != ddOk) return;
    if (!tcSurfaceFitsMode()) {
        ds.unlockSurface(s.primarySurface);
        return;
    }
    if (s.needsClear != 0) {
        tcClearScreen();
        s.needsClear = 0;
    }

    const DisplayMode& mode = s.displayModes[s.modeIndex];
    const int32_t pitch = s.surfaceDesc.pitch;
    const int32_t bytesPerPixel = mode.bitsPerPixel / 8;
    auto* destination = static_cast<uint8_t*>(s.surfaceDesc.surface) +
                        static_cast<ptrdiff_t>((mode.height - s.fbHeight) / 2) * pitch +
                        static_cast<ptrdiff_t>((mode.width - s.fbWidth) / 2) * bytesPerPixel;
    if (mode.bitsPerPixel == 32) {
        if (s.fastPath == 1) {
            tcCopyRows32(destination, pitch);
        } else {
            tcConvert32(destination, pitch);
        }
    } else if (s.fastPath == 1) {
        tcPack565(destination, pitch, s.fbWidth, s.fbHeight);
    } else {
        tcConvert16(destination, pitch);
    }
    ds.unlockSurface(s.primarySurface);
}
