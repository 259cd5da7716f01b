#include <gtest/gtest.h>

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
        thresholdSmooth8(5, 2, 6, 3, c.threshold, buffer.data());
        EXPECT_EQ(buffer[5 + byteStride * 2], c.expected) << c.name;
    }
}

TEST(ThresholdSmooth8, NeighbourSumOfSevenIsZero) {
    std::vector<uint8_t> buffer(byteStride * 4, 1);
    buffer[6 + byteStride * 3] = 0;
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
        frame.pixels[i - 1279] |= c.upRight;
        frame.pixels[i - 3] |= c.left3;
        frame.pixels[i + 2] |= c.right2;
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
    EXPECT_EQ(frame.at(99, 100), 0u);
    EXPECT_EQ(frame.at(100, 100), 12 * 0x010101u);
}

}  // namespace
