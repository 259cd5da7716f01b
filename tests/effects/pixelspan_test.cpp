#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "pixelspan.h"

namespace {

// Every flavour this build and this CPU have: each must give the formula's bytes.
std::vector<const ScaleKernels*> availableKernels() {
    std::vector<const ScaleKernels*> kernels{&plainScaleKernels};
#if OMBIX_X86_SIMD
    kernels.push_back(&sse2ScaleKernels);
    if (cpuHasAvx2()) {
        kernels.push_back(&avx2ScaleKernels);
    }
#endif
    return kernels;
}

std::vector<PackedColor> noise(size_t count) {
    std::vector<PackedColor> pixels(count);
    uint32_t seed = 2024;
    for (PackedColor& p : pixels) {
        seed = seed * 1664525u + 1013904223u;
        p = seed;
    }
    return pixels;
}

// Every factor the show can pass, and some it cannot, over runs of every length up to 37 at every
// alignment; the pixels around each run stay as they were.
TEST(ScaleKernels, SpanMatchesTheTwoLaneFormula) {
    const std::vector<PackedColor> source = noise(64);
    std::vector<uint32_t> factors;
    for (uint32_t f = 0; f <= 300; ++f) {
        factors.push_back(f);
    }
    factors.insert(factors.end(), {0x20000u, 0xFFFFFFFFu, 0x80000000u});
    for (const ScaleKernels* kernels : availableKernels()) {
        for (const uint32_t f : factors) {
            for (int32_t start = 0; start < 4; ++start) {
                for (int32_t count = 0; count <= 37; ++count) {
                    std::vector<PackedColor> pixels = source;
                    kernels->span(pixels.data() + start, count, f);
                    for (int32_t i = 0; i < 64; ++i) {
                        const bool inRun = i >= start && i < start + count;
                        ASSERT_EQ(pixels[i], inRun ? scalePixel(source[i], f) : source[i])
                            << "factor " << f << " run " << start << "+" << count << " pixel " << i;
                    }
                }
            }
        }
    }
}

TEST(ScaleKernels, BlockRowBlackensOrScalesEachBlock) {
    const std::vector<PackedColor> source = noise(660);
    for (const ScaleKernels* kernels : availableKernels()) {
        for (int first = 0; first < 256; first += 32) {
            uint8_t cells[32];
            for (int c = 0; c < 32; ++c) {
                cells[c] = static_cast<uint8_t>(first + c);
            }
            std::vector<PackedColor> pixels = source;
            kernels->blockRow(pixels.data() + 1, cells);
            for (int i = 0; i < 660; ++i) {
                PackedColor expected = source[i];
                if (i >= 1 && i <= 640) {
                    const uint8_t v = cells[(i - 1) / 20];
                    expected = v <= 10 ? 0 : scalePixel(source[i], v);
                }
                ASSERT_EQ(pixels[i], expected) << "cells from " << first << " pixel " << i;
            }
        }
    }
}

// The background's doubled row: every threshold and factor shape, runs of every length up to 37;
// the pixels after the row stay as they were.
TEST(ScaleKernels, DoubledRowKeepsOrDarkensEachPixelTwice) {
    const std::vector<PackedColor> source = noise(40);
    std::vector<PackedColor> mask = noise(40);
    mask[3] = 60;  // the threshold itself darkens
    mask[4] = 61;
    const uint32_t thresholds[] = {0, 60, 254, 255, 256, 0x80000000u};
    const int32_t factors[] = {0, 1, 128, 223, 255, 256, 300, -1};
    for (const ScaleKernels* kernels : availableKernels()) {
        for (const uint32_t keepAbove : thresholds) {
            for (const int32_t f : factors) {
                for (int32_t count = 0; count <= 37; ++count) {
                    std::vector<PackedColor> row(2 * 40 + 3, 0x12345678);
                    kernels->doubledRow(row.data() + 1, source.data(), mask.data(), count, keepAbove,
                                        static_cast<uint32_t>(f));
                    for (int32_t i = 0; i < static_cast<int32_t>(row.size()); ++i) {
                        PackedColor expected = 0x12345678;
                        if (i >= 1 && i < 1 + 2 * count) {
                            const int32_t k = (i - 1) / 2;
                            expected = (mask[k] & 0xFF) > keepAbove ? source[k] : scaleColor(source[k], f);
                        }
                        ASSERT_EQ(row[i], expected) << "threshold " << keepAbove << " factor " << f << " count "
                                                    << count << " pixel " << i;
                    }
                }
            }
        }
    }
}

// The glow's runs, along rows and down columns: every length up to 40 and a long one, with the
// glow's own factors (256 at the centre), the factors of a thick line (some negative) and factors
// above 256; runs that overlap are done one after the other.
TEST(ScaleKernels, GlowRunsAverageAndScaleEachPixelByItsPlace) {
    const std::vector<PackedColor> source = noise(70 * frameWidth + 300);
    const PackedColor colours[] = {0x00FFBFBF, 0x00BFBFFF, 0xF0010203};
    std::vector<std::vector<int32_t>> factorSets;
    for (const int32_t centre : {256, 255, 0}) {
        std::vector<int32_t> glow(70);
        for (int32_t j = 0; j < 70; ++j) glow[j] = j == 35 ? centre : 255 - 8 * std::abs(j - 35);
        factorSets.push_back(glow);
    }
    std::vector<int32_t> wide(70);
    for (int32_t j = 0; j < 70; ++j) wide[j] = (j * 37) % 300;
    factorSets.push_back(wide);
    const std::vector<int32_t> starts = {0, 100, 3, 250, 251, frameWidth + 1};
    for (const ScaleKernels* kernels : availableKernels()) {
        for (const int32_t stride : {1, 7, frameWidth}) {
            for (const PackedColor colour : colours) {
                for (const std::vector<int32_t>& factors : factorSets) {
                    for (int32_t length = 0; length <= 70; length += length < 40 ? 1 : 29) {
                        std::vector<PackedColor> pixels = source;
                        std::vector<PackedColor> expected = source;
                        for (const int32_t start : starts) {
                            for (int32_t j = 0; j < length; ++j) {
                                PackedColor& p = expected[start + j * stride];
                                p = scaleColor(averageColor(p, colour), factors[j]);
                            }
                        }
                        kernels->glowRuns(pixels.data(), starts.data(), static_cast<int32_t>(starts.size()),
                                          length, stride, colour, factors.data());
                        ASSERT_EQ(pixels, expected) << "stride " << stride << " colour " << colour << " length "
                                                    << length << " factors from " << factors[0];
                    }
                }
            }
        }
    }
}

// The tile field's fills: every width up to 61 (a tile is at most 60 wide), a few heights; the
// pixels around the block keep their values.
TEST(ScaleKernels, FillSetsExactlyTheBlock) {
    const std::vector<PackedColor> source = noise(6 * frameWidth);
    for (const ScaleKernels* kernels : availableKernels()) {
        for (const int32_t rows : {0, 1, 4}) {
            for (int32_t cols = 0; cols <= 61; ++cols) {
                std::vector<PackedColor> pixels = source;
                kernels->fill(pixels.data() + frameWidth + 3, cols, rows, 0x00CE5A5A);
                for (int32_t i = 0; i < static_cast<int32_t>(pixels.size()); ++i) {
                    const int32_t row = i / frameWidth - 1;
                    const int32_t column = i % frameWidth - 3;
                    const bool inside = row >= 0 && row < rows && column >= 0 && column < cols;
                    ASSERT_EQ(pixels[i], inside ? 0x00CE5A5Au : source[i]) << cols << " x " << rows << " pixel " << i;
                }
            }
        }
    }
}

}  // namespace
