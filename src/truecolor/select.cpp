// Window and mode selection: the fullscreen/windowed choice with its countdown, and the marking of
// the table modes the display offers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tcinternal.h"

namespace {

constexpr uint32_t selectorShownPause = 100;
constexpr uint32_t countdownStep = 40;
constexpr uint32_t countdownMilliseconds = 5500;

// The selector counts down until a button is chosen or the time is up; a display whose selector
// waits for a choice gets no countdown. Closing the selector ends the program: nothing was shown
// yet, so there is nothing to go on with.
void countDown(bool timesOut) {
    const Display& d = tcDisplay();
    TcState& s = tcState;
    const uint32_t t0 = d.now();
    while (s.selectState == -1) {
        tcPumpEvent();
        if (s.windowOpen == 0) {
            std::fflush(stdout);
            std::exit(0);
        }
        if (timesOut) {
            const int32_t seconds = static_cast<int32_t>(6u - (d.now() - t0) / 1000u);
            // A title too long for the 64-byte caption is cut short.
            char caption[64];
            std::snprintf(caption, sizeof caption, "%s : Select mode : %i seconds left", s.titleText, seconds);
            d.setCaption(caption);
            if (d.now() - t0 > countdownMilliseconds) s.selectState = 5;
        }
        d.sleep(countdownStep);
    }
}

// A table row is supported when the display offers exactly its size and depth and it holds the frame.
void markModes(const DisplayInfo& info) {
    TcState& s = tcState;
    for (int i = 0; i < info.modeCount && i < maxScreenModes; ++i) {
        const ScreenMode& m = info.modes[i];
        for (DisplayMode* row = s.displayModes; row->width != 0; ++row) {
            if (m.width == row->width && m.height == row->height && m.bitsPerPixel == row->bitsPerPixel &&
                m.width >= s.fbWidth && m.height >= s.fbHeight) {
                row->supported = 1;
            }
        }
    }
}

}  // namespace

void tcSetTitle(const char* text) { tcState.titleText = text; }

void tcSetWindowed(int32_t flag) { tcState.fullscreen = flag != 0 ? 0 : 1; }

void tcSetDepth(int32_t bitsPerPixel) { tcState.depth = bitsPerPixel; }

void tcOpen(int32_t width, int32_t height) {
    const Display& d = tcDisplay();
    TcState& s = tcState;
    s.fbWidth = width;
    s.fbHeight = height;
    std::memset(s.keyDownTable, 0, sizeof s.keyDownTable);

    // Without a display there is nothing to show the show on.
    DisplayInfo info;
    if (const char* reason = d.start(&info)) {
        std::fflush(stdout);
        std::fprintf(stderr, "TC: cannot open a display: %s\n", reason);
        std::exit(-4);
    }

    if (s.selectState == -1) {
        d.openSelector(s.titleText, s.fullscreen == 1 ? DisplayChoice::fullscreen : DisplayChoice::windowed);
        s.windowOpen = 1;
        d.sleep(selectorShownPause);
        countDown(info.selectorTimesOut);
        d.setCaption(s.titleText);
    }

    if (s.fullscreen != 1) return;
    // A display with no fullscreen at all gives the window path without a word.
    if (!info.fullscreen) {
        s.fullscreen = 0;
        return;
    }
    markModes(info);
}
