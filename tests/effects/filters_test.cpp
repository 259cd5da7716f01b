/*
 * Tests three in-place filters: thresholdSmooth8 on a byte buffer 160 bytes wide, blurNeighbours32
 * on packed colours, and decayFilter on the global framebuffer held by TestFrame. The filters walk
 * column by column and overwrite as they go, so later pixels read results already written. A
 * reference walk pins decayFilter's exact results over many regions and thresholds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "effects.h"
#include "testframe.h"

namespace {

constexpr int byteStride = 160;

TEST(ThresholdSmooth8, OnePixelAgainstTheThreshold) {
    const struct {
        const char* name;
        uint8_t pixel, neighbours;
        int32_t threshold;
        uint8_t expected;
    } cases[] = {
        {"equal to the threshold is not forced", 100, 0, 100, 0},
        {"above the threshold saturates", 101, 0, 100, 255},
        {"mean above the threshold saturates", 10, 80, 50, 255},
        {"mean equal to the threshold stays", 10, 50, 50, 50},
        {"plain mean with threshold 255", 255, 77, 255, 77},
        {"negative threshold saturates", 0, 0, -1, 255},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> buffer(byteStride * 4, c.neighbours);
        buffer[5 + byteStride * 2] = c.pixel;
        // The region (5, 2) to (6, 3) holds one pixel. If that pixel is above the threshold it
        // becomes 255; otherwise it takes the mean of its eight neighbours, which also becomes 255
        // when above the threshold. For example, 10 among 80s at threshold 50 gives 80, which is
        // then forced to 255.
        thresholdSmooth8(5, 2, 6, 3, c.threshold, buffer.data());
        EXPECT_EQ(buffer[5 + byteStride * 2], c.expected) << c.name;
    }
}

TEST(ThresholdSmooth8, NeighbourSumOfSevenIsZero) {
    std::vector<uint8_t> buffer(byteStride * 4, 1);
    buffer[6 + byteStride * 3] = 0;
    // Seven neighbours at 1 and one at 0 sum to 7, and the mean of eight rounds down to 0.
    thresholdSmooth8(5, 2, 6, 3, 255, buffer.data());
    EXPECT_EQ(buffer[5 + byteStride * 2], 0);
}

TEST(ThresholdSmooth8, WalksColumnsAndFeedsResultsForward) {
    std::vector<uint8_t> buffer(byteStride * 6, 64);
    buffer[1 + byteStride * 1] = 200;
    thresholdSmooth8(1, 1, 2, 3, 255, buffer.data());
    EXPECT_EQ(buffer[1 + byteStride * 1], 64);
    // (1, 2) sees the new 64 above it, not the old 200 (which would give 81).
    EXPECT_EQ(buffer[1 + byteStride * 2], 64);

    std::vector<uint8_t> whole(byteStride * 12, 3);
    // Threshold -1 forces every pixel in the region to 255; the outer ring, column 159 included,
    // keeps its 3.
    thresholdSmooth8(1, 1, 159, 11, -1, whole.data());
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < byteStride; ++x) {
            const bool inside = x >= 1 && x < 159 && y >= 1 && y < 11;
            ASSERT_EQ(whole[x + byteStride * y], inside ? 255 : 3) << x << "," << y;
        }
    }
}

TEST(BlurNeighbours32, UniformAreaAndNarrowRectangleStayUnchanged) {
    std::vector<PackedColor> buffer(frameWidth * 20, 0x00123456);
    blurNeighbours32(0, 0, frameWidth, 20, buffer.data());
    EXPECT_EQ(buffer, std::vector<PackedColor>(frameWidth * 20, 0x00123456));

    buffer[7 + frameWidth * 7] = 0x00FFFFFF;
    const std::vector<PackedColor> before = buffer;
    blurNeighbours32(5, 5, 7, 12, buffer.data());
    // A rectangle only two columns wide or two rows tall changes nothing, even with the white
    // pixel inside it.
    blurNeighbours32(5, 5, 12, 7, buffer.data());
    EXPECT_EQ(buffer, before);
}

TEST(BlurNeighbours32, SingleWhitePixelSpreadsInColumnOrder) {
    constexpr int a = 10;
    constexpr int b = 10;
    std::vector<PackedColor> buffer(frameWidth * 20, 0);
    buffer[a + frameWidth * b] = 0x00FFFFFF;
    blurNeighbours32(0, 0, frameWidth, 20, buffer.data());
    const struct {
        int dx, dy;
        uint32_t grey;
    } cases[] = {{-1, -1, 31}, {-1, 0, 35}, {-1, 1, 36}, {0, -1, 40}, {0, 0, 17}};
    for (const auto& c : cases) {
        EXPECT_EQ(buffer[(a + c.dx) + frameWidth * (b + c.dy)], c.grey * 0x010101u) << c.dx << "," << c.dy;
    }
}

TEST(DecayFilter, OnePixelFromItsFourTaps) {
    const struct {
        const char* name;
        int x, y;
        uint8_t self, upRight, left3, right2;
        int32_t threshold;
        uint32_t expected;
    } cases[] = {
        {"mean 41 loses 40", 100, 100, 41, 41, 41, 41, 0, 1},
        {"mean 40 stays", 100, 100, 40, 40, 40, 40, 0, 40},
        {"mean 200 loses 40", 100, 100, 200, 200, 200, 200, 0, 160},
        {"mean rounds down", 100, 100, 3, 0, 0, 0, 0, 0},
        {"below the threshold is zeroed", 100, 100, 39, 39, 39, 39, 40, 0},
        {"equal to the threshold is kept", 100, 100, 41, 41, 41, 41, 41, 1},
        {"threshold at or below 0 never zeroes", 100, 100, 12, 0, 0, 0, -5, 3},
        {"taps wrap into the rows around at column 0", 0, 100, 0, 0, 164, 0, 0, 1},
        {"taps wrap into the rows around at column 639", 639, 100, 0, 164, 0, 0, 0, 1},
        {"row 1 at column 639 reads pixel 0", 639, 1, 0, 164, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        // Red and green carry noise and the top byte is set: only blue is read, a grey is written.
        TestFrame frame(0xFFABCD00);
        const int i = c.x + frameWidth * c.y;
        frame.pixels[i] |= c.self;
        // i - 1279 equals i + 1 - 2 * 640, which is one column right and two rows up.
        frame.pixels[i - 1279] |= c.upRight;
        frame.pixels[i - 3] |= c.left3;
        frame.pixels[i + 2] |= c.right2;
        // The tap mean is (four bytes) >> 2. A mean below the threshold becomes 0, and a mean
        // above 40 loses 40. For example, 41s give 41 - 40 = 1, and 40s keep 40. At column 0 the
        // left tap reads the row above, and at column 639 the up-right tap reads column 0 one row
        // up.
        decayFilter(c.x, c.y, c.x + 1, c.y + 1, c.threshold);
        EXPECT_EQ(frame.pixels[i], c.expected * 0x010101u) << c.name;
    }
}

TEST(DecayFilter, LaterPixelsReadTheNewValuesOfEarlierOnes) {
    TestFrame frame;
    frame.at(97, 100) = 200;
    frame.at(100, 100) = 200;
    decayFilter(97, 100, 101, 101, 0);
    // Column 97 becomes 200/4 - 40 = 10; column 100 then reads that 10 three columns to its left:
    // (200 + 10) / 4 = 52, less 40.
    EXPECT_EQ(frame.at(97, 100), 10 * 0x010101u);
    EXPECT_EQ(frame.at(98, 100), 10 * 0x010101u);
    // Column 98 reads the 200 two columns to its right and also gets 200 / 4 - 40 = 10; column 99
    // finds no inked tap and stays 0.
    EXPECT_EQ(frame.at(99, 100), 0u);
    EXPECT_EQ(frame.at(100, 100), 12 * 0x010101u);
}

TEST(DecayFilter, WholeFrameSkipsOnlyThePixelsWhoseTapsLeaveIt) {
    TestFrame frame(0xFF0000C8);
    decayFilter(-10, -10, 700, 500, 0);
    for (int i = 0; i < framePixels; ++i) {
        // Below index 1279 the up-right tap would fall before pixel 0, and past framePixels - 3
        // the right tap would fall off the end. Those pixels keep their top byte, while every
        // written pixel is a grey with top byte 0.
        const bool processed = i >= 1279 && i <= framePixels - 3;
        if (!processed) {
            ASSERT_EQ(frame.pixels[i], 0xFF0000C8u) << i;
        } else {
            ASSERT_EQ(frame.pixels[i] >> 24, 0u) << i;
        }
    }
}

// The walk as it reads: column by column, each pixel from its four taps as they stand when it is
// reached.
void decayWalk(std::vector<PackedColor>& f, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
               int32_t threshold) {
    for (int32_t x = std::max(x0, 0); x < std::min(x1, frameWidth); ++x) {
        for (int32_t y = std::max(y0, 0); y < std::min(y1, frameHeight); ++y) {
            const int32_t i = x + frameWidth * y;
            // These are the same index limits the whole-frame test expects decayFilter to skip.
            if (i < 2 * frameWidth - 1 || i > framePixels - 3) continue;
            int32_t v = static_cast<int32_t>(
                ((f[i] & 0xFF) + (f[i + 1 - 2 * frameWidth] & 0xFF) + (f[i - 3] & 0xFF) + (f[i + 2] & 0xFF)) >> 2);
            // The threshold is applied before the 40 is taken off, so a mean of 1 to 40 that
            // passes the threshold keeps its value.
            if (v < threshold) v = 0;
            if (v > 40) v -= 40;
            f[i] = static_cast<PackedColor>(v) * 0x010101u;
        }
    }
}

TEST(DecayFilter, MatchesTheColumnWalkOnNoise) {
    const struct {
        int32_t x0, y0, x1, y1;
    } regions[] = {
        {0, 2, frameWidth, frameHeight - 1},  // the bench's
        {0, 0, frameWidth, frameHeight},
        {-10, -10, 700, 500},
        {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
        {0, 3, 3, 470},       // the columns whose left tap wraps to the row above
        {637, 0, 640, 480},   // the columns whose taps wrap to the rows around
        {600, 1, 640, 2},     // row 1: only column 639
        {5, 0, 200, 3},       // rows 0..2
        {300, 477, 640, 480}, // rows 477..479
        {2, 100, 639, 101},   // one row across
        {0, 37, 640, 300},    // bands that start below the top
        {50, 40, 600, 110},
        {123, 45, 160, 101},
        {17, 33, 18, 34},
        {639, 400, 640, 401},
        {200, 100, 200, 300}, // empty
        {400, 300, 100, 200}, // inside out
    };
    // Extreme thresholds go both ways: INT32_MIN never zeroes a pixel, and INT32_MAX zeroes every
    // mean.
    const int32_t thresholds[] = {INT32_MIN, -5, 0, 10, 41, 255, 256, 300, INT32_MAX};
    std::vector<PackedColor> noise(framePixels);
    uint32_t seed = 77;
    for (PackedColor& p : noise) {
        seed = seed * 1664525u + 1013904223u;
        // Full 32-bit noise fills red, green and the top byte too, so any read beyond the blue
        // byte would change the result.
        p = seed ^ (seed >> 13);
    }
    for (const auto& r : regions) {
        for (const int32_t threshold : thresholds) {
            TestFrame frame;
            frame.pixels = noise;
            // The global pointer is set again after the copy into pixels, so decayFilter works on
            // the vector's current storage.
            framebuffer = frame.pixels.data();
            std::vector<PackedColor> expected = noise;
            decayWalk(expected, r.x0, r.y0, r.x1, r.y1, threshold);
            decayFilter(r.x0, r.y0, r.x1, r.y1, threshold);
            for (int i = 0; i < framePixels; ++i) {
                ASSERT_EQ(frame.pixels[i], expected[i])
                    << "region " << r.x0 << "," << r.y0 << " .. " << r.x1 << "," << r.y1 << " threshold "
                    << threshold << " pixel " << i % frameWidth << "," << i / frameWidth;
            }
        }
    }
}

}  // namespace
