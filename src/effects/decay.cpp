#include "decay.h"

#include <algorithm>
#include <cstring>

#include "pixelspan.h"

#if OMBIX_X86_SIMD
#include <immintrin.h>
#endif

namespace {

constexpr int32_t upRightOffset = 1 - 2 * frameWidth;
// Columns below this take their left tap from the end of the row above.
constexpr int32_t wrappedColumns = 3;
// How far right a tap reaches: a column can be worked out once the two to its right are in.
constexpr int32_t rightReach = 2;

// Row 0 of the band in plane column x.
template <typename Byte>
Byte* bandRows(Byte* plane, int32_t x) {
    return plane + x * decayBandStride + decayCarryRows;
}

// From a pixel's plane byte to its up-right and right taps.
constexpr int32_t upRightTap = decayBandStride - 2;
constexpr int32_t rightTap = 2 * decayBandStride;

// Column x's left tap, row 0: three columns to the left, or for the first three columns the end
// of the row above.
const uint8_t* leftTap(const uint8_t* plane, int32_t x) {
    return x >= wrappedColumns ? bandRows(plane, x - wrappedColumns)
                               : bandRows(plane, x + frameWidth - wrappedColumns) - 1;
}

// packColor(v, v, v), inline: the plain flavour writes every pixel of the frame through it.
PackedColor greyOf(uint8_t v) { return v * 0x010101u; }

void copyCarryIn(uint8_t* columns, const uint8_t* carry) {
    for (int32_t k = 0; k < decayTileColumns; ++k) {
        std::memcpy(columns + k * decayBandStride, carry + k * decayCarryRows, decayCarryRows);
    }
}

void loadTilePlain(uint8_t* columns, uint8_t* carry, const PackedColor* frame) {
    copyCarryIn(columns, carry);
    uint8_t* rows = bandRows(columns, 0);
    for (int32_t i = 0; i < decayBandRows; ++i) {
        for (int32_t k = 0; k < decayTileColumns; ++k) {
            rows[k * decayBandStride + i] = static_cast<uint8_t>(frame[k + frameWidth * i] & 0xFF);
        }
    }
    for (int32_t k = 0; k < decayTileColumns; ++k) {
        std::memcpy(carry + k * decayCarryRows, rows + k * decayBandStride + decayBandRows - decayCarryRows,
                    decayCarryRows);
    }
}

void columnsPlain(uint8_t* plane, int32_t x0, int32_t x1, int32_t laneFrom, int32_t laneTo,
                  int32_t threshold) {
    for (int32_t x = x0; x < x1; ++x) {
        uint8_t* self = bandRows(plane, x);
        const uint8_t* upRight = self + upRightTap;
        const uint8_t* left = leftTap(plane, x);
        const uint8_t* right = self + rightTap;
        for (int32_t i = laneFrom; i < laneTo; ++i) {
            self[i] = decayValue(self[i], upRight[i], left[i], right[i], threshold);
        }
    }
}

void storeTilePlain(PackedColor* frame, const uint8_t* columns, int32_t rowFrom, int32_t rowTo,
                    int32_t colFrom, int32_t colTo) {
    for (int32_t i = rowFrom; i < rowTo; ++i) {
        for (int32_t k = colFrom; k < colTo; ++k) {
            frame[k + frameWidth * i] = greyOf(bandRows(columns, k)[i]);
        }
    }
}

#if OMBIX_X86_SIMD

// The vector flavours work on blocks of 4 columns by 16 rows (SSE2) and 8 by 32 (AVX2), written out
// step by step so that the compiler keeps a block in registers.
static_assert(decayTileColumns == 8 && decayBandRows == 32 && decayCarryRows == 4);

__m128i load16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

void store16(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }

__m128i loadPixels4(const PackedColor* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Four pixels of each of four rows to one byte per pixel: dword k holds the blue of column k of
// the four rows, the first row in its low byte. Shifts and masks only, which leaves the shuffle
// unit to the transposes.
__m128i blueOfFourRows(const PackedColor* row) {
    const __m128i r0 = _mm_and_si128(loadPixels4(row), _mm_set1_epi32(0xFF));
    const __m128i r1 = _mm_srli_epi32(_mm_slli_epi32(loadPixels4(row + frameWidth), 24), 16);
    const __m128i r2 = _mm_srli_epi32(_mm_slli_epi32(loadPixels4(row + 2 * frameWidth), 24), 8);
    const __m128i r3 = _mm_slli_epi32(loadPixels4(row + 3 * frameWidth), 24);
    return _mm_or_si128(_mm_or_si128(r0, r1), _mm_or_si128(r2, r3));
}

// The 4 x 4 dword transpose: dword k of vector j goes to dword j of vector k.
void transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d) {
    const __m128i t0 = _mm_unpacklo_epi32(a, b);
    const __m128i t1 = _mm_unpackhi_epi32(a, b);
    const __m128i t2 = _mm_unpacklo_epi32(c, d);
    const __m128i t3 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(t0, t2);
    b = _mm_unpackhi_epi64(t0, t2);
    c = _mm_unpacklo_epi64(t1, t3);
    d = _mm_unpackhi_epi64(t1, t3);
}

// Sixteen rows of four columns, given as four groups of four rows, into the plane.
void storeColumns4(uint8_t* rows, __m128i g0, __m128i g1, __m128i g2, __m128i g3) {
    transpose4(g0, g1, g2, g3);
    store16(rows, g0);
    store16(rows + decayBandStride, g1);
    store16(rows + 2 * decayBandStride, g2);
    store16(rows + 3 * decayBandStride, g3);
}

void loadTileSse2(uint8_t* columns, uint8_t* carry, const PackedColor* frame) {
    copyCarryIn(columns, carry);
    for (int32_t half = 0; half < 2; ++half) {
        const PackedColor* f = frame + 4 * half;
        uint8_t* rows = bandRows(columns, 4 * half);
        storeColumns4(rows, blueOfFourRows(f), blueOfFourRows(f + 4 * frameWidth),
                      blueOfFourRows(f + 8 * frameWidth), blueOfFourRows(f + 12 * frameWidth));
        const __m128i last = blueOfFourRows(f + 28 * frameWidth);
        store16(carry + 4 * decayCarryRows * half, last);
        storeColumns4(rows + 16, blueOfFourRows(f + 16 * frameWidth), blueOfFourRows(f + 20 * frameWidth),
                      blueOfFourRows(f + 24 * frameWidth), last);
    }
}

// floor((a + b + c + d) / 4) without leaving the bytes: the rounded-up means of the pairs and of
// those two are at most one too high, and exactly when one of the three means dropped a half.
// Then the threshold and the step, with signed compares on values moved down by 128; a mean is
// kept when it is above threshold - 1.
__m128i decay16(__m128i a, __m128i b, __m128i c, __m128i d, __m128i keepAbove) {
    const __m128i ab = _mm_avg_epu8(a, b);
    const __m128i cd = _mm_avg_epu8(c, d);
    const __m128i halves = _mm_or_si128(_mm_or_si128(_mm_xor_si128(a, b), _mm_xor_si128(c, d)),
                                        _mm_xor_si128(ab, cd));
    const __m128i mean = _mm_sub_epi8(_mm_avg_epu8(ab, cd), _mm_and_si128(halves, _mm_set1_epi8(1)));
    const __m128i biased = _mm_xor_si128(mean, _mm_set1_epi8(-128));
    const __m128i aboveStep = _mm_cmpgt_epi8(biased, _mm_set1_epi8(decayStep - 128));
    const __m128i stepped = _mm_sub_epi8(mean, _mm_and_si128(aboveStep, _mm_set1_epi8(decayStep)));
    return _mm_and_si128(_mm_cmpgt_epi8(biased, keepAbove), stepped);
}

// threshold - 1 (0..255) moved down by 128, for the signed compare.
char biasedFloor(int32_t threshold) { return static_cast<char>((threshold - 1) ^ 0x80); }

// The lanes from..to-1 of lane numbers 0..15 (from and to within -16..32).
__m128i lanesBetween(int32_t from, int32_t to) {
    const __m128i lane = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_andnot_si128(_mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(from)), lane),
                            _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(to)), lane));
}

void columnsSse2(uint8_t* plane, int32_t x0, int32_t x1, int32_t laneFrom, int32_t laneTo,
                 int32_t threshold) {
    const __m128i keepAbove = _mm_set1_epi8(biasedFloor(threshold));
    const __m128i inside[2] = {lanesBetween(laneFrom, laneTo), lanesBetween(laneFrom - 16, laneTo - 16)};
    const bool whole = laneFrom <= 0 && laneTo >= decayBandRows;
    for (int32_t x = x0; x < x1; ++x) {
        uint8_t* self = bandRows(plane, x);
        const uint8_t* left = leftTap(plane, x);
        for (int32_t h = 0; h < 2; ++h) {
            const int32_t i = 16 * h;
            const __m128i old = load16(self + i);
            __m128i v = decay16(old, load16(self + upRightTap + i), load16(left + i),
                                load16(self + rightTap + i), keepAbove);
            if (!whole) v = _mm_or_si128(_mm_and_si128(inside[h], v), _mm_andnot_si128(inside[h], old));
            store16(self + i, v);
        }
    }
}

// Row y of a block whose rows y0..y1-1 are written, from the byte in the low byte of each dword
// (the rest zero); only the columns set in keep unless the block is whole across.
void storeGreyRowSse2(PackedColor* row, int32_t y, int32_t y0, int32_t y1, __m128i v, __m128i keep,
                      bool whole) {
    if (y < y0 || y >= y1) return;
    const __m128i two = _mm_or_si128(v, _mm_slli_epi32(v, 8));
    __m128i grey = _mm_or_si128(two, _mm_slli_epi32(two, 8));
    __m128i* at = reinterpret_cast<__m128i*>(row);
    if (!whole) grey = _mm_or_si128(_mm_and_si128(keep, grey), _mm_andnot_si128(keep, _mm_loadu_si128(at)));
    _mm_storeu_si128(at, grey);
}

// The four rows whose bytes are in the dwords of q, the first row in the low bytes.
void storeFourRowsSse2(PackedColor* row, int32_t y, int32_t y0, int32_t y1, __m128i q, __m128i keep,
                       bool whole) {
    const __m128i low = _mm_set1_epi32(0xFF);
    storeGreyRowSse2(row, y, y0, y1, _mm_and_si128(q, low), keep, whole);
    storeGreyRowSse2(row + frameWidth, y + 1, y0, y1, _mm_and_si128(_mm_srli_epi32(q, 8), low), keep, whole);
    storeGreyRowSse2(row + 2 * frameWidth, y + 2, y0, y1, _mm_and_si128(_mm_srli_epi32(q, 16), low), keep, whole);
    storeGreyRowSse2(row + 3 * frameWidth, y + 3, y0, y1, _mm_srli_epi32(q, 24), keep, whole);
}

// Sixteen rows of four columns, rows y0..y1-1 of them.
void storeBlockSse2(PackedColor* frame, const uint8_t* rows, int32_t y0, int32_t y1, __m128i keep,
                    bool whole) {
    __m128i q0 = load16(rows);
    __m128i q1 = load16(rows + decayBandStride);
    __m128i q2 = load16(rows + 2 * decayBandStride);
    __m128i q3 = load16(rows + 3 * decayBandStride);
    transpose4(q0, q1, q2, q3);
    storeFourRowsSse2(frame, 0, y0, y1, q0, keep, whole);
    storeFourRowsSse2(frame + 4 * frameWidth, 4, y0, y1, q1, keep, whole);
    storeFourRowsSse2(frame + 8 * frameWidth, 8, y0, y1, q2, keep, whole);
    storeFourRowsSse2(frame + 12 * frameWidth, 12, y0, y1, q3, keep, whole);
}

void storeTileSse2(PackedColor* frame, const uint8_t* columns, int32_t rowFrom, int32_t rowTo,
                   int32_t colFrom, int32_t colTo) {
    for (int32_t half = 0; half < 2; ++half) {
        const int32_t first = 4 * half;
        if (colTo <= first || colFrom >= first + 4) continue;
        const __m128i column = _mm_setr_epi32(first, first + 1, first + 2, first + 3);
        const __m128i keep = _mm_andnot_si128(_mm_cmplt_epi32(column, _mm_set1_epi32(colFrom)),
                                              _mm_cmplt_epi32(column, _mm_set1_epi32(colTo)));
        const bool whole = colFrom <= first && colTo >= first + 4;
        for (int32_t top = 0; top < decayBandRows; top += 16) {
            if (rowTo <= top || rowFrom >= top + 16) continue;
            storeBlockSse2(frame + first + frameWidth * top, bandRows(columns, first) + top,
                           rowFrom - top, rowTo - top, keep, whole);
        }
    }
}

__attribute__((target("avx2"))) __m256i load32(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

__attribute__((target("avx2"))) __m256i loadPixels8(const PackedColor* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// blueOfFourRows for eight columns.
__attribute__((target("avx2"))) __m256i blueOfFourRows8(const PackedColor* row) {
    const __m256i r0 = _mm256_and_si256(loadPixels8(row), _mm256_set1_epi32(0xFF));
    const __m256i r1 = _mm256_srli_epi32(_mm256_slli_epi32(loadPixels8(row + frameWidth), 24), 16);
    const __m256i r2 = _mm256_srli_epi32(_mm256_slli_epi32(loadPixels8(row + 2 * frameWidth), 24), 8);
    const __m256i r3 = _mm256_slli_epi32(loadPixels8(row + 3 * frameWidth), 24);
    return _mm256_or_si256(_mm256_or_si256(r0, r1), _mm256_or_si256(r2, r3));
}

// transpose4 in each 128-bit half.
__attribute__((target("avx2"))) void transpose4x2(__m256i& a, __m256i& b, __m256i& c, __m256i& d) {
    const __m256i t0 = _mm256_unpacklo_epi32(a, b);
    const __m256i t1 = _mm256_unpackhi_epi32(a, b);
    const __m256i t2 = _mm256_unpacklo_epi32(c, d);
    const __m256i t3 = _mm256_unpackhi_epi32(c, d);
    a = _mm256_unpacklo_epi64(t0, t2);
    b = _mm256_unpackhi_epi64(t0, t2);
    c = _mm256_unpacklo_epi64(t1, t3);
    d = _mm256_unpackhi_epi64(t1, t3);
}

// Columns k and k + 4 from the transposed groups of the top and bottom sixteen rows, which hold
// column k in their low 128 bits and column k + 4 in their high ones.
__attribute__((target("avx2"))) void storeColumnPair(uint8_t* rows, int32_t k, __m256i top,
                                                     __m256i bottom) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows + k * decayBandStride),
                        _mm256_permute2x128_si256(top, bottom, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(rows + (k + 4) * decayBandStride),
                        _mm256_permute2x128_si256(top, bottom, 0x31));
}

__attribute__((target("avx2"))) void loadTileAvx2(uint8_t* columns, uint8_t* carry,
                                                  const PackedColor* frame) {
    copyCarryIn(columns, carry);
    __m256i t0 = blueOfFourRows8(frame);
    __m256i t1 = blueOfFourRows8(frame + 4 * frameWidth);
    __m256i t2 = blueOfFourRows8(frame + 8 * frameWidth);
    __m256i t3 = blueOfFourRows8(frame + 12 * frameWidth);
    __m256i b0 = blueOfFourRows8(frame + 16 * frameWidth);
    __m256i b1 = blueOfFourRows8(frame + 20 * frameWidth);
    __m256i b2 = blueOfFourRows8(frame + 24 * frameWidth);
    __m256i b3 = blueOfFourRows8(frame + 28 * frameWidth);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(carry), b3);
    transpose4x2(t0, t1, t2, t3);
    transpose4x2(b0, b1, b2, b3);
    uint8_t* rows = bandRows(columns, 0);
    storeColumnPair(rows, 0, t0, b0);
    storeColumnPair(rows, 1, t1, b1);
    storeColumnPair(rows, 2, t2, b2);
    storeColumnPair(rows, 3, t3, b3);
}

// decay16 on 32 lanes.
__attribute__((target("avx2"))) __m256i decay32(__m256i a, __m256i b, __m256i c, __m256i d,
                                                __m256i keepAbove) {
    const __m256i ab = _mm256_avg_epu8(a, b);
    const __m256i cd = _mm256_avg_epu8(c, d);
    const __m256i halves = _mm256_or_si256(
        _mm256_or_si256(_mm256_xor_si256(a, b), _mm256_xor_si256(c, d)), _mm256_xor_si256(ab, cd));
    const __m256i mean =
        _mm256_sub_epi8(_mm256_avg_epu8(ab, cd), _mm256_and_si256(halves, _mm256_set1_epi8(1)));
    const __m256i biased = _mm256_xor_si256(mean, _mm256_set1_epi8(-128));
    const __m256i aboveStep = _mm256_cmpgt_epi8(biased, _mm256_set1_epi8(decayStep - 128));
    const __m256i stepped =
        _mm256_sub_epi8(mean, _mm256_and_si256(aboveStep, _mm256_set1_epi8(decayStep)));
    return _mm256_and_si256(_mm256_cmpgt_epi8(biased, keepAbove), stepped);
}

__attribute__((target("avx2"))) void columnsAvx2(uint8_t* plane, int32_t x0, int32_t x1,
                                                 int32_t laneFrom, int32_t laneTo, int32_t threshold) {
    const __m256i keepAbove = _mm256_set1_epi8(biasedFloor(threshold));
    const __m256i lane = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17,
                                          18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    const __m256i inside =
        _mm256_andnot_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(laneFrom)), lane),
                            _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(laneTo)), lane));
    const bool whole = laneFrom <= 0 && laneTo >= decayBandRows;
    for (int32_t x = x0; x < x1; ++x) {
        uint8_t* self = bandRows(plane, x);
        const __m256i old = load32(self);
        __m256i v = decay32(old, load32(self + upRightTap), load32(leftTap(plane, x)), load32(self + rightTap),
                            keepAbove);
        if (!whole) v = _mm256_blendv_epi8(old, v, inside);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(self), v);
    }
}

// The shuffle that spreads byte m of each dword over the three colour bytes of a grey pixel.
__attribute__((target("avx2"))) __m256i greySpread(char m) {
    const char z = -128;
    const char a = m;
    const char b = static_cast<char>(m + 4);
    const char c = static_cast<char>(m + 8);
    const char d = static_cast<char>(m + 12);
    return _mm256_setr_epi8(a, a, a, z, b, b, b, z, c, c, c, z, d, d, d, z,
                            a, a, a, z, b, b, b, z, c, c, c, z, d, d, d, z);
}

__attribute__((target("avx2"))) void storeRow8(PackedColor* row, __m256i grey) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), grey);
}

// The four rows whose bytes are in the dwords of q, the first row in the low bytes.
__attribute__((target("avx2"))) void storeFourRowsAvx2(PackedColor* row, __m256i q) {
    storeRow8(row, _mm256_shuffle_epi8(q, greySpread(0)));
    storeRow8(row + frameWidth, _mm256_shuffle_epi8(q, greySpread(1)));
    storeRow8(row + 2 * frameWidth, _mm256_shuffle_epi8(q, greySpread(2)));
    storeRow8(row + 3 * frameWidth, _mm256_shuffle_epi8(q, greySpread(3)));
}

// Row y of a tile whose rows y0..y1-1 are written; only the columns set in keep unless the tile is
// whole across.
__attribute__((target("avx2"))) void storeSomeRow8(PackedColor* row, int32_t y, int32_t y0,
                                                   int32_t y1, __m256i grey, __m256i keep, bool whole) {
    if (y < y0 || y >= y1) return;
    if (whole) {
        storeRow8(row, grey);
    } else {
        _mm256_maskstore_epi32(reinterpret_cast<int*>(row), keep, grey);
    }
}

__attribute__((target("avx2"))) void storeSomeOfFourRowsAvx2(PackedColor* row, int32_t y, int32_t y0,
                                                             int32_t y1, __m256i q, __m256i keep,
                                                             bool whole) {
    storeSomeRow8(row, y, y0, y1, _mm256_shuffle_epi8(q, greySpread(0)), keep, whole);
    storeSomeRow8(row + frameWidth, y + 1, y0, y1, _mm256_shuffle_epi8(q, greySpread(1)), keep, whole);
    storeSomeRow8(row + 2 * frameWidth, y + 2, y0, y1, _mm256_shuffle_epi8(q, greySpread(2)), keep, whole);
    storeSomeRow8(row + 3 * frameWidth, y + 3, y0, y1, _mm256_shuffle_epi8(q, greySpread(3)), keep, whole);
}

// Sixteen rows of columns k and k + 4, in the low and high 128 bits.
__attribute__((target("avx2"))) __m256i loadColumnPair(const uint8_t* rows, int32_t k) {
    const uint8_t* column = rows + k * decayBandStride;
    return _mm256_inserti128_si256(_mm256_castsi128_si256(load16(column)),
                                   load16(column + 4 * decayBandStride), 1);
}

__attribute__((target("avx2"))) void storeTileAvx2(PackedColor* frame, const uint8_t* columns,
                                                   int32_t rowFrom, int32_t rowTo, int32_t colFrom,
                                                   int32_t colTo) {
    const uint8_t* rows = bandRows(columns, 0);
    __m256i t0 = loadColumnPair(rows, 0);
    __m256i t1 = loadColumnPair(rows, 1);
    __m256i t2 = loadColumnPair(rows, 2);
    __m256i t3 = loadColumnPair(rows, 3);
    __m256i b0 = loadColumnPair(rows + 16, 0);
    __m256i b1 = loadColumnPair(rows + 16, 1);
    __m256i b2 = loadColumnPair(rows + 16, 2);
    __m256i b3 = loadColumnPair(rows + 16, 3);
    transpose4x2(t0, t1, t2, t3);
    transpose4x2(b0, b1, b2, b3);
    if (rowFrom <= 0 && rowTo >= decayBandRows && colFrom <= 0 && colTo >= decayTileColumns) {
        storeFourRowsAvx2(frame, t0);
        storeFourRowsAvx2(frame + 4 * frameWidth, t1);
        storeFourRowsAvx2(frame + 8 * frameWidth, t2);
        storeFourRowsAvx2(frame + 12 * frameWidth, t3);
        storeFourRowsAvx2(frame + 16 * frameWidth, b0);
        storeFourRowsAvx2(frame + 20 * frameWidth, b1);
        storeFourRowsAvx2(frame + 24 * frameWidth, b2);
        storeFourRowsAvx2(frame + 28 * frameWidth, b3);
        return;
    }
    const __m256i column = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i keep = _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(colFrom), column),
                                             _mm256_cmpgt_epi32(_mm256_set1_epi32(colTo), column));
    const bool whole = colFrom <= 0 && colTo >= decayTileColumns;
    storeSomeOfFourRowsAvx2(frame, 0, rowFrom, rowTo, t0, keep, whole);
    storeSomeOfFourRowsAvx2(frame + 4 * frameWidth, 4, rowFrom, rowTo, t1, keep, whole);
    storeSomeOfFourRowsAvx2(frame + 8 * frameWidth, 8, rowFrom, rowTo, t2, keep, whole);
    storeSomeOfFourRowsAvx2(frame + 12 * frameWidth, 12, rowFrom, rowTo, t3, keep, whole);
    storeSomeOfFourRowsAvx2(frame + 16 * frameWidth, 16, rowFrom, rowTo, b0, keep, whole);
    storeSomeOfFourRowsAvx2(frame + 20 * frameWidth, 20, rowFrom, rowTo, b1, keep, whole);
    storeSomeOfFourRowsAvx2(frame + 24 * frameWidth, 24, rowFrom, rowTo, b2, keep, whole);
    storeSomeOfFourRowsAvx2(frame + 28 * frameWidth, 28, rowFrom, rowTo, b3, keep, whole);
}

#endif

// The band plane and the carry: static because the filter runs on the show's one thread, and so
// that neither the stack (small in the browser build) nor the allocator sees them on every call.
struct DecayScratch {
    alignas(32) uint8_t plane[decayPlaneBytes];
    alignas(32) uint8_t carry[decayCarryBytes];
};

DecayScratch& decayScratch() {
    static DecayScratch scratch;
    return scratch;
}

// The rows of column x that the filter writes: those whose taps all stay inside the frame.
struct RowSpan {
    int32_t first;
    int32_t end;
};

RowSpan writtenRows(int32_t x, int32_t y0, int32_t y1) {
    constexpr int32_t firstIndex = -upRightOffset;
    constexpr int32_t lastIndex = framePixels - 3;
    return {std::max({y0, (firstIndex - x + frameWidth - 1) / frameWidth, 0}),
            std::min(y1, (lastIndex - x) / frameWidth + 1)};
}

// The last two columns are the only ones that read new values of the rows below and above, at
// the frame's left edge; and no pixel reads what they write, as every pixel that reads them comes
// before them in the walk. So the bands leave them out and they are done last, straight on the
// frame, once everything they read is in place.
constexpr int32_t bandColumnsEnd = frameWidth - 2;

void decayEdgeColumn(int32_t x, int32_t y0, int32_t y1, int32_t threshold) {
    const RowSpan rows = writtenRows(x, y0, y1);
    for (int32_t y = rows.first; y < rows.end; ++y) {
        PackedColor* p = framebuffer + x + frameWidth * y;
        const int32_t v = decayValue(p[0] & 0xFF, p[upRightOffset] & 0xFF, p[-3] & 0xFF, p[2] & 0xFF, threshold);
        *p = packColor(v, v, v);
    }
}

// Columns xa..xc-1 (xc at most bandColumnsEnd), rows given. Each band needs the tiles of every
// column its columns' taps read, the tile of the last columns first when the first three columns
// are in (their left taps read the end of the row above); the first band takes its carry from
// the frame, where the rows above it are as they were.
void decayBands(int32_t xa, int32_t xc, RowSpan rows, int32_t threshold) {
    if (xa >= xc || rows.first >= rows.end) return;
    const DecayKernels& kernels = decayKernels();
    DecayScratch& scratch = decayScratch();
    // A threshold of 0 or less zeroes a mean of 0 like a threshold of 1, and no mean reaches one
    // above 255: the kernels take 1..256.
    const int32_t bandThreshold = std::clamp(threshold, 1, 256);
    // Bands that cover the rows and stay inside the frame: the first one may start above them.
    // It starts at row 0 rather than within the four rows that the carry would come from.
    int32_t bandCount = (rows.end - rows.first + decayBandRows - 1) / decayBandRows;
    int32_t firstTop = std::min(rows.first, frameHeight - bandCount * decayBandRows);
    if (firstTop < decayCarryRows) {
        firstTop = 0;
        bandCount = (rows.end + decayBandRows - 1) / decayBandRows;
    }
    constexpr int32_t wrapTile = frameWidth - decayTileColumns;
    const bool wrap = xa < wrappedColumns;
    const int32_t tileFrom = std::max(xa - wrappedColumns, 0) / decayTileColumns * decayTileColumns;
    const int32_t tileTo =
        (std::min(xc + rightReach, frameWidth) + decayTileColumns - 1) / decayTileColumns * decayTileColumns;
    // The first band's carry: the rows above it as they are. A band at row 0 has no rows above,
    // and its taps read none.
    if (firstTop > 0) {
        for (int32_t m = 0; m < decayCarryRows; ++m) {
            const PackedColor* row = framebuffer + frameWidth * (firstTop - decayCarryRows + m);
            for (int32_t x = 0; x < frameWidth; ++x) {
                scratch.carry[x * decayCarryRows + m] = static_cast<uint8_t>(row[x] & 0xFF);
            }
        }
    }
    for (int32_t band = 0; band < bandCount; ++band) {
        const int32_t top = firstTop + band * decayBandRows;
        const int32_t laneFrom = std::max(rows.first - top, 0);
        const int32_t laneTo = std::min(rows.end - top, decayBandRows);
        PackedColor* bandFrame = framebuffer + frameWidth * top;
        const auto load = [&](int32_t tile) {
            kernels.loadTile(scratch.plane + tile * decayBandStride, scratch.carry + tile * decayCarryRows,
                             bandFrame + tile);
        };
        if (wrap) load(wrapTile);
        int32_t next = xa;
        int32_t toStore = xa / decayTileColumns * decayTileColumns;
        // Works out the columns up to ready and writes back every tile whose columns are done.
        const auto advance = [&](int32_t ready) {
            if (next < ready) {
                kernels.columns(scratch.plane, next, ready, laneFrom, laneTo, bandThreshold);
                next = ready;
            }
            while (toStore < xc && std::min(toStore + decayTileColumns, xc) <= next) {
                kernels.storeTile(bandFrame + toStore, scratch.plane + toStore * decayBandStride, laneFrom,
                                  laneTo, std::max(xa - toStore, 0), std::min(xc - toStore, decayTileColumns));
                toStore += decayTileColumns;
            }
        };
        // The columns go a tile behind the loads, not as far as their taps allow: the up-right tap
        // reads across two of a load's stores, and a read that soon would wait for them.
        for (int32_t tile = tileFrom; tile < tileTo; tile += decayTileColumns) {
            if (!(wrap && tile == wrapTile)) load(tile);
            advance(std::min(tile - rightReach, xc));
        }
        advance(xc);
    }
}

}  // namespace

const DecayKernels plainDecayKernels{loadTilePlain, columnsPlain, storeTilePlain};

#if OMBIX_X86_SIMD
const DecayKernels sse2DecayKernels{loadTileSse2, columnsSse2, storeTileSse2};
const DecayKernels avx2DecayKernels{loadTileAvx2, columnsAvx2, storeTileAvx2};

const DecayKernels& decayKernels() {
    static const DecayKernels& chosen = cpuHasAvx2() ? avx2DecayKernels : sse2DecayKernels;
    return chosen;
}
#else
const DecayKernels& decayKernels() { return plainDecayKernels; }
#endif

// The taps are linear offsets, so near the left and right edges they reach into the neighbouring
// rows; together with the column-by-column walk that is part of the look. Pixels whose taps would
// fall outside the frame (the first two rows but for the end of row 1, the last two pixels) are
// left alone.
void decayFilter(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t threshold) {
    const int32_t xa = std::max(x0, 0);
    const int32_t xb = std::min(x1, frameWidth);
    // Every column the bands do has the same rows.
    if (xa < bandColumnsEnd) decayBands(xa, std::min(xb, bandColumnsEnd), writtenRows(xa, y0, y1), threshold);
    for (int32_t x = std::max(xa, bandColumnsEnd); x < xb; ++x) decayEdgeColumn(x, y0, y1, threshold);
}
