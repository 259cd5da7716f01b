#include "tilefield.h"

#include <algorithm>
#include <cmath>

#include "effects.h"
#include "pixelspan.h"

namespace {

constexpr int cellSize = 20;

// The integer sums wrap in 32 bits before they become floats.
int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

int32_t wrapMul(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

double asFloat(int32_t v) { return static_cast<double>(static_cast<float>(v)); }

}  // namespace

int32_t tileSampleColumn(int32_t t, int32_t x) {
    const double xPhase = asFloat(x) / static_cast<double>(4040.0f) + asFloat(t);
    return truncToInt32(std::fabs(std::sin(xPhase)) * static_cast<double>(639 - x));
}

int32_t tileSampleRow(int32_t t, int32_t y) {
    const double yPhase = asFloat(t) / static_cast<double>(4300.0f) + asFloat(y);
    return truncToInt32(std::fabs(std::cos(yPhase)) * static_cast<double>(479 - y));
}

TilePoint tileSamplePoint(int32_t t, int32_t x, int32_t y) {
    return {tileSampleColumn(t, x), tileSampleRow(t, y)};
}

PackedColor tileColor(uint32_t sample, uint32_t brightness) {
    uint32_t r = 107;
    uint32_t g = 99;
    uint32_t b = 90;
    if (sample > 192) {
        r = 206, g = 90, b = 90;
    } else if (sample > 160) {
        r = 255, g = 206, b = 132;
    } else if (sample > 112) {
        r = 181, g = 181, b = 107;
    }
    r = std::min(r + brightness, 255u);
    g = std::min(g + brightness, 255u);
    b = std::min(b + brightness, 255u);
    return (r << 16) | (g << 8) | b;
}

// t + x + y wraps the same whichever way it is grouped.
double tileAmplitude(int32_t t, int32_t xPlusY) {
    return std::sin(asFloat(wrapAdd(t, xPlusY)) / static_cast<double>(1204.0f)) * 20.0;
}

int32_t tileGrowthWith(int32_t t, int32_t x, int32_t y, double amplitude) {
    const double wave = asFloat(wrapSub(wrapMul(x, x), wrapAdd(y, t))) / static_cast<double>(14056.0f);
    return truncToInt32(std::cos(wave) * amplitude);
}

int32_t tileGrowth(int32_t t, int32_t x, int32_t y) {
    return tileGrowthWith(t, x, y, tileAmplitude(t, wrapAdd(x, y)));
}

// The tile grows about its cell. At the left and top edges it is pushed inside rather than cut; at
// the right and bottom it is dropped once it would reach the last column or row. The row test sees
// the column count, so a tile dropped on the right stays dropped.
TileRect tileRect(int32_t x, int32_t y, int32_t w) {
    const int32_t n = 2 * w + 20;
    TileRect rect{x - w, y - w, n, n};
    if (rect.left < 0) {
        rect.left = 0;
    } else if (rect.left + n > 639) {
        rect.cols = 0;
    }
    if (rect.top < 0) {
        rect.top = 0;
    } else if (rect.top + rect.cols > 479) {
        rect.cols = 0;
    }
    return rect;
}

void drawTileField(int32_t t, int32_t brightness) {
    constexpr int gridColumns = frameWidth / cellSize;
    constexpr int gridRows = frameHeight / cellSize;
    // The trigonometry that does not depend on both grid coordinates, once per call.
    int32_t sampleColumns[gridColumns];
    int32_t sampleRows[gridRows];
    double amplitudes[gridColumns + gridRows - 1];
    for (int i = 0; i < gridColumns; ++i) sampleColumns[i] = tileSampleColumn(t, i * cellSize);
    for (int i = 0; i < gridRows; ++i) sampleRows[i] = tileSampleRow(t, i * cellSize);
    for (int i = 0; i < gridColumns + gridRows - 1; ++i) amplitudes[i] = tileAmplitude(t, i * cellSize);
    const uint32_t lift = static_cast<uint32_t>(brightness) & 0xFF;
    for (int32_t x = 0; x < frameWidth; x += cellSize) {
        for (int32_t y = 0; y < frameHeight; y += cellSize) {
            // Tiles drawn earlier in this call can be sampled by later ones.
            const int32_t sample = sampleColumns[x / cellSize] + frameWidth * sampleRows[y / cellSize];
            const PackedColor color = tileColor(framebuffer[sample] & 0xFF, lift);
            const int32_t w = tileGrowthWith(t, x, y, amplitudes[(x + y) / cellSize]);
            const TileRect rect = tileRect(x, y, w);
            if (rect.cols <= 0 || rect.rows <= 0) {
                continue;
            }
            fillBlock(framebuffer + rect.top * frameWidth + rect.left, rect.cols, rect.rows, color);
        }
    }
}
