// Pixel effects: the colour arithmetic every effect shares, and the full-screen effects that draw
// into the frame (mosaic title layer, scanline bars, tile field, neighbourhood filters, font).
#pragma once

#include <cstdint>

#include "assets.h"
#include "shared.h"

// Colour arithmetic. Only bits 0..23 of an input colour are read; results have a zero top byte.
PackedColor packColor(int32_t r, int32_t g, int32_t b);
PackedColor blendColor(PackedColor a, PackedColor b, float w);
// These two run for every pixel of the glow lines and the background: defined here so that every
// caller can inline them.
inline PackedColor averageColor(PackedColor a, PackedColor b) {
    // Each channel is the mean rounded down; the masks keep the halves from borrowing across.
    return ((a & 0x00FEFEFEu) >> 1) + ((b & 0x00FEFEFEu) >> 1) + (a & b & 0x00010101u);
}

// Two lanes, red-and-blue and green, each one 32-bit multiply that wraps; the shift is logical.
inline PackedColor scaleColor(PackedColor c, int32_t f) {
    const uint32_t uf = static_cast<uint32_t>(f);
    const uint32_t redBlue = (((c & 0x00FF00FFu) * uf) >> 8) & 0x00FF00FFu;
    const uint32_t greenLane = (((c & 0x0000FF00u) * uf) >> 8) & 0x0000FF00u;
    return redBlue + greenLane;
}
PackedColor addQuarterColor(PackedColor c, int32_t k);

// Runs of pixels that a glow brightens and darkens by their place in the run: for each of runCount
// runs, pixel j of the run, base[starts[r] + j * stride] for j below runLength, becomes
// scaleColor(averageColor(p, colour), factors[j]) (a factor of 256 leaves the average as it is).
// A run is a piece of a row (stride 1) or of a column (stride frameWidth); its pixels must be
// distinct. The runs are done one after the other.
void averageScaleRuns(PackedColor* base, const int32_t* starts, int32_t runCount, int32_t runLength,
                      int32_t stride, PackedColor colour, const int32_t* factors);

// A row of a picture at double width: source pixel i becomes row pixels 2i and 2i + 1, as it is
// where the blue channel of mask pixel i is above keepAbove, else scaleColor(c, factor).
void stretchRowThroughMask(PackedColor* row, const PackedColor* source, const PackedColor* mask,
                           int32_t count, uint32_t keepAbove, int32_t factor);

// Mosaic title map: 84 layers of 32 x 24 cells, one cell per 20 x 20 block of the frame.
// Cell (x, y, layer) is byte x + layer * titleLayerBytes + y * titleColumns.
constexpr int titleColumns = 32;
constexpr int titleRows = 24;
constexpr int titleLayers = 84;
constexpr int titleLayerBytes = titleColumns * titleRows;
constexpr int titleMapBytes = titleLayers * titleLayerBytes;
extern uint8_t titleMap[titleMapBytes];

// Fills every layer from the first frame (slot 1) of the clip. A null clip, or one without a first
// frame, leaves the map as it is.
void buildTitleMap(const FlxClip* clip);
// x in -1..32 and y in -1..24 wrap once around the map; the layer is taken as it is. Anything that
// still lands outside the map reads as 0.
uint8_t titleCell(int32_t x, int32_t y, int32_t layer);
// Blackens or darkens every 20 x 20 block of the frame by its cell in the layer. A layer outside
// 0..83 draws nothing.
void drawTitleLayer(int32_t layer);

// Rows 0..478 of the frame follow samples 0..478 of the music clock's sample window; row 479 is
// left alone.
void drawScanlineBars(int32_t lengthFactor, int32_t floorLevel);

// 32 x 24 flat tiles sampled from the frame itself and grown about their cells with t.
void drawTileField(int32_t t, int32_t brightness);

// In-place neighbourhood filters, walked column by column so earlier results feed later pixels.
// Each reads only pixels inside its buffer when the caller keeps to these limits:
// thresholdSmooth8: rows of 160 bytes, pixels x0..x1-1 by y0..y1-1, with x0 >= 1, y0 >= 1,
//   x1 <= 159 and y1 <= the buffer's height - 1.
// blurNeighbours32: rows of 640 pixels, pixels x0+1..x1-2 by y0+1..y1-2 inside the rectangle,
//   with x0, y0 >= 0, x1 <= 640 and y1 <= the buffer's height.
// decayFilter: the frame, pixels x0..x1-1 by y0..y1-1; it leaves alone the pixels whose taps
//   would leave the frame: rows 0 and 1 (but for column 639 of row 1) and the last two pixels.
void thresholdSmooth8(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t threshold,
                      uint8_t* buffer);
void blurNeighbours32(int32_t x0, int32_t y0, int32_t x1, int32_t y1, PackedColor* buffer);
void decayFilter(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t threshold);

// Bitmap font: 38 glyphs (a..z, 0..9, comma, full stop) of 14 columns x 16 rows, stored column by
// column: byte r + g * glyphBytes + c * glyphRows. 255 is transparent, anything else a grey.
constexpr int glyphCount = 38;
constexpr int glyphColumns = 14;
constexpr int glyphRows = 16;
constexpr int glyphBytes = glyphColumns * glyphRows;
constexpr uint8_t glyphTransparent = 255;
extern uint8_t glyphStore[glyphCount * glyphBytes];
extern uint8_t glyphWidths[glyphCount];

// The pen's step over a character without a glyph: a space, a capital, anything else.
constexpr int32_t blankAdvance = 6;

void initFont();
// The glyph of a character, or -1 for none.
int glyphFor(unsigned char ch);
// Draws text with its first glyph cell's top-left corner at (x0, y0), x0 and y0 not negative.
// "\n" starts a new line 15 rows lower; "_" toggles the blue highlight; any character without a
// glyph moves the pen 6 columns. Pixels outside the frame are not drawn.
void drawText(const char* text, int32_t x0, int32_t y0);
