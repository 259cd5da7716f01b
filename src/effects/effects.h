// Pixel effects: the colour arithmetic every effect shares, and the full-screen effects that draw
// into the frame (mosaic title layer, scanline bars, tile field, neighbourhood filters, font).
#pragma once

#include <cstdint>

#include "shared.h"

// Colour arithmetic. Only bits 0..23 of an input colour are read; results have a zero top byte.
PackedColor packColor(int32_t r, int32_t g, int32_t b);
PackedColor blendColor(PackedColor a, PackedColor b, float w);
PackedColor averageColor(PackedColor a, PackedColor b);
PackedColor scaleColor(PackedColor c, int32_t f);
PackedColor addQuarterColor(PackedColor c, int32_t k);
