#include <algorithm>

#include "effects.h"
#include "pixelspan.h"

uint8_t titleMap[titleMapBytes];

namespace {

constexpr int blockPixels = 20;  // one cell covers 20 x 20 pixels of the frame
constexpr int sourceBlock = 10;  // and 10 x 10 pixels of the source picture

int64_t cellIndex(int32_t x, int32_t y, int32_t layer) {
    return int64_t{x} + int64_t{layer} * titleLayerBytes + int64_t{y} * titleColumns;
}

void fillBlockMeans(const PackedColor* picture) {
    for (int by = 0; by < titleRows; ++by) {
        for (int bx = 0; bx < titleColumns; ++bx) {
            uint32_t sum = 0;
            for (int y = by * sourceBlock; y < (by + 1) * sourceBlock; ++y) {
                for (int x = bx * sourceBlock; x < (bx + 1) * sourceBlock; ++x) {
                    sum += picture[y * flxSlotWidth + x] & 0xFF;
                }
            }
            titleMap[cellIndex(bx, by, 0)] = static_cast<uint8_t>(sum / 100);
        }
    }
}

// Only the low 8 bits of the weighted sum are divided: layer 0's large values wrap, which is what
// scrambles layer 1.
void smoothLayer(int32_t layer) {
    for (int32_t y = 0; y < titleRows; ++y) {
        for (int32_t x = 0; x < titleColumns; ++x) {
            uint32_t sum = titleCell(x, y, layer - 1);
            for (int32_t dy = -1; dy <= 1; ++dy) {
                for (int32_t dx = -1; dx <= 1; ++dx) {
                    sum += titleCell(x + dx, y + dy, layer - 1);
                }
            }
            titleMap[cellIndex(x, y, layer)] = static_cast<uint8_t>((sum & 0xFF) / 10);
        }
    }
}

void normaliseLayer(int32_t layer) {
    uint8_t* cells = titleMap + layer * titleLayerBytes;
    uint8_t low = 255;
    uint8_t high = 0;
    for (int i = 0; i < titleLayerBytes; ++i) {
        low = std::min(low, cells[i]);
        high = std::max(high, cells[i]);
    }
    if (high == low) {
        std::fill(cells, cells + titleLayerBytes, uint8_t{0});
        return;
    }
    const double range = static_cast<double>(high - low);
    for (int i = 0; i < titleLayerBytes; ++i) {
        const double share = static_cast<double>(cells[i] - low) / range;
        cells[i] = static_cast<uint8_t>(truncToInt32(share * 255.0) & 0xFF);
    }
}

}  // namespace

void buildTitleMap(const FlxClip* clip) {
    if (clip == nullptr || clip->slots == nullptr || clip->slotCount < 2) {
        return;
    }
    fillBlockMeans(clip->slots + flxSlotPixels);
    for (int32_t layer = 1; layer < titleLayers; ++layer) {
        smoothLayer(layer);
    }
    for (int32_t layer = 1; layer < titleLayers; ++layer) {
        normaliseLayer(layer);
    }
}

uint8_t titleCell(int32_t x, int32_t y, int32_t layer) {
    if (x < 0) {
        x += titleColumns;
    } else if (x >= titleColumns) {
        x -= titleColumns;
    }
    if (y < 0) {
        y += titleRows;
    } else if (y >= titleRows) {
        y -= titleRows;
    }
    // Callers keep to one wrap and a real layer; anything else reads as 0 rather than past the map.
    const int64_t index = cellIndex(x, y, layer);
    return index >= 0 && index < titleMapBytes ? titleMap[index] : 0;
}

void drawTitleLayer(int32_t layer) {
    // The one frame in which Escape is taken asks for a layer below 0; that frame keeps its
    // picture rather than borrowing another layer.
    if (layer < 0 || layer >= titleLayers) {
        return;
    }
    const uint8_t* cells = titleMap + layer * titleLayerBytes;
    for (int r = 0; r < titleRows; ++r) {
        for (int y = r * blockPixels; y < (r + 1) * blockPixels; ++y) {
            PackedColor* row = framebuffer + y * frameWidth;
            for (int c = 0; c < titleColumns; ++c) {
                const uint8_t v = cells[r * titleColumns + c];
                PackedColor* block = row + c * blockPixels;
                if (v <= 10) {
                    std::fill(block, block + blockPixels, PackedColor{0});
                } else {
                    scaleSpan(block, blockPixels, v);
                }
            }
        }
    }
}
