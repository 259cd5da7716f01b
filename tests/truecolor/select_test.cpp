// Window and mode selection against the scripted display: the selector, its countdown and default,
// the choice and the path it leads to, the table modes the display offers, and a display that
// cannot be had.
#include "exitstatus.h"
#include "tctest.h"

namespace {

std::vector<std::string> distinctCaptions() {
    std::vector<std::string> out;
    for (const std::string& caption : fakeDisplay.captions) {
        if (out.empty() || out.back() != caption) out.push_back(caption);
    }
    return out;
}

constexpr uint64_t clockAtStart = 1'000'000;  // the fake clock's first reading, in microseconds

TEST_F(TcTest, CountdownRunsFromSixToOneThenTakesTheDefault) {
    struct Case {
        bool windowedDefault;
        DisplayChoice shownDefault;
        bool fullscreenScreen;
    };
    const Case cases[] = {
        {false, DisplayChoice::fullscreen, true},
        {true, DisplayChoice::windowed, false},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.windowedDefault ? "windowed default" : "fullscreen default");
        fakeDisplay.modes = {{640, 480, 32}};
        tcSetTitle("ombix");
        if (c.windowedDefault) tcSetWindowed(1);
        tcOpen(640, 480);
        tcInitSurfaces();
        const std::vector<std::string> expected = {
            "ombix",
            "ombix : Select mode : 6 seconds left",
            "ombix : Select mode : 5 seconds left",
            "ombix : Select mode : 4 seconds left",
            "ombix : Select mode : 3 seconds left",
            "ombix : Select mode : 2 seconds left",
            "ombix : Select mode : 1 seconds left",
            "ombix",
        };
        EXPECT_EQ(distinctCaptions(), expected);
        EXPECT_TRUE(fakeDisplay.selectorShown);
        EXPECT_EQ(fakeDisplay.selectorDefault, c.shownDefault);
        EXPECT_EQ(tcState.selectState, 5);
        // The selector is up for 100 ms, then the countdown steps 40 ms at a time; the first step
        // that finds more than 5.5 s gone (5.52 s) ends it after its pause.
        EXPECT_EQ(fakeDisplay.now - clockAtStart, (100u + 5520u + 40u) * 1000u);
        ASSERT_EQ(fakeDisplay.screensOpened.size(), 1u);
        EXPECT_EQ(lastScreen().fullscreen, c.fullscreenScreen);
    }
}

TEST_F(TcTest, ChoosingAButtonDecidesThePath) {
    for (const DisplayChoice choice : {DisplayChoice::windowed, DisplayChoice::fullscreen}) {
        SetUp();
        const bool fullscreen = choice == DisplayChoice::fullscreen;
        SCOPED_TRACE(fullscreen ? "Fullscreen mode" : "Windowed mode");
        fakeDisplay.modes = {{640, 480, 32}};
        fakeQueueChoice(choice, 3'000'000);
        tcOpen(640, 480);
        EXPECT_EQ(tcState.selectState, 1);
        EXPECT_EQ(tcState.fullscreen, fullscreen ? 1 : 0);
        EXPECT_LT(fakeDisplay.now, 3'100'000u);  // taken at the next step of the countdown
        tcInitSurfaces();
        ASSERT_EQ(fakeDisplay.screensOpened.size(), 1u);
        EXPECT_EQ(lastScreen().fullscreen, fullscreen);
        EXPECT_EQ(lastScreen().mode.width, 640);
        EXPECT_EQ(lastScreen().mode.height, 480);
        EXPECT_EQ(lastScreen().mode.bitsPerPixel, 32);
    }
}

// The table of modes decides the fullscreen screen: exact matches only, no smaller than the frame,
// in the table's order of preference (32 before 16 bits, except at 800 x 600), within the depth
// asked for.
TEST_F(TcTest, TheModeTableDecidesTheScreen) {
    struct Case {
        const char* name;
        int frameWidth;
        int frameHeight;
        int depth;
        std::vector<ScreenMode> offered;
        ScreenMode screen;  // width 0: the window path after "failure at modeset"
    };
    const std::vector<ScreenMode> everything = {{320, 200, 32}, {320, 240, 16}, {512, 384, 32}, {640, 480, 32},
                                                {640, 480, 16}, {800, 600, 16}, {800, 600, 32}, {1024, 768, 32}};
    const Case cases[] = {
        {"everything", 640, 480, 0, everything, {640, 480, 32}},
        {"everything at 16 bits", 640, 480, 16, everything, {640, 480, 16}},
        {"640x480 at 24 bits only", 640, 480, 0, {{640, 480, 24}}, {}},
        {"800x600 at both depths", 640, 480, 0, {{800, 600, 32}, {800, 600, 16}}, {800, 600, 16}},
        {"800x600 at 32 bits asked for", 640, 480, 32, {{640, 480, 16}, {800, 600, 32}}, {800, 600, 32}},
        {"16 bits asked for, none offered", 640, 480, 16, {{640, 480, 32}, {800, 600, 32}}, {}},
        {"only smaller than the frame", 640, 480, 0, {{320, 240, 32}, {512, 384, 16}}, {}},
        {"a smaller frame", 320, 240, 0, {{320, 200, 32}, {320, 240, 16}, {512, 384, 32}}, {320, 240, 16}},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        fakeDisplay.modes = c.offered;
        if (c.depth != 0) tcSetDepth(c.depth);
        fakeQueueChoice(DisplayChoice::fullscreen);
        testing::internal::CaptureStdout();
        tcOpen(c.frameWidth, c.frameHeight);
        tcInitSurfaces();
        const std::string console = testing::internal::GetCapturedStdout();
        const ScreenRequest screen = lastScreen();
        if (c.screen.width == 0) {
            EXPECT_EQ(console, "failure at modeset\n");
            EXPECT_FALSE(screen.fullscreen);
            EXPECT_EQ(tcState.fullscreen, 0);
        } else {
            EXPECT_EQ(console, "");
            EXPECT_TRUE(screen.fullscreen);
            EXPECT_EQ(screen.mode.width, c.screen.width);
            EXPECT_EQ(screen.mode.height, c.screen.height);
            EXPECT_EQ(screen.mode.bitsPerPixel, c.screen.bitsPerPixel);
        }
    }
}

TEST_F(TcTest, ADisplayWithoutFullscreenGivesTheWindowPathSilently) {
    fakeDisplay.noFullscreen = true;
    testing::internal::CaptureStdout();
    openFullscreen({{640, 480, 32}});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(tcState.fullscreen, 0);
    EXPECT_TRUE(isWindowPath(lastScreen()));
    EXPECT_EQ(tcState.keyCount, 0);  // no fallback took place
}

// A selector that waits counts down as any other, takes no default when the count is out and goes
// on asking until a button is chosen.
TEST_F(TcTest, ASelectorThatWaitsCountsDownThenKeepsAsking) {
    fakeDisplay.selectorWaits = true;
    tcSetTitle("ombix");
    fakeQueueChoice(DisplayChoice::windowed, 60'000'000);
    tcOpen(640, 480);
    EXPECT_EQ(tcState.selectState, 1);
    EXPECT_EQ(tcState.fullscreen, 0);
    const std::vector<std::string> expected{
        "ombix",
        "ombix : Select mode : 6 seconds left", "ombix : Select mode : 5 seconds left",
        "ombix : Select mode : 4 seconds left", "ombix : Select mode : 3 seconds left",
        "ombix : Select mode : 2 seconds left", "ombix : Select mode : 1 seconds left",
        "ombix : Select mode",                  "ombix"};
    EXPECT_EQ(distinctCaptions(), expected);
    EXPECT_GE(fakeDisplay.now, 60'000'000u);  // the choice's time: nothing ended the wait before it
}

TEST_F(TcTest, ASecondOpenShowsNoSelector) {
    openWindowed();
    fakeDisplay.selectorShown = false;
    const uint64_t before = fakeDisplay.now;
    tcOpen(640, 480);
    EXPECT_FALSE(fakeDisplay.selectorShown);
    EXPECT_EQ(fakeDisplay.now, before);
}

TEST_F(TcTest, LongTitleIsCutToTheCaptionBuffer) {
    const std::string title(80, 't');
    tcSetTitle(title.c_str());
    tcSetWindowed(1);
    tcOpen(640, 480);
    EXPECT_EQ(fakeDisplay.captions[1], std::string(63, 't'));
}

TEST_F(TcTest, ClosingTheSelectorEndsTheProgramCleanly) {
    fakeQueueClose(2'000'000);
    EXPECT_EXIT(tcOpen(640, 480), testing::ExitedWithCode(0), "");
}

// The selector from the keyboard, with what a keyboard also types (the character of Return or
// Space, a letter): the keys move the focus and choose, and nothing of it reaches the show.
TEST_F(TcTest, TheSelectorByKeyboard) {
    struct Case {
        const char* name;
        bool windowedDefault;
        std::vector<int32_t> keys;
        int32_t fullscreen;  // the path chosen
        std::vector<DisplayChoice> focusDrawn;
    };
    using enum DisplayChoice;
    const Case cases[] = {
        {"Return on the default", false, {keyReturn}, 1, {}},
        {"Space on the default", false, {keySpace}, 1, {}},
        {"Return on the windowed default", true, {keyReturn}, 0, {}},
        {"Right, Return", false, {keyRight, keyReturn}, 0, {windowed}},
        {"Right twice moves once", false, {keyRight, keyRight, keySpace}, 0, {windowed}},
        {"Left from the windowed default", true, {keyLeft, keyReturn}, 1, {fullscreen}},
        {"Tab goes round", false, {keyTab, keyTab, keyTab, keyReturn}, 0, {windowed, fullscreen, windowed}},
        {"other keys do nothing", false, {'A', keyDown, keyF11, keyReturn}, 1, {}},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        fakeDisplay.modes = {{640, 480, 32}};
        if (c.windowedDefault) tcSetWindowed(1);
        for (int32_t key : c.keys) {
            fakeQueueKey(key, 0, 2'000'000);
            if (key == keyReturn || key == keySpace || key == 'A') fakeQueueCharacter(key == 'A' ? 'a' : key, 2'000'000);
        }
        tcOpen(640, 480);
        EXPECT_EQ(tcState.selectState, 1) << "chosen, not timed out";
        EXPECT_EQ(tcState.fullscreen, c.fullscreen);
        EXPECT_EQ(fakeDisplay.focus, c.focusDrawn);
        EXPECT_TRUE(fakeDisplay.events.empty());
        tcInitSurfaces();
        EXPECT_EQ(tcKeyAvailable(), 0) << "nothing typed in the selector reaches the show";
        for (int32_t key = 0; key < 256; ++key) ASSERT_EQ(tcKeyDown(key), 0) << key;
    }
}

TEST_F(TcTest, EscapeClosesTheSelectorLikeItsCloseBox) {
    fakeQueueKey(keyRight, 0, 1'500'000);
    fakeQueueKey(keyEscape, 0, 2'000'000);
    EXPECT_EXIT(tcOpen(640, 480), testing::ExitedWithCode(0), "");
}

TEST_F(TcTest, AChoiceMadeBeforehandShowsNoSelector) {
    for (const int32_t windowed : {1, 0}) {
        SetUp();
        fakeDisplay.modes = {{640, 480, 32}};
        tcSetTitle("ombix");
        tcChooseMode(windowed);
        tcOpen(640, 480);
        tcInitSurfaces();
        EXPECT_FALSE(fakeDisplay.selectorShown);
        EXPECT_EQ(fakeDisplay.now, clockAtStart) << "no countdown";
        ASSERT_EQ(fakeDisplay.screensOpened.size(), 1u);
        EXPECT_EQ(lastScreen().fullscreen, windowed == 0);
    }
}

TEST_F(TcTest, DisplayThatCannotStartEndsWithOneLine) {
    fakeDisplay.startFailure = "no video device";
    EXPECT_EXIT(tcOpen(640, 480), testing::ExitedWithCode(reportedStatus(-4)), "^TC: cannot open a display: no video device\n$");
}

}  // namespace
