// The frame's surfaces against the scripted display: the window path's bitmap, the fullscreen
// path's mode choice, retries, screen format and clear, the fallbacks and the end of the layer.
#include <algorithm>

#include "tctest.h"

namespace {

// Modes a scripted display may offer; the cases list them in differing orders, and the expected
// mode index shows that the choice does not follow the order offered.
constexpr DisplayModeDesc mode640x32 = {640, 480, 32};
constexpr DisplayModeDesc mode640x16 = {640, 480, 16};
constexpr DisplayModeDesc mode800x16 = {800, 600, 16};
constexpr DisplayModeDesc mode800x32 = {800, 600, 32};

// Only the first rowBytes of each row are checked, so the pitch padding past them may keep its
// fill; for example, 640x480 at 32 bits checks 640 * 32 / 8 = 2560 bytes per row.
bool surfaceRowsCleared(int rowBytes) {
    for (int y = 0; y < fakeDisplay.surfaceHeight; ++y) {
        // Rows start surfacePitch bytes apart, not rowBytes apart, and the cast widens y before
        // the multiply.
        const auto row = fakeDisplay.surface.begin() + static_cast<ptrdiff_t>(y) * fakeDisplay.surfacePitch;
        if (!std::all_of(row, row + rowBytes, [](uint8_t b) { return b == 0; })) return false;
    }
    return true;
}

// A negative bitmap height makes the bitmap top-down, and the frame pointer is the bitmap's own
// memory, so what the program draws lands in the bitmap directly.
TEST_F(TcTest, WindowPathFrameIsTheTopDownBitmap) {
    openWindowed();
    EXPECT_EQ(fakeCallCount("createDibSection size=40 640x-480 planes=1 bits=32 compression=3 "
                            "masks=ff0000,00ff00,0000ff"),
              1);
    EXPECT_EQ(fakeCallCount("selectObject 1280 1536"), 1);  // memory context 0x500, bitmap 0x600
    EXPECT_EQ(framebuffer, reinterpret_cast<PackedColor*>(fakeDisplay.dib.data()));
    // The cursor is hidden on opening and the previous one, 77 here, is kept so that tcClose can
    // put it back, as the close test checks.
    EXPECT_EQ(fakeCallCount("setCursor 0"), 1);
    EXPECT_EQ(tcState.savedCursor, 77);
}

TEST_F(TcTest, NoBitmapShowsTheBoxAndExits) {
    // EXPECT_EXIT runs the open in a child process, because a failed bitmap shows the message box
    // and then ends the process with status 255.
    fakeDisplay.dibFails = true;
    EXPECT_EXIT(openWindowed(), testing::ExitedWithCode(255),
                "messageBox 'PErkele.. something fucked up' 'Faxwend TrueColor'");
}

// Every mask is a leading-zero count (see tcMaskShift): 0xF800 has its top bit at 15, so its shift
// is 31 - 15 = 16. fastPath stays 0 for 5:5:5, for 8:8:8 masks on a 16-bit mode and for blue-first
// masks.
TEST_F(TcTest, FullscreenTakesTheFirstSupportedModeAndItsFormat) {
    struct Case {
        const char* name;
        std::vector<DisplayModeDesc> offered;
        uint32_t masks[3];
        int modeIndex;
        int fastPath;
        int shifts[3];
    };
    const Case cases[] = {
        {"8:8:8 at 32 bits", {mode800x32, mode640x16, mode640x32}, {0xFF0000, 0xFF00, 0xFF}, 6, 1, {8, 16, 24}},
        {"5:6:5 at 16 bits", {mode640x16, mode800x32}, {0xF800, 0x07E0, 0x001F}, 7, 1, {16, 21, 27}},
        {"5:5:5 at 16 bits", {mode640x16}, {0x7C00, 0x03E0, 0x001F}, 7, 0, {17, 22, 27}},
        {"8:8:8 masks at 16 bits", {mode640x16}, {0xFF0000, 0xFF00, 0xFF}, 7, 0, {8, 16, 24}},
        {"blue first at 32 bits", {mode640x32}, {0xFF, 0xFF00, 0xFF0000}, 6, 0, {24, 16, 8}},
        {"800x600 only", {mode800x32, mode800x16}, {0xF800, 0x07E0, 0x001F}, 8, 1, {16, 21, 27}},
    };
    for (const Case& c : cases) {
        // SetUp is called by hand so that each case starts from a fresh layer and a fresh display,
        // since the fixture runs it only once per test.
        SetUp();
        SCOPED_TRACE(c.name);
        std::copy(std::begin(c.masks), std::end(c.masks), fakeDisplay.masks16);
        std::copy(std::begin(c.masks), std::end(c.masks), fakeDisplay.masks32);
        // The last padding byte must still hold 0xAB after the clear, which shows that the clear
        // stops at the row's width.
        fakeDisplay.pitchPadding = 12;
        openFullscreen(c.offered);
        // The expected mode is read from the layer's own table, so the setDisplayMode text is
        // built from the index.
        const DisplayMode& mode = tcState.displayModes[c.modeIndex];
        EXPECT_EQ(tcState.modeIndex, c.modeIndex);
        EXPECT_EQ(fakeCallCount("setCooperativeLevel 1 0x13"), 1);
        EXPECT_EQ(fakeCallCount("setDisplayMode " + std::to_string(mode.width) + "x" + std::to_string(mode.height) +
                                "x" + std::to_string(mode.bitsPerPixel)),
                  1);
        EXPECT_EQ(fakeCallCount("waitForVerticalBlank 1"), 1);
        EXPECT_EQ(fakeCallCount("createSurface size=" + std::to_string(sizeof(SurfaceDesc)) + " flags=1 caps=0x200"),
                  1);
        EXPECT_EQ(tcState.fastPath, c.fastPath);
        EXPECT_EQ((std::vector<int>{tcState.redShift, tcState.greenShift, tcState.blueShift}),
                  (std::vector<int>{c.shifts[0], c.shifts[1], c.shifts[2]}));
        EXPECT_EQ(tcState.selectState, 2);
        EXPECT_TRUE(surfaceRowsCleared(mode.width * mode.bitsPerPixel / 8));
        EXPECT_EQ(fakeDisplay.surface[static_cast<size_t>(fakeDisplay.surfacePitch) - 1], 0xAB);  // the padding
        EXPECT_FALSE(fakeDisplay.locked);
        EXPECT_NE(framebuffer, nullptr);
        EXPECT_EQ(fakeDisplay.calls.back(), "sleep 1400");
    }
}

// Both failures close the fullscreen window, open a second window on the window path and queue 27
// ahead of what was typed, so Escape is read first.
TEST_F(TcTest, FallbacksOpenTheWindowPathWithTwentySevenOnTop) {
    struct Case {
        const char* name;
        std::vector<DisplayModeDesc> offered;
        int createFailures;
        const char* line;
        int createCalls;
    };
    const Case cases[] = {
        {"no supported mode", {{640, 480, 24}}, 0, "failure at modeset\n", 0},
        {"no primary surface", {mode640x32}, 6, "failure at create\n", 6},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        fakeDisplay.modes = c.offered;
        // Six failures use up every try, and the tries are 500 ms apart, so 6 creates give 5
        // sleeps; with no create at all, max keeps the count at 0.
        fakeDisplay.createResults.assign(static_cast<size_t>(c.createFailures), ddErrGeneric);
        queueMessage(wmChar, 'a', 0, 1200);
        pressButton("Fullscreen mode", 1500);
        // The layer reports which step failed on stdout.
        testing::internal::CaptureStdout();
        tcOpen(640, 480);
        tcInitSurfaces();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line);
        EXPECT_EQ(fakeCallCount("createSurface"), c.createCalls);
        EXPECT_EQ(fakeCallCount("sleep 500"), std::max(0, c.createCalls - 1));
        EXPECT_EQ(tcState.fullscreen, 0);
        EXPECT_EQ(fakeCallCount("destroyWindow 1"), 1);
        EXPECT_EQ(fakeCallCount("createWindow glowpane"), 2);
        EXPECT_EQ(fakeCallCount("setWindowPos 4 after=0 0,0 650x510"), 1);
        EXPECT_EQ(fakeCallCount("createDibSection"), 1);
        EXPECT_EQ(framebuffer, reinterpret_cast<PackedColor*>(fakeDisplay.dib.data()));
        ASSERT_EQ(tcState.keyCount, 2);
        EXPECT_EQ(tcReadKey(), 27);
        EXPECT_EQ(tcReadKey(), 'a');
    }
}

// Five failures and then the fake's default result, so the sixth and last try makes the surface
// and the layer stays fullscreen.
TEST_F(TcTest, PrimarySurfaceMadeOnTheLastOfSixTries) {
    fakeDisplay.createResults = {ddErrGeneric, ddErrGeneric, ddErrGeneric, ddErrGeneric, ddErrGeneric};
    openFullscreen({mode640x32});
    EXPECT_EQ(fakeCallCount("createSurface"), 6);
    EXPECT_EQ(tcState.fullscreen, 1);
    EXPECT_EQ(tcState.selectState, 2);
}

// A lost surface is restored after the 500 ms sleep and before the next lock, while a generic
// failure only sleeps and tries again.
TEST_F(TcTest, SetUpLockRetriesRestoringALostSurface) {
    fakeDisplay.lockResults = {ddErrSurfaceLost, ddErrGeneric, ddErrSurfaceLost};
    openFullscreen({mode640x32});
    const std::vector<std::string> expected = {
        "lock", "sleep 500", "restore", "lock", "sleep 500", "lock", "sleep 500", "restore", "lock", "unlock",
    };
    EXPECT_EQ(callsLike({"lock", "sleep 500", "restore", "unlock"}), expected);
    EXPECT_TRUE(surfaceRowsCleared(640 * 4));
    EXPECT_EQ(tcState.fastPath, 1);
}

// After 14 locks with 13 sleeps between them the layer gives up without unlocking or clearing, so
// the masks stay 0 and each shift is 32, the shift of an empty mask.
TEST_F(TcTest, SetUpLockThatNeverSucceedsLeavesNoFormat) {
    fakeDisplay.lockResults.assign(20, ddErrGeneric);
    openFullscreen({mode640x32});
    EXPECT_EQ(fakeCallCount("lock"), 14);
    EXPECT_EQ(fakeCallCount("sleep 500"), 13);
    EXPECT_EQ(fakeCallCount("unlock"), 0);
    EXPECT_EQ(fakeDisplay.surface[0], 0xAB);
    EXPECT_EQ(tcState.redMask, 0u);
    EXPECT_EQ(tcState.redShift, 32);
    EXPECT_EQ(tcState.blueShift, 32);
    EXPECT_EQ(tcState.fastPath, 0);
    EXPECT_EQ(tcState.selectState, 2);
}

// The layer takes 800x600x16 while the surface stays 640x480x32. Neither the clear nor a present
// writes to it, though each still unlocks.
TEST_F(TcTest, DisplayThatDidNotSwitchIsNeverWrittenPast) {
    fakeDisplay.modeChangeIgnored = true;  // stays 640x480x32 while 800x600x16 is chosen
    openFullscreen({mode800x16});
    EXPECT_EQ(fakeCallCount("unlock"), 1);
    EXPECT_EQ(fakeDisplay.surface[0], 0xAB);
    // Every byte of this white frame differs from the 0xAB fill, so any write would show.
    std::fill_n(framebuffer, framePixels, 0x00FFFFFF);
    tcPresent();
    EXPECT_EQ(fakeCallCount("unlock"), 2);
    EXPECT_TRUE(std::all_of(fakeDisplay.surface.begin(), fakeDisplay.surface.end(), [](uint8_t b) { return b == 0xAB; }));
}

// Only the fullscreen path releases a surface. Both paths end with the cursor restored and then
// the window destroyed, and both leave one 27 queued.
TEST_F(TcTest, CloseReleasesTheSurfaceRestoresTheCursorAndQueuesTwentySeven) {
    struct Case {
        bool fullscreen;
        int releases;
    };
    for (const Case c : {Case{true, 1}, Case{false, 0}}) {
        SetUp();
        if (c.fullscreen) {
            openFullscreen({mode640x32});
        } else {
            openWindowed();
        }
        tcClose();
        EXPECT_EQ(fakeCallCount("release"), c.releases);
        EXPECT_EQ(fakeDisplay.calls[fakeDisplay.calls.size() - 2], "setCursor 77");
        EXPECT_EQ(fakeDisplay.calls.back(), "destroyWindow 1");
        ASSERT_EQ(tcState.keyCount, 1);
        EXPECT_EQ(tcState.keyQueue[0], 27);
    }
}

// 0x07E0 has its top bit at 10, so its shift is 31 - 10 = 21.
TEST(TcMaskShift, CountsLeadingZeroBits) {
    const std::pair<uint32_t, int32_t> cases[] = {
        {0xFF0000, 8}, {0xFF00, 16}, {0xFF, 24},   {0xF800, 16},     {0x07E0, 21},
        {0x001F, 27},  {0x7C00, 17}, {0x03E0, 22}, {0x80000000u, 0}, {1, 31},
        {0, 32},
    };
    for (const auto& [mask, shift] : cases) EXPECT_EQ(tcMaskShift(mask), shift) << std::hex << mask;
}

}  // namespace
