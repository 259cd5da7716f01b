// The H.264 video's pictures: a frame of 0x00RRGGBB pixels to 8-bit 4:2:0 in the limited range of
// BT.601, what players assume for a picture of this size. Luma per pixel, rounded; the chroma of
// each 2 x 2 block from the sum of its four pixels, rounded. SSE2 on x86-64, plain C++ elsewhere,
// the same bytes either way.
#pragma once

#include <cstdint>

// `pixels` is frameWidth x frameHeight; the planes' rows are the strides apart (in bytes).
void frameToYuv420(const uint32_t* pixels, uint8_t* luma, int lumaStride, uint8_t* u, uint8_t* v, int chromaStride);
