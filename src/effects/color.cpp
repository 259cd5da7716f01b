/*
 * Colours are 0xRRGGBB in a 32-bit value; these helpers split, pack, blend and brighten them
 * channel by channel.
 */
#include "effects.h"

namespace {

uint32_t red(PackedColor c) { return (c >> 16) & 0xFF; }
uint32_t green(PackedColor c) { return (c >> 8) & 0xFF; }
uint32_t blue(PackedColor c) { return c & 0xFF; }

// w weights a and 1 - w weights b: w = 0.25, a = 200, b = 100 gives 50 + 75 = 125.
int32_t blendChannel(uint32_t a, uint32_t b, float w) {
    const double wd = w;
    return truncToInt32(wd * static_cast<double>(a) + (1.0 - wd) * static_cast<double>(b));
}

}  // namespace

// Each channel keeps only its low eight bits, so 256 packs as 0.
PackedColor packColor(int32_t r, int32_t g, int32_t b) {
    return ((static_cast<uint32_t>(r) & 0xFF) << 16) | ((static_cast<uint32_t>(g) & 0xFF) << 8) |
           (static_cast<uint32_t>(b) & 0xFF);
}

PackedColor blendColor(PackedColor a, PackedColor b, float w) {
    return packColor(blendChannel(red(a), red(b), w), blendChannel(green(a), green(b), w),
                     blendChannel(blue(a), blue(b), w));
}

// Each channel becomes (channel + k) / 4 by shift and mask: red 200, k 4 gives 51.
PackedColor addQuarterColor(PackedColor c, int32_t k) {
    const uint32_t uk = static_cast<uint32_t>(k);
    const uint32_t r = ((red(c) + uk) << 14) & 0x00FF0000u;
    const uint32_t g = ((green(c) + uk) << 6) & 0x0000FF00u;
    const uint32_t b = ((blue(c) + uk) >> 2) & 0xFFu;
    return r + g + b;
}
