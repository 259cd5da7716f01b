/*
 * Checks the packed-colour helpers against exact expected words. Inputs go past the channel range
 * so the low-8-bit wrap, the ignored top byte and the truncation of fractions are each pinned.
 */
#include <gtest/gtest.h>

#include "effects.h"

namespace {

struct ColorCase {
    const char* call;
    PackedColor result;
    PackedColor expected;
};

TEST(ColorArithmetic, ExactIntegerBehaviour) {
    // Worked values: packColor keeps each channel's low byte (0x1FF gives 0xFF, -1 gives 0xFF);
    // averageColor takes (0xFF + 0x01) / 2 = 0x80; blendColor at 0.5 gives 255 * 0.5 + 128 * 0.5 =
    // 191.5, which truncates to 0xBF; scaleColor takes 255 * 223 >> 8 = 222 = 0xDE, and 255 * 300
    // >> 8 = 298 keeps 0x2A; addQuarterColor takes (0xFF + 4) / 4 = 64 = 0x40 and (0x80 + 4) / 4 =
    // 33 = 0x21.
    const ColorCase cases[] = {
        {"packColor(0x1FF, 0, -1)", packColor(0x1FF, 0, -1), 0x00FF00FF},
        {"packColor(256, -256, 255)", packColor(256, -256, 255), 0x000000FF},
        {"averageColor(0x00FF0001, 0x00010003)", averageColor(0x00FF0001, 0x00010003), 0x00800002},
        {"averageColor ignores the top byte", averageColor(0xFF000000, 0xFF000002), 0x00000001},
        {"blendColor(0xFF, 0x808080, 0.5)", blendColor(0x000000FF, 0x00808080, 0.5f), 0x004040BF},
        {"blendColor(a, b, 1.0)", blendColor(0xAB123456, 0x00FEDCBA, 1.0f), 0x00123456},
        {"blendColor(a, b, 0.0)", blendColor(0xAB123456, 0xCDFEDCBA, 0.0f), 0x00FEDCBA},
        // Weights outside 0..1 leave the range and keep the low 8 bits: 2*200 - 100 = 300 -> 44,
        // 2*0 - 100 = -100 -> 156.
        {"blendColor(.., 2.0)", blendColor(0x00C80000, 0x00640064, 2.0f), 0x002C009C},
        {"scaleColor(0x00FFFFFF, 223)", scaleColor(0x00FFFFFF, 223), 0x00DEDEDE},
        {"scaleColor(0x00FFFFFF, 128)", scaleColor(0x00FFFFFF, 128), 0x007F7F7F},
        {"scaleColor(0xF0F0F0F0, 256)", scaleColor(0xF0F0F0F0, 256), 0x00F0F0F0},
        {"scaleColor(0x00FFFFFF, 300)", scaleColor(0x00FFFFFF, 300), 0x002A2A2A},
        {"scaleColor(0x00FFFFFF, -1)", scaleColor(0x00FFFFFF, -1), 0x00FFFFFF},
        {"scaleColor(0x00123456, 0)", scaleColor(0x00123456, 0), 0x00000000},
        // Above 256 a channel keeps the low 8 bits: 255 * 512 / 256 = 0x1FE gives 0xFE.
        {"scaleColor(0x000000FF, 512)", scaleColor(0x000000FF, 512), 0x000000FE},
        // With a big enough factor the blue product reaches red: 255 * 0x20000 >> 8 = 0x1FE00.
        {"scaleColor(0x000000FF, 0x20000)", scaleColor(0x000000FF, 0x20000), 0x00010000},
        {"addQuarterColor(0x00FF8000, 4)", addQuarterColor(0x00FF8000, 4), 0x00402101},
        {"addQuarterColor(0x00000000, 765)", addQuarterColor(0x00000000, 765), 0x00BFBFBF},
        {"addQuarterColor(0x00000000, -4)", addQuarterColor(0x00000000, -4), 0x00FFFFFF},
        {"addQuarterColor(0x00FCFCFC, 0)", addQuarterColor(0xFFFCFCFC, 0), 0x003F3F3F},
        // 255 + 800 = 1055 wraps past 1023: floor(1055 / 4) mod 256 = 7.
        {"addQuarterColor(0x000000FF, 800)", addQuarterColor(0x000000FF, 800), 0x00C8C807},
    };
    for (const ColorCase& c : cases) {
        // The hex manipulator prints the result so a mismatch shows channel by channel.
        EXPECT_EQ(c.result, c.expected) << c.call << std::hex << " gave 0x" << c.result;
    }
}

}  // namespace
