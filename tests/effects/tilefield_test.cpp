/*
 * Tests the tile field's helpers one at a time, then the whole draw. tileSamplePoint and
 * tileGrowth are checked against fixed values, tileRect at the frame edges, and tileColor across
 * its four bands plus brightness. The drawTileField tests install a TestFrame whose fill serves as
 * the colour source, and it also shows which pixels the draw left alone.
 */
#include <gtest/gtest.h>

#include "effects.h"
#include "testframe.h"
#include "tilefield.h"

namespace {

TEST(TileField, SamplePointsAndGrowth) {
    // Reference values worked out independently in double precision with single-precision inputs.
    const struct {
        int32_t t, x, y;
        TilePoint sample;
        int32_t growth;
    } cases[] = {
        {0, 0, 0, {0, 479}, 0},
        {1000, 100, 200, {453, 188}, 14},
        {-5000, 300, 40, {337, 184}, 11},
        {37, 240, 180, {238, 176}, -4},
        {602, 0, 0, {592, 474}, 9},
        {105, 0, 200, {620, 141}, 5},
        // t is rounded to a float before it is used.
        {123456789, 620, 460, {18, 6}, 18},
        // t + x + y wraps in 32 bits.
        {2147483647, 620, 460, {17, 18}, 1},
    };
    for (const auto& c : cases) {
        const TilePoint sample = tileSamplePoint(c.t, c.x, c.y);
        EXPECT_EQ(sample.x, c.sample.x) << c.t << " " << c.x << "," << c.y;
        EXPECT_EQ(sample.y, c.sample.y) << c.t << " " << c.x << "," << c.y;
        EXPECT_EQ(tileGrowth(c.t, c.x, c.y), c.growth) << c.t << " " << c.x << "," << c.y;
    }
}

TEST(TileField, ClippingPushesInAtTheTopLeftAndDropsAtTheBottomRight) {
    const struct {
        const char* name;
        int32_t x, y, w;
        // A tile at rest is 20 x 20; w moves the corner up and left by w and adds 2w to each side,
        // so w = 20 at (100, 100) gives (80, 80) and 60. Past the left or top edge the corner is
        // pushed to 0 with the size kept. A tile whose right end reaches 640 or bottom end reaches
        // 480 is dropped by setting cols to 0, and rows stay as they were.
        TileRect expected;  // cols or rows of 0 or less: not drawn
    } cases[] = {
        {"at rest", 100, 100, 0, {100, 100, 20, 20}},
        {"grown to 60", 100, 100, 20, {80, 80, 60, 60}},
        {"shrunk", 100, 100, -5, {105, 105, 10, 10}},
        {"w = -10 has no size", 100, 100, -10, {110, 110, 0, 0}},
        {"w = -15 has negative size", 100, 100, -15, {115, 115, -10, -10}},
        {"left edge: moved right, not cut", 0, 100, 5, {0, 95, 30, 30}},
        {"top edge: moved down, not cut", 100, 0, 20, {80, 0, 60, 60}},
        {"corner", 0, 0, 20, {0, 0, 60, 60}},
        {"column 620 at rest reaches 640: dropped", 620, 100, 0, {620, 100, 0, 20}},
        {"column 620 shrunk by 1 ends at 638", 620, 100, -1, {621, 101, 18, 18}},
        {"column 600 grown by 20 reaches 640: dropped", 600, 100, 20, {580, 80, 0, 60}},
        {"row 460 at rest reaches 480: dropped", 100, 460, 0, {100, 460, 0, 20}},
        {"row 460 shrunk by 1 ends at 478", 100, 460, -1, {101, 461, 18, 18}},
        {"top edge and right drop", 620, 0, 20, {600, 0, 0, 60}},
    };
    for (const auto& c : cases) {
        const TileRect r = tileRect(c.x, c.y, c.w);
        EXPECT_EQ(r.left, c.expected.left) << c.name;
        EXPECT_EQ(r.top, c.expected.top) << c.name;
        EXPECT_EQ(r.cols, c.expected.cols) << c.name;
        EXPECT_EQ(r.rows, c.expected.rows) << c.name;
    }
}

TEST(TileField, BandsAndBrightness) {
    const struct {
        uint32_t sample, brightness;
        // Samples of 193 and up, 161 to 192, 113 to 160 and 112 down each give one colour.
        // Brightness is added to every channel and stops at 255: 170 + 10 turns 0xFFCE84 into FF,
        // CE + 10 = D8 and 84 + 10 = 8E.
        PackedColor expected;
    } cases[] = {
        {255, 0, 0x00CE5A5A}, {193, 0, 0x00CE5A5A}, {192, 0, 0x00FFCE84}, {161, 0, 0x00FFCE84},
        {160, 0, 0x00B5B56B}, {113, 0, 0x00B5B56B}, {112, 0, 0x006B635A}, {0, 0, 0x006B635A},
        {0, 255, 0x00FFFFFF}, {240, 255, 0x00FFFFFF}, {170, 10, 0x00FFD88E}, {240, 60, 0x00FF9696},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tileColor(c.sample, c.brightness), c.expected) << c.sample << " + " << c.brightness;
    }
}

TEST(TileField, FirstTileTakesItsColourFromTheUntouchedFrame) {
    // At t = 0 the tile at the origin samples (0, 479) and stays a 20 x 20 tile; no later tile
    // reaches it. brightness keeps only its low 8 bits: 300 acts as 44.
    const struct {
        uint32_t blue;
        int32_t brightness;
        PackedColor expected;
    } cases[] = {
        {240, 0, 0x00CE5A5A}, {180, 0, 0x00FFCE84}, {120, 0, 0x00B5B56B}, {100, 0, 0x006B635A},
        {240, 300, 0x00FA8686}, {100, 255, 0x00FFFFFF},
    };
    for (const auto& c : cases) {
        // Only the blue byte changes between cases, and the expected colours follow tileColor's
        // bands for that byte. Brightness 300 keeps 44, so 0xCE5A5A becomes 0xFA8686.
        TestFrame frame(0x00FFFF00 | c.blue);
        drawTileField(0, c.brightness);
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 20; ++x) {
                ASSERT_EQ(frame.at(x, y), c.expected) << c.blue << " + " << c.brightness << " at " << x << "," << y;
            }
        }
    }
}

TEST(TileField, NeverTouchesTheLastColumnOrRow) {
    // t also serves as the brightness, so negative and large brightness are covered. Stepping by
    // 97 gives 62 frames from -3000 to 2917.
    for (int32_t t = -3000; t <= 3000; t += 97) {
        TestFrame frame(0xFF123456);
        drawTileField(t, t);
        // The fill's top byte is 0xFF, which none of tileColor's expected results have, so any
        // write to column 639 or row 479 shows here.
        for (int y = 0; y < frameHeight; ++y) {
            ASSERT_EQ(frame.at(frameWidth - 1, y), 0xFF123456u) << "t " << t << " row " << y;
        }
        for (int x = 0; x < frameWidth; ++x) {
            ASSERT_EQ(frame.at(x, frameHeight - 1), 0xFF123456u) << "t " << t << " column " << x;
        }
    }
}

}  // namespace
