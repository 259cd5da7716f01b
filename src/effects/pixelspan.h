// Private to the effects (and their tests): the two-lane scale of one pixel, and of the runs of
// pixels that the mosaic and the scanline bars scale over the whole frame every frame.
#pragma once

#include <cstdint>

#include "effects.h"
#include "shared.h"

inline PackedColor scalePixel(PackedColor c, uint32_t f) { return scaleColor(c, static_cast<int32_t>(f)); }

// One instruction-set flavour of the run operations; each gives scalePixel's result bit for bit.
struct ScaleKernels {
    // scalePixel over count pixels in place.
    void (*span)(PackedColor* pixels, int32_t count, uint32_t f);
    // One pixel row of the mosaic: 32 blocks of 20 pixels, block c blackened when cells[c] <= 10
    // and scaled by cells[c] otherwise.
    void (*blockRow)(PackedColor* row, const uint8_t* cells);
};

// Plain C++ for every target; SSE2 and AVX2 where OMBIX_X86_SIMD is set.
extern const ScaleKernels plainScaleKernels;
#if OMBIX_X86_SIMD
extern const ScaleKernels sse2ScaleKernels;
extern const ScaleKernels avx2ScaleKernels;
bool cpuHasAvx2();
#endif

// The flavour this machine runs best.
const ScaleKernels& scaleKernels();
