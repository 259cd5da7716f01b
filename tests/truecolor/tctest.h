// Shared set-up for the layer's tests against the scripted display.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakedisplay.h"
#include "truecolor.h"

class TcTest : public ::testing::Test {
protected:
    void SetUp() override {
        tcState = TcState{};
        fakeDisplay = FakeDisplay{};
        tcReleaseFrame();
        framebuffer = nullptr;
        tcSetDisplay(scriptedDisplay());
    }
};

// The layer opened through the fullscreen button with these modes on offer.
inline void openFullscreen(std::vector<ScreenMode> offered) {
    fakeDisplay.modes = std::move(offered);
    fakeQueueChoice(DisplayChoice::fullscreen);
    tcOpen(640, 480);
    tcInitSurfaces();
}

inline void openWindowed() {
    fakeQueueChoice(DisplayChoice::windowed);
    tcOpen(640, 480);
    tcInitSurfaces();
}

// The last screen the layer opened.
inline ScreenRequest lastScreen() {
    return fakeDisplay.screensOpened.empty() ? ScreenRequest{} : fakeDisplay.screensOpened.back();
}

inline bool isWindowPath(const ScreenRequest& r) {
    return !r.fullscreen && r.mode.width == 640 && r.mode.height == 480;
}
