// Private to the effects (and their tests): the two-lane scale of one pixel, and the run
// operations that touch most of the frame every frame: the spans of the mosaic and the scanline
// bars, the background's doubled rows and the glow's runs.
#pragma once

#include <cstdint>

#include "effects.h"
#include "shared.h"

inline PackedColor scalePixel(PackedColor c, uint32_t f) { return scaleColor(c, static_cast<int32_t>(f)); }

// One instruction-set flavour of the run operations; each gives the plain formula's result bit
// for bit.
struct ScaleKernels {
    // scalePixel over count pixels in place.
    void (*span)(PackedColor* pixels, int32_t count, uint32_t f);
    // One pixel row of the mosaic: 32 blocks of 20 pixels, block c blackened when cells[c] <= 10
    // and scaled by cells[c] otherwise.
    void (*blockRow)(PackedColor* row, const uint8_t* cells);
    // stretchRowThroughMask (effects.h).
    void (*doubledRow)(PackedColor* row, const PackedColor* source, const PackedColor* mask,
                       int32_t count, uint32_t keepAbove, uint32_t f);
    // rows rows of cols pixels from first on, frameWidth pixels apart, set to colour.
    void (*fill)(PackedColor* first, int32_t cols, int32_t rows, PackedColor colour);
    // averageScaleRuns (effects.h).
    void (*glowRuns)(PackedColor* base, const int32_t* starts, int32_t runCount, int32_t runLength,
                     int32_t stride, PackedColor colour, const int32_t* factors);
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

// The tile field's tiles: rows rows of cols pixels from first on, set to colour.
void fillBlock(PackedColor* first, int32_t cols, int32_t rows, PackedColor colour);
