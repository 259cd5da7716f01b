// Window and mode selection: the fullscreen/windowed choice with its countdown, and the marking of
// the table modes the display offers.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tcinternal.h"

namespace {

constexpr uint64_t millisecond = 1000;  // the display's clock counts microseconds
constexpr uint64_t selectorShownPause = 100 * millisecond;
constexpr uint64_t countdownStep = 40 * millisecond;
constexpr uint64_t countdownMilliseconds = 5500;

DisplayChoice choiceOf(int32_t fullscreen) {
    return fullscreen == 1 ? DisplayChoice::fullscreen : DisplayChoice::windowed;
}

// Closing the selector ends the program: nothing was shown yet, so there is nothing to go on with.
[[noreturn]] void closeSelector() {
    tcCloseWindow();
    std::fflush(stdout);
    std::exit(0);
}

void choose(int32_t fullscreen) {
    TcState& s = tcState;
    if (s.selectState != -1) return;
    s.fullscreen = fullscreen;
    s.selectState = 1;
}

// The selector's keyboard: Left, Right and Tab move the focus between the two buttons, Return and
// Space choose the one it is on, Escape closes the selector.
void selectorKey(const DisplayEvent& e) {
    TcState& s = tcState;
    int32_t focus = s.selectorFocus;
    switch (e.key) {
        case keyLeft: focus = 1; break;
        case keyRight: focus = 0; break;
        case keyTab: focus = 1 - focus; break;
        case keyReturn:
        case keySpace: choose(s.selectorFocus); return;
        case keyEscape: closeSelector();
        default: return;
    }
    if (focus != s.selectorFocus) {
        s.selectorFocus = focus;
        tcDisplay().focusSelector(choiceOf(focus));
    }
}

// One event while the selector is up. What is typed here is the selector's own and never reaches
// the show: characters, keys and the mouse are used here or dropped.
void selectorEvent(const DisplayEvent& e) {
    switch (e.type) {
        case DisplayEventType::choice: choose(e.choice == DisplayChoice::fullscreen ? 1 : 0); break;
        case DisplayEventType::close: closeSelector();
        case DisplayEventType::keyDown:
            if (tcState.selectState == -1) selectorKey(e);
            break;
        default: break;
    }
}

// The selector counts down until a button is chosen or the time is up. A display whose selector
// waits for a choice shows the same count, and then a caption that still asks for the choice. Events
// that came with the choice (the character of the Space that chose, say) are taken here too, so
// that the show starts with an empty queue.
void countDown(bool timesOut) {
    const Display& d = tcDisplay();
    TcState& s = tcState;
    const uint64_t t0 = d.now();
    DisplayEvent e;
    bool counting = true;
    while (s.selectState == -1) {
        if (d.pollEvent(&e)) selectorEvent(e);
        if (counting) {
            // Whole milliseconds, as a millisecond clock would count them.
            const uint32_t elapsed = static_cast<uint32_t>((d.now() - t0) / millisecond);
            const int32_t seconds = static_cast<int32_t>(6u - elapsed / 1000u);
            // A title too long for the 64-byte caption is cut short.
            char caption[64];
            std::snprintf(caption, sizeof caption, "%s : Select mode : %i seconds left", s.titleText, seconds);
            d.setCaption(caption);
            if ((d.now() - t0) / millisecond > countdownMilliseconds) {
                counting = false;
                if (timesOut) {
                    s.selectState = 5;
                } else {
                    std::snprintf(caption, sizeof caption, "%s : Select mode", s.titleText);
                    d.setCaption(caption);
                }
            }
        }
        d.sleepUntil(d.now() + countdownStep);
    }
    while (d.pollEvent(&e)) selectorEvent(e);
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

void tcChooseMode(int32_t windowed) {
    tcSetWindowed(windowed);
    tcState.selectState = 1;
}

void tcSetDepth(int32_t bitsPerPixel) { tcState.depth = bitsPerPixel; }

void tcSetScale(PictureScale scale) { tcState.scale = scale; }

void tcOpen(int32_t width, int32_t height) {
    const Display& d = tcDisplay();
    TcState& s = tcState;
    s.fbWidth = width;
    s.fbHeight = height;
    std::memset(s.keyDownTable, 0, sizeof s.keyDownTable);

    // Without a display there is nothing to show the show on.
    ScreenMode wanted[displayModeRows];
    int wantedCount = 0;
    for (const DisplayMode* row = s.displayModes; row->width != 0 && wantedCount < displayModeRows; ++row) {
        wanted[wantedCount++] = {row->width, row->height, row->bitsPerPixel};
    }
    DisplayInfo info;
    if (const char* reason = d.start(wanted, wantedCount, &info)) {
        std::fflush(stdout);
        std::fprintf(stderr, "TC: cannot open a display: %s\n", reason);
        std::exit(-4);
    }

    if (s.selectState == -1) {
        s.selectorFocus = s.fullscreen == 1 ? 1 : 0;
        d.openSelector(s.titleText, choiceOf(s.fullscreen));
        s.windowOpen = 1;
        d.sleepUntil(d.now() + selectorShownPause);
        countDown(info.selectorTimesOut);
    }
    // Also when the choice was made beforehand: the show's window, made later, gets it.
    d.setCaption(s.titleText);

    // The modes are marked whatever the choice, for a switch to fullscreen later on.
    if (info.fullscreen) markModes(info);
    // A display with no fullscreen at all gives the window path without a word.
    if (s.fullscreen == 1 && !info.fullscreen) s.fullscreen = 0;
}
