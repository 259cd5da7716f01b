// Window and mode selection against the scripted display: the selector window and its buttons,
// the countdown, the choice, the final window, and the marking of the offered modes.
#include <cstdlib>

#include "tctest.h"

namespace {

std::vector<std::string> distinctCaptions() {
    std::vector<std::string> out;
    for (const std::string& caption : fakeDisplay.captions) {
        if (out.empty() || out.back() != caption) out.push_back(caption);
    }
    return out;
}

// The walk stops at the first zero-width row, which ends the table, or at the first marked row.
// Reaching displayModeRows therefore proves that no mode is marked before any call.
TEST_F(TcTest, StateBeforeAnyCallHoldsTheInitialValues) {
    EXPECT_STREQ(tcState.titleText, "(truecolor shit)");
    EXPECT_EQ(tcState.fullscreen, 1);
    EXPECT_EQ(tcState.selectState, -1);
    EXPECT_EQ(tcState.needsClear, 1);
    EXPECT_EQ(tcState.keyCount, 0);
    int index = 0;
    while (tcState.displayModes[index].width != 0 && tcState.displayModes[index].supported == 0) ++index;
    EXPECT_EQ(index, displayModeRows);
    EXPECT_EQ(tcState.displayModes[8].bitsPerPixel, 16);
    EXPECT_EQ(tcState.displayModes[9].bitsPerPixel, 32);
}

// A queued press lets tcOpen return. Button handles 2 and 3 hang from window 1 and are the only
// windows destroyed. The two buttons differ only in the low style bit, which the countdown test
// reads as bsDefPushButton, so "Fullscreen mode" is the default here.
TEST_F(TcTest, SelectorWindowAndButtons) {
    tcSetTitle("ombix");
    pressButton("Windowed mode");
    tcOpen(640, 480);
    const std::vector<std::string> expected = {
        "registerClass glowpane style=3 background=5",
        "createWindow glowpane 'ombix' style=0x00c80000 0,0 606x45 parent=0",
        "createWindow BUTTON 'Fullscreen mode' style=0x50000001 0,0 300x20 parent=1",
        "createWindow BUTTON 'Windowed mode' style=0x50000000 300,0 300x20 parent=1",
        "destroyWindow 2",
        "destroyWindow 3",
    };
    EXPECT_EQ(callsLike({"registerClass", "createWindow", "destroyWindow"}), expected);
    // Five calls in all across showing, raising, repainting and the 100 ms pause.
    EXPECT_EQ(callsLike({"showWindow", "setForegroundWindow", "updateWindow", "sleep 100"}).size(), 5u);
    EXPECT_EQ(fakeDisplay.captions.back(), "ombix");
}

// The default button and the final placement follow the preset. Fullscreen gets a 640x480 window
// placed topmost (after=-1). Windowed gets 650x510 with after=0.
TEST_F(TcTest, CountdownRunsFromSixToOneThenTakesTheDefault) {
    struct Case {
        bool windowedDefault;
        const char* defaultButton;
        int fullscreenAfter;
        const char* finalPosition;
    };
    const Case cases[] = {
        {false, "Fullscreen mode", 1, "setWindowPos 1 after=-1 0,0 640x480 flags=0x40"},
        {true, "Windowed mode", 0, "setWindowPos 1 after=0 0,0 650x510 flags=0x40"},
    };
    for (const Case& c : cases) {
        SetUp();
        fakeDisplay.modes = {{640, 480, 32}};
        tcSetTitle("ombix");
        if (c.windowedDefault) tcSetWindowed(1);
        tcOpen(640, 480);
        SCOPED_TRACE(c.defaultButton);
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
        // The countdown sets the caption at each 40 ms step, so repeats are collapsed before the
        // comparison.
        EXPECT_EQ(distinctCaptions(), expected);
        std::vector<std::string> defaults;
        for (const FakeWindow& w : fakeDisplay.windows) {
            // A nonzero parent picks out the buttons. The default style bit then names the one the
            // countdown would take.
            if (w.parent != 0 && (w.style & bsDefPushButton) != 0) defaults.push_back(w.text);
        }
        EXPECT_EQ(defaults, std::vector<std::string>{c.defaultButton});
        EXPECT_EQ(tcState.selectState, 5);
        EXPECT_EQ(tcState.fullscreen, c.fullscreenAfter);
        EXPECT_EQ(fakeCallCount(c.finalPosition), 1);
        // 40 ms steps from 100 ms after the window appeared; the first step past 5.5 s ends it.
        EXPECT_EQ(fakeCallCount("sleep 40"), 139);
    }
}

// Only the fullscreen press turns window 1 into a popup and creates the display. A press at 3000
// stops the countdown well short of the 139 pauses a timed-out one takes.
TEST_F(TcTest, PressingAButtonDecidesThePath) {
    struct Case {
        const char* button;
        int fullscreen;
        const char* position;
        int popupStyle;
        int displayCreated;
    };
    const Case cases[] = {
        {"Windowed mode", 0, "setWindowPos 1 after=0 0,0 650x510 flags=0x40", 0, 0},
        {"Fullscreen mode", 1, "setWindowPos 1 after=-1 0,0 640x480 flags=0x40", 1, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.button);
        pressButton(c.button, 3000);
        tcOpen(640, 480);
        EXPECT_EQ(tcState.selectState, 1);
        EXPECT_EQ(tcState.fullscreen, c.fullscreen);
        EXPECT_EQ(fakeCallCount(c.position), 1);
        EXPECT_EQ(fakeCallCount("setWindowStyle 1 0x80000000"), c.popupStyle);
        EXPECT_EQ(fakeCallCount("createDisplay"), c.displayCreated);
        EXPECT_LT(fakeCallCount("sleep 40"), 60);
    }
}

// Rows 6 to 9 are 640x480x32, 640x480x16, 800x600x16 and 800x600x32. An offered 1024x768 or any
// 24-bit mode matches no row. 320x200 is shorter than a 320x240 frame, so it stays unmarked.
TEST_F(TcTest, ModesAreMarkedOnlyWhenExactlyInTheTableAndNoSmallerThanTheFrame) {
    struct Case {
        const char* name;
        int frameWidth;
        int frameHeight;
        std::vector<DisplayModeDesc> offered;
        std::vector<int> marked;
    };
    const Case cases[] = {
        {"everything",
         640,
         480,
         {{320, 200, 32}, {320, 240, 16}, {512, 384, 32}, {640, 480, 32}, {640, 480, 16}, {800, 600, 16},
          {800, 600, 32}, {1024, 768, 32}},
         {6, 7, 8, 9}},
        {"640x480 at 24 bits only", 640, 480, {{640, 480, 24}}, {}},
        {"800x600 at both depths", 640, 480, {{800, 600, 32}, {800, 600, 16}}, {8, 9}},
        {"a smaller frame", 320, 240, {{320, 200, 32}, {320, 240, 16}, {512, 384, 32}}, {3, 4}},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        // tcModeCallback compares offered modes against the frame size, so the size is set
        // directly without opening anything.
        tcState.fbWidth = c.frameWidth;
        tcState.fbHeight = c.frameHeight;
        for (const DisplayModeDesc& mode : c.offered) EXPECT_EQ(tcModeCallback(&mode, nullptr), 1);
        std::vector<int> marked;
        for (int i = 0; tcState.displayModes[i].width != 0; ++i) {
            if (tcState.displayModes[i].supported != 0) marked.push_back(i);
        }
        EXPECT_EQ(marked, c.marked);
    }
}

// 640x480x16 marks row 7 and 800x600x32 marks row 9. Row 6, 640x480x32, was not offered and stays
// unmarked.
TEST_F(TcTest, OpeningFullscreenEnumeratesTheDisplayModes) {
    fakeDisplay.modes = {{640, 480, 16}, {800, 600, 32}};
    pressButton("Fullscreen mode");
    tcOpen(640, 480);
    EXPECT_EQ(tcState.displayModes[7].supported, 1);
    EXPECT_EQ(tcState.displayModes[9].supported, 1);
    EXPECT_EQ(tcState.displayModes[6].supported, 0);
}

// Without an exclusive display the fullscreen choice silently becomes the window path. It keeps
// the topmost popup and draws into a DIB section whose memory is the framebuffer, with no
// cooperative level ever set.
TEST_F(TcTest, NoExclusiveDisplayTakesTheWindowPathInThePopupWindow) {
    fakeDisplay.noExclusiveDisplay = true;
    testing::internal::CaptureStdout();
    openFullscreen({{640, 480, 32}});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(tcState.fullscreen, 0);
    EXPECT_EQ(fakeDisplay.windows[0].style, wsPopup);
    EXPECT_EQ(fakeDisplay.windows[0].insertAfter, hwndTopmost);
    EXPECT_EQ(fakeCallCount("createDibSection"), 1);
    EXPECT_EQ(fakeCallCount("setCooperativeLevel"), 0);
    EXPECT_EQ(framebuffer, reinterpret_cast<PackedColor*>(fakeDisplay.dib.data()));
}

// selectState 1 marks a choice already made. The countdown is skipped, yet both buttons are still
// created and destroyed.
TEST_F(TcTest, SecondOpenSkipsTheCountdown) {
    tcState.selectState = 1;
    tcState.fullscreen = 0;
    tcOpen(640, 480);
    EXPECT_EQ(fakeCallCount("sleep 40"), 0);
    EXPECT_EQ(fakeCallCount("createWindow BUTTON"), 2);
    EXPECT_EQ(fakeCallCount("destroyWindow"), 2);
}

// Only the first 63 of the 80 characters reach the caption.
TEST_F(TcTest, LongTitleIsCutToTheCaptionBuffer) {
    const std::string title(80, 't');
    tcSetTitle(title.c_str());
    tcSetWindowed(1);
    tcOpen(640, 480);
    EXPECT_EQ(fakeDisplay.captions[1], std::string(63, 't'));
}

TEST_F(TcTest, ClosingTheSelectorEndsTheProgramCleanly) {
    queueMessage(wmClose, 0, 0, 2000);
    EXPECT_EXIT(tcOpen(640, 480), testing::ExitedWithCode(0), "");
}

// A display that fails to start exits with status 252 and one line carrying the display's own
// error text.
TEST_F(TcTest, DisplayThatCannotStartEndsWithOneLine) {
    fakeDisplay.startError = "no video device";
    EXPECT_EXIT(tcOpen(640, 480), testing::ExitedWithCode(252), "^TC: cannot open a display: no video device\n$");
}

// Without a display server SDL would fall back to an invisible window on its own; the show must say
// there is no display instead of playing to nobody.
TEST(TcSdl, NoDisplayAtAllEndsWithOneLine) {
    // The empty entry clears SDL_VIDEODRIVER so SDL probes its own drivers, while "x11" forces
    // one. tcState is reset inside the child so earlier tests leave nothing behind.
    for (const char* driver : {"x11", ""}) {
        SCOPED_TRACE(driver);
        EXPECT_EXIT(
            {
                unsetenv("DISPLAY");
                unsetenv("WAYLAND_DISPLAY");
                if (driver[0] != '\0') setenv("SDL_VIDEODRIVER", driver, 1);
                else unsetenv("SDL_VIDEODRIVER");
                tcState = TcState{};
                tcSetDisplayServices(sdlDisplayServices());
                tcOpen(640, 480);
            },
            // SDL's Wayland probe may print its own line first.
            testing::ExitedWithCode(252), "(^|\n)TC: cannot open a display: [^\n]+\n$");
    }
}

}  // namespace
