// Private to the effects (and their tests): the pieces of one tile of the tile field.
#pragma once

#include <cstdint>

#include "shared.h"

struct TilePoint {
    int32_t x;
    int32_t y;
};

// The rows top..top+rows-1 and columns left..left+cols-1 a tile covers; nothing when either count
// is 0 or less.
struct TileRect {
    int32_t left;
    int32_t top;
    int32_t cols;
    int32_t rows;
};

// The frame pixel the tile of grid cell (x, y) takes its colour from: its column depends only on
// the grid column, its row only on the grid row.
TilePoint tileSamplePoint(int32_t t, int32_t x, int32_t y);
int32_t tileSampleColumn(int32_t t, int32_t x);
int32_t tileSampleRow(int32_t t, int32_t y);
// The band colour of a sampled blue value, lifted by brightness (0..255) and saturated.
PackedColor tileColor(uint32_t sample, uint32_t brightness);
// How far the tile of grid cell (x, y) grows beyond its cell on each side, -20..20: a wave of the
// cell times an amplitude that depends only on x + y.
int32_t tileGrowth(int32_t t, int32_t x, int32_t y);
double tileAmplitude(int32_t t, int32_t xPlusY);
int32_t tileGrowthWith(int32_t t, int32_t x, int32_t y, double amplitude);
// The clipped extent of the tile of grid cell (x, y) grown by w.
TileRect tileRect(int32_t x, int32_t y, int32_t w);
