#include <algorithm>
#include <cstdlib>

#include "effects.h"
#include "pixelspan.h"
#include "timing.h"

void drawScanlineBars(int32_t lengthFactor, int32_t floorLevel) {
    // Row 479 has no sample of its own; the driver blanks it after the bars.
    constexpr int barRows = frameHeight - 1;
    const uint32_t lengthScale = static_cast<uint32_t>(lengthFactor) & 0xFF;
    const uint32_t floorFactor = static_cast<uint32_t>(floorLevel);
    const ScaleKernels& kernels = scaleKernels();
    PackedColor* row = framebuffer;
    for (int i = 0; i < barRows; ++i, row += frameWidth) {
        // |-32768| is 32768 in 32 bits; loud samples wrap to low levels through the mod 256.
        const uint32_t level = (static_cast<uint32_t>(std::abs(int32_t{sampleWindow[i]})) >> 6) & 0xFF;
        if (level > floorFactor) {
            const int32_t length = static_cast<int32_t>(std::min(level * lengthScale, 639u));
            kernels.span(row, length, level);
            std::fill(row + length, row + frameWidth, PackedColor{0});
        } else {
            kernels.span(row, frameWidth, floorFactor);
        }
    }
}
