// The frame's screens against the scripted display: the window path, the fullscreen path's screen
// format, the fallbacks, a screen unlike the one asked for, and the end of the layer.
#include <algorithm>

#include "exitstatus.h"
#include "tctest.h"

namespace {

// The index times a fixed odd multiplier wraps in 32 bits, so nearby pixels get unrelated values.
// A copy that shifts or drops pixels then fails the comparison.
void fillPattern() {
    for (int i = 0; i < framePixels; ++i) framebuffer[i] = static_cast<PackedColor>(i * 2654435761u);
}

// On the window path one present hands over the whole 640x480 frame unchanged, and no surface is
// ever unlocked.
TEST_F(TcTest, WindowPathShowsTheFrameAsItIs) {
    openWindowed();
    ASSERT_NE(framebuffer, nullptr);
    EXPECT_TRUE(isWindowPath(lastScreen()));
    fillPattern();
    tcPresent();
    EXPECT_EQ(fakeDisplay.framesShown, 1);
    EXPECT_EQ(fakeDisplay.frameWidth, 640);
    EXPECT_EQ(fakeDisplay.frameHeight, 480);
    EXPECT_TRUE(std::equal(fakeDisplay.frame.begin(), fakeDisplay.frame.end(), framebuffer));
    EXPECT_EQ(fakeDisplay.unlocks, 0);
}

// A refused window ends the program with reportedStatus(-1) and a single line on standard error.
TEST_F(TcTest, AWindowThatCannotBeOpenedShowsTheBoxAndExits) {
    fakeDisplay.windowRefused = true;
    EXPECT_EXIT(openWindowed(), testing::ExitedWithCode(reportedStatus(-1)),
                "^Faxwend TrueColor: PErkele.. something fucked up\n$");
}

// The masks go into both depth sets so whichever mode is chosen reports them. The fast path is
// taken only for 8:8:8 at 32 bits in red-green-blue order and for 5:6:5 at 16 bits. Each shift is
// the mask's count of leading zero bits, and an empty mask gives 32. A 640x480 mode wins over
// 800x600 when both are offered.
TEST_F(TcTest, FullscreenTakesTheScreensFormat) {
    struct Case {
        const char* name;
        std::vector<ScreenMode> offered;
        uint32_t masks[3];
        int modeIndex;
        int fastPath;
        int shifts[3];
    };
    const Case cases[] = {
        {"8:8:8 at 32 bits", {{800, 600, 32}, {640, 480, 16}, {640, 480, 32}}, {0xFF0000, 0xFF00, 0xFF}, 6, 1, {8, 16, 24}},
        {"5:6:5 at 16 bits", {{640, 480, 16}, {800, 600, 32}}, {0xF800, 0x07E0, 0x001F}, 7, 1, {16, 21, 27}},
        {"5:5:5 at 16 bits", {{640, 480, 16}}, {0x7C00, 0x03E0, 0x001F}, 7, 0, {17, 22, 27}},
        {"8:8:8 masks at 16 bits", {{640, 480, 16}}, {0xFF0000, 0xFF00, 0xFF}, 7, 0, {8, 16, 24}},
        {"blue first at 32 bits", {{640, 480, 32}}, {0xFF, 0xFF00, 0xFF0000}, 6, 0, {24, 16, 8}},
        {"800x600 only", {{800, 600, 32}, {800, 600, 16}}, {0xF800, 0x07E0, 0x001F}, 8, 1, {16, 21, 27}},
        {"an empty mask", {{640, 480, 32}}, {0xFF0000, 0xFF00, 0}, 6, 0, {8, 16, 32}},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        std::copy(std::begin(c.masks), std::end(c.masks), fakeDisplay.masks16);
        std::copy(std::begin(c.masks), std::end(c.masks), fakeDisplay.masks32);
        openFullscreen(c.offered);
        EXPECT_EQ(tcState.modeIndex, c.modeIndex);
        EXPECT_EQ(tcState.fastPath, c.fastPath);
        EXPECT_EQ((std::vector<int>{tcState.redShift, tcState.greenShift, tcState.blueShift}),
                  (std::vector<int>{c.shifts[0], c.shifts[1], c.shifts[2]}));
        EXPECT_NE(framebuffer, nullptr);
    }
}

// The scale asked for reaches every screen the layer opens: the window, the whole screen it is
// switched to, and that screen opened again after its surface was lost.
TEST_F(TcTest, EveryScreenIsOpenedWithTheScaleAskedFor) {
    // The window is the first screen, F11 switches to the second, and a lost lock reopens a third.
    // The three presents give the queued F11 its chance to be handled.
    for (const PictureScale scale : {PictureScale::sharp, PictureScale::integer, PictureScale::smooth}) {
        SetUp();
        SCOPED_TRACE(static_cast<int>(scale));
        tcSetScale(scale);
        fakeDisplay.modes = {{640, 480, 32}};
        openWindowed();
        fakeQueueKey(keyF11);
        for (int frame = 0; frame < 3; ++frame) tcPresent();
        fakeDisplay.lockResults = {LockResult::lost};
        tcPresent();
        ASSERT_EQ(fakeDisplay.screensOpened.size(), 3u);
        for (const ScreenRequest& opened : fakeDisplay.screensOpened) EXPECT_EQ(opened.scale, scale);
        EXPECT_TRUE(lastScreen().fullscreen);
    }
}

// Keys typed in the selector stay there: after a fallback the queue holds the 27 alone.
TEST_F(TcTest, FallbacksOpenTheWindowPathWithTwentySevenOnTop) {
    struct Case {
        const char* name;
        std::vector<ScreenMode> offered;
        bool refused;
        const char* line;
    };
    const Case cases[] = {
        {"no supported mode", {{640, 480, 24}}, false, "failure at modeset\n"},
        {"the fullscreen screen refused", {{640, 480, 32}}, true, "failure at create\n"},
    };
    // On both failures the line goes to standard output and the window path opens once. Its
    // framebuffer survives a present unchanged. The 'a' typed at 1.2 s never reaches the key
    // queue.
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        fakeDisplay.modes = c.offered;
        fakeDisplay.fullscreenRefused = c.refused;
        fakeQueueCharacter('a', 1'200'000);
        fakeQueueChoice(DisplayChoice::fullscreen, 1'500'000);
        testing::internal::CaptureStdout();
        tcOpen(640, 480);
        tcInitSurfaces();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_EQ(tcState.fullscreen, 0);
        ASSERT_EQ(fakeDisplay.screensOpened.size(), 1u);
        EXPECT_TRUE(isWindowPath(lastScreen()));
        const PackedColor* frame = framebuffer;
        fillPattern();
        tcPresent();
        EXPECT_EQ(framebuffer, frame);
        EXPECT_TRUE(std::equal(fakeDisplay.frame.begin(), fakeDisplay.frame.end(), framebuffer));
        ASSERT_EQ(tcState.keyCount, 1);
        EXPECT_EQ(tcReadKey(), 27);
    }
}

// After a white frame every surface byte must still read 0xAB, so nothing was written into the
// mismatched 640x480x32 surface. The lock is still released once.
TEST_F(TcTest, AScreenUnlikeTheOneAskedForIsNeverWrittenPast) {
    fakeDisplay.givenMode = {640, 480, 32};  // 800 x 600 x 16 is asked for
    openFullscreen({{800, 600, 16}});
    std::fill_n(framebuffer, framePixels, 0x00FFFFFF);
    tcPresent();
    EXPECT_EQ(fakeDisplay.unlocks, 1);
    EXPECT_FALSE(fakeDisplay.locked);
    EXPECT_TRUE(std::all_of(fakeDisplay.surface.begin(), fakeDisplay.surface.end(), [](uint8_t b) { return b == 0xAB; }));
}

// On both paths tcClose closes the display once and leaves 27 as the only queued key.
TEST_F(TcTest, CloseTakesTheScreenAwayAndQueuesTwentySeven) {
    for (const bool fullscreen : {true, false}) {
        SetUp();
        SCOPED_TRACE(fullscreen ? "fullscreen" : "window");
        if (fullscreen) {
            openFullscreen({{640, 480, 32}});
        } else {
            openWindowed();
        }
        EXPECT_TRUE(fakeDisplay.open);
        tcClose();
        EXPECT_FALSE(fakeDisplay.open);
        EXPECT_EQ(fakeDisplay.closes, 1);
        ASSERT_EQ(tcState.keyCount, 1);
        EXPECT_EQ(tcState.keyQueue[0], 27);
    }
}

// For example, 0x07E0 has its highest set bit at 10, giving 31 - 10 = 21. Zero has no set bit and
// counts all 32.
TEST(TcMaskShift, CountsLeadingZeroBits) {
    const std::pair<uint32_t, int32_t> cases[] = {
        {0xFF0000, 8}, {0xFF00, 16}, {0xFF, 24},   {0xF800, 16},     {0x07E0, 21},
        {0x001F, 27},  {0x7C00, 17}, {0x03E0, 22}, {0x80000000u, 0}, {1, 31},
        {0, 32},
    };
    for (const auto& [mask, shift] : cases) EXPECT_EQ(tcMaskShift(mask), shift) << std::hex << mask;
}

}  // namespace
