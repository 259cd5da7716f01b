// Where the picture goes and how it is scaled, without a window.
#include <gtest/gtest.h>

#include "picturelayout.h"

namespace {

TEST(PictureLayout, EachWayOfScalingOnCommonScreensAndWindows) {
    struct Case {
        const char* name;
        PictureScale scale;
        int outputWidth, outputHeight, pictureWidth, pictureHeight;
        int x, y, width, height, prescale;
        bool linear;
    };
    const Case cases[] = {
        // 1366x768: 1.6 times; integer scaling stays at one, 29% of the screen.
        {"1366x768 sharp", PictureScale::sharp, 1366, 768, 640, 480, 171, 0, 1024, 768, 2, true},
        {"1366x768 integer", PictureScale::integer, 1366, 768, 640, 480, 363, 144, 640, 480, 1, false},
        {"1366x768 smooth", PictureScale::smooth, 1366, 768, 640, 480, 171, 0, 1024, 768, 1, true},
        {"1920x1080 sharp", PictureScale::sharp, 1920, 1080, 640, 480, 240, 0, 1440, 1080, 3, true},
        {"1920x1080 integer", PictureScale::integer, 1920, 1080, 640, 480, 320, 60, 1280, 960, 1, false},
        {"1920x1080 smooth", PictureScale::smooth, 1920, 1080, 640, 480, 240, 0, 1440, 1080, 1, true},
        // A whole multiple fills the height: copied pixels, whatever the way.
        {"2560x1440 sharp", PictureScale::sharp, 2560, 1440, 640, 480, 320, 0, 1920, 1440, 1, false},
        {"2560x1440 integer", PictureScale::integer, 2560, 1440, 640, 480, 320, 0, 1920, 1440, 1, false},
        {"1280x1024 sharp, width-limited", PictureScale::sharp, 1280, 1024, 640, 480, 0, 32, 1280, 960, 1, false},
        {"the window's own size", PictureScale::sharp, 640, 480, 640, 480, 0, 0, 640, 480, 1, false},
        {"the window's own size, smooth", PictureScale::smooth, 640, 480, 640, 480, 0, 0, 640, 480, 1, false},
        {"a maximised window", PictureScale::sharp, 998, 738, 640, 480, 7, 0, 984, 738, 2, true},
        // Smaller than the picture: filtered down, for every way.
        {"a small window, sharp", PictureScale::sharp, 320, 200, 640, 480, 27, 0, 266, 200, 1, true},
        {"a small window, integer", PictureScale::integer, 320, 200, 640, 480, 27, 0, 266, 200, 1, true},
        // An 800x600 surface on 1366x768.
        {"an 800x600 mode, sharp", PictureScale::sharp, 1366, 768, 800, 600, 171, 0, 1024, 768, 2, true},
        {"a one-pixel output", PictureScale::smooth, 1, 1, 640, 480, 0, 0, 1, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureLayout l = layoutPicture(c.scale, c.outputWidth, c.outputHeight, c.pictureWidth, c.pictureHeight);
        EXPECT_EQ(l.x, c.x);
        EXPECT_EQ(l.y, c.y);
        EXPECT_EQ(l.width, c.width);
        EXPECT_EQ(l.height, c.height);
        EXPECT_EQ(l.prescale, c.prescale);
        EXPECT_EQ(l.linear, c.linear);
    }
}

// Sharp scaling's enlargement reaches the picture's place on both sides and is the smallest that
// does, so that the filter only ever shrinks it by less than one picture pixel a pixel.
TEST(PictureLayout, SharpEnlargesByTheSmallestMultipleThatReachesThePlace) {
    for (int width = 641; width <= 2600; width += 37) {
        for (int height : {481, 600, 768, 1080, 1440}) {
            const PictureLayout l = layoutPicture(PictureScale::sharp, width, height, 640, 480);
            SCOPED_TRACE(testing::Message() << width << "x" << height);
            ASSERT_GE(l.x, 0);
            ASSERT_GE(l.y, 0);
            ASSERT_LE(l.x + l.width, width);
            ASSERT_LE(l.y + l.height, height);
            if (l.prescale == 1) continue;
            EXPECT_GE(l.prescale * 640, l.width);
            EXPECT_GE(l.prescale * 480, l.height);
            EXPECT_TRUE((l.prescale - 1) * 640 < l.width || (l.prescale - 1) * 480 < l.height);
        }
    }
}

}  // namespace
