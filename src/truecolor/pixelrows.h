// Private to the layer (and its tests): one row of the frame written in a screen's pixel format.
// The plain flavour is built for every target; the SSE2 one only where OMBIX_X86_SIMD is set. Both
// give the same bytes for every input.
#pragma once

#include <cstdint>

#include "shared.h"

// One colour component's place in the screen format. A shift of 32 or more (an empty mask) moves
// every bit out, so the component contributes nothing: such a channel is {0, 0}.
struct TcChannel {
    uint32_t mask;
    uint32_t shift;
};

inline TcChannel tcChannel(uint32_t mask, int32_t shift) {
    if (shift < 0 || shift > 31) return {0, 0};
    return {mask, static_cast<uint32_t>(shift)};
}

// Each component is lifted to the top of the word, then moved down onto its mask's top bit.
inline uint32_t tcConvertPixel(uint32_t p, TcChannel r, TcChannel g, TcChannel b) {
    const uint32_t v = p << 8;
    return ((v >> r.shift) & r.mask) + (((v << 8) >> g.shift) & g.mask) + (((v << 16) >> b.shift) & b.mask);
}

inline uint32_t tcPack565Pixel(uint32_t p) {
    const uint32_t r = (p >> 16) & 0xFF;
    const uint32_t g = (p >> 8) & 0xFF;
    const uint32_t b = p & 0xFF;
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
}

struct TcRowKernels {
    void (*convert32)(uint32_t* out, const PackedColor* in, int32_t count, TcChannel r, TcChannel g, TcChannel b);
    void (*convert16)(uint16_t* out, const PackedColor* in, int32_t count, TcChannel r, TcChannel g, TcChannel b);
    // `pairs` pairs of pixels, each stored as one 32-bit word, the left pixel in its low half.
    void (*pack565)(uint8_t* out, const PackedColor* in, int32_t pairs);
};

extern const TcRowKernels tcPlainRows;
#if OMBIX_X86_SIMD
extern const TcRowKernels tcSse2Rows;
#endif

// The flavour the target runs.
const TcRowKernels& tcRows();
