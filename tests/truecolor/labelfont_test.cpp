// The selector's letters, without a window.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>

#include "labelfont.h"

namespace {

// Both labels have every letter they need and fit their 300-pixel buttons with room to spare.
TEST(LabelFont, TheLabelsAreSetWholeInsideTheirBox) {
    // Each dot must lie inside width by labelHeight, and no dot may appear twice. The rightmost
    // dot must be exactly width - 1.
    for (const char* text : {"Fullscreen mode", "Windowed mode"}) {
        SCOPED_TRACE(text);
        std::vector<LabelDot> dots;
        int width = 0;
        ASSERT_TRUE(setLabel(text, &dots, &width));
        EXPECT_GT(width, 40);
        EXPECT_LT(width, 200);
        std::set<std::pair<int, int>> seen;
        int right = 0;
        for (const LabelDot& dot : dots) {
            EXPECT_GE(dot.x, 0);
            EXPECT_LT(dot.x, width);
            EXPECT_GE(dot.y, 0);
            EXPECT_LT(dot.y, labelHeight);
            EXPECT_TRUE(seen.insert({dot.x, dot.y}).second) << "dot " << dot.x << "," << dot.y << " twice";
            right = std::max(right, dot.x);
        }
        EXPECT_EQ(right, width - 1) << "the width ends at the last letter's ink";
    }
}

// '?' has no letter, so setLabel returns false. It also empties the dots and zeroes the width it
// was handed, rather than leaving them as they were.
TEST(LabelFont, ACharacterWithoutALetterSetsNothing) {
    std::vector<LabelDot> dots = {{1, 1}};
    int width = 7;
    EXPECT_FALSE(setLabel("Windowed mode?", &dots, &width));
    EXPECT_TRUE(dots.empty());
    EXPECT_EQ(width, 0);
}

}  // namespace
