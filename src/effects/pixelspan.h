// Private to the effects: the two-lane scale of a single pixel and of a run of pixels, shared by
// the colour arithmetic, the mosaic and the scanline bars.
#pragma once

#include <cstdint>

#include "shared.h"

// Red-and-blue and green each take one 32-bit multiply; the products wrap and the shift is logical.
inline PackedColor scalePixel(PackedColor c, uint32_t f) {
    const uint32_t redBlue = (((c & 0x00FF00FFu) * f) >> 8) & 0x00FF00FFu;
    const uint32_t greenLane = (((c & 0x0000FF00u) * f) >> 8) & 0x0000FF00u;
    return redBlue + greenLane;
}

// scalePixel over count pixels in place.
void scaleSpan(PackedColor* pixels, int32_t count, uint32_t f);
