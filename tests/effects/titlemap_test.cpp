#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "effects.h"
#include "testframe.h"

namespace {

uint8_t cell(int x, int y, int layer) { return titleMap[x + layer * titleLayerBytes + y * titleColumns]; }

// A one-frame clip whose first frame has the given blue value in every 10 x 10 block; red and
// green carry noise, and slot 0 holds a picture that must not be read.
struct BlockClip {
    std::vector<PackedColor> pixels = std::vector<PackedColor>(2 * flxSlotPixels, 0x00FFFFFF);
    FlxClip clip{flxSlotWidth, flxSlotHeight, 2, 0, pixels.data(), 2};

    explicit BlockClip(const std::function<uint8_t(int bx, int by)>& blue) {
        for (int y = 0; y < flxSlotHeight; ++y) {
            for (int x = 0; x < flxSlotWidth; ++x) {
                pixels[flxSlotPixels + x + y * flxSlotWidth] = 0x00A5C300 | blue(x / 10, y / 10);
            }
        }
    }
};

TEST(TitleMap, LayerZeroHoldsBlockMeansOfTheFirstFrame) {
    BlockClip source([](int, int) { return uint8_t{200}; });
    // Block (3, 2) gets the blues 0..99 across its pixels: mean 49.5, rounded down.
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            source.pixels[flxSlotPixels + (30 + x) + (20 + y) * flxSlotWidth] = 0x00FF0000u | (x + 10 * y);
        }
    }
    buildTitleMap(&source.clip);
    EXPECT_EQ(cell(3, 2, 0), 49);
    EXPECT_EQ(cell(0, 0, 0), 200);
    EXPECT_EQ(cell(31, 23, 0), 200);
}

TEST(TitleMap, UniformPictureFlattensEveryLaterLayerToZero) {
    BlockClip source([](int, int) { return uint8_t{123}; });
    buildTitleMap(&source.clip);
    for (int layer = 0; layer < titleLayers; ++layer) {
        for (int y = 0; y < titleRows; ++y) {
            for (int x = 0; x < titleColumns; ++x) {
                ASSERT_EQ(cell(x, y, layer), layer == 0 ? 123 : 0) << x << "," << y << " layer " << layer;
            }
        }
    }
}

// Layer 1 from a layer 0 of `base` with a few cells changed, read after its normalisation.
struct SmoothingCase {
    const char* name;
    int base;
    std::vector<std::array<int, 3>> cells;   // x, y, layer-0 value
    std::vector<std::array<int, 3>> probes;  // x, y, layer-1 value expected
};

TEST(TitleMap, SmoothingWrapsTheSumAndNormalisationStretches) {
    const SmoothingCase cases[] = {
        // 2 * 28 + 8 * 25 = 256 keeps only 0; every other sum is 250..253, so 25 -> 255.
        {"sum of 256 gives 0", 25, {{5, 5, 28}}, {{5, 5, 0}, {4, 4, 255}, {20, 20, 255}}},
        // 2 * 28 + 7 * 25 + 24 = 255 gives 25, the largest value; (7, 5) sums 249 -> 24, the least.
        {"sum of 255 gives 25", 25, {{5, 5, 28}, {6, 5, 24}}, {{5, 5, 255}, {4, 4, 255}, {7, 5, 0}}},
        // The neighbourhood wraps: the corner's neighbours are in the opposite corners.
        {"corner wraps", 25, {{0, 0, 28}}, {{0, 0, 0}, {31, 23, 255}, {31, 0, 255}, {0, 23, 255}, {1, 1, 255}}},
        // 22, 21 and 20 before stretching: 255, trunc(0.5 * 255) = 127, 0.
        {"three values stretch", 20, {{5, 5, 30}}, {{5, 5, 255}, {4, 5, 127}, {6, 6, 127}, {20, 20, 0}}},
        // 2000 keeps 208 -> 20 everywhere: a uniform layer, all 0.
        {"large uniform values wrap", 200, {}, {{0, 0, 0}, {9, 9, 0}}},
    };
    for (const SmoothingCase& c : cases) {
        BlockClip source([&c](int bx, int by) {
            for (const auto& [x, y, v] : c.cells) {
                if (x == bx && y == by) {
                    return static_cast<uint8_t>(v);
                }
            }
            return static_cast<uint8_t>(c.base);
        });
        buildTitleMap(&source.clip);
        for (const auto& [x, y, v] : c.probes) {
            EXPECT_EQ(cell(x, y, 1), v) << c.name << " at " << x << "," << y;
        }
    }
}

TEST(TitleMap, BuildWithoutAFirstFrameLeavesTheMapAlone) {
    std::memset(titleMap, 77, sizeof titleMap);
    FlxClip empty{flxSlotWidth, flxSlotHeight, 1, 0, nullptr, 0};
    buildTitleMap(&empty);
    buildTitleMap(nullptr);
    EXPECT_EQ(titleMap[0], 77);
    EXPECT_EQ(titleMap[titleMapBytes - 1], 77);
}

TEST(TitleMap, CellWrapsOnceAtEachEdge) {
    constexpr int layer = 3;
    std::memset(titleMap, 0, sizeof titleMap);
    auto set = [](int x, int y, uint8_t v) { titleMap[x + layer * titleLayerBytes + y * titleColumns] = v; };
    set(31, 5, 1);
    set(0, 5, 2);
    set(7, 23, 3);
    set(7, 0, 4);
    set(31, 23, 5);
    set(0, 0, 6);
    const struct {
        int x, y;
        uint8_t expected;
    } cases[] = {{-1, 5, 1}, {32, 5, 2}, {7, -1, 3}, {7, 24, 4}, {-1, -1, 5}, {32, 24, 6}, {31, 5, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(titleCell(c.x, c.y, layer), c.expected) << c.x << "," << c.y;
    }
}

PackedColor pattern(int x, int y) { return 0xC0000000u | static_cast<uint32_t>(x * 2654435761u ^ y * 40503u); }

TEST(TitleMap, DrawBlackensLowCellsAndScalesTheRest) {
    constexpr int layer = 9;
    // Every cell value 0..255 appears (37 is prime to 256), 10 and 11 among them.
    for (int i = 0; i < titleLayerBytes; ++i) {
        titleMap[layer * titleLayerBytes + i] = static_cast<uint8_t>(i * 37);
    }
    TestFrame frame;
    for (int y = 0; y < frameHeight; ++y) {
        for (int x = 0; x < frameWidth; ++x) {
            frame.at(x, y) = pattern(x, y);
        }
    }
    drawTitleLayer(layer);
    for (int y = 0; y < frameHeight; ++y) {
        for (int x = 0; x < frameWidth; ++x) {
            const uint8_t v = cell(x / 20, y / 20, layer);
            const PackedColor expected = v <= 10 ? 0 : scaleColor(pattern(x, y), v);
            ASSERT_EQ(frame.at(x, y), expected) << x << "," << y;
        }
    }
    EXPECT_EQ(scaleColor(0x00FFFFFF, 255), 0x00FEFEFE);
}

TEST(TitleMap, LayerOutsideTheMapDrawsNothing) {
    for (const int32_t layer : {-6, -5, -1, 84, 1000, INT32_MIN, INT32_MAX}) {
        TestFrame frame(0x00808080);
        drawTitleLayer(layer);
        EXPECT_EQ(frame.pixels, std::vector<PackedColor>(framePixels, 0x00808080)) << layer;
    }
}

}  // namespace
