/*
 * Two in-place filters that set a pixel from the rounded-down mean of its eight neighbours, not
 * counting the pixel itself. Both walk x outer and y inner, so the column to the left and the
 * pixel above already hold new values when they are read.
 */
#include "effects.h"

namespace {

constexpr int32_t byteStride = 160;

}  // namespace

void thresholdSmooth8(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t threshold,
                      uint8_t* buffer) {
    for (int32_t x = x0; x < x1; ++x) {
        for (int32_t y = y0; y < y1; ++y) {
            uint8_t* p = buffer + x + byteStride * y;
            // A pixel above the threshold goes straight to 255 without reading its neighbours;
            // below it, a neighbour sum of 840 with threshold 100 gives mean 105, which also
            // becomes 255.
            if (int32_t{*p} > threshold) {
                *p = 255;
                continue;
            }
            const int32_t sum = p[-byteStride - 1] + p[-byteStride] + p[-byteStride + 1] + p[-1] +
                                p[1] + p[byteStride - 1] + p[byteStride] + p[byteStride + 1];
            const int32_t mean = sum >> 3;
            *p = mean > threshold ? 255 : static_cast<uint8_t>(mean);
        }
    }
}

void blurNeighbours32(int32_t x0, int32_t y0, int32_t x1, int32_t y1, PackedColor* buffer) {
    constexpr int32_t offsets[8] = {-frameWidth - 1, -frameWidth, -frameWidth + 1, -1,
                                    1,               frameWidth - 1, frameWidth,  frameWidth + 1};
    for (int32_t x = x0 + 1; x < x1 - 1; ++x) {
        for (int32_t y = y0 + 1; y < y1 - 1; ++y) {
            PackedColor* p = buffer + x + frameWidth * y;
            uint32_t r = 0;
            uint32_t g = 0;
            uint32_t b = 0;
            for (const int32_t offset : offsets) {
                const PackedColor n = p[offset];
                // Eight channel values of at most 255 sum to at most 2040, so each sum shifted
                // right by 3 stays within 0..255.
                r += (n >> 16) & 0xFF;
                g += (n >> 8) & 0xFF;
                b += n & 0xFF;
            }
            *p = packColor(static_cast<int32_t>(r >> 3), static_cast<int32_t>(g >> 3),
                           static_cast<int32_t>(b >> 3));
        }
    }
}
