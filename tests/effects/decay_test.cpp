/*
 * Checks that every decay-kernel flavour this build and CPU offer gives the same bytes as the
 * plain kernels. The kernels work on a byte plane. loadTile copies the blue byte of a band of
 * frame rows into the plane, with rows carried from the band above placed ahead of them. columns
 * runs the decay over the plane. storeTile writes plane bytes back to the frame as greys. Inputs
 * come from a seeded linear congruential generator, so every run sees the same bytes.
 */
#include <gtest/gtest.h>

#include <vector>

#include "decay.h"
#include "pixelspan.h"

namespace {

// Every flavour this build and this CPU have: each must give the plain loops' bytes.
std::vector<const DecayKernels*> availableKernels() {
    // The plain kernels are always listed first. SSE2 joins only in builds with x86 SIMD, and AVX2
    // only when the CPU also reports it.
    std::vector<const DecayKernels*> kernels{&plainDecayKernels};
#if OMBIX_X86_SIMD
    kernels.push_back(&sse2DecayKernels);
    if (cpuHasAvx2()) {
        kernels.push_back(&avx2DecayKernels);
    }
#endif
    return kernels;
}

std::vector<uint32_t> noise(size_t count, uint32_t seed) {
    std::vector<uint32_t> values(count);
    for (uint32_t& v : values) {
        seed = seed * 1664525u + 1013904223u;
        // Folding the high bits down spreads the generator's better high-order bits into the low
        // bytes that the tests read.
        v = seed ^ (seed >> 15);
    }
    return values;
}

// Plane bytes with the arithmetic's edges (rounding, the step, the byte's ends) common.
std::vector<uint8_t> planeNoise(size_t count, uint32_t seed) {
    const uint8_t edges[] = {0, 1, 2, 3, 39, 40, 41, 42, 43, 127, 128, 129, 253, 254, 255};
    const std::vector<uint32_t> n = noise(count, seed);
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) {
        // Bit 20 chooses, about half the time, a byte from the edge list instead of the noise's
        // low byte, so edge values appear far more often than chance would give.
        bytes[i] = (n[i] >> 20) & 1 ? edges[(n[i] >> 8) % sizeof(edges)] : static_cast<uint8_t>(n[i]);
    }
    return bytes;
}

// Each column owns decayBandStride plane bytes, and band row 0 sits after the decayCarryRows
// carried rows; a row from -decayCarryRows to -1 therefore addresses the carried slots.
int32_t at(int32_t x, int32_t row) { return x * decayBandStride + decayCarryRows + row; }

TEST(DecayKernels, LoadTileTakesTheCarryAndTheBlueAndPassesTheLastRowsOn) {
    const std::vector<uint32_t> frame = noise(framePixels, 1);
    const std::vector<uint8_t> planeBefore = planeNoise(decayPlaneBytes, 2);
    const std::vector<uint8_t> carryBefore = planeNoise(decayCarryBytes, 3);
    for (const DecayKernels* kernels : availableKernels()) {
        // Tiles cover the left edge, a middle column and the last tile; tops cover the first band,
        // an offset band and the last band.
        for (const int32_t tile : {0, 8, 320, frameWidth - decayTileColumns}) {
            for (const int32_t top : {0, 7, frameHeight - decayBandRows}) {
                std::vector<uint8_t> plane = planeBefore;
                std::vector<uint8_t> carry = carryBefore;
                kernels->loadTile(plane.data() + tile * decayBandStride, carry.data() + tile * decayCarryRows,
                                  frame.data() + tile + frameWidth * top);
                std::vector<uint8_t> expectedPlane = planeBefore;
                std::vector<uint8_t> expectedCarry = carryBefore;
                for (int32_t x = tile; x < tile + decayTileColumns; ++x) {
                    for (int32_t m = 0; m < decayCarryRows; ++m) {
                        // The carried bytes move into the plane rows just above the band, and the
                        // carry then takes the blue bytes of the band's last decayCarryRows rows,
                        // ready for the band below.
                        expectedPlane[at(x, m - decayCarryRows)] = carryBefore[x * decayCarryRows + m];
                        expectedCarry[x * decayCarryRows + m] =
                            frame[x + frameWidth * (top + decayBandRows - decayCarryRows + m)] & 0xFF;
                    }
                    for (int32_t i = 0; i < decayBandRows; ++i) {
                        expectedPlane[at(x, i)] = frame[x + frameWidth * (top + i)] & 0xFF;
                    }
                }
                ASSERT_EQ(plane, expectedPlane) << "tile " << tile << " top " << top;
                ASSERT_EQ(carry, expectedCarry) << "tile " << tile << " top " << top;
            }
        }
    }
}

// Runs of columns with and without the first three (whose left taps wrap), whole bands and parts
// of them, thresholds around the arithmetic's edges: every flavour gives the plain loops' plane.
TEST(DecayKernels, ColumnsMatchThePlainLoops) {
    const std::vector<uint8_t> before = planeNoise(decayPlaneBytes, 4);
    const struct {
        int32_t x0, x1;
    } runs[] = {{0, frameWidth - 2}, {0, 3}, {1, 2}, {2, 11}, {3, 4}, {100, 109}, {630, frameWidth - 2}};
    const struct {
        int32_t from, to;
    } lanes[] = {{0, 32}, {2, 32}, {0, 31}, {5, 6}, {15, 17}, {17, 30}, {0, 16}, {16, 32}};
    const int32_t thresholds[] = {1, 2, 10, 40, 41, 42, 128, 129, 255, 256};
    std::vector<uint8_t> expected;
    for (const auto& run : runs) {
        for (const auto& l : lanes) {
            for (const int32_t threshold : thresholds) {
                expected = before;
                // The plain result for each combination is computed once and serves as the
                // reference for every flavour, the plain one included.
                plainDecayKernels.columns(expected.data(), run.x0, run.x1, l.from, l.to, threshold);
                for (const DecayKernels* kernels : availableKernels()) {
                    std::vector<uint8_t> plane = before;
                    kernels->columns(plane.data(), run.x0, run.x1, l.from, l.to, threshold);
                    ASSERT_EQ(plane, expected) << "columns " << run.x0 << ".." << run.x1 << " lanes " << l.from
                                               << ".." << l.to << " threshold " << threshold;
                }
            }
        }
    }
    // The plain loops themselves: one pixel, each tap on its own.
    std::vector<uint8_t> plane(decayPlaneBytes, 0);
    plane[at(0, 5)] = 4;                              // the pixel
    plane[at(1, 3)] = 8;                              // one column right, two rows up
    plane[at(frameWidth - 3, 4)] = 16;                // the end of the row above
    plane[at(2, 5)] = 212;                            // two columns right
    plainDecayKernels.columns(plane.data(), 0, 1, 5, 6, 1);
    // The taps are the pixel itself, one column right and two rows up, three columns left (for
    // column 0 this wraps to column frameWidth-3 of the row above) and two columns right. (4 + 8 +
    // 16 + 212) / 4 = 60, less the step.
    EXPECT_EQ(plane[at(0, 5)], (4 + 8 + 16 + 212) / 4 - decayStep);
}

TEST(DecayKernels, StoreTileWritesTheGreysOfItsRowsAndColumnsOnly) {
    const std::vector<uint8_t> plane = planeNoise(decayPlaneBytes, 5);
    const std::vector<uint32_t> before = noise(framePixels, 6);
    const struct {
        int32_t rowFrom, rowTo, colFrom, colTo;
    } parts[] = {{0, 32, 0, 8}, {2, 32, 0, 8}, {0, 31, 0, 8}, {0, 32, 3, 8}, {0, 32, 0, 6},
                 {5, 6, 4, 5},  {15, 17, 3, 5}, {0, 16, 0, 4}, {16, 32, 4, 8}, {7, 29, 1, 7}};
    for (const DecayKernels* kernels : availableKernels()) {
        for (const int32_t tile : {0, frameWidth - decayTileColumns}) {
            for (const int32_t top : {0, frameHeight - decayBandRows}) {
                for (const auto& p : parts) {
                    std::vector<uint32_t> frame = before;
                    kernels->storeTile(frame.data() + tile + frameWidth * top, plane.data() + tile * decayBandStride,
                                       p.rowFrom, p.rowTo, p.colFrom, p.colTo);
                    std::vector<uint32_t> expected = before;
                    for (int32_t i = p.rowFrom; i < p.rowTo; ++i) {
                        for (int32_t k = p.colFrom; k < p.colTo; ++k) {
                            // Multiplying by 0x010101 copies the plane byte into all three
                            // channels and leaves the top byte 0. Pixels outside the part's rows
                            // and columns must keep their noise.
                            expected[tile + k + frameWidth * (top + i)] = plane[at(tile + k, i)] * 0x010101u;
                        }
                    }
                    ASSERT_EQ(frame, expected) << "tile " << tile << " top " << top << " rows " << p.rowFrom << ".."
                                               << p.rowTo << " columns " << p.colFrom << ".." << p.colTo;
                }
            }
        }
    }
}

}  // namespace
