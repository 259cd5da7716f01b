#include "pixelspan.h"

void scaleSpan(PackedColor* pixels, int32_t count, uint32_t f) {
    for (int32_t i = 0; i < count; ++i) {
        pixels[i] = scalePixel(pixels[i], f);
    }
}
