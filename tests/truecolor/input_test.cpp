// The display's events and the input state: the key queue, the key-down flags, the mouse and the
// closing of the window.
#include <algorithm>

#include "tctest.h"

namespace {

// Builds a key event with only its type and key set; every other field keeps its default.
DisplayEvent keyEvent(DisplayEventType type, int32_t key) {
    DisplayEvent e;
    e.type = type;
    e.key = key;
    return e;
}

DisplayEvent mouseEvent(int x, int y, int clientWidth, int clientHeight, int buttons) {
    DisplayEvent e;
    e.type = DisplayEventType::mouse;
    e.x = x;
    e.y = y;
    e.clientWidth = clientWidth;
    e.clientHeight = clientHeight;
    e.buttons = buttons;
    return e;
}

// Takes every queued event.
void pumpAll() {
    while (!fakeDisplay.events.empty()) tcPumpEvent();
}

// 0xE9 is 233, and taken as a signed char it reads back as 233 − 256 = −23. Keys come out newest
// first.
TEST_F(TcTest, KeyQueueIsLastInFirstOutAndSignsHighCharacters) {
    openWindowed();
    for (int c : {int{'a'}, int{'b'}, 0xE9}) fakeQueueCharacter(c);
    pumpAll();
    EXPECT_EQ(tcReadKey(), -23);
    EXPECT_EQ(tcReadKey(), 'b');
    EXPECT_EQ(tcReadKey(), 'a');
    EXPECT_EQ(tcKeyAvailable(), 0);
}

// The queue holds keyQueueSize characters, so the '!' after them is dropped. The last character
// that fit, 'a' + (keyQueueSize − 1) % 26, is on top.
TEST_F(TcTest, FullKeyQueueDropsWhatDoesNotFit) {
    openWindowed();
    for (int i = 0; i < keyQueueSize; ++i) fakeQueueCharacter('a' + i % 26);
    fakeQueueCharacter('!');
    pumpAll();
    EXPECT_EQ(tcState.keyCount, keyQueueSize);
    EXPECT_EQ(tcReadKey(), 'a' + (keyQueueSize - 1) % 26);
}

// Each tcKeyAvailable call takes one event. The first takes the key-down, which sets the flag but
// queues no character, so it reports 0; the second takes the character.
TEST_F(TcTest, ReadKeyAndKeyAvailableTakeOneEventAtATime) {
    openWindowed();
    fakeQueue(keyEvent(DisplayEventType::keyDown, 'Q'));
    fakeQueueCharacter('q');
    EXPECT_EQ(tcKeyAvailable(), 0);
    EXPECT_EQ(tcKeyDown('Q'), 1);
    EXPECT_EQ(tcKeyAvailable(), 1);
    EXPECT_EQ(tcReadKey(), 'q');
    EXPECT_EQ(tcKeyAvailable(), 0);
}

// Only keys pressed and not released read 1. Asking about −1 or 256 gives 0, and the key-down of
// 300 leaves nothing queued.
TEST_F(TcTest, KeysSetAndClearTheirFlagsOnly) {
    openWindowed();
    fakeQueue(keyEvent(DisplayEventType::keyDown, keyLeft));
    fakeQueue(keyEvent(DisplayEventType::keyDown, 'A'));
    fakeQueue(keyEvent(DisplayEventType::keyUp, 'A'));
    fakeQueue(keyEvent(DisplayEventType::keyDown, 300));
    pumpAll();
    EXPECT_EQ(tcKeyDown(keyLeft), 1);
    EXPECT_EQ(tcKeyDown('A'), 0);
    EXPECT_EQ(tcKeyDown(-1), 0);
    EXPECT_EQ(tcKeyDown(256), 0);
    EXPECT_EQ(tcState.keyCount, 0);  // key presses queue nothing: only characters do
}

// A close is not Escape: it queues nothing, and it is taken before the keys that came with it.
TEST_F(TcTest, ClosingTheWindowEndsTheShowWithoutAKey) {
    openWindowed();
    fakeQueueCharacter('a');
    // The close is queued after the 'a' yet taken first, leaving one event, the character, behind.
    fakeQueueClose();
    EXPECT_EQ(tcKeyAvailable(), 0);
    EXPECT_EQ(tcWindowClosed(), 1);
    EXPECT_FALSE(fakeDisplay.open);
    EXPECT_EQ(fakeDisplay.events.size(), 1u) << "the close came first";
    fakeDisplay.events.clear();
    // Once the window is closed, reading a key gives 27 at once instead of waiting.
    EXPECT_EQ(tcReadKey(), 27) << "nothing more can come";
    tcPresent();  // nothing is shown on a closed window
    EXPECT_EQ(fakeDisplay.framesShown, 0);
    tcClose();  // the window is already gone: nothing more is queued
    EXPECT_EQ(tcState.keyCount, 0);
    EXPECT_EQ(fakeDisplay.closes, 1);
}

// Alt+Enter and F11 switch the show's screen and type nothing; the frame stays where it is.
TEST_F(TcTest, FullscreenKeysSwitchTheScreen) {
    struct Case {
        const char* name;
        int32_t key;
        uint32_t modifiers;
        bool switches;
    };
    const Case cases[] = {
        {"F11", keyF11, 0, true},
        {"Alt+Enter", keyReturn, modifierAlt, true},
        {"Enter alone", keyReturn, 0, false},
        {"Ctrl+Enter", keyReturn, modifierControl, false},
        {"F10", keyF1 + 9, 0, false},
    };
    for (const Case& c : cases) {
        // SetUp runs again for each case, so every case starts from a fresh fixture and fake
        // display.
        SetUp();
        SCOPED_TRACE(c.name);
        fakeDisplay.modes = {{640, 480, 32}, {640, 480, 16}};
        openWindowed();
        PackedColor* const frame = framebuffer;
        // For a key that switches, the first press goes fullscreen and the second comes back, each
        // opening a screen. With the initial window that makes 3 screens, or 1 when the key does
        // not switch.
        for (int press = 1; press <= 2; ++press) {
            fakeQueueKey(c.key, c.modifiers);
            pumpAll();
            const bool fullscreen = c.switches && press == 1;
            EXPECT_EQ(tcState.fullscreen, fullscreen ? 1 : 0) << "press " << press;
            EXPECT_EQ(lastScreen().fullscreen, fullscreen);
        }
        EXPECT_EQ(fakeDisplay.screensOpened.size(), c.switches ? 3u : 1u);
        EXPECT_EQ(tcState.keyCount, 0);
        EXPECT_EQ(framebuffer, frame);
    }
    // A held key switches once, not once per repeat.
    SetUp();
    fakeDisplay.modes = {{640, 480, 32}};
    openWindowed();
    DisplayEvent held;
    held.type = DisplayEventType::keyDown;
    held.key = keyF11;
    fakeQueue(held);
    // The first event is the press. The five marked as repeats must open no further screen, so
    // there are 2 screens in all.
    held.repeat = true;
    for (int i = 0; i < 5; ++i) fakeQueue(held);
    pumpAll();
    EXPECT_EQ(tcState.fullscreen, 1);
    EXPECT_EQ(fakeDisplay.screensOpened.size(), 2u);
}

TEST_F(TcTest, ASwitchThatCannotBeHadLeavesTheShowWhereItWas) {
    struct Case {
        const char* name;
        bool noFullscreen;
        bool refused;
        size_t screensOpened;
    };
    const Case cases[] = {
        {"no fullscreen at all", true, false, 1},
        {"fullscreen refused", false, true, 2},  // the window is opened again
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        fakeDisplay.modes = {{640, 480, 32}};
        fakeDisplay.noFullscreen = c.noFullscreen;
        fakeDisplay.fullscreenRefused = c.refused;
        openWindowed();
        // A switch that cannot be had must print nothing on standard output.
        testing::internal::CaptureStdout();
        tcToggleFullscreen();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(tcState.fullscreen, 0);
        EXPECT_TRUE(isWindowPath(lastScreen()));
        // When there is no fullscreen, no new screen is opened. A refused switch reopens the
        // window as the second screen.
        EXPECT_EQ(fakeDisplay.screensOpened.size(), c.screensOpened);
        EXPECT_EQ(tcState.keyCount, 0) << "not a fallback: no 27";
    }
}

TEST_F(TcTest, SwitchingToFullscreenConvertsIntoTheNewSurface) {
    fakeDisplay.modes = {{640, 480, 16}};
    openWindowed();
    // White is expected to reach the 16-bit surface as two 0xFF bytes, through the fast path.
    std::fill_n(framebuffer, framePixels, 0x00FFFFFF);
    tcToggleFullscreen();
    tcPresent();
    ASSERT_EQ(fakeDisplay.surfaceMode.bitsPerPixel, 16);
    EXPECT_EQ(fakeDisplay.surface[0], 0xFF);
    EXPECT_EQ(fakeDisplay.surface[1], 0xFF);
    EXPECT_EQ(tcState.fastPath, 1);
}

TEST_F(TcTest, MouseMapsThroughTheClientSize) {
    struct Case {
        const char* name;
        DisplayEvent event;
        int x;
        int y;
        int buttons;
    };
    // The expected positions scale by 640 / clientWidth and 480 / clientHeight and drop the
    // fraction: 242 × 480 / 485 = 239.5 gives 239, and 1279 × 640 / 1280 = 639.5 gives 639.
    // Buttons read left 1, right 2 and middle 4, so left and middle make 5. A position left of and
    // above the window comes out as the last column and row.
    const Case cases[] = {
        {"same size", mouseEvent(100, 200, 640, 480, 0), 100, 200, 0},
        {"a little larger", mouseEvent(322, 242, 644, 485, 0), 320, 239, 0},
        {"bottom-right corner", mouseEvent(643, 484, 644, 485, 0), 639, 479, 0},
        {"left and middle held", mouseEvent(1, 2, 640, 480, mouseLeft | mouseMiddle), 1, 2, 5},
        {"right held", mouseEvent(1279, 959, 1280, 960, mouseRight), 639, 479, 2},
        {"left of and above the window", mouseEvent(-3, -1, 640, 480, mouseLeft), 639, 479, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        SCOPED_TRACE(c.name);
        openWindowed();
        fakeQueue(c.event);
        tcPumpEvent();
        EXPECT_EQ(tcMouseX(), c.x);
        EXPECT_EQ(tcMouseY(), c.y);
        EXPECT_EQ(tcMouseButtons(), c.buttons);
    }
}

TEST_F(TcTest, MouseInAWindowWithNoClientAreaChangesNothing) {
    openWindowed();
    // The second event, with a zero-width client area, is ignored whole, buttons included, so the
    // first event's position and left button remain.
    fakeQueue(mouseEvent(10, 20, 640, 480, mouseLeft));
    fakeQueue(mouseEvent(30, 40, 0, 480, mouseRight));
    pumpAll();
    EXPECT_EQ(tcMouseX(), 10);
    EXPECT_EQ(tcMouseY(), 20);
    EXPECT_EQ(tcMouseButtons(), 1);
}

TEST_F(TcTest, AChoiceAfterTheSelectionChangesNothing) {
    openWindowed();
    // Once the selector has been answered (selectState 1), a later fullscreen choice changes
    // neither the screen nor the selection.
    fakeQueueChoice(DisplayChoice::fullscreen);
    tcPumpEvent();
    EXPECT_EQ(tcState.fullscreen, 0);
    EXPECT_EQ(tcState.selectState, 1);
}

}  // namespace
