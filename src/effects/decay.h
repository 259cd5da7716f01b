// Private to the effects (and their tests): the pieces of decayFilter.
//
// The filter walks the frame column by column, and a pixel reads the new value of the pixel three
// columns to its left, so no two pixels of a row can be worked out side by side; the rows of one
// column can. The filter therefore goes down the frame in bands of 32 rows, and for each band
// copies the blue bytes into a small plane stored column by column (a column's rows contiguous),
// works out each column's rows as vector lanes in place, in the walk's column order, and writes
// the results back as greys. A band is copied, worked out and written back a few columns apart,
// so that its plane stays in the first-level cache.
#pragma once

#include <cstdint>

#include "effects.h"
#include "shared.h"

constexpr int32_t decayStep = 40;

// The filter's arithmetic on the blue bytes of a pixel and its three taps.
inline uint8_t decayValue(uint32_t self, uint32_t upRight, uint32_t left, uint32_t right,
                          int32_t threshold) {
    int32_t v = static_cast<int32_t>((self + upRight + left + right) >> 2);
    if (v < threshold) {
        v = 0;
    }
    if (v > decayStep) {
        v -= decayStep;
    }
    return static_cast<uint8_t>(v);
}

// The band plane: byte x * decayBandStride + decayCarryRows + i is row i of the band (0..31) in
// column x. The four bytes before a column's first row hold the four rows above the band as they
// were before the filter wrote them (the up-right tap reads two rows up, the left tap of the
// first three columns one row up); the carry keeps them from one band to the next, four bytes
// per column, as the frame rows above have been written by then.
constexpr int32_t decayBandRows = 32;
constexpr int32_t decayCarryRows = 4;
constexpr int32_t decayBandStride = 48;
constexpr int32_t decayPlaneBytes = frameWidth * decayBandStride;
constexpr int32_t decayCarryBytes = frameWidth * decayCarryRows;
static_assert(decayBandStride >= decayCarryRows + decayBandRows);

// A tile is 8 columns of a band; tiles start at multiples of 8.
constexpr int32_t decayTileColumns = 8;

// One instruction-set flavour of the filter's three steps; each gives the plain loops' bytes.
struct DecayKernels {
    // One tile into the plane: columns points at the tile's first plane column, carry at its
    // first column's four carry bytes, frame at the band's first row in the tile's first column.
    // The carry bytes go before each column's rows, the blue bytes of the 32 frame rows after
    // them, and the last four of those rows into the carry for the next band.
    void (*loadTile)(uint8_t* columns, uint8_t* carry, const PackedColor* frame);
    // Plane columns x0..x1-1 (x1 at most frameWidth - 2), one after the other and in place, rows
    // laneFrom..laneTo-1 of the band: decayValue of the pixel, the pixel one column right and two
    // rows up, the pixel three to the left (for the first three columns: the end of the row
    // above), the pixel two to the right. threshold is 1..256.
    void (*columns)(uint8_t* plane, int32_t x0, int32_t x1, int32_t laneFrom, int32_t laneTo,
                    int32_t threshold);
    // The greys of a tile's plane bytes to the frame, rows rowFrom..rowTo-1 and columns
    // colFrom..colTo-1 of the tile only (pointers as for loadTile).
    void (*storeTile)(PackedColor* frame, const uint8_t* columns, int32_t rowFrom, int32_t rowTo,
                      int32_t colFrom, int32_t colTo);
};

// Plain C++ for every target; SSE2 and AVX2 where OMBIX_X86_SIMD is set (cpuHasAvx2 of
// pixelspan.h tells whether this CPU runs the AVX2 one).
extern const DecayKernels plainDecayKernels;
#if OMBIX_X86_SIMD
extern const DecayKernels sse2DecayKernels;
extern const DecayKernels avx2DecayKernels;
#endif

// The flavour this machine runs best.
const DecayKernels& decayKernels();
