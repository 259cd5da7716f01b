/*
 * Checks drawScanlineBars pixel by pixel against expectations built with scaleColor. Each test
 * installs a TestFrame, paints it with a pattern that depends on position, loads the global
 * sampleWindow and draws. The first test varies one sample, the length factor and the floor, and
 * checks row 0 only. The second gives each row its own sample.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "effects.h"
#include "testframe.h"
#include "timing.h"

namespace {

// Mixing x and y makes neighbouring pixels and rows differ, so a pixel taken from the wrong place
// fails the comparison.
PackedColor pattern(int x, int y) { return 0xA0000000u | static_cast<uint32_t>((x * 2654435761u) ^ (y * 97u)); }

void fillPattern(TestFrame& frame) {
    for (int y = 0; y < frameHeight; ++y) {
        for (int x = 0; x < frameWidth; ++x) {
            frame.at(x, y) = pattern(x, y);
        }
    }
}

struct BarCase {
    const char* name;
    int16_t sample;
    int32_t lengthFactor;
    int32_t floorLevel;
    int32_t barLevel;   // the bar's scale factor, or -1 when the whole row takes the floor
    int32_t barLength;  // pixels 0..barLength-1 scaled, the rest black
};

TEST(ScanlineBars, LevelsLengthsAndFloor) {
    // The levels fit the sample's magnitude shifted right by 6, keeping 8 bits: 192 >> 6 = 3, and
    // 3 * 10 = 30 pixels; 16384 >> 6 = 256 keeps 0; 16383 gives 255, whose 2550-pixel bar is cut
    // to 639, so column 639 stays black.
    const BarCase cases[] = {
        {"silence, floor 0: black", 0, 10, 0, -1, 0},
        {"silence, floor 256: unchanged colour", 0, 10, 256, -1, 0},
        {"-32768 is level 0, not 255", -32768, 10, 0, -1, 0},
        {"16383 is level 255, cut to 639", 16383, 10, 0, 255, 639},
        {"-16383 is level 255 too", -16383, 10, 0, 255, 639},
        {"16384 wraps to level 0", 16384, 10, 0, -1, 0},
        {"32767 wraps to level 255", 32767, 10, 0, 255, 639},
        {"level 3: a 30-pixel bar", 192, 10, 0, 3, 30},
        {"level 3 below the next step", 255, 10, 0, 3, 30},
        {"only the low 8 bits of the length factor", 192, 256 + 10, 0, 3, 30},
        {"length factor 0: no bar, all black", 192, 256, 0, 3, 0},
        {"level equal to the floor: no bar", 192, 10, 3, -1, 0},
        {"level above the floor", 256, 10, 3, 4, 40},
        {"negative floor is above every level", 16383, 10, -1, -1, 0},
        {"floor above 256 wraps the channels", 0, 10, 300, -1, 0},
    };
    for (const BarCase& c : cases) {
        TestFrame frame;
        fillPattern(frame);
        // The window is global, so it is cleared for each case; only entry 0, read for row 0,
        // carries the case's sample.
        std::fill(std::begin(sampleWindow), std::end(sampleWindow), int16_t{0});
        sampleWindow[0] = c.sample;
        drawScanlineBars(c.lengthFactor, c.floorLevel);
        for (int x = 0; x < frameWidth; ++x) {
            PackedColor expected = scaleColor(pattern(x, 0), c.floorLevel);
            if (c.barLevel >= 0) {
                expected = x < c.barLength ? scaleColor(pattern(x, 0), c.barLevel) : 0;
            }
            ASSERT_EQ(frame.at(x, 0), expected) << c.name << ", column " << x;
        }
    }
}

TEST(ScanlineBars, EachRowFollowsItsOwnSampleAndRow479IsLeftAlone) {
    TestFrame frame;
    fillPattern(frame);
    for (int i = 0; i < sampleWindowLength; ++i) {
        // Row y gets level y % 256 (row 300: 19200 % 16384 = 2816, >> 6 = 44); the alternating
        // sign shows negatives give the same level.
        sampleWindow[i] = static_cast<int16_t>((i % 2 == 0 ? 1 : -1) * (i * 64 % 16384));
    }
    drawScanlineBars(12, 100);
    for (int y = 0; y < frameHeight - 1; ++y) {
        const int32_t level = (y * 64 % 16384) >> 6;
        for (int x = 0; x < frameWidth; ++x) {
            PackedColor expected = scaleColor(pattern(x, y), 100);
            // With a factor of 12, levels from 54 up (54 * 12 = 648) reach the 639 cap.
            if (level > 100) {
                expected = x < std::min(level * 12, 639) ? scaleColor(pattern(x, y), level) : 0;
            }
            ASSERT_EQ(frame.at(x, y), expected) << x << "," << y;
        }
    }
    // Row 479 is not drawn and keeps the pattern.
    for (int x = 0; x < frameWidth; ++x) {
        ASSERT_EQ(frame.at(x, frameHeight - 1), pattern(x, frameHeight - 1)) << x;
    }
}

}  // namespace
