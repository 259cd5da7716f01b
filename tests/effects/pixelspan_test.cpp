#include <gtest/gtest.h>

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

}  // namespace
